#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

struct CAnimBlendAssociation;
struct CInteriorInfoPoint;

// The root offsets of the interior furniture anims, measured once from the interior anim blocks.
class CInteriorAnimOffsets {
public:
    // Loads the house and office blocks for the moment and reads the root keys; later calls return at once.
    static void Measure();

    inline static uint8_t measured = 0;
    // Root translation of the first key of "Getup"; read by the car enter and exit code.
    inline static CVec3 getupStart{0.0f, 0.0f, 0.0f};
    inline static CVec3 fixedOffset{0.0f, 0.0f, 0.0f};
    // Root translation of the last key minus that of the first key of each get-on anim.
    inline static CVec3 house337{0.0f, 0.0f, 0.0f};
    inline static CVec3 house340{0.0f, 0.0f, 0.0f};
    inline static CVec3 office328{0.0f, 0.0f, 0.0f};
    inline static CVec3 house343{0.0f, 0.0f, 0.0f};
};

// What the three furniture steps share: get on (or be placed seated), stay for the duration (-1: until an abort is
// asked), get off. The ped is moved by the get-on anim's root motion when the stay or get-off anim starts.
class CTaskSimpleUseFurniture : public CTaskSimple {
public:
    int32_t duration;                          // ms; -1 until aborted
    CInteriorInfoPoint* point;                 // not owned
    uint8_t startSeated;
    CAnimBlendAssociation* anim = nullptr;     // not owned; null between anims
    int32_t animId = -1;                       // of the anim above
    int32_t lastAnim = -1;                     // the last anim whose finish callback ran
    CTaskTimer stayTimer;
    uint8_t movePending = 0;
    uint8_t done = 0;
    uint8_t abortAsked = 0;

    CTaskSimpleUseFurniture(int32_t durationMs, CInteriorInfoPoint* at, uint8_t seated)
        : duration(durationMs), point(at), startSeated(seated)
    {
    }
    ~CTaskSimpleUseFurniture() override;
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool AlignPed(CPedEntity*) override { return false; }

    virtual int32_t GetOnAnim() const = 0;
    virtual int32_t GetOffAnim() const = 0;
    static void FinishCB(CAnimBlendAssociation* association, void* task);

protected:
    // The anim this task started, or null once it has gone from the ped.
    CAnimBlendAssociation* Playing(CPedEntity* ped);
    void StartAnim(CPedEntity* ped, int32_t group, int32_t id, float blendDelta);
    // The playing anim's callback back to the default; the task lets go of it.
    void ReleaseAnim();
    bool AnimPlays(CPedEntity* ped, int32_t id) const;
    void StartStayTimer();
    // Moves the ped to the offset taken through its matrix, keeping its height.
    static void MoveBy(CPedEntity* ped, const CVec3& offset);
    static void TurnAbout(CPedEntity* ped);
    // Slides the ped toward the point and turns it to the point's facing while the get-on anim plays.
    void SlideToPoint(CPedEntity* ped);
};

// Type 1407: sitting on a chair (point type 1), house anims 343 get on, 345 stay, 344 get off; glances at type-0
// points while seated.
class CTaskSimpleSitInChair : public CTaskSimpleUseFurniture {
public:
    using CTaskSimpleUseFurniture::CTaskSimpleUseFurniture;
    CTask* Duplicate() const override { return new CTaskSimpleSitInChair(duration, point, startSeated); }
    int32_t GetTypeId() const override { return 1407; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    int32_t GetOnAnim() const override { return 343; }
    int32_t GetOffAnim() const override { return 344; }
};

// Type 1406: house furniture of point types 3 (base anim 337) and 4 (340): base get on, base + 1 stay, base + 2 off.
class CTaskSimpleUseHouseFurniture : public CTaskSimpleUseFurniture {
public:
    int32_t baseAnim;

    CTaskSimpleUseHouseFurniture(int32_t durationMs, CInteriorInfoPoint* at, uint8_t seated, int32_t base)
        : CTaskSimpleUseFurniture(durationMs, at, seated), baseAnim(base)
    {
    }
    CTask* Duplicate() const override
    {
        return new CTaskSimpleUseHouseFurniture(duration, point, startSeated, baseAnim);
    }
    int32_t GetTypeId() const override { return 1406; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    int32_t GetOnAnim() const override { return baseAnim; }
    int32_t GetOffAnim() const override { return baseAnim + 2; }

private:
    static void SetBehaviour(CPedEntity* ped, uint8_t first);
};

// Type 1408: an office seat (point type 6): office anims 328 get on, work loops 330-332 and variations 333-336, 329
// get off; the ped turns about when it has got off.
class CTaskSimpleUseOfficeSeat : public CTaskSimpleUseFurniture {
public:
    CTaskTimer loopTimer;

    using CTaskSimpleUseFurniture::CTaskSimpleUseFurniture;
    CTask* Duplicate() const override { return new CTaskSimpleUseOfficeSeat(duration, point, startSeated); }
    int32_t GetTypeId() const override { return 1408; }
    bool Perform(CPedEntity* ped) override;
    int32_t GetOnAnim() const override { return 328; }
    int32_t GetOffAnim() const override { return 329; }
    void StartWorkLoop(CPedEntity* ped, float blendDelta);
};

static_assert(sizeof(CTaskSimpleSitInChair) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleUseHouseFurniture) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleUseOfficeSeat) <= CEntityPools::kTaskSlotSize);
