#include "Code/render/RenderServicesInterim.h"

#include "Code/render/GamePipelines.h"

// INTERIM: empty glue hook.
void AppGlueHook(int32_t) {}
// INTERIM: no render plug-in buffers yet.
void ReleaseRenderPluginBuffers() {}
// INTERIM: the render glue's current camera.
void SetCurrentCamera(SgCamera*) {}
// INTERIM: alpha-effect render states.
void RenderAlphaStates() {}
// INTERIM: the allocator's move answers the same block.
void GameMoveBlockHook(void*) {}

// INTERIM: fixed-function emulation switches of the game frame.
void EmuSetFog(const CEnvironmentRecord*) {}

// INTERIM: the procedural objects' drawing; none are placed yet.
void CProceduralGrass::Render() {}
// INTERIM: the game's render plug-ins.
void CRenderPlugins::Shutdown() {}
// INTERIM: no shader key list is read yet.
void ShaderCache::LoadKeyList() {}

