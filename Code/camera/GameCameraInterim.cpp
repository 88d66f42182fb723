#include "Code/camera/GameCameraInterim.h"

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

// INTERIM: no views run yet.
void CGameCamera::Update() {}
// INTERIM: the scene camera is remembered only.
void CGameCamera::SetSceneCamera(SgCamera* camera) { sceneCamera = camera; }
// INTERIM: the fade tint is kept.
void CGameCamera::SetFadeTint(uint8_t r, uint8_t g, uint8_t b) { fadeTint = CColourRgba(r, g, b, 255); }
// INTERIM: the filter alpha is kept.
void CGameCamera::SetBlurAlpha(uint8_t alpha) { filterAlpha = alpha; }
// INTERIM: no screen filter is drawn yet.
void CGameCamera::DrawColourFilter() {}
// INTERIM: no border bars are drawn yet.
void CGameCamera::DrawLetterbox() {}
// INTERIM: fades finish at once: a fade out leaves the screen fully faded, a fade in clears it.
void CGameCamera::StartFade(int32_t fadeIn, float)
{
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
