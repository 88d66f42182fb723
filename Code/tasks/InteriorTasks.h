#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

struct CModelEffect;
class CWorldEntity;

// INTERIM: type 1400, using an interior point (the point, its interior, the duration, -1 without limit, and whether
// the ped is placed on the point at once); the arguments are kept; a leaf that ends at its first step and always
// agrees to stop.
class CTaskComplexUseInteriorPoint : public CTaskSimple {
public:
    CTaskComplexUseInteriorPoint(const CModelEffect* point, CWorldEntity* interior, int32_t duration,
                                 uint8_t placeAtOnce)
        : point(point), interior(interior), duration(duration), placeAtOnce(placeAtOnce)
    {
    }
    CTask* Duplicate() const override
    {
        return new CTaskComplexUseInteriorPoint(point, interior, duration, placeAtOnce);
    }
    int32_t GetTypeId() const override { return 1400; }
    bool RequestAbort(CPedEntity*, AbortUrgency, const CEvent*) override { return true; }
    bool Perform(CPedEntity*) override { return true; }
    const CModelEffect* point;
    CWorldEntity* interior;
    int32_t duration;
    uint8_t placeAtOnce;
};
static_assert(sizeof(CTaskComplexUseInteriorPoint) <= CEntityPools::kTaskSlotSize);

