#pragma once
#include <cstdint>

#include "Code/scene/SgIm3d.h"

// The shared immediate-mode batch of the world effects: filled in turn by its users and drawn in one call.
struct CRenderScratchBuffer {
    static constexpr int32_t kVertices = 2048;
    static constexpr int32_t kIndices = 4096;
    SgIm3DVertex vertices[kVertices];
    uint16_t indices[kIndices];
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    // The index count of the last draw made from the batch (the frame statistics count the draws).
    int32_t lastDrawIndexCount = 0;

    bool HasRoom(int32_t vertexNeed, int32_t indexNeed) const
    {
        return vertexCount + vertexNeed <= kVertices && indexCount + indexNeed <= kIndices;
    }
    void Clear()
    {
        vertexCount = 0;
        indexCount = 0;
    }
};

inline CRenderScratchBuffer RenderScratchBuffer;

// Draws the batch as one list of the primitive type and empties it; nothing when it holds no indices.
void FlushImmediateBatch(int32_t primType = SG_PRIM_TRI_LIST);
