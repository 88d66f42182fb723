#include "Code/worldfx/PostProcessing.h"

#include "Code/objects/WeaponData.h"

// INTERIM: nothing loaded or drawn yet; only the script's flag and fade are switched off.
void CPostProcessing::Reset()
{
    spareEffectFlag = 0;
    filterFadeOn = 0;
}
// INTERIM: nothing drawn yet; only the photo flash runs down its frames.
void CPostProcessing::Render()
{
    if (CWeaponData::photoFlashFrames > 0 && --CWeaponData::photoFlashFrames == 0)
        CWeaponData::photoFlash = 0;
}
