#include "Code/worldfx/PostProcessing.h"

// INTERIM: nothing loaded or drawn yet; only the script's flag and fade are switched off.
void CPostProcessing::Reset()
{
    spareEffectFlag = 0;
    filterFadeOn = 0;
}
// INTERIM: nothing loaded or drawn yet.
void CPostProcessing::Render() {}
