#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedEventResponder.h"
#include "Code/ai/PedEventScanners.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/MeleeData.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kWeaponDrowning = 53;
constexpr int32_t kWeaponBikeFall = 54;
constexpr int32_t kHead = 9;
constexpr int32_t kHeadBone = 5;
constexpr int32_t kLyingType = 207;
constexpr int32_t kStandUpType = 205;
constexpr int32_t kSeizeType = 1027;
constexpr int32_t kAttackPedType = 1000;
constexpr int32_t kPedTypeGang2 = 8;
constexpr int32_t kPedTypeCop = 6;
constexpr int32_t kPedStateRidingVehicle = 50;
constexpr uint16_t kLyingAnimFlag = 0x800;
constexpr float kViewThreshold = 0.0f;

bool IsMelee(int32_t w) { return (w >= 0 && w <= 15) || w == 46; }

bool HurtSourceIsPlayer(const CWorldEntity* e)
{
    const CPedEntity* ped = AsPed(e);
    return ped && ped->IsPlayerType();
}

bool IsCurrentPlayer(const CWorldEntity* e) { return e && e == CPlayerRecord::GetPed(-1); }

CVec3 ForwardOf(const CWorldEntity* e)
{
    if (e->m_matrix)
        return e->m_matrix->forward;
    const float h = e->GetHeading();
    return CVec3(-std::sin(h), std::cos(h), 0.0f);
}

// A ped the attacker is in the view of: a positive player-visibility score and the attacker not behind it.
bool SeesAttacker(const CPedEntity* ped, const CPedEntity* attacker)
{
    if (CPedEventScanners::PlayerVisibilityScore(ped, attacker) <= 0.0f)
        return false;
    CVec3 toAttacker = attacker->GetPosition() - ped->GetPosition();
    toAttacker.MakeUnit();
    return CVec3::Dot(toAttacker, ForwardOf(ped)) >= kViewThreshold;
}

int32_t CurrentPrimaryType(const CPedEntity* ped)
{
    const CTask* task = ped && ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
    return task ? task->GetTypeId() : -1;
}

int32_t CurrentLeafType(const CPedEntity* ped)
{
    const CTask* task = ped->mind ? ped->mind->taskManager.CurrentLeaf() : nullptr;
    return task ? task->GetTypeId() : -1;
}

const CTaskSimpleFight* FightTaskOf(const CWorldEntity* source)
{
    const CPedEntity* ped = AsPed(source);
    return ped && ped->mind ? static_cast<const CTaskSimpleFight*>(ped->mind->SecondaryTask1016()) : nullptr;
}

// The melee record of a fight task's current move; moves below 4 read the first record.
const CMeleeCombo& FightRecord(const CTaskSimpleFight* fight)
{
    const int32_t move = fight ? fight->style : 0;
    return CTaskSimpleFight::Combo(move >= CTaskSimpleFight::STYLE_UNARMED ? move
                                                                           : int32_t{CTaskSimpleFight::STYLE_UNARMED});
}

// The push-strength factor of an attacker with player data: its strength flag, else the ability modifier.
bool SourcePlayerData(const CWorldEntity* source, const CPlayerData*& data)
{
    const CPedEntity* ped = AsPed(source);
    data = ped ? ped->playerData : nullptr;
    return data != nullptr;
}

bool HeadBelowPosition(CPedEntity* ped, float by)
{
    CVec3 head;
    ped->BoneWorldPosition(head, kHeadBone, true);
    return head.z < ped->GetPosition().z - by;
}

bool PlaysLyingAnim(const CPedEntity* ped)
{
    const SgClump* clump = ped->GetClump();
    return clump && AnimClumpGetAssociationWithFlags(clump, kLyingAnimFlag);
}

// Pushes the ped away from the source: the ground contact is dropped first so the push is not eaten by friction.
void PushAwayFrom(CPedEntity* ped, const CWorldEntity* source, float strength)
{
    float dx = source->GetPosition().x - ped->GetPosition().x;
    float dy = source->GetPosition().y - ped->GetPosition().y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    } else {
        dx = 1.0f;
        dy = 0.0f;
    }
    ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
    ped->SetPedFlag(PED_FLAG_WAS_ON_GROUND, false);
    ped->ApplyMoveImpulse(CVec3(-strength * dx, -strength * dy, 5.0f));
}

// Bit (1 << shift) << stage of a fight record's reaction mask: bits 4..6 make the reaction knock down, bits 12..14
// let a knock-down give way to the fight reaction.
bool MaskBit(const CMeleeCombo& record, int32_t stage, int32_t shift)
{
    return stage >= 0 && stage + shift < 16 && ((record.flags >> (stage + shift)) & 1);
}

// Redraws among the anims first..last until the choice differs from the anim of the hurt event being answered.
int32_t AvoidHeldAnim(int32_t anim, int32_t first, int32_t last, int32_t held)
{
    while (anim == held)
        anim = first + GameRandomBelow(last - first + 1);
    return anim;
}

} // namespace

CEventHurt::CEventHurt(CWorldEntity* source, int32_t time, int32_t weaponType, int32_t bodyPart, int32_t direction,
                       uint8_t flags)
    : source(source), time(time), weaponType(weaponType), bodyPart(bodyPart), direction(static_cast<uint8_t>(direction)),
      hurtFlags(static_cast<uint8_t>((flags & (HURT_FLAG_CONSTRUCTOR | HURT_FLAG_KNOCK_DOWN | HURT_FLAG_ANIM_STARTED |
                                               HURT_FLAG_NO_FRIEND_INFORM)) |
                                     HURT_FLAG_ALWAYS))
{
}

CWorldEntity* CEventHurt::SourceEntity() const
{
    CWorldEntity* s = source;
    if (s && s->GetType() == ENTITY_TYPE_VEHICLE) {
        if (CPedEntity* driver = static_cast<CVehicleEntity*>(s)->driver)
            return driver;
    }
    return s;
}

bool CEventHurt::IsPlayerCrime() const
{
    if (HurtSourceIsPlayer(source))
        return true;
    CWorldEntity* s = source;
    return s && s->GetType() == ENTITY_TYPE_VEHICLE && static_cast<CVehicleEntity*>(s)->driver &&
           IsCurrentPlayer(static_cast<CVehicleEntity*>(s)->driver);
}

void CEventHurt::ReportPlayerCrime(CPedEntity* witness)
{
    if (!IsPlayerCrime() || !source || !witness)
        return;
    int32_t kind;
    if (weaponType >= 0 && weaponType <= 9)
        kind = 2;
    else if (weaponType >= 10 && weaponType <= 41)
        kind = 4;
    else if (weaponType == 49 || weaponType == 50)
        kind = 10;
    else
        return;
    if (witness->pedType == kPedTypeCop)
        ++kind;
    if (CWantedState* wanted = CPlayerRecord::GetWanted(-1))
        wanted->QueueCrime(kind, source->GetPosition(), witness, IsGangOrCriminalType(witness->pedType));
}

bool CEventHurt::PassesToOccupants(CPedEntity*) const { return SourceEntity() && weaponType != kWeaponDrowning; }

bool CEventHurt::ConcernsPed(CPedEntity* ped) const
{
    if (result.handled && !result.damageApplied)
        return true;
    if (!ped || !ped->IsLiving())
        return false;
    const bool currentPlayer = IsCurrentPlayer(ped);
    if (currentPlayer && ped->playerData && !ped->playerData->hurtEventsOn)
        return false;
    if (weaponType == kWeaponDrowning && !ped->admitsDrowning)
        return false;
    const CPedEntity* attacker = AsPed(source);
    if (currentPlayer && attacker && attacker->pedType == kPedTypeGang2 && weaponType > 15) {
        const CTask* attack = attacker->mind ? attacker->mind->taskManager.FindCurrentTaskOfType(kAttackPedType) : nullptr;
        if (!attack || static_cast<const CTaskComplexAttackPed*>(attack)->target != ped)
            return false;
    }
    if (currentPlayer && CPlayerRecord::Get(-1).fireproof && (weaponType == 18 || weaponType == 37))
        return false;
    if (ped->HasPhys(PHYS_ONLY_PLAYER_HARMS) && !IsCurrentPlayer(SourceEntity()) && weaponType != 51 &&
        weaponType != kWeaponDrowning && ped->health > 0.0f)
        return false;
    if (ped->ignoresBodyShots && CWeaponData::Get(weaponType, 1).fireType == 1 && (bodyPart == 3 || bodyPart == 4))
        return false;

    bool squadRule = true;
    if (!isFirstHand) {
        if (weaponType == 23) {
            if (!attacker || !ped->IsInVehicle())
                return false;
        } else if (!source) {
            squadRule = false;
        }
        if (squadRule && attacker && CurrentPrimaryType(attacker) == kSeizeType && !SeesAttacker(ped, attacker))
            return false;
    }
    if (squadRule && attacker && !attacker->IsPlayerType() && ArePedsInSameSquad(ped, attacker) && weaponType != 51)
        return false;

    const bool damageable = ped->CanBeDamagedBy(weaponType, nullptr) != 0;
    if (weaponType != kWeaponBikeFall)
        return damageable;
    if (ped->HasPhys(PHYS_NO_FALL_HURT) || ped->attachedTo)
        return false;
    if (ped->health > 0.0f)
        return damageable && !(ped->mind && ped->mind->JetpackTask());
    return damageable;
}

bool CEventHurt::ConcernsSquad(CPedSquad* squad) const
{
    if (weaponType == 23)
        return false;
    const CPedEntity* attacker = AsPed(source);
    if (!attacker || CurrentPrimaryType(attacker) != kSeizeType)
        return true;
    for (const CPedEntity* member : squad->members.slots)
        if (member && member != attacker && CPedEventScanners::PlayerVisibilityScore(member, attacker) > 0.0f) {
            CVec3 toAttacker = attacker->GetPosition() - member->GetPosition();
            toAttacker.MakeUnit();
            if (CVec3::Dot(toAttacker, ForwardOf(member)) > kViewThreshold)
                return true;
        }
    return false;
}

bool CEventHurt::Outranks(const CEvent& other) const
{
    const int32_t type = other.TypeId();
    const bool killedFirstHand = result.killed && isFirstHand;
    if ((type == 66 || type == 58 || type == 8) && killedFirstHand)
        return true;
    if (type == TypeId()) {
        const CWorldEntity* otherSource = other.SourceEntity();
        if (HurtSourceIsPlayer(source)) {
            if (otherSource != source || killedFirstHand)
                return true;
        } else if (otherSource != SourceEntity()) {
            return true;
        }
    }
    return CEventEditableResponse::Outranks(other);
}

bool CEventHurt::SameAttack(const CEventHurt& other) const
{
    return source.Get() == other.source.Get() && weaponType == other.weaponType;
}

void CEventHurt::IsFatalBlow(bool& fatal) const
{
    fatal = weaponType <= 52 && result.instantKill &&
            (IsMelee(weaponType) || (IsFirearmWeapon(weaponType) && bodyPart == kHead));
}

void CEventHurt::Dismember(CPedEntity* ped) const
{
    if (!ped || weaponType > 51 || !result.instantKill)
        return;
    int32_t piece = -1;
    switch (weaponType) {
    case 24: case 25: case 26: case 27: case 30: case 31: case 33: case 34: case 38: {
        static constexpr int32_t kPieceByBodyPart[5] = {3, 4, 7, 8, 2};
        if (bodyPart >= 5 && bodyPart <= 9)
            piece = kPieceByBodyPart[bodyPart - 5];
        break;
    }
    case 16: case 35: case 36: case 51: {
        static constexpr int32_t kBlastPieces[5] = {3, 8, 2, 4, 7};
        piece = kBlastPieces[GameRandomBelow(5)];
        break;
    }
    default:
        if (IsMelee(weaponType))
            piece = 2;
        break;
    }
    if (piece >= 0)
        ped->RemoveBodyPart(piece);
}

bool CEventHurt::RefusedByCurrentTask(CPedEntity* ped) const
{
    CTask* task = ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
    return task && !task->RequestAbort(ped, ABORT_URGENCY_URGENT, this);
}

void CEventHurt::ChooseDeathReaction(CPedEntity* ped, bool askTask)
{
    animGroup = 0;
    animId = 15;
    blendDelta = 4.0f;
    animSpeed = 1.0f;
    if (ped->IsInVehicle() || (askTask && RefusedByCurrentTask(ped))) {
        animId = kAnimNone;
        return;
    }
    if (weaponType == kWeaponDrowning || (ped->HasPhys(PHYS_IN_WATER) && !ped->HasPedFlag(PED_FLAG_ON_GROUND))) {
        animId = 140;
        return;
    }
    const int32_t leaf = CurrentLeafType(ped);
    if ((leaf == kLyingType || leaf == kStandUpType) && HeadBelowPosition(ped, 0.2f)) {
        hurtFlags |= HURT_FLAG_KNOCK_DOWN;
        animId = PlaysLyingAnim(ped) ? 39 : 36;
        return;
    }

    float strength = 0.0f;
    const CTaskSimpleFight* fight = FightTaskOf(source);
    const CMeleeCombo& record = FightRecord(fight);
    if (fight && direction == 0 && fight->style >= 4 && fight->move < 3 && MaskBit(record, fight->move, 4)) {
        animGroup = record.animGroup;
        animId = 219 + fight->move;
        blendDelta = 16.0f;
        strength = 1.0f;
    } else {
        const int32_t w = weaponType;
        const int32_t side = 24 + direction;
        switch (w) {
        case 0: case 1: case 3: case 9: case 46:
        case 4: case 11: case 12: case 13: case 14: case 15:
        case 2: case 5: case 6: case 7: case 8: case 10: {
            if (w == 4 || (w >= 11 && w <= 15))
                strength = 0.0f;
            else if (w == 2 || (w >= 5 && w <= 8) || w == 10)
                strength = 1.5f;
            else
                strength = 0.5f;
            if (result.instantKill) {
                animId = 19;
                strength = 0.0f;
            } else {
                animId = side;
            }
            const CPlayerData* data;
            if (SourcePlayerData(source, data))
                strength *= (data->flags & 0x2) ? 5.0f : CStatTracker::GetAbilityModifier(4);
            break;
        }
        case 16: case 35: case 36: case 39: case 51:
            animId = side;
            break;
        case 17: case 18: case 37: case 41: case 42:
        case 22: case 23: case 28: case 29: case 32: case 33: case 34: case 52:
            animId = 15;
            break;
        case 24: case 25: case 26: case 27: case 38: case 30: case 31:
            if (result.instantKill) {
                animId = 15;
            } else {
                animId = side;
                strength = w == 24 ? 1.0f : (w == 30 || w == 31) ? 0.5f : 2.0f;
            }
            break;
        case 49: case 50:
            if (direction == 0 || direction == 2)
                animId = bodyPart == 6 ? 23 : bodyPart == 5 ? 22 : (direction == 0 ? 26 : 24);
            else
                animId = direction == 1 ? 25 : 27;
            break;
        case kWeaponDrowning:
            animId = 140;
            break;
        case kWeaponBikeFall:
            animId = 17;
            break;
        default:
            break;
        }
    }
    if (CCheatCodes::flags[CCheatCodes::kDeadlyFists] && IsBareHandWeapon(weaponType))
        strength *= 20.0f;
    if (strength > 0.0f && source)
        PushAwayFrom(ped, source, 5.0f * strength);
}

void CEventHurt::ChooseHitReaction(CPedEntity* ped, bool askTask)
{
    const int32_t w = weaponType;
    const int32_t d = direction;
    float push = 0.0f;

    if (ped->IsInVehicle()) {
        const CWeaponData& data = CWeaponData::Get(w, 1);
        if ((data.fireType == 0 && !IsBareHandWeapon(w)) || data.damage > 50)
            hurtFlags |= HURT_FLAG_KNOCK_DOWN;
        animId = kAnimNone;
        return;
    }

    const bool player = ped->IsPlayerType();
    const bool knockable = (w == 24 || w == 25 || w == 26 || w == 27 || w == 33) && !ped->noFallFlag1;
    const bool noFall = ped->noFallFlag1 || ped->noFallFlag2;
    float scale = 1.0f;
    const CPlayerData* sourceData;
    if (SourcePlayerData(source, sourceData))
        scale = (sourceData->flags & 0x2) ? 2.0f : 0.5f + 0.5f * CStatTracker::GetAbilityModifier(4);
    const CTaskSimpleFight* fight = FightTaskOf(source);
    const CMeleeCombo& record = FightRecord(fight);
    const CPedEntity* attacker = AsPed(source);
    const CTaskSimpleUseGun* gun = !fight && attacker && attacker->mind
                                       ? static_cast<const CTaskSimpleUseGun*>(attacker->mind->UseGunTask())
                                       : nullptr;
    const bool gunStrike = gun && gun->state == USEGUN_STRIKE;
    const int32_t stage = fight ? fight->move : -1;
    auto fightCheck = [&] {
        if (fight && stage == 4 && !player && ped->requestedMoveState > 4)
            hurtFlags |= HURT_FLAG_KNOCK_DOWN;
    };

    const int32_t leaf = CurrentLeafType(ped);
    if (!player && (leaf == kLyingType || leaf == kStandUpType) && HeadBelowPosition(ped, 0.0f)) {
        hurtFlags |= HURT_FLAG_KNOCK_DOWN;
    } else if (bodyPart == 3) {
        const bool fall = gunStrike ? (d != 0 && !player) : (knockable && !player);
        if (!noFall && !ped->attachedTo && fall && source) {
            hurtFlags |= HURT_FLAG_KNOCK_DOWN;
            push = 5.0f;
        } else if (w < 9) {
            if (ped->health < 15.0f) {
                hurtFlags |= HURT_FLAG_KNOCK_DOWN;
                push = 5.0f * scale;
            } else {
                fightCheck();
            }
        } else if (w == kWeaponBikeFall && source && source->GetType() == ENTITY_TYPE_OBJECT) {
            hurtFlags |= HURT_FLAG_KNOCK_DOWN;
        } else {
            fightCheck();
        }
    }

    bool finishKnockDown = false;
    if (hurtFlags & HURT_FLAG_KNOCK_DOWN) {
        if (!fight || d != 0)
            finishKnockDown = true;
        else if (!MaskBit(record, stage, 4) && (stage > 2 || !MaskBit(record, stage, 12)))
            finishKnockDown = true;
        else
            hurtFlags &= ~HURT_FLAG_KNOCK_DOWN;
    }

    if (finishKnockDown) {
        if (askTask && RefusedByCurrentTask(ped)) {
            Refuse();
            return;
        }
        if (hurtFlags & HURT_FLAG_KNOCK_DOWN) {
            animId = 24 + d;
            if (push > 0.0f && source)
                PushAwayFrom(ped, source, push);
        }
        return;
    }

    const uint32_t now = CFrameClock::gameTimeMs;
    // A player's hit reactions are spaced out by its next-reaction time.
    auto playerMayReact = [&](int32_t spacingMs) {
        CPlayerData* data = ped->playerData;
        if (!data)
            return true;
        if (static_cast<int32_t>(now - data->nextHitReactionTime) <= 0 || ped->pedState == kPedStateRidingVehicle)
            return false;
        data->nextHitReactionTime = now + static_cast<uint32_t>(spacingMs);
        return true;
    };

    if (fight && d == 0 && fight->style >= 4 && stage >= 0 && stage < 3) {
        animGroup = record.animGroup;
        animId = 219 + stage;
        blendDelta = 16.0f;
        if (MaskBit(record, stage, 4))
            hurtFlags |= HURT_FLAG_KNOCK_DOWN;
    } else if (gunStrike && d == 0) {
        animGroup = CTaskSimpleFight::Combo(CTaskSimpleFight::STYLE_UNARMED).animGroup;
        animId = 220;
        blendDelta = 16.0f;
    } else if (w >= 22 && w <= 33 && (!knockable || player) &&
               !(ped->requestedMoveState < 2 && !noFall && (!player || knockable))) {
        blendDelta = 8.0f;
        animGroup = 0;
        animId = 28 + d;
        if (player && !playerMayReact(w == 31 ? 2500 : 1500))
            animId = kAnimNone;
    } else if (player && w > 21 && !playerMayReact(2500)) {
        animId = kAnimNone;
    } else if (w >= 22 && w <= 47) {
        int32_t held = -1;
        const CEvent* current = ped->mind ? ped->mind->responder.CurrentEvent() : nullptr;
        if (current && current != this && current->TypeId() == TypeId())
            held = static_cast<const CEventHurt*>(current)->animId;
        switch (bodyPart) {
        case 3: case 4: {
            static constexpr int32_t kTorso[4] = {184, 185, 183, 186};
            animId = AvoidHeldAnim(kTorso[d & 3], 183, 186, held);
            break;
        }
        case 5:
            animId = AvoidHeldAnim(d == 2 ? 171 : d == 1 ? 173 : 172, 171, 173, held);
            break;
        case 6:
            animId = AvoidHeldAnim(d == 2 ? 174 : d == 3 ? 176 : 175, 174, 176, held);
            break;
        case 7:
            animId = AvoidHeldAnim(d == 2 ? 177 : d == 1 ? 179 : 178, 177, 179, held);
            break;
        case 8:
            animId = AvoidHeldAnim(d == 2 ? 180 : d == 3 ? 182 : 181, 180, 182, held);
            break;
        default:
            animId = 32 + d;
            break;
        }
    } else {
        animId = 32 + d;
        if (d == 2 && w < 16)
            animId = 40;
        else if (d == 0 && result.healthLost + result.armourLost > 20.0f)
            animId = 37;
    }

    if (askTask && RefusedByCurrentTask(ped))
        Refuse();
}

void CEventHurt::Refuse()
{
    animGroup = 0;
    animId = kAnimRefused;
    hurtFlags &= ~HURT_FLAG_KNOCK_DOWN;
}
