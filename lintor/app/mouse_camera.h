// The mouse-driven camera: a left drag turns the sheet (with Ctrl alone it pans), a right drag
// zooms. The drag logic takes the modifier state as an argument so it runs without a window;
// the GLUT callbacks in shell.cpp pass glutGetModifiers() in.
#pragma once

// A button press starts a drag mode, any release ends it. `modifiers` is GLUT's modifier mask.
void mouseButton(int button, int state, int modifiers, int x, int y);
// Mouse moved with a button held: moves the camera by the distance since the last event.
void motion(int x, int y);
// An angle beyond +-360 degrees snaps to 0; exactly +-360 stays.
void clampRotation();
// Loads the camera into the model-view matrix.
void applyCamera();
