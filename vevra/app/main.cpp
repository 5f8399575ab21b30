// vevra: the GPU cloth program. Opens the window, builds the one simulator for
// a 10 x 10 sheet (or the sheet its options ask for) with the window's context
// current, and hands control to GLUT, which redraws the window as often as it
// can.
// GLEW must come before any other OpenGL header.
#include <GL/glew.h>

#include <GL/freeglut.h>

#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vevra/app/command_line.h"
#include "vevra/app/installed_programs.h"
#include "vevra/app/out_of_memory.h"
#include "vevra/app/shell.h"
#include "vevra/gpu/read_back.h"
#include "vevra/gpu/texture_names.h"

namespace {

constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 600;
constexpr int kGridWidth = 10;
constexpr int kGridHeight = 10;

// The simulator of the options' grid, their iterations and their shell: the start camera,
// the run and its dumps. Called with the window made, so that --fit sees its size. A dump
// folder that cannot take files is said once, first, and the dumps then write none.
Simulator* buildSimulator(const VevraOptions& options) {
    std::string why;
    const bool dumpFiles = dumpFolderWritable(kDumpFolder, why);
    if (!dumpFiles) {
        std::printf("Kan ikke skrive i %s (%s); tekstdumpene hoppes over\n", kDumpFolder,
                    why.c_str());
    }
    const int width = options.grid > 0 ? options.grid : kGridWidth;
    const int height = options.grid > 0 ? options.grid : kGridHeight;
    Simulator* sim = new Simulator(width, height);
    if (!dumpFiles) {
        sim->skipDumpFiles();
    }
    if (options.iterations > 0) {
        sim->setIterations(options.iterations);
    }
    if (options.grid > 0 || options.iterations > 0) {
        std::printf("Gitter %d x %d, %d CG-iterasjoner per steg\n", width, height,
                    sim->iterations());
    }
    if (options.fit) {
        fitView(width, height, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    }
    g_runMode = options.run;
    g_running = options.run;
    g_dumpEvery = options.dumpEvery;
    return sim;
}

// From here to "End of the copy" the text is the same in lintor/app/main.cpp: the two programs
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
    endOnOutOfMemory("vevra", "try a smaller --grid");
    reserveStandardStreams();
    useInstalledProgramFiles();
    answerHelpAndVersion(argc, argv);
    const VevraOptions options = readCommandLine(argc, argv);
    // Progress lines that nobody reads any more (standard output a pipe whose
    // reader has gone, as in `vevra | head -1`) are lost, and the program goes
    // on stepping: the failed write reports EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Progress and diagnostic lines appear as they are printed, also when
    // standard output is a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    // A step is some four hundred small passes, each ending in a flush or a
    // framebuffer switch. Mesa's software renderer spends about 250 us on each
    // with its worker threads and about 3 us without, so a step takes 35 ms
    // instead of 0.6 s. Drivers other than llvmpipe ignore the variable, and
    // a value the user has set is kept.
    setenv("LP_NUM_THREADS", "0", 0);
    // The window's size and place are set before glutInit, so that a -geometry of the user's,
    // which glutInit reads, takes their place.
    glutInitWindowSize(kWindowWidth, kWindowHeight);
    glutInitWindowPosition(0, 0);
    glutInit(&argc, argv);
    watchDisplay();
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Simple Floating Point Texture");
    glewInit();
    initTextureNames();
    simulator = buildSimulator(options);

    glutDisplayFunc(display);
    glutMouseFunc(mouse);
    glutMotionFunc(motion);
    glutIdleFunc(idle);
    glutKeyboardFunc(keyboard);
    glutReshapeFunc(reshape);
    // The window's close button ends the program as Escape does.
    glutCloseFunc(closeWindow);

    glutMainLoop();
}
