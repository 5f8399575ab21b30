// Entry of the CPU cloth program: window, callbacks, menu and texture, then GLUT's loop. The
// command line belongs to GLUT; the program has no options of its own.
#include <GL/freeglut.h>

#include "lintor/app/mouse_camera.h"
#include "lintor/app/shell.h"
#include "lintor/app/textures.h"
#include "lintor/app/tuning_keys.h"

int main(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(WINDOW_SIZE, WINDOW_SIZE);
    glutCreateWindow(WINDOW_TITLE);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);

    glutReshapeFunc(reshape);
    glutDisplayFunc(display);
    glutIdleFunc(display);
    glutKeyboardFunc(keyboard);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutSpecialFunc(special);

    init();

    glutCreateMenu(menu);
    glutAddMenuEntry("Full Screen", MENU_FULL_SCREEN);
    glutAddMenuEntry("Exit", MENU_EXIT);
    glutAttachMenu(GLUT_MIDDLE_BUTTON);

    lagTekstur();
    glutMainLoop();
    return 0;
}
