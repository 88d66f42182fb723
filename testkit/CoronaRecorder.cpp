/*
 * Recovers corona requests from the global registry by filling its empty texture slots with
 * distinct addresses and matching them again on reading. The constructor saves the slots first;
 * the destructor clears the records before restoring them, so no record is left holding a marker.
 */
#include "testkit/CoronaRecorder.h"

#include "Code/Core/WorldEntity.h"
#include "Code/worldfx/CoronaRegistry.h"

namespace {
// Marker textures: only their addresses are used.
SgTexture* MarkerTexture(int32_t slot)
{
    static char markers[CCoronaRegistry::kTextureCount];
    return reinterpret_cast<SgTexture*>(&markers[slot]);
}
} // namespace

CCoronaRecorder::CCoronaRecorder()
{
    for (int32_t i = 0; i < CCoronaRegistry::kTextureCount; ++i) {
        savedTextures_[i] = CCoronaRegistry::textures[i];
        if (!CCoronaRegistry::textures[i])
            CCoronaRegistry::textures[i] = MarkerTexture(i);
    }
    Clear();
}

CCoronaRecorder::~CCoronaRecorder()
{
    Clear();
    for (int32_t i = 0; i < CCoronaRegistry::kTextureCount; ++i)
        CCoronaRegistry::textures[i] = savedTextures_[i];
}

void CCoronaRecorder::Clear()
{
    for (CCorona& c : CCoronaRegistry::coronas) {
        // The reference is released while the record still holds it; resetting the record first
        // would lose the entity pointer.
        if (c.entity)
            UntrackRef(c.entity);
        c = CCorona{};
    }
    CCoronaRegistry::numCoronas = 0;
}

std::vector<CCoronaRecorder::CRequest> CCoronaRecorder::Requests() const
{
    std::vector<CRequest> out;
    for (const CCorona& c : CCoronaRegistry::coronas) {
        if (c.id == 0 || !c.requested)
            continue;
        // The first matching slot wins, so slots sharing one texture report the lowest. A null or
        // unknown texture leaves -1.
        int32_t slot = -1;
        for (int32_t i = 0; i < CCoronaRegistry::kTextureCount && slot < 0; ++i)
            if (c.texture && c.texture == CCoronaRegistry::textures[i])
                slot = i;
        out.push_back(CRequest{c.id, c.entity, CColourRgba(c.red, c.green, c.blue, c.targetIntensity),
                               CCoronaRegistry::WorldPosition(c), slot, c.size, c.range, c.angle, c.pullIn,
                               c.fadeSpeed, c.flareType, c.reflectionType});
    }
    return out;
}
