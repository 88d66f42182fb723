/*
 * Plays the single steps of getting into and out of a vehicle, each as a task whose StepAnim picks
 * an animation by door and whose Perform starts it and then watches it frame by frame. The steps
 * work on the vehicle, door, anim and finished members of their shared base, and Perform returns
 * true once a step is over. While an anim plays, DriveDoor is called with -1; where a step settles
 * the door at once, it is called with 1. Several steps override OnFinished, which gets no ped, so
 * work that needs the ped waits for the next Perform.
 */
#include "Code/paths/CarAnimSteps.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/Event.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/CarAnimGroupRecord.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarPedPlacement.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kCheatProofVehicle = 60;
constexpr int32_t kPlayerHeldFlag = 64 + 26;   // second ped flag word: the player may be held at the door
constexpr uint32_t kProofFlags = 0x800000u | 0x40000u;

// The heading whose forward vector is (x, y).
float HeadingOf(float x, float y) { return std::atan2(-x, y); }

// A vehicle of kind 2 can pass both this test and IsTwoWheelerOrQuad, so code that wants cars
// alone must rule that kind out as well.
bool IsCar(const CVehicleEntity* v) { return v->physicsClass == 0; }

// A car whose engine burns (engine damage above 224).
bool EngineBurning(const CVehicleEntity* v)
{
    const CCarEntity* car = IsCar(v) ? dynamic_cast<const CCarEntity*>(v) : nullptr;
    return car && car->damageState.EngineDamage() > 224;
}

bool IsTwoWheelerOrQuad(const CVehicleEntity* v) { return v->physicsClass == 9 || v->vehicleKind == 2; }

// A shut door (state 0 or 2) of a car is left open (1 or 3).
void RaiseDoorDamage(CVehicleEntity* v, int32_t door)
{
    CCarEntity* car = IsCar(v) ? dynamic_cast<CCarEntity*>(v) : nullptr;
    if (!car)
        return;
    const uint8_t state = car->damageState.DoorStateById(door);
    // Other states stay as they are, so a second call changes nothing.
    if (state == 0 || state == 2)
        car->damageState.SetDoorStateById(door, static_cast<uint8_t>(state + 1));
}

uint8_t* TwoWheelerState(CVehicleEntity* v) { return static_cast<uint8_t*>(v->GetTwoWheelerState()); }

// Doors go by id, not by index: 10 and 11 are on the left, 8 and 9 on the right. Other ids, such
// as the 18 that the get-in step tests for, take the last value.
int32_t ByDoor(int32_t door, int32_t d8, int32_t d9, int32_t d10, int32_t d11, int32_t other)
{
    switch (door) {
    case 8: return d8;
    case 9: return d9;
    case 10: return d10;
    case 11: return d11;
    default: return other;
    }
}

bool CheatProofOn(const CPedEntity* ped)
{
    return CCheatCodes::flags[kCheatProofVehicle] != 0 && ped->IsPlayerType();
}

} // namespace

// ---- 801

int32_t CTaskSimpleCarAlign::StepAnim(CPedEntity* ped)
{
    // The door must be more than 4.4 above the ped for the high anims: a door at z 14.5 and a ped
    // at 10 give 4.5, so door 10 plays 353 and not 351.
    const bool high = vehicle && CCarDoorAccess::DoorPosition(vehicle, door).z - ped->GetPosition().z > 4.4f;
    const bool left = door == 10 || door == 11;
    return left ? (high ? 353 : 351) : (high ? 354 : 352);
}

bool CTaskSimpleCarAlign::Perform(CPedEntity* ped)
{
    if (finished || !vehicle)
        return true;
    if (!m_started) {
        m_started = true;
        if (IsCar(vehicle)) {
            const CPlacementMatrix& m = vehicle->GetFullMatrix();
            // This vector points out of the vehicle on the door's side.
            const CVec3 n = (door == 8 || door == 9) ? m.right : m.right * -1.0f;
            const CVec3 f = ped->GetFullMatrix().forward;
            const float nf = CVec3::Dot(n, f);
            // The ped stands nearly parallel to the vehicle but faces slightly away from it. Its
            // forward vector is mirrored in the vehicle's side so that it faces slightly inward: a
            // dot product of 0.08 becomes -0.08. Larger angles are left to the anim. Heading 0
            // looks along +y, hence the negated x in HeadingOf.
            if (nf > 0.0f && nf < 0.1f) {
                const CVec3 r = f - n * (2.0f * nf);
                ped->heading = ped->desiredHeading = WrapAngleToPi(HeadingOf(r.x, r.y));
            }
        }
    }
    StartAnim(ped);
    return finished;
}

// ---- 802

int32_t CTaskSimpleCarOpenDoorFromOutside::StepAnim(CPedEntity*) { return ByDoor(door, 356, 358, 355, 357, 355); }

// A step deleted midway must still give the player the flag back.
CTaskSimpleCarOpenDoorFromOutside::~CTaskSimpleCarOpenDoorFromOutside() { ReleaseHeldPlayer(); }

void CTaskSimpleCarOpenDoorFromOutside::ReleaseHeldPlayer()
{
    if (!playerHeld)
        return;
    // Clearing this first makes a repeated call do nothing, as when the destructor follows an
    // abort.
    playerHeld = false;
    if (CPedEntity* player = CPlayerRecord::GetPed(CPlayerRecord::currentPlayer))
        player->SetPedFlag(kPlayerHeldFlag, true);
}

bool CTaskSimpleCarOpenDoorFromOutside::Perform(CPedEntity* ped)
{
    if (finished || !vehicle)
        return true;
    const CCarAnimGroupRecord& record = CCarAnimGroupRecord::ForVehicle(vehicle);
    // Vehicles of this type have no opening anim: the door is settled and the step ends in the
    // same call.
    if (record.options & CCarAnimGroupRecord::kNoOpenDoor) {
        DriveDoor(ped, 1.0f);
        return true;
    }
    if (!m_started) {
        m_started = true;
        // The door may already be ajar, so its opening is noted before the anim starts to move it.
        startOpening = vehicle->DoorOpenAmountById(door);
        StartAnim(ped);
        CPedEntity* driver = vehicle->driver;
        // Clearing the flag on a player at the wheel is undone by ReleaseHeldPlayer; playerHeld
        // records that this step owes that.
        if (holdPlayer && driver && driver->IsPlayerType() && ped->pedType == 6) {
            driver->SetPedFlag(kPlayerHeldFlag, false);
            playerHeld = true;
        }
    }
    if (anim) {
        const float t = anim->currentTime;
        const float swing = record.doorSwingStart[0];
        // Until the anim reaches its swing window, a door that stood ajar is eased shut, so that
        // the window starts from a closed door. With a swing start of 0.4 and a door open by 0.5,
        // time 0.1 gives 0.375. For times from zero up, the test also keeps a zero swing start out
        // of the division.
        if (t < swing && IsCar(vehicle)) {
            int32_t index = CVehicleDamageState::DoorIndexOfId(door);
            if (index < 0)
                index = 2;
            vehicle->SetDoorOpening(ped, door, index, false, (1.0f - t / swing) * startOpening);
        } else {
            DriveDoor(ped, -1.0f);
        }
    }
    return finished;
}

void CTaskSimpleCarOpenDoorFromOutside::OnFinished(CAnimBlendAssociation*) { DriveDoor(nullptr, 1.0f); }

bool CTaskSimpleCarOpenDoorFromOutside::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    CTaskSimpleCarAnimStep::RequestAbort(ped, urgency, event);
    // The door is settled after the base has dealt with the anim, so a step cut short still leaves
    // it in its end position.
    DriveDoor(ped, 1.0f);
    ReleaseHeldPlayer();
    return true;
}

// ---- 803

int32_t CTaskSimpleCarOpenLockedDoorFromOutside::StepAnim(CPedEntity*)
{
    return ByDoor(door, 390, 390, 389, 389, 390);
}

// ---- 804

int32_t CTaskSimplePickUpBike::StepAnim(CPedEntity*)
{
    // A right.z above zero means the right side is the higher one, so the bike leans left. A ped
    // on the side it leans to gets 351 or 352, one on the other side 353 or 354. Door 10 with 0.6
    // gives 351, door 8 with 0.6 gives 354, and a bike exactly upright counts as leaning away.
    const float rz = vehicle ? vehicle->GetFullMatrix().right.z : 0.0f;
    const bool left = door == 10 || door == 11;
    const bool first = left ? rz > 0.0f : rz < 0.0f;
    if (left)
        return first ? 351 : 353;
    return first ? 352 : 354;
}

bool CTaskSimplePickUpBike::Perform(CPedEntity* ped)
{
    if (finished || !vehicle)
        return true;
    StartAnim(ped);
    // The bit is set again on each call past this time, which does no harm, and the other state
    // bits are kept. A vehicle without two-wheeler state is passed over.
    if (anim && anim->currentTime > kPickedUpTime && anim->animId >= 351 && anim->animId <= 354)
        if (uint8_t* state = TwoWheelerState(vehicle))
            *state |= CMotorbikeEntity::kPickedUp;
    return finished;
}

bool CTaskSimplePickUpBike::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    CTaskSimpleCarAnimStep::RequestAbort(ped, urgency, event);
    // An aborted lift must not leave the bike marked as picked up.
    if (vehicle)
        if (uint8_t* state = TwoWheelerState(vehicle))
            *state &= static_cast<uint8_t>(~CMotorbikeEntity::kPickedUp);
    return true;
}

// ---- 805

int32_t CTaskSimpleCarCloseDoorFromInside::StepAnim(CPedEntity*) { return ByDoor(door, 368, 370, 367, 369, 367); }

bool CTaskSimpleCarCloseDoorFromInside::Perform(CPedEntity* ped)
{
    if (finished || !vehicle)
        return true;
    if (CCarAnimGroupRecord::ForVehicle(vehicle).options & CCarAnimGroupRecord::kNoCloseFromInside) {
        DriveDoor(ped, 1.0f);
        return true;
    }
    // An arrested ped ends the step here, with the door left as it stands.
    if (ped->pedState == PED_ARRESTED)
        return true;
    StartAnim(ped);
    if (anim)
        DriveDoor(ped, -1.0f);
    return finished;
}

// The association can outlive this step, so its callback is moved to the default one before the
// pointer is dropped; otherwise it could call into a deleted task. The strongly negative blend
// delta takes the anim out almost at once.
void CTaskSimpleCarCloseDoorFromInside::OnFinished(CAnimBlendAssociation* association)
{
    finished = true;
    DriveDoor(nullptr, 1.0f);
    if (association) {
        association->blendDelta = -1000.0f;
        association->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    }
    anim = nullptr;
}

// Returns false even for an immediate abort. The anim is sent to blend out and the door is
// settled, but finished is not set here.
bool CTaskSimpleCarCloseDoorFromInside::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent*)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE) {
        if (anim)
            anim->blendDelta = -1000.0f;
        DriveDoor(ped, 1.0f);
    }
    return false;
}

// ---- 806

int32_t CTaskSimpleCarCloseDoorFromOutside::StepAnim(CPedEntity*) { return ByDoor(door, 381, 383, 380, 382, 380); }

bool CTaskSimpleCarCloseDoorFromOutside::Perform(CPedEntity* ped)
{
    if (finished || !vehicle)
        return true;
    if (CCarAnimGroupRecord::ForVehicle(vehicle).options & CCarAnimGroupRecord::kNoCloseFromOutside)
        return true;
    if (!m_started) {
        m_started = true;
        CVec3 ground = ped->GetPosition();
        // A ped more than 1.0 above the ground leaves the door alone. If no ground is found, the
        // step goes on.
        if (SnapPointToGround(ground) && ped->GetPosition().z - ground.z > 1.0f)
            return true;
        // The vehicle is woken and given a tiny speed on each axis, so that it is neither at rest
        // nor at zero speed while the door moves.
        vehicle->SetAtRest(false);
        vehicle->moveSpeed = vehicle->moveSpeed + CVec3(0.001f, 0.001f, 0.001f);
        vehicle->turnSpeed = vehicle->turnSpeed + CVec3(0.001f, 0.001f, 0.001f);
        // A player who is already steering away or pressing one of buttons 4 to 7 skips the
        // closing, as does one whose vehicle is on fire or has a burning engine. Pad input does
        // not count while the pad is disabled or the lock state is DOOR_LOCK_DOORS_SHUT. Other
        // peds go on to close the door.
        bool holdOpen = false;
        if (ped->IsPlayerType()) {
            CControlPad* pad = CControlPad::ForPlayer(ped->pedType == 1 ? 1 : 0);
            if (pad && !pad->disableFlags && vehicle->doorLock != DOOR_LOCK_DOORS_SHUT) {
                const CPadInputState& s = pad->currentState;
                holdOpen = s.LeftStickX != 0 || s.LeftStickY != 0;
                for (int32_t b = 4; b <= 7; ++b)
                    holdOpen = holdOpen || s.Button[b] != 0;
            }
            holdOpen = holdOpen || vehicle->fire || EngineBurning(vehicle);
        }
        if (holdOpen) {
            // The door stays open, so its damage state is raised to match before the step ends.
            RaiseDoorDamage(vehicle, door);
            return true;
        }
        if (ped->GetClump()) {
            m_animId = StepAnim(ped);
            m_animGroup = StepGroup(m_animId);
            anim = AnimClumpAddAssociation(ped->GetClump(), m_animGroup, m_animId);
            if (anim) {
                // The anim is added at full weight, with no blend in from the previous pose.
                anim->blendAmount = 1.0f;
                anim->SetFinishCallback(FinishCB, this);
            } else {
                finished = true;   // no anim to play: the step is over
            }
        }
        // The first call ends here; the door starts to follow the anim on the next one.
        return finished;
    }
    if (anim)
        DriveDoor(ped, -1.0f);
    return finished;
}

bool CTaskSimpleCarCloseDoorFromOutside::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    CTaskSimpleCarAnimStep::RequestAbort(ped, urgency, event);
    DriveDoor(ped, 1.0f);
    return true;
}

// ---- 807

int32_t CTaskSimpleCarGetIn::StepAnim(CPedEntity*) { return ByDoor(door, 360, 362, 359, 361, door == 18 ? 363 : 359); }

// Group 107 at the left front door is kept just for a door that is present and shut. If it is open
// or gone, the standard group's anim is used instead.
int32_t CTaskSimpleCarGetIn::StepGroup(int32_t animId)
{
    const int32_t group = CTaskSimpleCarAnimStep::StepGroup(animId);
    if (group == 107 && door == DOOR_LEFT_FRONT && vehicle &&
        (!vehicle->IsDoorShutById(door) || vehicle->IsDoorMissingById(door)))
        return CAR_ANIM_GROUP_FIRST;
    return group;
}

bool CTaskSimpleCarGetIn::Perform(CPedEntity* ped)
{
    if (!vehicle)
        return true;
    // These changes wait for the call after the anim has ended. The get-out step takes the same
    // proofs off again, so the two must stay in step.
    if (finished) {
        ped->StowWeaponForVehicle(0);
        if (CheatProofOn(ped)) {
            vehicle->m_physicalFlags |= kProofFlags;
            vehicle->SetVehicleFlag(VehicleFlag::canBeDamaged, false);
        }
        return true;
    }
    StartAnim(ped);
    // From a third of a second into the anim, a vehicle of kind 10 is pushed forward. The impulse
    // grows with the mass, so light and heavy ones gain the same speed, and with the time step, so
    // the frame rate does not matter.
    if (anim && vehicle->vehicleKind == 10 && anim->animId >= 359 && anim->animId <= 362 &&
        anim->currentTime > 10.0f / 30.0f)
        vehicle->ApplyMoveImpulse(vehicle->GetFullMatrix().forward *
                                  (0.01f * vehicle->m_mass * CFrameClock::timeStep));
    return false;
}

void CTaskSimpleCarGetIn::OnFinished(CAnimBlendAssociation* association)
{
    if (association) {
        // As in the inside-closing step, the callback must leave this task before the task can go
        // away.
        association->blendDelta = -1000.0f;
        association->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    }
}

// ---- 808

void CTaskSimpleCarShuffle::OnFinished(CAnimBlendAssociation* association)
{
    if (association) {
        association->blendDelta = -1000.0f;
        association->SetFinishCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    }
}

bool CTaskSimpleCarShuffle::AlignPed(CPedEntity* ped)
{
    // A seated ped is held on its seat until the shuffle anim has more than 0.9 of the weight;
    // from then on the base class places it.
    if (ped->IsInVehicle() && (!anim || anim->blendAmount <= 0.9f)) {
        ped->UpdateSeatPosition();
        return true;
    }
    return CTaskSimpleCarAnimStep::AlignPed(ped);
}

// ---- 813

int32_t CTaskSimpleCarGetOut::StepAnim(CPedEntity*)
{
    if (IsCar(vehicle)) {
        const CPlacementMatrix& m = vehicle->GetFullMatrix();
        // A car counts as overturned when its up vector points below the horizon, or when it is
        // steeply tilted with fewer than four wheels down. At up.z 0.2, two wheels on the ground
        // qualify and four do not. It must also be at rest, so a car still rolling gives the usual
        // anim.
        crawl = (m.up.z < 0.0f || (m.up.z < 0.3f && vehicle->WheelsOnGround() < 4)) && vehicle->IsAtRest(false);
    }
    if (crawl) {
        const float rz = vehicle->GetFullMatrix().right.z;
        // The door must not face too far upwards. At right.z -0.8 the left door points to the sky,
        // so crawling is ruled out for it, while at -0.3 it is allowed.
        if ((door == 10 || door == 11) && rz >= -0.5f)
            return kCrawlOutLeft;
        if ((door == 8 || door == 9) && rz <= 0.5f)
            return kCrawlOutRight;
        // StepGroup reads crawl as well, so it is cleared before a usual anim is returned.
        crawl = 0;
    }
    return ByDoor(door, 374, 376, 373, 375, 373);
}

int32_t CTaskSimpleCarGetOut::StepGroup(int32_t animId)
{
    // The crawl anims are taken from group 0, not from the vehicle's groups. This relies on
    // StepAnim having set crawl first.
    return crawl ? 0 : CTaskSimpleCarAnimStep::StepGroup(animId);
}

bool CTaskSimpleCarGetOut::Perform(CPedEntity* ped)
{
    if (!vehicle)
        return true;
    if (finished) {
        if (CheatProofOn(ped)) {
            vehicle->m_physicalFlags &= ~kProofFlags;
            vehicle->SetVehicleFlag(VehicleFlag::canBeDamaged, true);
        }
        return true;
    }
    if (!m_started) {
        m_started = true;
        CCarDoorAccess::StopPartialAnimsAndIdle(ped);
        StartAnim(ped);
        ped->UpdateSeatPosition();
        ped->RestoreStowedWeapon();
        // Noted once at the start, because the door's state changes as soon as the step drives it.
        doorNeededOpening = CCarDoorAccess::DoorNeedsOpening(vehicle, door);
    }
    if (anim) {
        // The ped's flag waits until the anim has its full weight.
        if (anim->blendAmount == 1.0f)
            ped->SetPedFlag(PED_FLAG_DRAWN_IN_VEHICLE, true);
        // A door that was already open or gone is left alone, and so is the door when the ped
        // crawls out.
        if (doorNeededOpening && !crawl)
            DriveDoor(ped, -1.0f);
    }
    return false;
}

bool CTaskSimpleCarGetOut::AlignPed(CPedEntity* ped)
{
    // Before the anim has weight there is nothing to align to, so the ped is kept on the seat.
    if (anim && anim->blendAmount != 0.0f)
        return CTaskSimpleCarAnimStep::AlignPed(ped);
    if (vehicle)
        ped->UpdateSeatPosition();
    return true;
}

// ---- 814

CTaskSimpleCarJumpOut::CTaskSimpleCarJumpOut(CVehicleEntity* v, int32_t d, CCarPedPlacement* p)
    : CTaskSimpleCarAnimStep(v, d, p), speed(v ? v->moveSpeed.Length() : 0.0f)
{
}

int32_t CTaskSimpleCarJumpOut::StepAnim(CPedEntity*) { return ByDoor(door, 385, 385, 384, 384, 384); }

// Seconds into the anim at which the ped stops being a passenger. Perform drives a car's door up
// to this moment and calls LeaveSeat after it.
float CTaskSimpleCarJumpOut::ExitTime(const CVehicleEntity* v)
{
    if (IsTwoWheelerOrQuad(v))
        return 0.35f;
    return v->vehicleKind == 4 ? 0.15f : 0.07f;
}

bool CTaskSimpleCarJumpOut::Perform(CPedEntity* ped)
{
    if (vehicle) {
        const float t = AnimTime();
        // Covers the part of the anim in which the ped still carries the vehicle's speed, and the
        // time without an anim. Kind 2 is excluded from the car case because it has the longer
        // limit of the line above.
        const bool slowing = !anim || (IsTwoWheelerOrQuad(vehicle) && t < 0.73333335f) ||
                             (IsCar(vehicle) && vehicle->vehicleKind != 2 && t < 0.45f);
        if (slowing) {
            // Raising the factor to the time step makes the decay independent of the frame rate:
            // two steps of 1 and one step of 2 both leave 0.9216 of the speed.
            speed *= std::pow(0.96f, CFrameClock::timeStep);
            ped->animVelocity[1] += CFrameClock::timeStep * speed;
        }
    }
    // Once the ped is out, the step lasts until its anim is gone. This test comes before the null
    // test on the vehicle, so a jumper whose vehicle vanishes still finishes its anim.
    if (!ped->IsInVehicle()) {
        if (vehicle && IsCar(vehicle)) {
            ped->SetPedFlag(PED_FLAG2_LYING, true);
            ped->rollFlags |= 0x8u;
        }
        return !anim;
    }
    if (!vehicle)
        return true;
    if (!m_started) {
        m_started = true;
        StartAnim(ped);
        return false;
    }
    if (!anim) {
        // An anim over before its exit time (one the data has no clip for, or none to play) leaves the seat as it
        // ends: the jumper is never left in the seat of a step that is over.
        if (!finished)
            return false;
        LeaveSeat(ped);
        return false;
    }
    if (anim->currentTime > ExitTime(vehicle))
        LeaveSeat(ped);
    else if (IsCar(vehicle))
        DriveDoor(ped, -1.0f);
    return false;
}

void CTaskSimpleCarJumpOut::LeaveSeat(CPedEntity* ped)
{
    // The removal task is run directly and not as a child, so the ped is out of the seat when this
    // call returns. The door bits and ped count are handed over for the removal to release.
    // Perform has already checked that vehicle is not null.
    CTaskSimpleRemoveFromCar remove(vehicle, door, 1);
    remove.releaseDoorBits = releaseDoorBits;
    remove.releasePedCount = releasePedCount;
    remove.Perform(ped);
    CCarDoorAccess::StopPartialAnimsAndIdle(ped);
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    float h = vehicle->GetHeading();
    // In an overturned vehicle the heading is turned by half a circle: 0.5 becomes 3.64 and wraps
    // to about -2.64.
    if (m.up.z < 0.0f)
        h += kPi;
    ped->heading = ped->desiredHeading = WrapAngleToPi(h);
    // The ped takes over the vehicle's speed, so it does not stop dead beside a moving one.
    ped->moveSpeed = vehicle->moveSpeed;
    ped->ignoredEntity = vehicle;
    ped->SetPedFlag(PED_FLAG_DEATH_CLEARED_B, true);
    RaiseDoorDamage(vehicle, door);
}

bool CTaskSimpleCarJumpOut::AlignPed(CPedEntity* ped)
{
    if (!ped->IsInVehicle() || !vehicle)
        return false;
    ped->UpdateSeatPosition();
    if (anim && (anim->animId == 384 || anim->animId == 385)) {
        // The ground under the ped, the vehicle it leaves not counted.
        CVec3 ground = ped->GetPosition();
        // The ignored entity is shared by the whole world grid, so the previous value must be put
        // back after the test.
        CWorldEntity* const ignored = CWorldGrid::lineTestIgnoredEntity;
        CWorldGrid::lineTestIgnoredEntity = vehicle;
        const bool found = SnapPointToGround(ground);
        CWorldGrid::lineTestIgnoredEntity = ignored;
        if (found && ground.z > ped->GetPosition().z) {
            // The ped is raised in proportion to the anim time and is not lowered. On a car with
            // the ground 0.4 above the ped, time 0.035 is half of 0.07, so the ped goes up by 0.2.
            const float a = IsTwoWheelerOrQuad(vehicle) ? 0.27f : 0.07f;
            CVec3 p = ped->GetPosition();
            p.z += (ground.z - p.z) * (anim->currentTime / a);
            ped->SetPosition(p);
        }
    }
    return true;
}

bool CTaskSimpleCarJumpOut::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    if (urgency == ABORT_URGENCY_IMMEDIATE)
        return CTaskSimpleCarAnimStep::RequestAbort(ped, urgency, event);
    // Short of an immediate abort, a ped that is already out gives way to an urgent event of these
    // two types. Its anim fades instead of being cut.
    if (urgency == ABORT_URGENCY_URGENT && event && (event->TypeId() == 33 || event->TypeId() == 66) && anim &&
        !ped->IsInVehicle()) {
        anim->blendDelta = -2.0f;
        finished = true;
        return true;
    }
    return false;
}

// ---- 834

int32_t CTaskSimpleCarFallOut::StepAnim(CPedEntity*) { return ByDoor(door, 388, 388, 387, 387, 388); }

bool CTaskSimpleCarFallOut::Perform(CPedEntity* ped)
{
    if (finished || !vehicle)
        return true;
    if (!m_started) {
        m_started = true;
        CCarDoorAccess::StopPartialAnimsAndIdle(ped);
        StartAnim(ped);
        return false;
    }
    // Leaving the vehicle ends the step even if the anim is still playing.
    if (!ped->IsInVehicle())
        return true;
    if (anim)
        DriveDoor(ped, -1.0f);
    return finished;
}

void CTaskSimpleCarFallOut::OnFinished(CAnimBlendAssociation*)
{
    // The door the ped fell through is marked as left open.
    if (vehicle)
        RaiseDoorDamage(vehicle, door);
}

bool CTaskSimpleCarFallOut::AlignPed(CPedEntity* ped)
{
    // A finished step still uses the base alignment, so the ped is not pulled back to the seat
    // once the anim has lost its weight.
    if (finished || (anim && anim->blendAmount != 0.0f))
        return CTaskSimpleCarAnimStep::AlignPed(ped);
    if (vehicle)
        ped->UpdateSeatPosition();
    return true;
}

bool CTaskSimpleCarFallOut::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent*)
{
    if (urgency != ABORT_URGENCY_IMMEDIATE)
        return false;
    // The anim is dropped before the door is settled, and lesser urgencies leave both alone.
    DropAnim();
    DriveDoor(ped, 1.0f);
    return true;
}
