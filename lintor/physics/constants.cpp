// Definitions of the cloth's process-wide constants and settings.
#include "lintor/physics/constants.h"

int fixedCount = 0;
bool massDirty = true;
int currentKind = STRETCH;
