#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/Task.h"

class CAttractorPoint;

// Type 915: walks a ped to its place at an attractor, slides it in facing the attractor's heading and hands it to the
// attractor, which gives it its activity or its place in the queue. A ped placed at the attractor only holds still
// for an instant.
class CTaskComplexGoToAttractor : public CTaskComplex {
public:
    static constexpr int32_t kShelterKind = 4;
    static constexpr int32_t kShelterMoveMode = 6;   // shelters are run to
    static constexpr float kArrivalRadius = 0.5f;
    static constexpr float kSlowDown = 2.0f;
    static constexpr float kSlideFactor = 0.5f;
    static constexpr float kHoldBlend = 8.0f;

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
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
};

// Type 934: the last adjustment of a ped's place: drives its anim motion toward the point and turns it to the
// heading, optionally playing a named anim meanwhile. Ends in place and facing, or 2000 ms after its start (500 ms
// after its anim) at the latest.
class CTaskSimpleSlideIntoPlace : public CTaskSimplePlayNamedAnim {
public:
    enum : uint8_t {
        SLIDE_FIRST_PERFORM = 0x01,
        SLIDE_NAMED_ANIM = 0x02,
    };
    static constexpr int32_t kTimeLimitMs = 2000;
    static constexpr int32_t kAfterAnimMs = 500;
    static constexpr float kInPlaceDistanceSq = 0.0025f;
    static constexpr float kHeadingTolerance = 0.1f;
    static constexpr int32_t kIdleHoldMs = 20000;
    static constexpr float kIdleBlend = 8.0f;
    static constexpr int32_t kDefaultSlot = 4;

    CVec3 point;
    float heading;
    float slideFactor;      // share of the remaining offset driven per step
    uint8_t slideFlags;
    int32_t endTime = -1;   // game ms; set by the first steps

    // Without an anim.
    CTaskSimpleSlideIntoPlace(const CVec3& at, float facing, float factor);
    // With a named anim.
    CTaskSimpleSlideIntoPlace(const CVec3& at, const char* anim, const char* block, int32_t animFlagsIn, float blend,
                              float facing, float factor);
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 934; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    // The type id alone.
    void WriteSave() const override;
    bool Perform(CPedEntity* ped) override;
    bool PlaysNamedAnim() const { return (slideFlags & SLIDE_NAMED_ANIM) != 0; }
};

static_assert(sizeof(CTaskComplexGoToAttractor) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleSlideIntoPlace) <= CEntityPools::kTaskSlotSize);
