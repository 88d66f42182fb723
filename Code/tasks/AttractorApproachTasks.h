#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CAttractorPoint;

// INTERIM: type 915, the walk to an attractor's place and the slide into it; only the fields and the copy are kept
// and the task ends at once.
class CTaskComplexGoToAttractor : public CTaskComplex {
public:
    CAttractorPoint* attractor;
    CVec3 point;                 // where the ped stands to use the attractor
    float heading;
    float attractorParameter;    // copied, not read
    int32_t placeNumber;         // copied, not read
    int32_t moveMode;

    CTaskComplexGoToAttractor(CAttractorPoint* attractorPoint, const CVec3& at, int32_t place, int32_t mode,
                              float facing, float parameter)
        : attractor(attractorPoint), point(at), heading(facing), attractorParameter(parameter), placeNumber(place),
          moveMode(mode)
    {
    }
    CTask* Duplicate() const override
    {
        return new CTaskComplexGoToAttractor(attractor, point, placeNumber, moveMode, heading, attractorParameter);
    }
    int32_t GetTypeId() const override { return 915; }
    // INTERIM: no walk yet.
    CTask* MakeFirstChild(CPedEntity*) override { return nullptr; }
    CTask* MakeNextChild(CPedEntity*) override { return nullptr; }
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

static_assert(sizeof(CTaskComplexGoToAttractor) <= CEntityPools::kTaskSlotSize);
