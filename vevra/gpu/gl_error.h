// The OpenGL error checkpoint: a pending error is printed with the text of
// the checkpoint and waits for one character on standard input, so the user
// can read it before the program goes on. At end of input it goes on at once.
// An out-of-memory error then throws std::bad_alloc.
#pragma once

void checkGLError(const char* text);
