#include "Code/worldfx/CoronaRegistry.h"

// INTERIM: nothing loaded or drawn yet.
void CCoronaRegistry::UpdateSun() {}
// INTERIM: nothing loaded or drawn yet.
void CCoronaRegistry::UpdateLensFlare() {}
// INTERIM: nothing loaded or drawn yet.
void CCoronaRegistry::Render() {}
// INTERIM: nothing loaded or drawn yet.
void CCoronaRegistry::RenderReflections() {}
// INTERIM: nothing loaded or drawn yet.
void CCoronaRegistry::Shutdown() {}
