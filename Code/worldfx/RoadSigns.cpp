#include "Code/worldfx/RoadSigns.h"

// INTERIM: nothing loaded or drawn yet.
void CRoadSigns::Shutdown() {}
