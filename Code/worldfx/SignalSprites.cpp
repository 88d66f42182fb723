/*
 * Draws the frame's signal quads additively through the vertex and index batch shared by the world
 * effects. Queue filters quads by distance, dims the far ones and copies the rest into a fixed
 * array. Render turns that array into indexed triangles, flushes the batch and empties the array,
 * so a quad has to be queued again for each frame it should appear in.
 */
#include "Code/worldfx/SignalSprites.h"

#include "Code/camera/GameCamera.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/RenderScratchBuffer.h"
#include "Code/worldfx/ShadowStore.h"

CSignalSprite CSignalSprites::sprites[kSprites] = {};
int32_t CSignalSprites::count = 0;

void CSignalSprites::Queue(int32_t kind, uint8_t red, uint8_t green, uint8_t blue, const CVec3 corners[4],
                           const float uv[4][2], float maxDistance)
{
    if (count >= kSprites)
        return;
    const float d = (corners[0] - CGameCamera::GetPosition()).Length();
    if (d > maxDistance)
        return;
    const float half = maxDistance * 0.5f;
    // Blending is additive and ignores alpha, so the fade scales the colour itself. With a maximum
    // of 100, a quad at distance 75 gets 1 - 25 / 50 = 0.5, and a red of 200 is stored as 100.
    if (d > half) {
        const float f = 1.0f - (d - half) / half;
        red = static_cast<uint8_t>(static_cast<float>(red) * f);
        green = static_cast<uint8_t>(static_cast<float>(green) * f);
        blue = static_cast<uint8_t>(static_cast<float>(blue) * f);
    }
    CSignalSprite& s = sprites[count++];
    for (int32_t i = 0; i < 4; ++i) {
        s.corners[i] = corners[i];
        s.uv[i][0] = uv[i][0];
        s.uv[i][1] = uv[i][1];
    }
    s.distance = d;
    s.kind = static_cast<uint8_t>(kind);
    s.red = red, s.green = green, s.blue = blue;
}

void CSignalSprites::Render()
{
    SgRenderStateSet(RS_CULL_MODE, CULL_NONE);
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_ONE);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_ONE);
    SgTexture* texture = CShadowStore::textures[CShadowStore::TEX_HANDMAN];
    SgRenderStateSet(RS_TEXTURE_RASTER, texture ? reinterpret_cast<intptr_t>(texture->raster) : 0);
    // Corners 0 and 1 form one edge and 2 and 3 the opposite edge; the two triangles share the
    // diagonal from 1 to 2.
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    // The quads are collected in the shared batch of the world effects.
    CRenderScratchBuffer& batch = RenderScratchBuffer;
    for (int32_t i = 0; i < count; ++i) {
        const CSignalSprite& s = sprites[i];
        if (s.kind != 1)
            continue;
        if (!batch.HasRoom(4, 6))
            FlushImmediateBatch(SG_PRIM_TRI_LIST);
        // Read after the possible flush, so that the indices match the slots this quad's vertices
        // really take.
        const uint16_t first = static_cast<uint16_t>(batch.vertexCount);
        for (int32_t k = 0; k < 4; ++k) {
            SgIm3DVertex& v = batch.vertices[batch.vertexCount++];
            v = {};
            v.position = {s.corners[k].x, s.corners[k].y, s.corners[k].z};
            v.colour[0] = s.red;
            v.colour[1] = s.green;
            v.colour[2] = s.blue;
            v.colour[3] = 255;
            v.u = s.uv[k][0];
            v.v = s.uv[k][1];
        }
        for (uint16_t k : kQuad)
            batch.indices[batch.indexCount++] = static_cast<uint16_t>(first + k);
        if (batch.vertexCount > kBatchVertices || batch.indexCount > kBatchIndices)
            FlushImmediateBatch(SG_PRIM_TRI_LIST);
    }
    FlushImmediateBatch(SG_PRIM_TRI_LIST);
    // Quads of other kinds were skipped above but are dropped here too.
    count = 0;
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
}
