#include "Code/scene/SceneServicesInterim.h"

// INTERIM: no animation debug text.
void DrawAnimDebugInfo() {}
