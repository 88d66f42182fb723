#include "Code/scene/SceneServicesInterim.h"

#include "Code/scene/ClumpAnimState.h"

// INTERIM: no IK bones yet.
void CPedIkBones::Reset() {}
// INTERIM: no IK bones yet.
void CPedIkBones::Release() {}
// INTERIM: no IK requests yet.
void CPedIkRequests::Shutdown() {}
// INTERIM: no IK requests yet.
void CPedIkRequests::Reset() {}

// INTERIM: plug-in registrations that register nothing yet.
int32_t SkinPluginAttach() { return 1; }
// INTERIM: plug-in registrations that register nothing yet.
int32_t AnimToolkitPluginAttach() { return 1; }
int32_t ClumpAnimPluginAttach() { return AnimClumpPluginAttach(); }
// INTERIM: plug-in registrations that register nothing yet.
int32_t KeyframePluginAttach() { return 1; }

// INTERIM: no animation debug text.
void DrawAnimDebugInfo() {}
