#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
struct CAnimBlendAssociation;

// A ped off the ground: through the air and down again after a jump, a fall or a throw.

// Type 241: the ped in the air; ends once it is on (or close above) the ground or in a vehicle. During a jump it
// looks for a ledge to grab.
class CTaskSimpleInAir : public CTaskSimple {
public:
    CVec3 ledgePoint{0.0f, 0.0f, 0.0f};
    float ledgeHeading = 0.0f;               // below -1000 when the ledge had no head room
    uint8_t ledgeSurface = 0;
    CAnimBlendAssociation* anim = nullptr;   // the glide or fall anim; not owned
    float lowestVerticalSpeed = 0.0f;
    uint8_t jump : 1;
    uint8_t thrown : 1;
    uint8_t spare : 1;
    int32_t counter = 0;       // frames of near-zero vertical speed (thrown), or ms of forward push (jump)
    uint32_t startTime;
    uint32_t screamDelay = 500;
    bool mayScream = true;
    CWorldEntity* ledgeEntity = nullptr;     // tracked

    CTaskSimpleInAir(bool isJump, bool isThrown, bool isSpare);
    ~CTaskSimpleInAir() override;
    CTask* Duplicate() const override { return new CTaskSimpleInAir(jump, thrown, spare); }
    int32_t GetTypeId() const override { return 241; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    void WriteSave() const override;
    // The ped's bone update hands an in-air ped to its step; the pose is left as the anims made it.
    void PoseBones(CPedEntity*) {}
    static void OnAnimDeleted(CAnimBlendAssociation* association, void* task);
    // Lets the held anim fade out at the rate, removed at zero, and forgets it.
    void DropAnim(float blendDelta);

private:
    void HoldAnim(CAnimBlendAssociation* association);
    void PickAnim(CPedEntity* ped);
    void SearchLedge(CPedEntity* ped);
};

// Type 242: the landing anim (or none: anim id -1) once the ped is down.
class CTaskSimpleLand : public CTaskSimple {
public:
    CAnimBlendAssociation* anim = nullptr;   // not owned
    int32_t animId;
    bool finished = false;
    bool noAnim;
    bool firstFrame = true;

    explicit CTaskSimpleLand(int32_t landingAnim) : animId(landingAnim), noAnim(landingAnim == -1) {}
    ~CTaskSimpleLand() override;
    CTask* Duplicate() const override { return new CTaskSimpleLand(animId); }
    int32_t GetTypeId() const override { return 242; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;
    void WriteSave() const override;
    // The footstep code's two steps of the landing: the anim's time passing 0.1 s and 0.2 s in this step.
    bool FirstFootstepDue() const { return TimePassedThisStep(0.1f); }
    bool SecondFootstepDue() const { return TimePassedThisStep(0.2f); }
    static void OnAnimFinished(CAnimBlendAssociation* association, void* task);

private:
    bool TimePassedThisStep(float t) const;
};

// Type 240: in the air, then landing, a knock-down and getting up, or (after a jump) a climb onto a ledge found.
class CTaskComplexInAirAndLand : public CTaskComplex {
public:
    bool jump;
    bool thrown;
    bool climbRefused = false;   // a ledge was found without head room: no climb afterwards

    CTaskComplexInAirAndLand(bool isJump, bool isThrown) : jump(isJump), thrown(isThrown) {}
    CTask* Duplicate() const override { return new CTaskComplexInAirAndLand(jump, thrown); }
    int32_t GetTypeId() const override { return 240; }
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity*) override { return new CTaskSimpleInAir(jump, thrown, false); }
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

private:
    CTask* AfterInAir(CPedEntity* ped, CTaskSimpleInAir* inAir);
};

// Type 277: a ped killed by a throwing blow flies, lands, may bounce once and ends as the corpse; water makes it
// drown.
class CTaskComplexDieInAir : public CTaskComplex {
public:
    CVec3 pushDirection;
    int32_t fallAnimId = -1;
    int32_t landingAnimId = -1;
    uint8_t side;
    uint8_t bounced : 1;
    uint8_t settled : 1;
    uint8_t landingAnimStarted : 1;
    uint8_t high : 1;
    uint8_t spare : 1;

    CTaskComplexDieInAir(uint8_t blowSide, const CVec3& direction, bool isHigh, bool isSpare);
    CTask* Duplicate() const override { return new CTaskComplexDieInAir(side, pushDirection, high, spare); }
    int32_t GetTypeId() const override { return 277; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    void WriteSave() const override;
    CTask* MakeFirstChild(CPedEntity* ped) override;
    CTask* MakeNextChild(CPedEntity* ped) override;
    CTask* SuperviseChild(CPedEntity* ped) override;

    // Whether a killing blow throws the ped over a drop: the side to throw it to and whether it needs the high push.
    static bool ChooseThrowSide(CPedEntity* ped, uint8_t& outSide, bool& outHigh);

private:
    void RemoveRecordedAnims(CPedEntity* ped) const;
};

static_assert(sizeof(CTaskSimpleInAir) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleLand) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexInAirAndLand) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskComplexDieInAir) <= CEntityPools::kTaskSlotSize);
