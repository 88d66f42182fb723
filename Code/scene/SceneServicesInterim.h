#pragma once
#include "Code/scene/SgTexture.h"
#include <cstdint>

#include "Code/Core/ColourRgba.h"

struct SgCamera;
struct SgWorld;

// INTERIM: the ped IK bone list.
class CPedIkBones {
public:
    static void Reset();
    static void Release();
};

// INTERIM: the ped IK chains and look-at requests.
class CPedIkRequests {
public:
    static void Shutdown();
    static void Reset();
};

// INTERIM: plug-in registrations of skinning, the animation toolkit, clump animation, the keyframe scheme
// and the scene world; each answers 1 without registering anything.
int32_t SkinPluginAttach();
int32_t AnimToolkitPluginAttach();
int32_t ClumpAnimPluginAttach();
int32_t KeyframePluginAttach();
int32_t SgWorldPluginAttach();

// INTERIM: the animation debug text of the front-end frame.
void DrawAnimDebugInfo();

// INTERIM: the camera module; a camera begins and ends its update and clears and shows nothing. Null answers null.
SgCamera* SgCameraBeginUpdate(SgCamera* camera);
SgCamera* SgCameraEndUpdate(SgCamera* camera);
SgCamera* SgCameraClear(SgCamera* camera, const CColourRgba* colour, int32_t flags);
SgCamera* SgCameraShowRaster(SgCamera* camera, void* windowParameter, uint32_t flags);
float SgCameraGetNearClip(const SgCamera* camera);
float SgCameraGetFarClip(const SgCamera* camera);
SgCamera* SgCameraSetNearClip(SgCamera* camera, float distance);
SgCamera* SgCameraSetFarClip(SgCamera* camera, float distance);
SgCamera* SgCameraSetFogDistance(SgCamera* camera, float distance);

// INTERIM: the world module's camera removal and world destruction.
SgWorld* SgWorldRemoveCamera(SgWorld* world, SgCamera* camera);
int32_t SgWorldDestroy(SgWorld* world);

// INTERIM: the texture module's two mipmapping switches.
