#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/Task.h"

class CWorldEntity;
class CVehicleEntity;
class CObjectEntity;
struct CMeleeCombo;

// Type 1016, in secondary slot 0: hand-to-hand fighting. It holds the fight stance, shuffles, blocks and plays the
// strike combos of the melee data, tests each strike against the peds, vehicles and objects nearby and applies the
// hits. Whoever drives it (the player's control on foot, or the fight control task) commands it every frame.
class CTaskSimpleFight : public CTaskSimple {
public:
    // Requested commands; the value 0 is also "no request".
    enum : int8_t {
        FIGHT_STANCE = 0,
        FIGHT_LEAVE = 1,
        FIGHT_BLOCK = 2,
        FIGHT_STEP_FIRST = 3,
        FIGHT_STEP_LAST = 10,
        FIGHT_STRIKE_FIRST = 11,
        FIGHT_STRIKE_SECOND = 12,
        FIGHT_STRIKE_LAST = 14,
        FIGHT_LEAVE_IDLE = 15,
        FIGHT_LEAVE_WALKING = 16,
        FIGHT_LEAVE_RUNNING = 17,
        FIGHT_LEAVE_CROUCH = 18,
    };
    // Styles: ids below 4 are states of the task, from 4 they index the melee data.
    enum : int8_t {
        STYLE_STANCE = 0,
        STYLE_STEPPING = 1,
        STYLE_UNARMED = 4,
        STYLE_GUN_STRIKE = 16,
    };
    static constexpr int32_t kNoGroup = 33;
    static constexpr uint16_t kMaxIdleLimit = 60000;

    bool finished = false;
    bool commanded = true;
    bool blockHeld = false;
    int32_t heldGroup = kNoGroup;
    uint16_t idleLimit;
    uint16_t idleTime = 0;
    uint8_t striking = 0;      // 1 while a strike anim runs, 255 once a hit landed
    uint8_t chainCount = 0;
    CWorldEntity* target = nullptr;   // tracked
    CAnimBlendAssociation* strikeAnim = nullptr;
    CAnimBlendAssociation* stanceAnim = nullptr;
    int8_t style = -1;
    int8_t move = -1;
    int8_t requestedCommand;
    int8_t lastCommand = 0;

    CTaskSimpleFight(CWorldEntity* targetEntity, int32_t firstCommand, uint32_t idleLimitMs);
    ~CTaskSimpleFight() override;
    CTask* Duplicate() const override { return new CTaskSimpleFight(target, lastCommand, idleLimit); }
    int32_t GetTypeId() const override { return 1016; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    bool SetCommand(CWorldEntity* targetEntity, int32_t command);
    // The fighting style of a melee weapon's style word; any other word gives 4.
    static int32_t StyleFromName(const char* name);
    // The combo record of a style; a style outside 4..16 reads as 4.
    static const CMeleeCombo& Combo(int32_t style);

    void StartMove(CPedEntity* ped, int32_t nextMove);
    // The style for a command, with the animation block of its group held; sets and answers the style.
    int32_t ChooseCombo(CPedEntity* ped, int32_t command);
    int32_t NextMove(CPedEntity* ped);
    int32_t ChooseAiMove(CPedEntity* ped);
    bool IsLyingTargetInReach(CPedEntity* ped);
    void HitTest(CPedEntity* ped, CVec3 point);
    CPedEntity* HitPed(CPedEntity* attacker, CPedEntity* victim, const CVec3& point);
    void HitVehicle(CPedEntity* attacker, CVehicleEntity* vehicle, const CVec3& point, const CVec3& normal,
                    int32_t piece);
    void HitObject(CPedEntity* attacker, CObjectEntity* object, const CVec3& point, const CVec3& normal);
    static bool Blocks(CPedEntity* defender, CPedEntity* attacker, int32_t attackStyle, int32_t attackMove);
    // The unit's debug colours and its static probe shape with its data record (the shape is destroyed at exit).
    static const CColourRgba ms_debugColours[4];
    static CCollisionShape ms_probeShape;
    static CCollisionShapeData ms_probeShapeData;
    void UpdateShuffle(CPedEntity* ped);
    // Whether the data lacks any of the player's four shuffle clips (told once each).
    static bool ShuffleMissing();
    // The damage of the current move from the attacker, truncated.
    int32_t StrikeDamage(const CPedEntity* attacker) const;
    static void AnimCB(CAnimBlendAssociation* association, void* task);

private:
    void SetTarget(CWorldEntity* entity);
    void PlayMoveSound(CPedEntity* ped, bool second, float volume);
    void ZeroFightMove(CPedEntity* ped);
    void ReleaseBlock();
    // A player without a target turns toward the living ped within 2 units nearest its heading.
    void TurnToNearestPed(CPedEntity* ped);
};

// Type 1019: decides when an AI ped strikes, blocks or steps, and commands its fight task every frame.
class CTaskSimpleFightControl : public CTaskSimple {
public:
    bool finished = false;
    CWorldEntity* target = nullptr;   // tracked
    int32_t creatorValue;
    float reach;
    float skillFactor = 1.0f;
    int32_t nextAttackTime = 0;       // game ms, 0 when not scheduled
    int32_t blockTimeLeft = 0;        // ms

    CTaskSimpleFightControl(CWorldEntity* targetEntity, int32_t value, float reachDistance);
    ~CTaskSimpleFightControl() override;
    CTask* Duplicate() const override { return new CTaskSimpleFightControl(target, creatorValue, reach); }
    int32_t GetTypeId() const override { return 1019; }
    bool RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event) override;
    bool Perform(CPedEntity* ped) override;

    // A step command in place of the current one, or -1.
    int32_t ChooseStep(CPedEntity* ped);
};

static_assert(sizeof(CTaskSimpleFight) <= CEntityPools::kTaskSlotSize);
static_assert(sizeof(CTaskSimpleFightControl) <= CEntityPools::kTaskSlotSize);
