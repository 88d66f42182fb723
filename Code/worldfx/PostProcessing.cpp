#include "Code/worldfx/PostProcessing.h"

#include "Code/objects/WeaponData.h"

// INTERIM: nothing loaded or drawn yet.
void CPostProcessing::Reset() {}
// INTERIM: nothing drawn yet; only the photo flash runs down its frames.
void CPostProcessing::Render()
{
    if (CWeaponData::photoFlashFrames > 0 && --CWeaponData::photoFlashFrames == 0)
        CWeaponData::photoFlash = 0;
}
