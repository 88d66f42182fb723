#pragma once
#include "Code/render/RenderQueue.h"

// Render-thread handlers of the queue's commands, one per command number, in the units that own them.

// Buffers, vertex layout and draws.
void RqExecVertexBufferSelect(RqReader& r);
void RqExecVertexBufferCreate(RqReader& r);
void RqExecVertexBufferUpdate(RqReader& r);
void RqExecVertexBufferCPU(RqReader& r);
void RqExecVertexBufferDelete(RqReader& r);
void RqExecIndexBufferSelect(RqReader& r);
void RqExecIndexBufferCreate(RqReader& r);
void RqExecIndexBufferUpdate(RqReader& r);
void RqExecIndexBufferCPU(RqReader& r);
void RqExecIndexBufferDelete(RqReader& r);
void RqExecVertexStateCreate(RqReader& r);
void RqExecVertexStateApply(RqReader& r);
void RqExecVertexStateDelete(RqReader& r);
void RqExecSetVertexDescription(RqReader& r);
void RqExecDrawIndexed(RqReader& r);
void RqExecDrawNonIndexed(RqReader& r);
// Shader programs.
void RqExecBuildShader(RqReader& r);
void RqExecSelectShader(RqReader& r);
void RqExecDeleteShader(RqReader& r);
// Textures.
void RqExecInitTexture(RqReader& r);
void RqExecTextureMipMode(RqReader& r);
void RqExecTextureWrap(RqReader& r);
void RqExecTextureMip(RqReader& r);
void RqExecTextureAniso(RqReader& r);
void RqExecSelectTexture(RqReader& r);
void RqExecDeleteTexture(RqReader& r);
void RqExecCleanup(RqReader& r);
// Render targets and states.
void RqExecTargetCreate(RqReader& r);
void RqExecTargetSelect(RqReader& r);
void RqExecTargetDelete(RqReader& r);
void RqExecTargetViewport(RqReader& r);
void RqExecTargetClear(RqReader& r);
void RqExecTargetScissor(RqReader& r);
void RqExecEnableDepthRead(RqReader& r);
void RqExecEnableDepthWrite(RqReader& r);
void RqExecEnableBlend(RqReader& r);
void RqExecBlendFunc(RqReader& r);
void RqExecDepthFunc(RqReader& r);
void RqExecSetCull(RqReader& r);
void RqExecDisableCull(RqReader& r);
void RqExecSetAlphaTest(RqReader& r);
void RqExecSetZBias(RqReader& r);
void RqExecSetWindingOrder(RqReader& r);
// Initialisation and frame commands.
void RqExecInit(RqReader& r);
void RqExecReadPixels(RqReader& r);
void RqExecSwapBuffers(RqReader& r);
void RqExecDebugMarker(RqReader& r);
void RqExecShutdown(RqReader& r);
void RqExecDiscardFramebuffer(RqReader& r);

// Wrap step: copies client-side vertex and index data that still point into the ring out of it (indices first).
void RqPersistClientData();
// Render thread, at start: every vertex attribute array off, no buffer bound.
void RqVertexLayoutReset();
// Render thread, at start: no program in use.
void RqShaderRenderReset();
// Render thread: frees the persistent client-data copies and forgets the client data.
void RqClientDataRelease();
// Render thread: the client-side vertex and index data the next draw would use.
const uint8_t* RqClientVertexData();
uint32_t RqClientVertexSize();
const uint8_t* RqClientIndexData();
uint32_t RqClientIndexSize();
