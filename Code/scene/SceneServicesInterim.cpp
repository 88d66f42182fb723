#include "Code/scene/SceneServicesInterim.h"

#include "Code/scene/ClumpAnimState.h"

// INTERIM: plug-in registrations that register nothing yet.
int32_t SkinPluginAttach() { return 1; }
// INTERIM: plug-in registrations that register nothing yet.
int32_t AnimToolkitPluginAttach() { return 1; }
int32_t ClumpAnimPluginAttach() { return AnimClumpPluginAttach(); }
// INTERIM: plug-in registrations that register nothing yet.
int32_t KeyframePluginAttach() { return 1; }

// INTERIM: no animation debug text.
void DrawAnimDebugInfo() {}
