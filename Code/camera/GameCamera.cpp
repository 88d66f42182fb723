#include "Code/camera/GameCamera.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/input/InputDevices.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "OS/OsDevice.h"

// INTERIM: the camera's reset; fades and filters off.
void CGameCamera::Init()
{
    filterMode = 0;
    filterValue = 0;
    filterAlpha = 0;
    fadeLayerActive = 0;
    fadeAlpha = 0;
    fadeState = 0;
}

// INTERIM: no views run yet; the camera holds the start view and its field of view. The near clip starts every
// update from the views' base value, as the real update does: the scene render moves it forward each frame.
void CGameCamera::Update()
{
    RecordCall("Update");
    if (sceneCamera)
        SgCameraSetNearClip(sceneCamera, kBaseNearClip);
    PlaceSceneCamera();
    SetCameraFieldOfView(startViewFov);
}
// INTERIM: the scene camera is placed at the start view at once.
void CGameCamera::SetSceneCamera(SgCamera* camera)
{
    sceneCamera = camera;
    PlaceSceneCamera();
}

void CGameCamera::SetStartPosition(const CVec3& start, float headingDegrees)
{
    startPosition = start;
    startHeading = headingDegrees;
    PlaceSceneCamera();
}

bool CGameCamera::PlaceSceneCamera()
{
    const float heading = startHeading * 3.14159265f / 180.0f;
    const CVec3 forward(-std::sin(heading), std::cos(heading), 0.0f);
    const CVec3 eye = startPosition - forward * followDistance + CVec3(0.0f, 0.0f, followHeight);
    position = eye;
    viewPosition = eye;
    streakDirection = forward;
    if (!sceneCamera)
        return false;
    SgFrame* frame = SgCameraGetFrame(sceneCamera);
    if (!frame)
        return false;

    // at towards the start at head height, up as near world up as at allows, right = up x at (the view's left).
    SgV3d at = {startPosition.x - eye.x, startPosition.y - eye.y, startPosition.z + lookHeight - eye.z};
    const float len = std::sqrt(SgV3dDot(at, at));
    if (len <= 1e-6f)
        return false;
    at = SgV3dScale(at, 1.0f / len);
    SgV3d right = SgV3dCross(SgV3d{0.0f, 0.0f, 1.0f}, at);
    right = SgV3dScale(right, 1.0f / std::sqrt(SgV3dDot(right, right)));
    const SgV3d up = SgV3dCross(at, right);

    SgMatrix* m = SgFrameGetMatrix(frame);
    m->right = right;
    m->up = up;
    m->at = at;
    m->pos = {eye.x, eye.y, eye.z};
    SgMatrixUpdateFlags(m, nullptr);
    SgFrameMarkDirty(frame);
    return true;
}
// INTERIM: the fade tint is kept.
void CGameCamera::SetFadeTint(uint8_t r, uint8_t g, uint8_t b)
{
    fadeTint = CColourRgba(r, g, b, 255);
    RecordCall("SetFadeTint");
}
// INTERIM: recorded only; the views are not run yet.
void CGameCamera::RestoreToPlayer() { RecordCall("RestoreToPlayer"); }
// INTERIM: the filter alpha is kept.
void CGameCamera::SetBlurAlpha(uint8_t alpha) { filterAlpha = alpha; }
// INTERIM: no screen filter is drawn yet.
void CGameCamera::DrawColourFilter() {}
// INTERIM: no border bars are drawn yet.
void CGameCamera::DrawLetterbox() {}
// INTERIM: fades finish at once: a fade out leaves the screen fully faded, a fade in clears it.
void CGameCamera::StartFade(int32_t fadeIn, float)
{
    RecordCall(fadeIn ? "StartFadeIn" : "StartFadeOut");
    fadeState = fadeIn ? 0 : 2;
    fadeAlpha = fadeIn ? 0 : 255;
}
// INTERIM: fades finish at once.
void CGameCamera::ProcessFade() {}
// INTERIM: no music fade yet.
void CGameCamera::UpdateMusicFade() {}
// INTERIM: the camera keeps no placement matrix yet.
void CGameCamera::PullFromSceneMatrix() {}

// INTERIM: kept as given.
void SetCameraFieldOfView(float degrees) { CGameCamera::fieldOfView = degrees; }

// INTERIM: width over height of the screen.
void UpdateAspectRatio()
{
    const int32_t h = OsScreenHeight();
    if (h > 0)
        CGameCamera::aspectRatio = static_cast<float>(OsScreenWidth()) / static_cast<float>(h);
}

// INTERIM: see the declaration.
bool CGameCamera::IsActiveViewMouseFollowPed()
{
    return activeViewMode == 4 && CInputDevices::GetActiveDeviceKind() == 2;
}

// INTERIM: see the declaration.
void ResetTimeScaleAndCameraSway()
{
    CFrameClock::timeScale = 1.0f;
    CGameCamera::swayAmount = 0.0f;
}

// INTERIM: see the declaration.
void SetCameraSway(float amount)
{
    CGameCamera::swayAmount = amount < 0.0f ? 0.0f : (amount > 1.0f ? 1.0f : amount);
}
