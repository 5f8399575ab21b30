/*
 * Opens the window on the first call only, and ends the tool when that fails.
 */
#include "hidden_window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/hidden_glut_window.h"
#include "vevra/gpu/texture_names.h"

void openHiddenWindow(const char* title) {
    static bool opened = false;
    if (opened) {
        return;
    }
    opened = true;
    const std::string& failure = openHiddenGlutWindow("vevra-tool", title);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s: %s\n", title, failure.c_str());
        std::exit(EXIT_FAILURE);
    }
    // Comes last, as creating texture names needs a current OpenGL context.
    initTextureNames();
}
