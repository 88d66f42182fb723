#include "Code/scene/AnimDebugInfo.h"

// INTERIM: no animation debug text.
void DrawAnimDebugInfo() {}
