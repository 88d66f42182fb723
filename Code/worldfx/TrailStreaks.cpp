/*
 * Keeps short ribbons in a fixed pool of slots, each tied to an owner pointer. Register writes the
 * newest segment into index 0, Render joins neighbouring segments with quads, and Update shifts
 * them one index older. Update clears set[0], so Render has to come between Register and Update
 * for the newest quad to appear.
 */
#include "Code/worldfx/TrailStreaks.h"

#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/worldfx/EnvironmentCycle.h"

CTrailStreak CTrailStreaks::streaks[kStreaks] = {};

namespace {

// Each quad double-sided.
constexpr uint16_t kQuadIndices[12] = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
// Opacity by segment age, scaled by the streak's own alpha: an alpha of 128 gives 42, 28 and 14.
constexpr int32_t kSegmentAlpha[3] = {85, 56, 28};

void DrawQuad(const CTrailStreak& s, int32_t newer)
{
    // Vertices 0 and 1 are the newer segment's start and end, 2 and 3 the older one's;
    // kQuadIndices relies on this order.
    SgIm3DVertex vertices[4] = {};
    for (int32_t k = 0; k < 2; ++k) {
        const int32_t segment = newer + k;
        const uint8_t alpha = static_cast<uint8_t>(kSegmentAlpha[segment] * s.alpha / 255);
        for (int32_t end = 0; end < 2; ++end) {
            SgIm3DVertex& v = vertices[2 * k + end];
            const CVec3& p = end == 0 ? s.start[segment] : s.end[segment];
            v.position = {p.x, p.y, p.z};
            v.colour[0] = s.red;
            v.colour[1] = s.green;
            v.colour[2] = s.blue;
            v.colour[3] = alpha;
        }
    }
    if (SgIm3DTransform(vertices, 4, nullptr, 0)) {
        SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, kQuadIndices, 12);
        SgIm3DEnd();
    }
}

} // namespace

void CTrailStreaks::Clear()
{
    // The set flags stay as they were, so Register has to reset them when it reuses a slot.
    for (CTrailStreak& s : streaks)
        s.owner = nullptr;
}

void CTrailStreaks::Register(const void* owner, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, float startX,
                             float startY, float startZ, float endX, float endY, float endZ)
{
    CTrailStreak* slot = nullptr;
    // Look for the owner first, so that it never holds two slots; registering again before Update
    // overwrites segment 0.
    for (CTrailStreak& s : streaks)
        if (s.owner == owner) {
            slot = &s;
            break;
        }
    if (!slot) {
        for (CTrailStreak& s : streaks)
            if (!s.owner) {
                slot = &s;
                break;
            }
        if (!slot)
            return;
        slot->owner = owner;
        // Without this a new owner's ribbon could join onto the previous owner's positions.
        slot->set[1] = slot->set[2] = 0;
    }
    slot->red = red, slot->green = green, slot->blue = blue, slot->alpha = alpha;
    slot->start[0] = CVec3(startX, startY, startZ);
    slot->end[0] = CVec3(endX, endY, endZ);
    slot->set[0] = 1;
}

void CTrailStreaks::Update()
{
    for (CTrailStreak& s : streaks) {
        if (!s.owner)
            continue;
        // Oldest first, so no segment is overwritten before it is copied.
        for (int32_t k = 2; k > 0; --k) {
            s.start[k] = s.start[k - 1];
            s.end[k] = s.end[k - 1];
            s.set[k] = s.set[k - 1];
        }
        s.set[0] = 0;
        if (!s.set[1] && !s.set[2])
            s.owner = nullptr;
    }
}

void CTrailStreaks::Render()
{
    SgRenderStateSet(RS_DEPTH_WRITE, 0);
    SgRenderStateSet(RS_VERTEX_ALPHA, 1);
    SgRenderStateSet(RS_FOG_ENABLE, 1);
    const CEnvironmentRecord& cycle = CEnvironmentCycle::current;
    // Packs opaque ARGB: sky bottom 16, 32, 48 becomes 0xFF102030.
    const uint32_t fog = 0xFF000000u + static_cast<uint32_t>(cycle.skyBottom[0] & 0xFF) * 65536u +
                         static_cast<uint32_t>(cycle.skyBottom[1] & 0xFF) * 256u + (cycle.skyBottom[2] & 0xFFu);
    SgRenderStateSet(RS_FOG_COLOUR, static_cast<intptr_t>(fog));
    SgRenderStateSet(RS_SRC_BLEND, BLEND_SRC_ALPHA);
    SgRenderStateSet(RS_DEST_BLEND, BLEND_INV_SRC_ALPHA);
    SgRenderStateSet(RS_TEXTURE_RASTER, 0);
    for (const CTrailStreak& s : streaks) {
        if (!s.owner)
            continue;
        // A frame without a segment leaves a gap instead of a stretched quad.
        if (s.set[0] && s.set[1])
            DrawQuad(s, 0);
        if (s.set[1] && s.set[2])
            DrawQuad(s, 1);
    }
    SgRenderStateSet(RS_DEPTH_WRITE, 1);
    SgRenderStateSet(RS_VERTEX_ALPHA, 0);
}
