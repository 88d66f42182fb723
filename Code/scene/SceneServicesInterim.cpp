#include "Code/scene/SceneServicesInterim.h"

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
// INTERIM: plug-in registrations that register nothing yet.
int32_t ClumpAnimPluginAttach() { return 1; }
// INTERIM: plug-in registrations that register nothing yet.
int32_t KeyframePluginAttach() { return 1; }
// INTERIM: plug-in registrations that register nothing yet.
int32_t SgWorldPluginAttach() { return 1; }

// INTERIM: no animation debug text.
void DrawAnimDebugInfo() {}

// INTERIM: camera module calls; they touch no camera state.
SgCamera* SgCameraBeginUpdate(SgCamera* camera) { return camera; }
// INTERIM: camera module calls; they touch no camera state.
SgCamera* SgCameraEndUpdate(SgCamera* camera) { return camera; }
// INTERIM: camera module calls; they touch no camera state.
SgCamera* SgCameraClear(SgCamera* camera, const CColourRgba*, int32_t) { return camera; }
// INTERIM: camera module calls; they touch no camera state.
SgCamera* SgCameraShowRaster(SgCamera* camera, void*, uint32_t) { return camera; }
// INTERIM: camera module calls; they touch no camera state.
float SgCameraGetNearClip(const SgCamera*) { return 0.05f; }
// INTERIM: camera module calls; they touch no camera state.
float SgCameraGetFarClip(const SgCamera*) { return 10.0f; }
// INTERIM: camera module calls; they touch no camera state.
SgCamera* SgCameraSetNearClip(SgCamera* camera, float) { return camera; }
// INTERIM: camera module calls; they touch no camera state.
SgCamera* SgCameraSetFarClip(SgCamera* camera, float) { return camera; }
// INTERIM: camera module calls; they touch no camera state.
SgCamera* SgCameraSetFogDistance(SgCamera* camera, float) { return camera; }

// INTERIM: no world holds a camera yet.
SgWorld* SgWorldRemoveCamera(SgWorld*, SgCamera*) { return nullptr; }
// INTERIM: no worlds are created yet.
int32_t SgWorldDestroy(SgWorld*) { return 1; }

