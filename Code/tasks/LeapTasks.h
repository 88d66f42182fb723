#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
struct CAnimBlendAssociation;

// Type 210: the take-off of a jump: the launch anim, then the upward push, unless the head would hit something.
class CTaskSimpleJumpLaunch : public CTaskSimple {
public:
    CVec3 ledgePoint{0.0f, 0.0f, 0.0f};
    float ledgeHeading = 0.0f;
    uint8_t ledgeSurface = 0;
    CWorldEntity* ledgeEntity = nullptr;   // tracked
    bool launched = false;
    bool blocked = false;     // no head room
    bool ceiling = false;     // something close above the head
    bool started = false;
    bool forced;
    bool highJump = false;
    CAnimBlendAssociation* launchAnim = nullptr;   // not owned

    explicit CTaskSimpleJumpLaunch(bool isForced) : forced(isForced) {}
    ~CTaskSimpleJumpLaunch() override;
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 210; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    void WriteSave() const override;

    // Starts the launch anim; false when the ped may not jump now or already is in a launch anim.
    bool StartLaunch(CPedEntity* ped);
    void CheckHeadRoom(CPedEntity* ped);
    void Launch(CPedEntity* ped);
    static void OnLaunchAnimFinished(CAnimBlendAssociation* association, void* task);

private:
    void ForgetLaunchAnim();
    void LeaveBloodyFootprints(CPedEntity* ped) const;
};

// Type 211: a jump on command: take-off, then flight and landing, a climb onto a ledge, or a wall hit.
class CTaskComplexLeap : public CTaskComplex {
public:
    int32_t mode;   // 0 ordinary; 1 forced (any ped searches ledges, the climb is forced); -1 never climb
    uint8_t highJump = 0;

    explicit CTaskComplexLeap(int32_t leapMode) : mode(leapMode) {}
    CTask* Duplicate() const override;
    int32_t GetTypeId() const override { return 211; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override { return BuildChild(210, ped); }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity*) override { return child; }
    CTask* BuildChild(int32_t type, CPedEntity* ped);
};

static_assert(sizeof(CTaskSimpleJumpLaunch) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexLeap) <= CEntityPools::kTaskSlotSize);
