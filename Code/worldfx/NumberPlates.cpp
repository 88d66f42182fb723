#include "Code/worldfx/NumberPlates.h"

// INTERIM: nothing loaded or drawn yet.
void CNumberPlates::Shutdown() {}
