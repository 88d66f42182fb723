// The events about vehicles: a rider thrown off a bike, a vehicle harmed, wrecked or burning, a boarded vehicle, a
// cop's car entered, and the others peds learn of from the vehicle code.
#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/SeatChangeTasks.h"
#include "Code/peds/PedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Filters which peds a vehicle event matters to, files crimes against the player for some of them,
// and moves a thrown rider off a bike. The ConcernsPed tests mostly compare the ped's vehicle
// pointer with the event's vehicle, adding checks on seat, ped type or distance. The thrown-off
// event carries state between its steps: ConcernsPed notes whether the rider drove, TakeRiderOff
// picks the door, and PlaceRiderBeside reads both. The seat tests therefore have to run while the
// bike's seat pointers still name the rider.
constexpr int32_t kPedTypeCop = 6;
constexpr int32_t kPedTypeCriminal = 20;
// The thrown flag: the top bit of the ped's first flag word.
constexpr int32_t kThrownFlag = PED_FLAG_DEATH_CLEARED_B;
// The fall-off class of a ped: bits 27 and 28 of its second flag word (1 never falls off).
constexpr int32_t kFallOffLow = 64 + 27;
constexpr int32_t kFallOffHigh = 64 + 28;

bool Living(const CPedEntity* ped) { return ped && ped->IsLiving(); }

// Gives null for a null entity as well as for another type, so callers can pass an event's
// reference unchecked and test just the result.
CVehicleEntity* AsVehicle(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(e) : nullptr;
}

CPedEntity* AsPedEntity(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(e) : nullptr;
}

bool IsPlayerPedEntity(CWorldEntity* e)
{
    const CPedEntity* ped = AsPedEntity(e);
    return ped && ped->IsPlayerType();
}

// The vehicle the ped sits in, or null on foot.
CVehicleEntity* SeatOf(const CPedEntity* ped) { return ped->IsInVehicle() ? ped->vehicle : nullptr; }

// Compares pointers without asking whether the ped is seated, so callers that need an occupant
// also test IsInVehicle. A null vehicle gives false; otherwise a ped without a vehicle would match
// an event without one.
bool IsVehicleOf(const CPedEntity* ped, const CWorldEntity* vehicle)
{
    return vehicle && reinterpret_cast<const CWorldEntity*>(ped->vehicle) == vehicle;
}

// Empty seats are skipped before the comparison, so a null ped yields -1 and not the first free
// seat.
int32_t PassengerSeatOf(const CVehicleEntity* v, const CPedEntity* ped, int32_t seats)
{
    for (int32_t i = 0; i < seats; ++i)
        if (v->passengers[i] && v->passengers[i] == ped)
            return i;
    return -1;
}

// Height is ignored. The result stays squared, so callers compare it with a squared radius and
// need no root.
float HorizontalDistanceSquared(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

// ---- Thrown off bike

bool CEventThrownOffBike::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped))
        return false;
    CVehicleEntity* bike = AsVehicle(vehicle);
    if (!bike || bike->GetStatus() == VEHICLE_STATUS_PHYSICS_FROZEN)
        return false;
    // Class 1 means low bit set and high bit clear. Such a rider is refused unless the event
    // carries kKeepsNoFallRider; the other three bit patterns pass.
    if (ped->HasPedFlag(kFallOffLow) && !ped->HasPedFlag(kFallOffHigh) && !(riderFlags & kKeepsNoFallRider))
        return false;
    if (bike->driver == ped) {
        // Recorded now because PlaceRiderBeside uses this mark, not the driver seat, to tell
        // driver from passenger.
        riderFlags |= kWasDriver;
        return true;
    }
    return PassengerSeatOf(bike, ped, 3) >= 0;
}

void CEventThrownOffBike::ReportPlayerCrime(CPedEntity* witness)
{
    if (!witness || witness->pedType != kPedTypeCop || !IsPlayerPedEntity(culprit))
        return;
    if (CWantedState* wanted = CPlayerRecord::GetWanted(-1))
        wanted->QueueCrime(5, witness->GetPosition(), witness, IsGangOrCriminalType(witness->pedType));
}

// doorId is not among the copied fields, so a copy has to go through TakeRiderOff itself before
// its door means anything to PlaceRiderBeside. The driver mark does travel, inside riderFlags.
void CEventThrownOffBike::CopyFrom(const CEventThrownOffBike& other)
{
    riderVelocity = other.riderVelocity;
    pushDirection = other.pushDirection;
    pushForce = other.pushForce;
    extra = other.extra;
    extraInt = other.extraInt;
    culprit.Set(other.culprit);
    side = other.side;
    riderFlags = other.riderFlags;
    cause = other.cause;
    vehicle.Set(other.vehicle);
}

// The door is chosen before the removal task runs, since the choice depends on which seat still
// holds the rider. The driver gets 10, a passenger on physics class 9 gets 11, and elsewhere seats
// 0, 1 and 2 map to 8, 11 and 9.
void CEventThrownOffBike::TakeRiderOff(CPedEntity* rider)
{
    CVehicleEntity* bike = AsVehicle(vehicle);
    if (!rider || !bike)
        return;
    if (bike->driver == rider) {
        doorId = 10;
    } else if (bike->physicsClass == 9) {
        doorId = 11;
    } else {
        static constexpr uint8_t kSeatDoors[3] = {8, 11, 9};
        const int32_t seat = PassengerSeatOf(bike, rider, 3);
        // A rider found in no seat gives -1, which would index before the table, so seat 0's door
        // is used.
        doorId = kSeatDoors[seat < 0 ? 0 : seat];
    }
    CTaskSimpleRemoveFromCar remove(bike, doorId, 1);
    remove.Perform(rider);
}

// Sets the rider's speed and impulse, then returns the animation number for the fall. The cause is
// looked at first; causes without a case of their own fall through to a choice by side and bike
// speed. A missing rider or bike returns 191, the same value as causes 0 and 55.
int32_t CEventThrownOffBike::ThrowRider(CPedEntity* rider)
{
    CVehicleEntity* bike = AsVehicle(vehicle);
    if (!rider || !bike)
        return 191;
    // Scales the push by relative weight: a rider of 70 on a bike of 500 gives 0.14. A bike
    // without mass gives 0, which avoids the division and leaves no sideways push.
    const float ratio = bike->m_mass > 0.0f ? rider->m_mass / bike->m_mass : 0.0f;
    const CPlacementMatrix& m = bike->GetFullMatrix();
    const CVec3 bikeSpeed = bike->moveSpeed;
    switch (cause) {
    case 0:
    case 55:
        rider->moveSpeed = riderVelocity;
        rider->SetVehicle(bike);
        return 191;
    case 49: {
        rider->moveSpeed = riderVelocity;
        // The negative factor throws the rider against pushDirection. With a ratio of 0.14 and the
        // -0.3 factor, a force of 100 becomes -4.2.
        const float push = pushForce * ratio * (bike->vehicleKind == 10 ? -0.2f : -0.3f);
        rider->ApplyMoveImpulse(CVec3(push * pushDirection.x, push * pushDirection.y, 0.0f));
        const float r = GameRandomUnit();
        // The lift goes straight into the speed, so mass plays no part. For r from 0 to 1 it adds
        // about 0.043 to 0.086 for kind 10, and 0.043 to 0.071 otherwise.
        rider->moveSpeed.z += bike->vehicleKind == 10 ? (r * 3.0f + 3.0f) / 70.0f : (r * 2.0f + 3.0f) / 70.0f;
        rider->SetVehicle(bike);
        rider->SetPedFlag(kThrownFlag, true);
        static constexpr int32_t kAnims[4] = {26, 23, 24, 22};
        return side < 4 ? kAnims[side] : 15;
    }
    case 53:
        // The rider keeps a fifth of the bike's horizontal speed and no vertical speed;
        // riderVelocity is not used for this cause.
        rider->moveSpeed = CVec3(bikeSpeed.x * 0.2f, bikeSpeed.y * 0.2f, 0.0f);
        rider->SetVehicle(bike);
        return 120;
    case 54: {
        rider->moveSpeed = riderVelocity;
        // Mass scales just the horizontal push here. The upward part of the impulse is 3 plus a
        // random share of 2, whatever the two masses are.
        const float push = ratio * -0.3f * pushForce;
        rider->ApplyMoveImpulse(
            CVec3(push * pushDirection.x, push * pushDirection.y, 3.0f + 2.0f * GameRandomUnit()));
        rider->SetVehicle(bike);
        // No vehicle keeps a hold byte yet, so a nose-dived rider is always marked thrown.
        rider->SetPedFlag(kThrownFlag, true);
        static constexpr int32_t kAnims[4] = {26, 23, 106, 22};
        return side < 4 ? kAnims[side] : 15;
    }
    default:
        break;
    }
    // The limit is 0.3 squared, so a bike at 0.4 (0.16) is fast and one at 0.2 (0.04) is not.
    const bool fast = bikeSpeed.LengthSquared() > 0.09f;
    switch (side) {
    case 1:
    case 2: {
        // A fast bike passes on 30% of its speed, a slow one its full speed. The impulse follows
        // the bike's own axes, so a leaning bike tilts the throw with it.
        rider->moveSpeed = fast ? bikeSpeed * 0.3f : bikeSpeed;
        const float a = fast ? 6.0f : 8.0f, b = fast ? 5.0f : 4.0f;
        rider->ApplyMoveImpulse(m.right * a + m.up * b);
        return fast ? 25 : 22;
    }
    case 3: {
        rider->moveSpeed = fast ? bikeSpeed * 0.3f : bikeSpeed;
        const float a = fast ? 5.0f : 4.0f, b = fast ? 6.0f : 8.0f;
        // Mirrors the case above towards the left. Here a is the upward part and b the sideways
        // part, so the numbers trade places.
        rider->ApplyMoveImpulse(m.up * a - m.right * b);
        return fast ? 27 : 23;
    }
    case 0:
        // Only a slow bike pushes the rider, up and backwards. At higher speed the rider's speed
        // is left as it was and just the animation is chosen.
        if (bikeSpeed.LengthSquared() < 0.09f) {
            rider->ApplyMoveImpulse(m.up * 5.0f - m.forward * 6.0f);
            rider->SetVehicle(bike);
        }
        return 106;
    default:
        return 15;
    }
}

// Turns the rider to the bike's heading, then looks for a free spot: the current one, 0.6 higher,
// 0.6 lower, and last a place outside the vehicle by doorId. False means none was found, and the
// thrown flag is then not set here, though the heading has already changed.
bool CEventThrownOffBike::PlaceRiderBeside(CPedEntity* rider)
{
    CVehicleEntity* bike = AsVehicle(vehicle);
    if (!rider || !bike)
        return false;
    const bool twoWheeler = bike->physicsClass == 9;
    if (twoWheeler) {
        if (auto* motorbike = dynamic_cast<CMotorbikeEntity*>(bike)) {
            motorbike->riderState.leanAngle = 0.0f;
            motorbike->leanApplied = 0;
        }
        rider->UpdateSeatPosition();
    }

    // Face the way the bike faces, turned round when it lies upside down.
    const CPlacementMatrix& m = bike->GetFullMatrix();
    // Heading 0 faces +y and grows towards -x: a forward of (-1, 0) gives half pi.
    float heading = std::atan2(-m.forward.x, m.forward.y);
    if (m.up.z < 0.0f) {
        heading += kPi;
        // One subtraction is enough, as atan2 returns at most pi. Half pi turned round becomes 1.5
        // pi and wraps to -0.5 pi.
        if (heading > kPi)
            heading -= 2.0f * kPi;
    }
    rider->heading = rider->desiredHeading = heading;
    rider->ApplyHeading();

    const CVec3 riderForward(-std::sin(heading), std::cos(heading), 0.0f);
    if (twoWheeler && !(riderFlags & kWasDriver)) {
        // Shifts a passenger back as the bike pitches up or down. Level, the dot product is 1 and
        // the shift 0; at 60 degrees it is 0.5 and the shift 0.4; upright on one wheel it reaches
        // 0.8.
        const float back = (1.0f - std::fabs(CVec3::Dot(m.forward, riderForward))) * 0.8f;
        const CVec3 p = rider->GetPosition() - riderForward * back;
        rider->SetPosition(p);
    }

    // The line test starts at the bike's own position, so the bike must be ignored or it could
    // block the line itself. The setting is shared by the whole world grid, so each return below
    // has to clear it.
    CWorldGrid::lineTestIgnoredEntity = bike;
    rider->SetVehicle(bike);
    const CVec3 remembered = rider->GetPosition();
    // Tests the rider's position at the moment of the call, so each candidate must be set before
    // asking again.
    auto blocked = [&] {
        return rider->ProbeCollisions(false) ||
               !CWorldGrid::IsLineClear(bike->GetPosition(), rider->GetPosition(), true, true, false, true, false);
    };
    if (blocked()) {
        rider->SetPosition(remembered + CVec3(0.0f, 0.0f, 0.6f));
        if (blocked()) {
            rider->SetPosition(remembered - CVec3(0.0f, 0.0f, 0.6f));
            if (blocked()) {
                // The failed lower try is undone first, so the search outside the vehicle starts
                // from the original position.
                rider->SetPosition(remembered);
                const bool hurt = rider->health <= 0.0f || culprit.Get() != nullptr;
                if (!rider->PlaceOutsideVehicle(doorId, bike, hurt)) {
                    CWorldGrid::lineTestIgnoredEntity = nullptr;
                    return false;
                }
                CWorldGrid::lineTestIgnoredEntity = bike;
            }
        }
    } else if (cause == 49) {
        // For cause 49 a clear spot is raised by 0.5 when that is free too; otherwise the rider
        // goes back down.
        rider->SetPosition(remembered + CVec3(0.0f, 0.0f, 0.5f));
        if (blocked())
            rider->SetPosition(remembered);
    }

    rider->SetPedFlag(kThrownFlag, true);
    UntrackRef(rider->secondVehicleLink);
    rider->SetPedFlag(PED_FLAG_ON_GROUND, false);
    rider->SetPedFlag(PED_FLAG_WAS_ON_GROUND, false);
    CWorldGrid::lineTestIgnoredEntity = nullptr;
    return true;
}

// ---- Vehicle harmed

bool CEventVehicleHarmed::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped) || !attacker)
        return false;
    // A passenger is left out while someone else drives. The driver passes, and so does an
    // occupant of a vehicle without a driver.
    if (CVehicleEntity* seat = SeatOf(ped))
        if (seat->driver && seat->driver != ped)
            return false;
    return IsVehicleOf(ped, vehicle);
}

// Blames the driver when the attacker is a driven vehicle, otherwise the attacking entity itself.
CWorldEntity* CEventVehicleHarmed::SourceEntity() const
{
    CVehicleEntity* v = AsVehicle(attacker);
    return v && v->driver ? v->driver : attacker.Get();
}

bool CEventVehicleHarmed::IsPlayerCrime() const
{
    if (IsPlayerPedEntity(attacker))
        return true;
    CVehicleEntity* v = AsVehicle(attacker);
    return v && v->driver && v->driver == CPlayerRecord::GetPed(-1);
}

void CEventVehicleHarmed::ReportPlayerCrime(CPedEntity* witness)
{
    if (!witness || !attacker || !IsPlayerCrime() || witness->pedType != kPedTypeCop)
        return;
    if (CWantedState* wanted = CPlayerRecord::GetWanted(-1))
        wanted->QueueCrime(8, attacker->GetPosition(), witness, IsGangOrCriminalType(witness->pedType));
}

// ---- The other vehicle events

bool CEventKind14::IsPlayerCrime() const
{
    CVehicleEntity* v = AsVehicle(vehicle);
    return v && v->driver && v->driver->IsPlayerType();
}

void CEventKind14::ReportPlayerCrime(CPedEntity*)
{
    CVehicleEntity* v = AsVehicle(vehicle);
    if (!v || !IsPlayerCrime())
        return;
    const CPedEntity* struck = AsPedEntity(ped);
    // A struck cop files crime 11. Another ped, or no ped at all, files 10. The witness argument
    // is ignored, so this crime needs no cop nearby.
    const int32_t kind = struck && struck->pedType == kPedTypeCop ? 11 : 10;
    if (CWantedState* wanted = CPlayerRecord::GetWanted(-1))
        wanted->QueueCrime(kind, v->GetPosition(), v->driver, false);
}

bool CEventPoliceCarEntered::ConcernsPed(CPedEntity* p) const
{
    const CPedEntity* enterer = AsPedEntity(ped);
    if (!enterer || !vehicle || !enterer->IsLiving() || !Living(p))
        return false;
    return p->pedType == kPedTypeCop && IsVehicleOf(p, vehicle) && p->IsInVehicle();
}

bool CEventVehicleBoarded::ConcernsPed(CPedEntity* ped) const
{
    return Living(ped) && ped->IsInVehicle() && IsVehicleOf(ped, vehicle) && boarder;
}

// Applies to a cop whose vehicle this is, or to a criminal whose vehicle it is not; other ped
// types are refused. The player's situation can rule the event out before the ped's type is looked
// at.
bool CEventKind28::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped) || !vehicle)
        return false;
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    if (player && player->mind) {
        const auto* entry =
            static_cast<const CTaskComplexCarEntry*>(player->mind->taskManager.FindInPrimaryChainOfType(3, 701));
        // A player busy entering a vehicle suppresses the event, whichever vehicle that is. The
        // cast above relies on task type 701 being the car entry task.
        if (entry && entry->vehicle)
            return false;
    }
    if (player && IsVehicleOf(player, vehicle)) {
        const CControlPad* pad = CControlPad::ForPlayer(0);
        // Checked only when the event's vehicle is the player's. A missing pad counts as one with
        // its controls enabled.
        if (CScriptEngine::IsOnMission() || (pad && pad->disableFlags))
            return false;
    }
    if (ped->pedType == kPedTypeCop)
        return IsVehicleOf(ped, vehicle);
    if (ped->pedType == kPedTypeCriminal)
        return !IsVehicleOf(ped, vehicle);
    return false;
}

bool CEventVehicleWrecked::ConcernsPed(CPedEntity* ped) const
{
    if (!Living(ped))
        return false;
    // Once the leaving task (704) has been seen, the answer is kept in the event and the seat test
    // is skipped from then on. While it is still 0, each call looks again.
    if (!leaving) {
        leaving = ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(704) ? 1 : 0;
        if (!leaving && !ped->IsInVehicle())
            return false;
    }
    return IsVehicleOf(ped, vehicle);
}

bool CEventKind45::ConcernsPed(CPedEntity* ped) const
{
    if (!ped || ped->IsPlayerType() || !ped->IsInVehicle() || !ped->vehicle || !ped->HasPedFlag(64 + 49))
        return false;
    const CVehicleEntity* v = ped->vehicle;
    // Class 5 is excluded just for mission peds, while classes 2 and 9 below are excluded for
    // everyone.
    if (ped->creatorKind == PED_CREATOR_MISSION && v->physicsClass == 5)
        return false;
    if (v->physicsClass == 2 || v->physicsClass == 9)
        return false;
    return ped->IsLiving();
}

CWorldEntity* CEventKind75::SourceEntity() const
{
    CVehicleEntity* v = AsVehicle(entity);
    return v && v->driver ? v->driver : entity.Get();
}

bool CEventKind75::ConcernsPed(CPedEntity* ped) const
{
    if (!ped || !entity || IsVehicleOf(ped, entity))
        return false;
    // A ped exactly at the radius still counts: with radius 10 and an offset of (6, 8), 100 is not
    // greater than 100.
    if (HorizontalDistanceSquared(ped->GetPosition(), entity->GetPosition()) > radius * radius)
        return false;
    return ped->IsLiving();
}

bool CEventKind75::ConcernsSquad(CPedSquad* squad) const
{
    const CWorldEntity* source = SourceEntity();
    const CPedEntity* leader = squad ? squad->LeaderPed() : nullptr;
    // An undriven vehicle is its own source and so fails the ped test; a squad reacts only when a
    // ped is behind the event.
    if (!source || source->GetType() != ENTITY_TYPE_PED || !leader || !entity)
        return false;
    return HorizontalDistanceSquared(leader->GetPosition(), entity->GetPosition()) <= radius * radius;
}

bool CEventVehicleBurning::ConcernsPed(CPedEntity* ped) const
{
    if (!vehicle || !ped || ped->IsPlayerType())
        return false;
    const CVehicleEntity* seat = SeatOf(ped);
    if (seat && reinterpret_cast<const CWorldEntity*>(seat) != vehicle.Get())
        return false;
    if (!ped->IsLiving())
        return false;
    if (seat) {
        // Inside the burning vehicle a squad member leaves the reaction to the leader; a ped
        // without a squad reacts alone.
        const CPedSquad* squad = FindSquadOfPed(ped);
        if (squad && squad->LeaderPed() != ped)
            return false;
        return true;
    }
    // On foot the reach is 10 units, compared squared, and height counts here.
    return (ped->GetPosition() - vehicle->GetPosition()).LengthSquared() <= 100.0f;
}
