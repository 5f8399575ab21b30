// Entry of the CPU cloth program: the command line, window, callbacks, menu and texture, then
// GLUT's loop. lintor reads its own options before GLUT opens the display and leaves GLUT's
// for glutInit, -geometry among them.
#include <fcntl.h>

#include <GL/freeglut.h>

#include <cstdio>

#include "lintor/app/command_line.h"
#include "lintor/app/keyboard.h"
#include "lintor/app/mouse_camera.h"
#include "lintor/app/out_of_memory.h"
#include "lintor/app/shell.h"
#include "lintor/app/textures.h"

namespace {

// From here to "End of the copy" the text is the same in vevra/app/main.cpp: the two programs
// share no code, and tests/copies/copies_test.sh fails when the copies differ.

// A process started without one of its standard streams hands that descriptor to the first file
// or connection it opens, here the X connection: printed lines would then be written into it
// and a diagnostic waiting for a character would read from it. Each missing one gets /dev/null.
void reserveStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        }
    }
}
// End of the copy.

}  // namespace

int main(int argc, char** argv) {
    endOnOutOfMemory("lintor", "free some memory or raise the limit (ulimit -v)");
    reserveStandardStreams();
    // Every line reaches a redirected standard output when it is printed, so a run that a
    // signal ends keeps what it said.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    answerHelpAndVersion(argc, argv);
    readCommandLine(argc, argv);
    // The window's size and place are set before glutInit, so that a -geometry of the user's,
    // which glutInit reads, takes their place.
    glutInitWindowSize(kWindowSize, kWindowSize);
    glutInitWindowPosition(0, 0);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutCreateWindow(kWindowTitle);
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
    glutAddMenuEntry("Full Screen", kMenuFullScreen);
    glutAddMenuEntry("Exit", kMenuExit);
    glutAttachMenu(GLUT_MIDDLE_BUTTON);

    lagTekstur();
    glutMainLoop();
    return 0;
}
