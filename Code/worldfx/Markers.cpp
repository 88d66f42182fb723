#include "Code/worldfx/Markers.h"

// INTERIM: marker layer state; nothing sets it yet.
uint8_t CMarkers::noMinimumStep = 0;
