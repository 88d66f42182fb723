#include "Code/worldfx/PostProcessing.h"

// INTERIM: nothing loaded or drawn yet.
void CPostProcessing::Reset() {}
// INTERIM: nothing loaded or drawn yet.
void CPostProcessing::Render() {}
