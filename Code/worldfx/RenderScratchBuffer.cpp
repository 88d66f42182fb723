/*
 * Draws the vertices and indices gathered in the shared buffer as one indexed primitive list,
 * notes the draw and empties the buffer for its next user.
 */
#include "Code/worldfx/RenderScratchBuffer.h"

#include "Code/Core/FrameStats.h"

void FlushImmediateBatch(int32_t primType)
{
    CRenderScratchBuffer& b = RenderScratchBuffer;
    if (b.indexCount > 0) {
        if (SgIm3DTransform(b.vertices, static_cast<uint32_t>(b.vertexCount), nullptr, SG_IM3D_VERTEX_UV)) {
            SgIm3DRenderIndexedPrimitive(primType, b.indices, b.indexCount);
            SgIm3DEnd();
        }
        CFrameStats::CountDrawCall();
        b.lastDrawIndexCount = b.indexCount;
    }
    b.Clear();
}
