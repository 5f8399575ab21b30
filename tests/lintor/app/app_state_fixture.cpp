// The start values here are the program's own; the cloth's positions and velocities are put
// back from the saved start shape so that tests do not see each other's steps.
#include "app_state_fixture.h"

#include "lintor/app/app_state.h"
#include "lintor/app/keyboard.h"
#include "lintor/app/sheet_watch.h"
#include "lintor/physics/constants.h"
#include "lintor/physics/fabric.h"
#include "lintor/physics/tunables.h"

void AppStateTest::SetUpTestSuite() {
    if (savedPositions == nullptr) {
        testing::internal::CaptureStdout();  // the construction's progress lines
        fabric.init();
        testing::internal::GetCapturedStdout();
        saveStartShape();
    }
}

void AppStateTest::SetUp() {
    running = false;
    capturing = false;
    frameNumber = 0;
    rotation[0] = 45.0f;
    rotation[1] = 45.0f;
    rotation[2] = 0.0f;
    panX = 0.0f;
    panY = 0.0f;
    zoom = 7.0f;
    mouseMode = kMouseNone;
    lastMouseX = 0;
    lastMouseY = 0;
    solveOptions = SolveOptions();
    pauseAtStep = 0;
    infoLineAsked = false;
    lastSolve = SolveReport();
    resetCloth();
    startWatch();
    for (size_t i = 0; i < kTunableCount; ++i) {
        *kTunables[i].value = kTunables[i].start;
    }
}
