// A GLX context on an unmapped window; an unmapped window is enough to make a
// context current, and keeps test windows off the screen other tests capture.
#include "gl_context.h"

#include <gtest/gtest.h>

// Xlib defines None, which gtest also uses as a name: gtest goes first.
#include <GL/glew.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

void makeGLContextCurrent() {
    static bool current = [] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            return false;
        }
        int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, None};
        XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
        if (!visual) {
            return false;
        }
        Window root = RootWindow(display, visual->screen);
        XSetWindowAttributes windowAttributes = {};
        windowAttributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
        Window window = XCreateWindow(display, root, 0, 0, 64, 64, 0, visual->depth, InputOutput,
                                      visual->visual, CWColormap, &windowAttributes);
        GLXContext context = glXCreateContext(display, visual, nullptr, True);
        // The window and the context keep what they need of the visual.
        XFree(visual);
        if (!context || !glXMakeCurrent(display, window, context)) {
            return false;
        }
        return glewInit() == GLEW_OK;
    }();
    ASSERT_TRUE(current) << "no OpenGL context (is DISPLAY set?)";
}
