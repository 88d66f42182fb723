#include "Code/scene/AnimDebugInfo.h"

// No debugging counters are kept: see the declaration.
void DrawAnimDebugInfo() {}
