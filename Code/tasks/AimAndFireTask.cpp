/*
 * Aims a ped's weapon at an entity or a fixed point and fires it in a chosen pattern, by steering
 * a separate gun task in the ped's secondary attack slot. Each Perform call makes or takes over
 * that gun task, turns the pattern into one command, counts down the duration, then sets heading
 * and movement. nextBurstTime carries the firing state between calls: zero asks for a new draw,
 * kBurstUnderWay marks a burst in progress, and otherwise it holds the next burst's time or
 * kNoFurtherBurst. The gun task may be absent, so its pointer is tested before use.
 */
#include "Code/tasks/AimAndFireTask.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/ai/Event.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/tasks/CrouchTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kUseGun = 1017;
constexpr int32_t kAnimGangGunStand = 190;   // "gang_gunstand"
constexpr float kGangStandBlend = 4.0f;
constexpr uint32_t kWeaponArmsAim = 0x2;
constexpr uint32_t kWeaponFireWhileMoving = 0x20;
constexpr uint32_t kWeaponReloadCommand = 0x1000;
constexpr int32_t kFireTypeProjectile = 2;
constexpr float kBaseDelayMs = 2000.0f;
// Compared with a squared distance, so it stands for about 2.45 units.
constexpr float kBackOffDistanceSq = 6.0f;
constexpr int32_t kPriorityFloor = 22;
constexpr int32_t kFlagFireBeyondRange = 64 + 41;
constexpr int32_t kAimBlockedStanding = PED_FLAG2_AIM_CONTACT_FIRST;
constexpr int32_t kAimBlockedCrouching = PED_FLAG2_AIM_CONTACT_FIRST + 2;

CTaskSimpleUseGun* UseGun(const CPedEntity* ped)
{
    return ped->mind ? static_cast<CTaskSimpleUseGun*>(ped->mind->UseGunTask()) : nullptr;
}

const CWeaponData& CurrentWeaponData(const CPedEntity* ped)
{
    return CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
}

bool IsAimBlocked(const CPedEntity* ped)
{
    return ped->HasPedFlag(PED_FLAG_CROUCHING) ? ped->HasPedFlag(kAimBlockedCrouching)
                                               : ped->HasPedFlag(kAimBlockedStanding);
}

// One draw of floor(2 x u), u from 16 random bits.
int32_t CoinFrom16Bits() { return static_cast<int32_t>(2.0f * static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f); }

void KeepCrouchStill(CPedEntity* ped)
{
    if (!ped->HasPedFlag(PED_FLAG_CROUCHING) || !ped->mind)
        return;
    if (CTaskSimpleCrouch* crouch = ped->mind->CrouchTask(false))
        crouch->ClearMoveInput();
}


} // namespace

CTaskSimpleAimAndFire::CTaskSimpleAimAndFire(CWorldEntity* target, const CVec3* point, const CVec3* pointOffset,
                                             int32_t pattern, int32_t burst, int32_t durationMs)
    : targetPoint(point ? *point : CVec3(0.0f, 0.0f, 0.0f)),
      offset(pointOffset ? *pointOffset : CVec3(0.0f, 0.0f, 0.0f)), duration(durationMs),
      burstLength(static_cast<int16_t>(burst)), firePattern(static_cast<int8_t>(pattern))
{
    // The entity is given the address of this very field, so the destructor must hand back the
    // same address and a copy must register its own. Duplicate gets that by going through the
    // constructor.
    if (target)
        targetEntity = target->TrackPointer(&targetEntity);
}

CTaskSimpleAimAndFire::~CTaskSimpleAimAndFire()
{
    if (targetEntity)
        targetEntity->UntrackPointer(&targetEntity);
}

CTask* CTaskSimpleAimAndFire::Duplicate() const
{
    // duration counts down while the task runs, so the copy receives the time remaining, not the
    // original time. The burst timing is not copied and starts afresh.
    auto* copy = new CTaskSimpleAimAndFire(targetEntity, &targetPoint, &offset, firePattern, burstLength, duration);
    if (copy)
        copy->snapArms = snapArms;
    return copy;
}

void CTaskSimpleAimAndFire::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 1020))
        return;
    CTaskSaveRecord::WriteEntityRef(targetEntity, CTaskSaveRecord::KINDS_VEHICLE_PED);
    CTaskSaveRecord::WriteVec3(targetPoint);
    CTaskSaveRecord::WriteVec3(offset);
}

CTask* CTaskSimpleAimAndFire::ReadSave()
{
    // The reads must keep the order in which WriteSave writes these three values. Pattern, burst
    // length and duration are not saved: a restored task fires one burst of length 1, and -1 means
    // no time limit.
    CWorldEntity* target = CTaskSaveRecord::ReadEntityRef(CTaskSaveRecord::KINDS_VEHICLE_PED);
    CVec3 point = CTaskSaveRecord::ReadVec3();
    CVec3 pointOffset = CTaskSaveRecord::ReadVec3();
    if (CTaskSaveRecord::ReadFailed())
        return nullptr;
    return new CTaskSimpleAimAndFire(target, &point, &pointOffset, AIMFIRE_ONE_BURST, 1, -1);
}

int32_t CTaskSimpleAimAndFire::ShortenedBurst(int32_t clipSize, int32_t accuracy)
{
    int32_t burst = clipSize;
    if (clipSize < 2 || accuracy > 99)
        return burst;
    // With a clip of 30 and accuracy 60 this gives min(30, 8) = 8, and the second coin makes it 8
    // or 7. Accuracy below 8 gives 0 by integer division, which the else branch turns into 1.
    burst = std::min(clipSize, accuracy * 4 / 30);
    if (CoinFrom16Bits() < burst)
        burst -= CoinFrom16Bits();
    else
        burst = 1;
    return burst;
}

uint32_t CTaskSimpleAimAndFire::DrawNextBurstTime(uint32_t now, const CWeaponData& weapon, float rate,
                                                  int32_t accuracy)
{
    const float base = weapon.fireType == kFireTypeProjectile ? 2.0f * kBaseDelayMs : kBaseDelayMs;
    const double u = static_cast<double>(GameRandom()) / 2147483648.0;
    const double divisor = static_cast<double>(rate) * accuracy / 25.0;
    // Written as a negated test so that zero, negative and NaN divisors all end here, before the
    // division below.
    if (!(divisor > 0.0))
        return kNoFurtherBurst;
    // With rate 1 and accuracy 50 the divisor is 2, so a draw of u = 0.5 gives 1.0 * 2000 / 2 =
    // 1000 ms, or 2000 ms for a projectile weapon.
    const double delay = (0.75 + 0.5 * u) * base / divisor;
    // A delay that would reach past the last representable time means no further burst as well.
    const double room = static_cast<double>(kNoFurtherBurst - 1u) - now;
    if (!(delay < room))
        return kNoFurtherBurst;
    return now + static_cast<uint32_t>(static_cast<int64_t>(delay));
}

void CTaskSimpleAimAndFire::Tidy(CPedEntity* ped) { KeepCrouchStill(ped); }

bool CTaskSimpleAimAndFire::Perform(CPedEntity* ped)
{
    if (finished) {
        if (CTaskSimpleUseGun* gun = UseGun(ped)) {
            // The cap only ever lowers the value: 255 becomes 4, while a 2 set when the task
            // finished stays 2.
            gun->keepAlive = std::min<uint8_t>(gun->keepAlive, 4);
            gun->fired = false;
        }
        Tidy(ped);
        return true;
    }

    ped->RequestMoveState(1);

    // AIMFIRE_FINISH and anything numbered after it must not start a new gun task, so the order of
    // the pattern values matters here.
    if (firePattern < AIMFIRE_FINISH && ped->mind) {
        CPedTaskManager& tasks = ped->mind->taskManager;
        CTask* slot = tasks.GetSecondary(CPedTaskManager::kSlotAttack);
        if (!slot) {
            auto* gun = new CTaskSimpleUseGun(targetEntity, USEGUN_AIM, static_cast<uint16_t>(burstLength),
                                              snapArms != 0, targetPoint.x, targetPoint.y, targetPoint.z);
            // A full task pool: the gun task is made on a later frame.
            if (!gun)
                return false;
            tasks.AssignSecondary(gun, CPedTaskManager::kSlotAttack);
            nextBurstTime = 0;
            firstStep = 0;
            // Snapping applies to the first gun task only; one made later, after the slot has
            // emptied, gets false.
            snapArms = 0;
        } else if (slot->GetTypeId() != kUseGun) {
            // Another kind of task holds the slot. It is asked to leave, and the slot is looked at
            // again on the next call.
            slot->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
            return false;
        } else if (firstStep) {
            // A gun task that was already running is taken over. Its shot count, aim block, IK and
            // arm state belong to the earlier use and are cleared so that they do not carry over
            // to this target.
            auto* gun = static_cast<CTaskSimpleUseGun*>(slot);
            nextBurstTime = 0;
            firstStep = 0;
            gun->targetPoint = targetPoint;
            gun->burstLength = static_cast<uint16_t>(burstLength);
            gun->shotsLeft = 0;
            gun->keepAlive = 255;
            gun->aimBlocked = false;
            gun->ClearIk(ped);
            gun->armsPointing = false;
            gun->looking = false;
            if (gun->targetEntity != targetEntity)
                gun->SetTarget(targetEntity);
        }
    }

    // Looked up again because the block above may just have filled the slot.
    CTaskSimpleUseGun* g = UseGun(ped);

    const bool standing = ped->requestedMoveState == 1 && ped->currentMoveState == 1;
    // Ped types 7 to 15 take the stance in any move state; type 6 needs to be standing and to have
    // a gun whose weapon has the arms-aim flag.
    const bool gangStance = (ped->pedType >= 7 && ped->pedType <= 15) ||
                            (ped->pedType == 6 && standing && g && g->weaponData &&
                             (g->weaponData->flags & kWeaponArmsAim));
    if (gangStance) {
        if (SgClump* clump = ped->GetClump()) {
            CAnimBlendAssociation* stand = AnimClumpGetAssociation(clump, kAnimGangGunStand);
            // Blending starts only if the anim is absent, or is below full weight and not rising.
            // Without this test the blend would be started again on every call.
            if (!stand || (stand->blendAmount < 1.0f && stand->blendDelta <= 0.0f))
                AnimClumpBlendAnimation(clump, 0, kAnimGangGunStand, kGangStandBlend);
        }
    }

    if (g)
        aimBlocked = g->aimBlocked ? 1 : 0;
    const CWeaponData& weapon = g && g->weaponData ? *g->weaponData : CurrentWeaponData(ped);

    int32_t command = USEGUN_NONE;
    bool finishing = false;
    // A reload overrides the pattern for this call and leaves finishing false, so only an expired
    // duration can end the task meanwhile.
    if (ped->CurrentWeapon().state == CWeaponInstance::STATE_RELOADING && (weapon.flags & kWeaponReloadCommand)) {
        command = USEGUN_RELOAD;
    } else {
        switch (firePattern) {
        case AIMFIRE_AIM_ONLY:
            command = USEGUN_AIM;
            break;
        case AIMFIRE_ONE_BURST:
        case AIMFIRE_BURST_THEN_AIM:
            // The burst is commanded while no time has been drawn. The draw further down makes
            // nextBurstTime non-zero, so later calls aim instead, and AIMFIRE_ONE_BURST begins to
            // finish.
            command = nextBurstTime == 0 ? USEGUN_BURST : USEGUN_AIM;
            finishing = firePattern == AIMFIRE_ONE_BURST && nextBurstTime != 0;
            break;
        case AIMFIRE_REPEATED_BURSTS:
            // Zero also passes this test, so the first burst starts at once. The marker set next
            // has to compare later than the game time, or the burst would be restarted on the
            // following call.
            if (nextBurstTime <= CFrameClock::gameTimeMs) {
                nextBurstTime = kBurstUnderWay;
                burstLength = static_cast<int16_t>(ShortenedBurst(weapon.clipSize, ped->accuracy));
                if (g)
                    g->burstLength = static_cast<uint16_t>(burstLength);
                command = USEGUN_BURST;
            } else {
                command = USEGUN_AIM;
                // The burst is over: a new delay is drawn below.
                if (g && nextBurstTime == kBurstUnderWay && g->state != USEGUN_BURST)
                    nextBurstTime = 0;
            }
            break;
        case AIMFIRE_UNTIL_RELOAD:
            if (g && g->state == USEGUN_RELOAD) {
                // The pattern changes for the next call; finishing stays false in this one, so the
                // stop command goes out first.
                firePattern = AIMFIRE_FINISH;
                command = USEGUN_STOP;
            } else {
                command = USEGUN_BURST;
            }
            break;
        case AIMFIRE_CONTINUOUS:
            command = USEGUN_BURST;
            break;
        case AIMFIRE_FINISH:
            command = USEGUN_STOP;
            finishing = true;
            break;
        default:
            break;
        }
    }

    if (duration >= 0) {
        const int32_t frameMs = static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f);
        // One time-step unit is 20 ms, so a step of 1.5 takes off 30. The clamp at zero matters
        // because a negative duration would read as no limit.
        duration = std::max(0, duration - frameMs);
    }

    if (finishing || duration == 0) {
        if (!g || (firePattern == AIMFIRE_FINISH && g->finished)) {
            finished = 1;
            Tidy(ped);
            return true;
        }
        // Otherwise the end waits until the gun task has fired and has left both firing states, so
        // a burst in progress is not cut off by the pattern's end.
        if (g->fired && g->state != USEGUN_FIRE && g->state != USEGUN_BURST) {
            g->keepAlive = 2;
            g->fired = false;
            finished = 1;
            Tidy(ped);
            return true;
        }
        // Time ran out without such a shot. The task switches to AIMFIRE_FINISH and ends on a
        // later call, once the gun task has finished or gone.
        if (duration == 0) {
            firePattern = AIMFIRE_FINISH;
            g->SetCommand(ped, targetEntity, USEGUN_STOP);
        }
    }

    // This has to follow the switch, which reads zero as no burst fired yet; drawing earlier would
    // keep the single-burst patterns from firing.
    if (nextBurstTime == 0)
        nextBurstTime = DrawNextBurstTime(CFrameClock::gameTimeMs, weapon, rateFactor, ped->accuracy);

    bool blocked = aimBlocked != 0;
    if (command == USEGUN_BURST && g && g->IsPedCloseInFront(ped, targetEntity)) {
        command = USEGUN_STRIKE;
    } else if (IsAimBlocked(ped)) {
        command = USEGUN_AIM;
        blocked = true;
    }

    if (g)
        g->SetCommand(ped, targetEntity, command);

    CVec3 aim;
    if (targetEntity) {
        aim = targetEntity->GetPosition();
    } else {
        // A zero x and y count as no point given, which is also what the constructor stores for a
        // null point. The height is not looked at.
        if (targetPoint.x == 0.0f && targetPoint.y == 0.0f)
            return false;
        aim = targetPoint;
    }
    const CVec3& from = ped->GetPosition();
    const CVec3 to = aim - from;
    // Heading zero faces +y and grows counter-clockwise: a target straight along +x gives
    // atan2(-1, 0), about -1.57.
    ped->desiredHeading = std::atan2(-to.x, to.y);
    const float d2 = to.x * to.x + to.y * to.y + to.z * to.z;

    if (g) {
        const bool firingFreely =
            g->state == USEGUN_BURST && !blocked && !(weapon.flags & kWeaponFireWhileMoving);
        // Nearer than the limit the ped backs off unless it is in an unblocked burst with a weapon
        // lacking the fire-while-moving flag; farther away it does so only when its aim is
        // blocked.
        const bool backOff = (d2 < kBackOffDistanceSq && !firingFreely) || (d2 >= kBackOffDistanceSq && blocked);
        if (backOff && !ped->HasPedFlag(PED_FLAG_STAY_IN_PLACE)) {
            g->SetMoveVector(0.0f, 1.0f);
            return false;
        }
    }
    // Setting the duration to zero does not end the task here; the next call sees it and goes
    // through the normal finish. Both sides are squared, so a range of 35 is compared as 1225.
    if (targetEntity && !ped->HasPedFlag(kFlagFireBeyondRange) && d2 > weapon.weaponRange * weapon.weaponRange)
        duration = 0;
    return false;
}

bool CTaskSimpleAimAndFire::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_URGENT && event) {
        const int32_t type = event->TypeId();
        // An urgent abort that carries an event is refused if the event's priority is under 22 or
        // its type is 1 to 6. Other urgencies, and urgent requests without an event, are accepted.
        if (event->PriorityLevel() < kPriorityFloor || (type >= 1 && type <= 6))
            return false;
    }
    if (CTaskSimpleUseGun* gun = UseGun(ped)) {
        // The gun task is not aborted with this one; it stays in its slot with a small keepAlive,
        // shorter for an urgent abort.
        gun->keepAlive = urgency == ABORT_URGENCY_URGENT ? 2 : 10;
        gun->fired = false;
    }
    KeepCrouchStill(ped);
    return true;
}
