// The control keys. Upper and lower case act alike; a key that is neither a control key nor a
// tuning key does nothing.
#include "lintor/app/keyboard.h"

#include <cctype>

#include "lintor/app/app_state.h"
#include "lintor/app/effort_keys.h"
#include "lintor/app/sheet_watch.h"
#include "lintor/app/tuning_keys.h"
#include "lintor/physics/fabric.h"
#include "lintor/physics/tunables.h"

void pressStartKeys() {
    for (const char key : startKeys) {
        pressTuningKey(static_cast<unsigned char>(key));
    }
}

void saveStartShape() {
    const int coordinates = fabric.x.size;
    savedPositions = new double[size_t(coordinates)];
    for (int i = 0; i < coordinates; ++i) {
        savedPositions[i] = fabric.x(i);
    }
}

void resetCloth() {
    const int coordinates = fabric.x.size;
    for (int i = 0; i < coordinates; ++i) {
        fabric.x(i) = savedPositions[i];
        fabric.v(i) = 0.0;
    }
    fabric.stepCount = 0;
    dt = kResetDt;  // not dt's start value; kResetDt says why it stays so
    fabric.time = 0.0;
}

void keyboard(unsigned char key, int, int) {
    if (key == kEscapeKey) {
        running = !running;
        return;
    }
    switch (std::tolower(key)) {
        case 'p':
            running = !running;
            return;
        case 'r':
            running = false;
            resetCloth();
            startWatch();
            return;
        case 'c':
            capturing = true;
            resetCloth();
            startWatch();
            frameNumber = 0;
            running = true;
            return;
        default:
            if (pressEffortKey(key, solveOptions)) {
                restartGrade();
            } else {
                pressTuningKey(key);
            }
            return;
    }
}
