/*
 * Runs peds that pester others: one task trails another ped, one stares at it, and one crowds a
 * vehicle, gesturing and shaking it. MakeFirstChild and MakeNextChild pick the child task to run,
 * and SuperviseChild keeps that child, swaps it or returns null to stop. Gestures go into
 * secondary slot 4 once it is found empty, and the talk and shake anims also wait until animsHeld
 * is set. The ped, vehicle and driver pointers are tracked references that can turn null between
 * calls, so the methods test them again. The vehicle task moves between approaching, turning and
 * standing at the car, and hands over to the ped task when the driver leaves the seat.
 */
#include "Code/tasks/HassleTasks.h"

#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/PedIk.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/AnimTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FaceTargetTasks.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/tasks/PartnerTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/SeekEntityTasks.h"
#include "Code/tasks/SpeedGoToTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kHassleGangsGroup = 52;
constexpr int32_t kHassleTalkAnim = 279;   // the first of eight talk gestures
constexpr int32_t kHassleShakeAnims[3] = {296, 297, 298};
// Seconds into the shake anim at the same index of kHassleShakeAnims when the blow lands, so the
// two arrays must keep the same order.
constexpr float kHassleShakeHitTimes[3] = {0.5f, 0.7f, 0.5f};
constexpr int32_t kHassleAttackType = 1000;
constexpr int32_t kHassleFollowType = 925;
constexpr int32_t kHassleReachOrWarpType = 906;

bool HassleIsGangType(int32_t type) { return type >= 7 && type <= 16; }

void HassleSay(CPedEntity* ped, int32_t context) { ped->Speak(context, 0, 0, 0, 0, 0, 1.0f); }

// Accepts a pointer when the ped pool gives it an index and that slot is in use. A null entity or
// a missing pool leaves the index at -1 and gives false.
bool HassleIsLivePed(const CWorldEntity* entity)
{
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    const int32_t index = pool && entity ? pool->IndexOf(entity) : -1;
    return index >= 0 && pool->IsInUse(index);
}

CPedEntity* HassleAsPed(CWorldEntity* entity)
{
    return entity && entity->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(entity) : nullptr;
}

// A missing child gives -1, which matches none of the type ids tested here, so callers need no
// null check of their own.
int32_t HassleTypeOf(const CTask* task) { return task ? task->GetTypeId() : -1; }

CTask* HassleTalkAnim()
{
    return new CTaskSimplePlayAnim(kHassleGangsGroup, kHassleTalkAnim + GameRandomBelow(8), false, 4.0f);
}

CTask* HassleStareHold() { return new CTaskSimpleHoldStill(500 + GameRandomBelow(1000), 0, 0, 8.0f); }

// Unsigned arithmetic cast to signed, so an overdue timer gives a negative number. With start 1000
// and interval 5000, time 4000 gives 2000 and time 7000 gives -1000. A timer not yet started still
// has the whole time.
int32_t HassleTimeLeft(const CTaskTimer& timer, int32_t whole)
{
    if (!timer.started)
        return whole;
    return static_cast<int32_t>(timer.start + static_cast<uint32_t>(timer.interval) - CFrameClock::gameTimeMs);
}

} // namespace

// ---- Gang speech ----

void GangSpeechAtRival(CPedEntity* ped, const CPedEntity* other)
{
    if (!ped || !other || !HassleIsGangType(ped->pedType) ||
        !(HassleIsGangType(other->pedType) || other->IsPlayerType()))
        return;
    // Stays -1 when no line fits. Types 9, 15 and 16 pass the gang test above but have no case, so
    // the ped says nothing to them.
    int32_t context = -1;
    if (other->IsPlayerType())
        context = 4;
    else {
        switch (other->pedType) {
        case 7: context = 1; break;
        case 8: context = 4; break;
        case 10: context = 7; break;
        case 11: context = 8; break;
        case 12: context = 6; break;
        case 13: context = 5; break;
        case 14: context = 3; break;
        default: break;
        }
    }
    if (context >= 0)
        HassleSay(ped, context);
}

// Unlike GangSpeechAtRival, this has no branch for players: the other ped's type alone picks the
// line, and types other than 7, 9 and 14 get silence.
void GangSpeechAtTarget(CPedEntity* ped, const CPedEntity* other)
{
    if (!ped || !other || !HassleIsGangType(ped->pedType))
        return;
    switch (other->pedType) {
    case 7: HassleSay(ped, 17); break;
    case 9: HassleSay(ped, 18); break;
    case 14: HassleSay(ped, 19); break;
    default: break;
    }
}

// ---- Hassling a ped ----

CTaskComplexHasslePed::CTaskComplexHasslePed(CWorldEntity* ped, int32_t hassleMode, int32_t minTimeMs,
                                             int32_t maxTimeMs)
    : mode(hassleMode), minTime(minTimeMs), maxTime(maxTimeMs)
{
    // An entity that is not a ped becomes null here, and MakeFirstChild then gives no child.
    TrackRef(target, HassleAsPed(ped));
}

CTaskComplexHasslePed::~CTaskComplexHasslePed()
{
    UntrackRef(target);
    ReleaseGangAnims(animsHeld);
}

// The timer is not carried over, so a copy draws a fresh duration from the full range when it
// starts.
CTask* CTaskComplexHasslePed::Duplicate() const { return new CTaskComplexHasslePed(target, mode, minTime, maxTime); }

CTask* CTaskComplexHasslePed::SeekChild() const
{
    // Scales the random number by 2^-31 to a fraction and spreads the radius from 3 to 5. A draw
    // of 2^30 gives 0.5 and so a radius of 4.
    const float radius = 3.0f + static_cast<float>(GameRandom()) * (1.0f / 2147483648.0f) * 2.0f;
    return new CTaskComplexSeekEntityPosition(CSeekPosCalculatorEntity(), target, 999999, 1000, radius, 2.0f, 0.0f,
                                              2.0f, 6, CTaskComplexSeekEntity::SEEK_FACE_ON_ARRIVAL);
}

CTask* CTaskComplexHasslePed::MakeFirstChild(CPedEntity*)
{
    if (!target)
        return nullptr;
    // Lasts at least minTime and stays below maxTime: the 12000 and 20000 passed by the vehicle
    // task give 12000 to 19999 ms.
    timer.Start(minTime + GameRandomBelow(maxTime - minTime));
    return SeekChild();
}

CTask* CTaskComplexHasslePed::MakeNextChild(CPedEntity*)
{
    // A finished attack ends the hassling. Any other finished child leads to a new seek with a
    // newly drawn radius, so reaching the target does not end the task.
    if (HassleTypeOf(child) == kHassleAttackType || !target)
        return nullptr;
    return SeekChild();
}

CTask* CTaskComplexHasslePed::SuperviseChild(CPedEntity* ped)
{
    if (!target)
        return nullptr;
    // When time is up, MODE_ATTACK swaps in one attack and then leaves it running, MODE_KEEP_ON
    // carries on as before, and other modes end the task.
    if (timer.started && timer.IsDone()) {
        if (mode == MODE_ATTACK) {
            if (HassleTypeOf(child) != kHassleAttackType)
                return new CTaskComplexAttackPed(target, -1, 0, 0, 0, 1);
        } else if (mode != MODE_KEEP_ON) {
            return nullptr;
        }
    }
    HoldGangAnims(animsHeld);
    CPedTaskManager& tasks = ped->mind->taskManager;
    if (animsHeld && !ped->IsGangHandSigning() && !tasks.GetSecondary(4)) {
        // One draw of 200 per pass keeps gestures rare: 51 to 55 gives a talk gesture (2.5%) and
        // 100 alone a hand sign (0.5%).
        const int32_t k = GameRandomBelow(200);
        if (k >= 51 && k <= 55)
            tasks.AssignSecondary(HassleTalkAnim(), 4);
        else if (k == 100)
            tasks.AssignSecondary(new CTaskComplexGangHandSign(-1, 4.0f), 4);
    }
    if (mode == MODE_KEEP_ON || mode == MODE_ATTACK)
        GangSpeechAtRival(ped, target);
    else if (mode == MODE_STOP)
        HassleSay(ped, 86);
    return child;
}

// ---- Staring at a ped ----

CTaskComplexStareAtPed::CTaskComplexStareAtPed(CPedSquad* ownSquad, CWorldEntity* ped, int32_t timeMs)
    : squad(ownSquad), stareTimeMs(timeMs)
{
    // The pool test must come before the cast, since it is what shows that the entity is a ped. If
    // it fails, target stays unset and the stare ends at the first supervision.
    if (HassleIsLivePed(ped))
        TrackRef(target, static_cast<CPedEntity*>(ped));
}

CTaskComplexStareAtPed::~CTaskComplexStareAtPed()
{
    UntrackRef(target);
    ReleaseGangAnims(animsHeld);
}

CTask* CTaskComplexStareAtPed::Duplicate() const
{
    // Passes on the time left rather than the full time, so copying does not lengthen the stare:
    // 10000 ms copied after 4000 gives a copy with 6000.
    return new CTaskComplexStareAtPed(squad, target, HassleTimeLeft(timer, stareTimeMs));
}

CTask* CTaskComplexStareAtPed::MakeFirstChild(CPedEntity*)
{
    timer.Start(stareTimeMs);
    return HassleStareHold();
}

CTask* CTaskComplexStareAtPed::MakeNextChild(CPedEntity*)
{
    // A type 920 child is followed by another short hold, even with the target gone. After other
    // children the ped turns to face the target again, which it may have left behind while holding
    // still.
    if (HassleTypeOf(child) == 920)
        return HassleStareHold();
    if (!target)
        return nullptr;
    return new CTaskComplexFaceTarget(target, 0.5f, 0.2f);
}

CTask* CTaskComplexStareAtPed::SuperviseChild(CPedEntity* ped)
{
    HoldGangAnims(animsHeld);
    // The stare goes on only while time remains, the target exists, the gang anims are held and
    // the squad's leader is within 8 units of the target (64 squared). Failing any of these falls
    // through to the end of the method, which stops the task.
    if (!timer.IsDone() && target) {
        GangSpeechAtRival(ped, target);
        if (!lookRequested) {
            CPedIkRequests::RequestLookAt("TaskStareAtPed", ped, target, 9999999, 5, nullptr, 1, 500, 3, 0.15f, false);
            lookRequested = 1;
        } else {
            const CWorldEntity* seen = CPedIkRequests::GetLookAtTarget(ped);
            // Asks again only when something else has taken over the ped's gaze; repeating the
            // request on every pass is not needed because it was made for 9999999 ms.
            if (seen && seen != target)
                CPedIkRequests::RequestLookAt("TaskStareAtPed", ped, target, 9999999, 5, nullptr, 1, 500, 3, 0.15f,
                                              false);
        }
        const CPedEntity* leader = squad ? squad->LeaderPed() : nullptr;
        if (animsHeld && leader && (target->GetPosition() - leader->GetPosition()).LengthSquared() <= 64.0f) {
            CPedTaskManager& tasks = ped->mind->taskManager;
            if (!tasks.GetSecondary(4) && GameRandomBelow(100) == 50)
                tasks.AssignSecondary(HassleTalkAnim(), 4);
            return child;
        }
    }
    // The look request far outlasts the stare, so it is cancelled here; otherwise the head would
    // keep following the target after the task ends.
    if (CPedIkRequests::HasLookAt(ped))
        CPedIkRequests::CancelLookAt(ped, 500);
    return nullptr;
}

// ---- Hassling a vehicle ----

CTaskComplexHassleVehicle::CTaskComplexHassleVehicle(CVehicleEntity* car, int32_t, int32_t hassleMode, float tol,
                                                     float clear)
    : mode(static_cast<uint8_t>(hassleMode)), tolerance(tol), clearance(clear)
{
    TrackRef(vehicle, car);
}

CTaskComplexHassleVehicle::~CTaskComplexHassleVehicle()
{
    // Gives the claimed spot back so another ped can use it. Without this the vehicle would keep
    // counting it as taken.
    if (vehicle && hassleSlot >= 0)
        vehicle->SetPedSpot(hassleSlot, false);
    UntrackRef(vehicle);
    UntrackRef(driver);
    ReleaseGangAnims(animsHeld);
}

CTask* CTaskComplexHassleVehicle::Duplicate() const
{
    // The spot is left out: a copy starts with none and claims its own in MakeFirstChild, so two
    // tasks do not free the same one.
    return new CTaskComplexHassleVehicle(vehicle, -1, mode, tolerance, clearance);
}

// Gives a point in the vehicle's own axes, just outside its collision box: slots 0 and 2 on the
// min x side, 1 and 3 on the max x side, 4 behind, 5 in front. With a box of x -1 to 1, y -2.5 to
// 2.5 and clearance 0.5, slot 0 is (-1.5, 1.25, 0) and slot 4 is (0, -3, 0).
CVec3 CTaskComplexHassleVehicle::HasslePoint(int32_t slot) const
{
    const CCollisionShape* shape = vehicle ? vehicle->GetCollisionShape() : nullptr;
    if (!shape)
        return CVec3(0.0f, 0.0f, 0.0f);
    const CVec3& mn = shape->box.min;
    const CVec3& mx = shape->box.max;
    const float c = clearance;
    switch (slot) {
    case 0: return CVec3(mn.x - c, mx.y * 0.5f, 0.0f);
    case 1: return CVec3(mx.x + c, mx.y * 0.5f, 0.0f);
    case 2: return CVec3(mn.x - c, mn.y * 0.5f, 0.0f);
    case 3: return CVec3(mx.x + c, mn.y * 0.5f, 0.0f);
    case 4: return CVec3(0.0f, mn.y - c, 0.0f);
    case 5: return CVec3(0.0f, mx.y + c, 0.0f);
    default: return CVec3(0.0f, 0.0f, 0.0f);
    }
}

CVec3 CTaskComplexHassleVehicle::FacingDirection() const
{
    if (!vehicle)
        return CVec3(0.0f, 1.0f, 0.0f);
    // The matrix axes turn the slot into a world direction pointing from the ped's spot towards
    // the car. The cases must match the sides used in HasslePoint, or the ped would stand with its
    // back to the car.
    CPlacementMatrix& m = vehicle->GetFullMatrix();
    switch (hassleSlot) {
    case 0:
    case 2: return m.right;
    case 1:
    case 3: return m.right * -1.0f;
    case 4: return m.forward;
    default: return m.forward * -1.0f;
    }
}

// The side struck is the one the ped faces: the opposite of its facing direction.
CVec3 CTaskComplexHassleVehicle::StrikeSide() const { return FacingDirection() * -1.0f; }

CTask* CTaskComplexHassleVehicle::FollowChild() const
{
    return new CTaskComplexFollowEntityAtOffset(vehicle, hasslePoint, true, -1, 10.0f, 40.0f, true, -1.0f);
}

CTask* CTaskComplexHassleVehicle::MakeFirstChild(CPedEntity* ped)
{
    if (!vehicle)
        return nullptr;
    // Remembers who drives at the start, so that SuperviseChild can tell when this driver has left
    // the seat.
    RetargetRef(driver, vehicle->driver);
    const CCollisionShape* shape = vehicle->GetCollisionShape();
    // Vehicles without a shape or too large are turned down before a spot is claimed, so this exit
    // leaves nothing to undo.
    if (!shape || shape->box.max.x - shape->box.min.x > kMaxWidth || shape->box.max.y - shape->box.min.y > kMaxLength)
        return nullptr;
    // A spot already held is kept if the task starts again. Storing it in hassleSlot is what lets
    // the destructor free it.
    if (hassleSlot < 0) {
        const int32_t slot = vehicle->FirstFreePedSpot();
        if (slot < 0)
            return nullptr;
        vehicle->SetPedSpot(slot, true);
        hassleSlot = slot;
    }
    hasslePoint = HasslePoint(hassleSlot);
    state = STATE_APPROACH;
    ped->DropCarriedObject(true);
    hassleTimer.Start(150000 + GameRandomBelow(100000));
    // A seated ped must get out first; the follow task comes from MakeNextChild once that child
    // has finished.
    if (ped->IsInVehicle() && ped->vehicle)
        return new CTaskComplexGetOutOfCar(ped->vehicle, 0, 0, true, false);
    return MakeNextChild(ped);
}

CTask* CTaskComplexHassleVehicle::MakeNextChild(CPedEntity*)
{
    if (!vehicle)
        return nullptr;
    const int32_t finished = HassleTypeOf(child);
    if (finished == 911)
        return nullptr;
    // Tested before the follow check below, so a follow child ended because of low health leads to
    // fleeing instead of ending the task.
    if (vehicle->health < kFleeHealth)
        return new CTaskComplexSmartFleeEntity(vehicle, 0, 1000000, 1000, 30.0f, 1.0f);
    if (finished == 1212 || finished == kHassleFollowType)
        return nullptr;
    return FollowChild();
}

CTask* CTaskComplexHassleVehicle::SuperviseChild(CPedEntity* ped)
{
    const int32_t childType = HassleTypeOf(child);
    // Only the follow child knows its distance, and the type check is what makes the cast valid.
    // For other children 100 stands for a squared distance of 10 units, too far for the glance
    // below.
    const float d2 = childType == kHassleFollowType ? static_cast<CTaskComplexFollowEntityAtOffset*>(child)->distanceSq
                                              : 100.0f;
    // With the vehicle gone an attack may still run on. Any other child is asked to abort and is
    // kept until it agrees, after which the task ends.
    if (!vehicle) {
        if (childType != kHassleAttackType)
            return child && !child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr) ? child : nullptr;
        HoldGangAnims(animsHeld);
        return child;
    }
    HoldGangAnims(animsHeld);
    if (hassleTimer.started && hassleTimer.IsDone() && mode != 0 && childType != kHassleAttackType)
        return new CTaskComplexAttackPed(driver, -1, 0, 0, 0, 1);
    // The abort request stands last so that the child is disturbed only when the driver really has
    // left the seat and still exists. The ped then goes after the driver: mode 0 just keeps on,
    // other modes attack after 12 to 20 seconds.
    if (!vehicle->driver && driver && childType != 1212 && child &&
        child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr)) {
        state = STATE_DRIVER;
        return new CTaskComplexHasslePed(driver, mode == 0 ? CTaskComplexHasslePed::MODE_KEEP_ON
                                                           : CTaskComplexHasslePed::MODE_ATTACK,
                                         12000, 20000);
    }
    // Within 2 units (4 squared), 39 of 100 draws make the ped glance at the driver for 1000 to
    // 2999 ms, unless it is already looking at something.
    if (childType == kHassleFollowType && ped->IsDrawnAndInView() && d2 < 4.0f && !CPedIkRequests::HasLookAt(ped) &&
        GameRandomBelow(100) >= 61) {
        const int32_t time = 1000 + GameRandomBelow(2000);
        if (vehicle->driver)
            CPedIkRequests::RequestLookAt("TaskHassleVehicle", ped, vehicle->driver, time, 5, nullptr, 1, 500, 3,
                                          0.15f, false);
    }
    if (childType != kHassleFollowType && childType != kHassleReachOrWarpType)
        return child;
    if (vehicle->health < kFleeHealth && child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr))
        return MakeNextChild(ped);
    return ByState(ped, d2);
}

CTask* CTaskComplexHassleVehicle::ByState(CPedEntity* ped, float d2)
{
    CPedTaskManager& tasks = ped->mind->taskManager;
    const bool following = HassleTypeOf(child) == kHassleFollowType;
    const float near2 = tolerance * tolerance;
    const CVec3 facing = FacingDirection();
    // Both angles are wrapped because headings jump at a full turn: 6.2 and 0.1 differ by 6.1 on
    // paper, but by only about 0.18 as a turn.
    const float wanted = WrapAngleRadians(DirectionAngleRadians(facing.x, facing.y, 0.0f, 0.0f));
    const float off = std::fabs(WrapAngleToPi(ped->GetHeading() - wanted));
    switch (state) {
    case STATE_APPROACH:
        if (!tasks.GetSecondary(4) && GameRandomBelow(100) > 60)
            tasks.AssignSecondary(new CTaskSimpleRudeGesture, 4);
        if (d2 <= near2)
            state = STATE_TURN;
        HassleSay(ped, 257);
        break;
    case STATE_TURN:
        ped->desiredHeading = wanted;
        // The distance means something only with a follow child, so the ped leaves this state only
        // while following.
        if (following) {
            if (d2 <= near2 && off < 0.05f)
                state = STATE_AT_CAR;
            else if (d2 > near2)
                state = STATE_APPROACH;
        }
        break;
    case STATE_AT_CAR: {
        // The limits for leaving are looser than those for arriving, so the ped does not flicker
        // between states. With tolerance 0.5 it arrives at a squared distance of 0.25 and leaves
        // above 0.30; it arrives when less than 0.05 radians off and turns again from 0.1.
        if (following && d2 > near2 + 0.05f)
            state = STATE_APPROACH;
        if (off >= 0.1f)
            state = STATE_TURN;
        HassleSay(ped, 254 + GameRandomBelow(3));
        if (!animsHeld || ped->currentMoveState > 5)
            break;
        if (tasks.GetSecondary(4)) {
            if (d2 > near2 && following)
                child->RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
            const SgClump* clump = ped->GetClump();
            for (int32_t i = 0; clump && i < 3; ++i) {
                const CAnimBlendAssociation* shake = AnimClumpGetAssociation(clump, kHassleShakeAnims[i]);
                // True on the one step in which the anim passes its hit time, so each shake
                // strikes once. For a hit at 0.5 with steps of 0.04, time 0.52 strikes because the
                // step began at 0.48; at 0.56 it began at 0.52 and does not.
                if (shake && shake->currentTime > kHassleShakeHitTimes[i] &&
                    kHassleShakeHitTimes[i] >= shake->currentTime - shake->timeStep) {
                    Strike(ped);
                    break;
                }
            }
            break;
        }
        // Of 200 draws, 99 shake the car, split evenly over the three anims, 30 talk, 10 try a
        // hand sign, 20 go back to approaching, and 0 to 40 do nothing.
        const int32_t k = GameRandomBelow(200);
        if (k >= 101) {
            const int32_t anim = kHassleShakeAnims[k >= 167 ? 0 : k >= 134 ? 1 : 2];
            tasks.AssignSecondary(new CTaskSimplePlayAnim(kHassleGangsGroup, anim, false, 4.0f), 4);
        } else if (k >= 71) {
            tasks.AssignSecondary(HassleTalkAnim(), 4);
        } else if (k >= 61) {
            if (!ped->IsGangHandSigning())
                tasks.AssignSecondary(new CTaskComplexGangHandSign(-1, 4.0f), 4);
        } else if (k >= 41) {
            state = STATE_APPROACH;
        }
        break;
    }
    default:
        break;
    }
    return child;
}

void CTaskComplexHassleVehicle::Strike(CPedEntity* ped)
{
    if (!vehicle)
        return;
    // Scaling by mass gives light and heavy vehicles the same upward kick. Applying it towards the
    // ped's side rather than the centre makes the car rock.
    vehicle->ApplyImpulseAtPoint(CVec3(0.0f, 0.0f, vehicle->m_mass * 0.02f), StrikeSide());

    // Kept so that it can be put back after HitVehicle: the blow has its other effects, but
    // shaking does not wear the car down.
    const float health = vehicle->health;
    // A temporary task, used just for its HitVehicle call. It is not given to the ped, so it is
    // deleted below.
    auto* fight = new CTaskSimpleFight(vehicle, CTaskSimpleFight::FIGHT_STRIKE_FIRST, 20000);
    CCollisionShape* theirs = vehicle->GetCollisionShape();
    if (fight && theirs && theirs->data) {
        // The two hit fields 260 and 11: 260 holds style 4 and move 1 as a byte pair.
        fight->style = CTaskSimpleFight::STYLE_UNARMED;
        fight->move = 1;
        constexpr float kRadius = 0.5f;
        // Builds a fist by hand: a single sphere of radius 0.5 at the origin, with bounds to
        // match, placed by the matrix below.
        CCollisionSphere sphereRecord;
        sphereRecord.Set(CVec3(0.0f, 0.0f, 0.0f), kRadius, 0, 0, 0);
        CCollisionShapeData sphereData;
        sphereData.numSpheres = 1;
        sphereData.spheres = &sphereRecord;
        CCollisionShape fist;
        fist.data = &sphereData;
        fist.flags = COLSHAPE_NOT_EMPTY;
        fist.sphere.Set(CVec3(0.0f, 0.0f, 0.0f), kRadius);
        fist.box.Set(CVec3(-kRadius, -kRadius, -kRadius), CVec3(kRadius, kRadius, kRadius));
        CPlacementMatrix at(ped->GetFullMatrix());
        // Moves a copy of the ped's matrix one unit forward, so the fist is tested in front of the
        // ped while the ped stays put.
        at.position += at.forward * 1.0f;
        CCollisionContact contacts[32];
        if (CCollisionTests::ShapeVsShape(at, fist, vehicle->GetFullMatrix(), *theirs, contacts, nullptr, nullptr,
                                          false) > 0)
            fight->HitVehicle(ped, vehicle, contacts[0].point, contacts[0].normal, contacts[0].pieceB);
        // The shape data lives on the stack, so the pointer is dropped before fist is destroyed.
        fist.data = nullptr;
    }
    if (fight)
        delete fight;
    // The vehicle is a tracked reference that may have been cleared while the hit was handled, so
    // it is tested again before its health is written.
    if (!vehicle)
        return;
    vehicle->health = health;
    vehicle->soundEmitter.OnEvent(108, 0.0f);
}
