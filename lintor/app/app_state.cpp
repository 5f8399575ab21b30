// Start values of the application state: paused, not capturing, camera looking at the sheet
// from 45 degrees about x and y, seven metres away.
#include "lintor/app/app_state.h"

#include "lintor/physics/constants.h"

bool running = false;
bool capturing = false;
int frameNumber = 0;
double* savedPositions = nullptr;

SolveOptions solveOptions;
SolveReport lastSolve;
bool infoLineAsked = false;
std::string startKeys;
int sheetGrid = GRID_N;
int pauseAtStep = 0;

float rotation[3] = {45.0f, 45.0f, 0.0f};
float panX = 0.0f;
float panY = 0.0f;
float zoom = 7.0f;

int mouseMode = kMouseNone;
int lastMouseX = 0;
int lastMouseY = 0;

GLuint clothTexture = 0;
unsigned char* clothPixels = nullptr;
GLuint logoTexture = 0;
float lightPosition[4] = {5.0f, 5.0f, 0.0f, 1.0f};
