// The driving missions with a law of their own: halting, chasing, shadowing, blocking, formations, escorts and
// parking.
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr int32_t kGunBoatModel = 430;
constexpr int32_t kPoliceSpeechLine = 38;
constexpr int32_t kPursuitTaskType = 1105;

// The player as the laws see it: the current player's vehicle, or the player ped on foot.
struct PlayerView {
    // Null when the player has neither vehicle nor ped. The other fields then keep their defaults,
    // so a law tests this before it uses a position.
    CPhysicalEntity* entity = nullptr;
    CVehicleEntity* vehicle = nullptr;
    CVec3 pos{0.0f, 0.0f, 0.0f};
    CVec3 vel{0.0f, 0.0f, 0.0f};
    CVec3 fwd{0.0f, 1.0f, 0.0f};
    CVec3 right{1.0f, 0.0f, 0.0f};
};

// The vehicle wins over the ped, so a null p.vehicle with p.entity set means the player is on
// foot. The values are copies taken at the call, and a law takes a new view each time it runs.
PlayerView ThePlayer()
{
    PlayerView p;
    p.vehicle = CPlayerRecord::GetVehicle(-1, false);
    p.entity = p.vehicle ? static_cast<CPhysicalEntity*>(p.vehicle)
                         : static_cast<CPhysicalEntity*>(CPlayerRecord::GetPed(-1));
    if (!p.entity)
        return p;
    const CPlacementMatrix& m = p.entity->GetFullMatrix();
    p.pos = m.position;
    p.vel = p.entity->moveSpeed;
    p.fwd = m.forward;
    p.right = m.right;
    return p;
}

float Flat(const CVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A zero or purely vertical vector gives (0, 0, 0) instead of a division by zero, so an offset
// built from it simply vanishes.
CVec3 UnitFlat(const CVec3& v)
{
    const float len = Flat(v);
    return len > 0.0f ? CVec3(v.x / len, v.y / len, 0.0f) : CVec3(0.0f, 0.0f, 0.0f);
}

// A quarter turn clockwise seen from above.
CVec3 Clockwise(const CVec3& v) { return CVec3(v.y, -v.x, 0.0f); }

CVec3 ForwardOf(CWorldEntity* e) { return e->GetFullMatrix().forward; }
CVec3 RightOf(CWorldEntity* e) { return e->GetFullMatrix().right; }

// In the same measure that HeadingOfXY gives for a bearing, so the two can be subtracted and then
// wrapped.
float CarHeading(CVehicleEntity* v)
{
    const CVec3 f = ForwardOf(v);
    return HeadingOfXY(f.x, f.y);
}

bool CountsAsPolice(const CVehicleEntity* v) { return v->HasVehicleFlag(VehicleFlag::countedAsPolice); }

// Half-width (x extent) and half-length (y extent) of a model's collision box.
void HalfSizes(const CWorldEntity* e, float* w, float* l)
{
    *w = 1.0f;
    *l = 2.0f;
    // Without a shape the defaults of 1 and 2 stand. Only max is read, which takes the box as
    // symmetrical about the origin.
    if (const CCollisionShape* s = e->GetCollisionShape()) {
        *w = s->box.max.x;
        *l = s->box.max.y;
    }
}

// Lets go of the handbrake as well, so the vehicle coasts. Laws that want it held set the brake
// themselves.
void Stop(float* steer, float* gas, float* brake, bool* handbrake)
{
    *steer = 0.0f;
    *gas = 0.0f;
    *brake = 0.0f;
    *handbrake = false;
}

// Each ped gets a task of its own. Empty seats and peds without a mind are passed over.
void SendOccupantsOut(CVehicleEntity* vehicle)
{
    auto out = [](CPedEntity* ped) {
        if (!ped || !ped->mind)
            return;
        if (CTask* task = new CTaskComplexLeaveAnyCar(0, true, false))
            ped->mind->taskManager.AssignPrimary(task, CPedTaskManager::kSlotPrimaryTask);
    };
    out(vehicle->driver);
    for (CPedEntity* p : vehicle->passengers)
        out(p);
}

} // namespace

// Picks a point on or beside the player and leaves steering and pedals to SteerTowardsPoint. Bit 0
// of m_random allows a side ram, bit 1 chooses the side and the low byte scatters the aim
// otherwise.
void CTrafficControl::RamPlayer(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake)
{
    const PlayerView p = ThePlayer();
    if (!p.entity)
        return;
    if (!p.vehicle) {
        SteerTowardsPoint(vehicle, nullptr, steer, gas, brake, handbrake, p.pos.x, p.pos.y);
        return;
    }
    CVehicleDriveState& d = vehicle->driveState;
    const uint16_t seed = vehicle->m_random;
    // Cosine of the angle between the two noses: 1 for the same direction, -1 for nose to nose.
    // Above 0.5 they are within 60 degrees, which the side ram needs.
    const float a = CVec3::Dot(ForwardOf(vehicle), p.fwd);
    CVec3 aim = p.pos;
    if ((seed & 1) != 0 && a > 0.5f) {
        float wa, la, wb, lb;
        HalfSizes(vehicle, &wa, &la);
        HalfSizes(p.vehicle, &wb, &lb);
        const float side = (seed & 2) != 0 ? 1.0f : -1.0f;
        // The half-widths less 0.2 make the boxes overlap slightly, so reaching the point means
        // contact. Two cars of half-width 1 give an offset of 1.8.
        aim = p.pos + p.right * ((wa + wb - 0.2f) * side);
        const float relative = (vehicle->moveSpeed - p.vel).Length();
        // The swerve starts farther out at a higher closing speed: 0.5 per frame gives 12 * 0.5 +
        // 2 = 8 units. A manoeuvre under way is not replaced.
        if (!CDriveMissions::IsManoeuvre(d.manoeuvre) &&
            (aim - vehicle->GetPosition()).Length() < 12.0f * relative + 2.0f) {
            d.manoeuvre = (seed & 2) != 0 ? DriveManoeuvre::SwerveA : DriveManoeuvre::SwerveB;
            d.manoeuvreEndTime = CFrameClock::gameTimeMs + 250;
        }
    } else {
        // Spreads the aim across the player: a low byte of 0 gives -0.8, 128 gives 0 and 255 gives
        // about 0.79.
        aim = aim + p.right * (0.00625f * static_cast<float>(static_cast<int32_t>(seed & 0xFF) - 128));
    }
    if (a < 0.0f)
        aim = aim + p.vel * (-0.02f * a);
    if (CountsAsPolice(vehicle) && Flat(p.vel) > 0.4f)
        if (CPedEntity* occupant = p.vehicle->PickRandomOccupant())
            occupant->Speak(kPoliceSpeechLine);
    SteerTowardsPoint(vehicle, p.vehicle, steer, gas, brake, handbrake, aim.x, aim.y);
}

// Drives at a point ahead of the target and hands over to the matching halt mission there.
// HaltAtTarget hands back once the target is more than 10 units away, so the two alternate while
// it keeps moving.
void CTrafficControl::InterceptTarget(CVehicleEntity* vehicle, float* steer, float* gas, float* brake,
                                      bool* handbrake)
{
    CVehicleDriveState& d = vehicle->driveState;
    const bool player = d.driveMission == DriveMission::InterceptPlayer;
    CPhysicalEntity* target = nullptr;
    if (player) {
        target = ThePlayer().entity;
    } else if (d.targetEntity && d.targetEntity->IsPhysical()) {
        target = static_cast<CPhysicalEntity*>(d.targetEntity);
    }
    if (!target)
        return;
    CVec3 lead = target->moveSpeed;
    const float len = lead.Length();
    // Limits the lead to 0.13 * 60 = 7.8 units, however fast the target moves.
    if (len > 0.13f)
        lead = lead * (0.13f / len);
    const CVec3 aim = target->GetPosition() + lead * 60.0f;
    d.driveStyle = DriveStyle::Evasive;
    SteerTowardsPoint(vehicle, nullptr, steer, gas, brake, handbrake, aim.x, aim.y);
    if ((vehicle->GetPosition() - aim).Length() < 5.0f)
        d.driveMission = player ? DriveMission::HaltAtPlayer : DriveMission::HaltAtEntity;
}

void CTrafficControl::HaltAtTarget(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake)
{
    // Full brake and handbrake are set before anything else, so every return below, even the one
    // for a missing target, leaves the vehicle held.
    CVehicleDriveState& d = vehicle->driveState;
    *steer = 0.0f;
    *gas = 0.0f;
    *brake = 1.0f;
    *handbrake = true;
    const bool player = d.driveMission == DriveMission::HaltAtPlayer;
    const PlayerView p = player ? ThePlayer() : PlayerView{};
    CWorldEntity* target = player ? static_cast<CWorldEntity*>(p.entity) : d.targetEntity;
    if (!target)
        return;
    const CVec3 rel = target->GetPosition() - vehicle->GetPosition();
    const float d2 = rel.x * rel.x + rel.y * rel.y;
    // Squared, so the limit is 10 units. It is wider than the 5 at which InterceptTarget hands
    // over, so a small movement of the target does not switch the mission back.
    if (d2 > 100.0f) {
        d.driveMission = player ? DriveMission::InterceptPlayer : DriveMission::InterceptEntity;
        return;
    }
    auto everyoneOut = [&] {
        AllOccupantsLeave(vehicle);
        d.cruiseSpeed = 0;
        d.driveMission = DriveMission::Stopped;
    };
    if (!player) {
        if (vehicle->driver && vehicle->driver->mind) {
            const CTask* current = vehicle->driver->mind->taskManager.CurrentPrimary();
            if (current && current->GetTypeId() == kPursuitTaskType)
                return;
        }
        const CVec3 own = vehicle->moveSpeed;
        CVec3 theirs(0.0f, 0.0f, 0.0f);
        if (target->IsPhysical())
            theirs = static_cast<CPhysicalEntity*>(target)->moveSpeed;
        // Squared again: below 0.01 per frame for this vehicle and 0.02 for the target. Vehicles
        // that do not count as police just stay braked.
        if (own.x * own.x + own.y * own.y < 0.0001f && theirs.x * theirs.x + theirs.y * theirs.y < 0.0004f &&
            CountsAsPolice(vehicle))
            everyoneOut();
        return;
    }
    const bool playerStill = p.vehicle && p.vehicle->moveSpeed.Length() < 0.05f;
    // Adds up how long the player's vehicle has been nearly still, and any real movement starts
    // the count again. With timeStep 1 each call adds 16 after truncation, so 2501 is passed on
    // call 157.
    if (playerStill)
        vehicle->stillTime = static_cast<uint16_t>(vehicle->stillTime +
                                                   static_cast<uint16_t>(CFrameClock::timeStep * 16.666666f));
    else
        vehicle->stillTime = 0;
    // A player on foot or in an overturned vehicle brings the police out at once; otherwise they
    // wait for the count above.
    if ((!p.vehicle || p.vehicle->IsOverturned() || (playerStill && vehicle->stillTime >= 2501)) && d2 < 100.0f &&
        CountsAsPolice(vehicle))
        everyoneOut();
}

// Steers by the bare angle to the aim, without looking for obstacles. The brake stays at 0, and
// too much speed is answered with negative gas.
void CTrafficControl::DriveSimpleToPoint(CVehicleEntity* vehicle, float* steer, float* gas, float* brake,
                                         bool* handbrake, const CVec3& aim)
{
    const CVehicleDriveState& d = vehicle->driveState;
    const CVec3 pos = vehicle->GetPosition();
    const float a = WrapAngleRadians(HeadingOfXY(aim.x - pos.x, aim.y - pos.y) - CarHeading(vehicle));
    const float s = Flat(vehicle->moveSpeed) * 60.0f;
    const float cruise = d.cruiseSpeed;
    const float r = cruise - s;
    // Full gas until the shortfall is a quarter of the cruise speed, then a straight fall to 0.
    // Cruise 20 at speed 18 gives 1 - 4 * (0.25 - 0.1) = 0.4. A positive r implies a positive
    // cruise, so the division is sound.
    if (r > 0.0f)
        *gas = r / cruise > 0.25f ? 1.0f : 1.0f - 4.0f * (0.25f - r / cruise);
    else
        *gas = r < -5.0f ? -0.2f : -0.1f;
    *brake = 0.0f;
    *handbrake = false;
    if (d.driveMission == DriveMission::GotoPointSimple) {
        *steer = std::clamp(a, -0.5f, 0.5f);
        if (*gas < 0.0f)
            *steer = -*steer;
    } else {
        *steer = a;
    }
}

void CTrafficControl::ShadowPlayer(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake)
{
    const PlayerView p = ThePlayer();
    if (!p.entity)
        return;
    const CVec3 pos = vehicle->GetPosition();
    const float dist = (p.pos - pos).Length();
    // The lead grows with distance: 30 frames of the player's movement at 10 units, 60 at 20 and
    // at most 120 from 40 on. Close in, the aim settles on the player.
    const CVec3 aim = p.pos + p.vel * (60.0f * std::min(dist / 20.0f, 2.0f));
    DriveSimpleToPoint(vehicle, steer, gas, brake, handbrake, aim);
    const float a = WrapAngleRadians(HeadingOfXY(aim.x - pos.x, aim.y - pos.y) - CarHeading(vehicle));
    if (vehicle->m_modelIndex == kGunBoatModel && dist < 40.0f && a < 0.15f)
        CWeaponInstance::FireVehicleGunBurst(vehicle);
}

void CTrafficControl::FlankPlayer(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake)
{
    const PlayerView p = ThePlayer();
    if (!p.entity)
        return;
    // Points right as seen looking from the vehicle to the player. Odd seeds therefore aim 12 to
    // the left and even ones 26 to the right.
    const CVec3 n = Clockwise(UnitFlat(p.pos - vehicle->GetPosition()));
    const CVec3 aim = p.pos + n * ((vehicle->m_random & 1) != 0 ? -12.0f : 26.0f);
    DriveSimpleToPoint(vehicle, steer, gas, brake, handbrake, aim);
}

// Moves only along the vehicle's own forward line: it finds when and where the player will cross
// that line, then drives forward or back to be there at that moment. The steering stays at 0.
void CTrafficControl::BlockPlayerPath(CVehicleEntity* vehicle, float* steer, float* gas, float* brake,
                                      bool* handbrake)
{
    *steer = 0.0f;
    *handbrake = false;
    const PlayerView p = ThePlayer();
    if (!p.entity)
        return;
    const CVec3 r = UnitFlat(RightOf(vehicle));
    const CVec3 f = UnitFlat(ForwardOf(vehicle));
    const CVec3 rel = p.pos - vehicle->GetPosition();
    const float m = -CVec3::Dot(rel, r);
    // The small share of p.fwd gives a standing player a speed along his facing, so there is still
    // a crossing to work out.
    const CVec3 c = p.vel + p.fwd * 0.1f;
    float g = CVec3::Dot(c, r);
    if (g == 0.0f)
        g = 0.01f;
    // A negative time means the player is moving away from the line, so the vehicle coasts.
    if (m / g < 0.0f) {
        *gas = 0.0f;
        *brake = 0.0f;
        return;
    }
    const float t = m / g;
    const float w = CVec3::Dot(vehicle->moveSpeed, f);
    // How far ahead the crossing point will lie after t frames at the present speed. A player 10
    // ahead who crosses squarely in 20 frames, with w at 0.2, gives 10 - 4 = 6 and gas 0.6. A
    // negative result means overshooting: brake while rolling forward, otherwise reverse.
    const float o = CVec3::Dot(rel, f) + t * CVec3::Dot(c, f) - t * w;
    if (o > 0.0f) {
        *gas = std::min(o * 0.1f, 1.0f);
    } else if (w > 0.0f) {
        *gas = 0.0f;
        *brake = std::min(-0.1f * o, 1.0f);
        *handbrake = *brake > 0.95f;
    } else {
        *gas = std::max(o * 0.1f, -1.0f);
    }
}

// Keeps a station given in the target's own axes: x right, y forward, z up. Steering follows a
// point beyond the station, while speed follows how far the station lies ahead along the nose.
void CTrafficControl::HoldFormation(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake,
                                    const CVec3& offset)
{
    (void)handbrake;
    CWorldEntity* target = vehicle->driveState.targetEntity;
    if (!target)
        return;
    const CPlacementMatrix& tm = target->GetFullMatrix();
    const CVec3 targetSpeed =
        target->IsPhysical() ? static_cast<CPhysicalEntity*>(target)->moveSpeed : CVec3(0.0f, 0.0f, 0.0f);
    const CVec3 station = tm.position + tm.right * offset.x + tm.forward * offset.y + tm.up * offset.z + targetSpeed;
    const CVec3 tf = UnitFlat(tm.forward);
    // The bearing to the station itself would swing widely once the vehicle is almost on it. A
    // point 3 units further along the target's heading keeps it steady.
    const CVec3 aim = station + tf * 3.0f;
    const CVec3 pos = vehicle->GetPosition();
    const float carHeading = CarHeading(vehicle);
    const float heading = SteerAroundObstacles(vehicle, nullptr, HeadingOfXY(aim.x - pos.x, aim.y - pos.y),
                                               carHeading, 1.0f);
    const float limit = MaxSteerForSpeed(vehicle);
    *steer = std::clamp(WrapAngleRadians(heading - carHeading), -limit, limit);

    const CVec3 toStation(station.x - pos.x, station.y - pos.y, 0.0f);
    const float t = CVec3::Dot(toStation, ForwardOf(vehicle));
    const float u = Flat(toStation);
    const float tv = targetSpeed.Length() * 60.0f;
    float wanted;
    if (t > 0.5f) {
        // From 15 units out this asks for 300, and the next line cuts it to 10 above the target's
        // speed. Close in it matches the target with a little extra: 2 units behind a target doing
        // 20 gives max(7, 1.4 + 20) = 21.4.
        wanted = u >= 15.0f ? 300.0f : std::max(u * 3.5f, std::min(t - 0.6f, 4.0f) + tv);
        wanted = std::min(wanted, tv + 10.0f);
    } else if (u < 15.0f) {
        *steer = 0.0f;
        *gas = 0.0f;
        *brake = t < -3.0f ? 1.0f : 0.1f;
        // The station is level or behind, so the target is left to catch up, with full brake only
        // when the vehicle is more than 3 past it.
        return;
    } else {
        // Far away and not ahead of the nose: a slow 8 while the vehicle turns round.
        wanted = 8.0f;
    }
    const float v = vehicle->moveSpeed.Length() * 60.0f;
    if (v > wanted) {
        *gas = 0.0f;
        *brake = std::min((wanted - v) / -20.0f, 0.5f);
    } else {
        *gas = v < 25.0f ? std::min((wanted - v) / 10.0f, 1.0f) : 1.0f;
    }
}

void CTrafficControl::PullAlongsidePlayer(CVehicleEntity* vehicle, float* steer, float* gas, float* brake,
                                          bool* handbrake)
{
    const PlayerView p = ThePlayer();
    if (!p.entity)
        return;
    const CVec3 pos = vehicle->GetPosition();
    if ((p.pos - pos).Length() < 10.0f) {
        *steer = 0.0f;
        *gas = 0.0f;
        *brake = 1.0f;
        *handbrake = false;
        return;
    }
    CVec3 aim = p.pos;
    // From in front, aiming at the centre would lead into the player's nose, so the nearer of two
    // points 4 units to either side is used.
    if (p.vehicle && CVec3::Dot(pos - p.pos, p.fwd) > 0.0f) {
        const CVec3 left = p.pos - p.right * 4.0f, right = p.pos + p.right * 4.0f;
        aim = (left - pos).Length() < (right - pos).Length() ? left : right;
    }
    SteerTowardsPoint(vehicle, p.vehicle, steer, gas, brake, handbrake, aim.x, aim.y);
}

void CTrafficControl::EscortTarget(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake)
{
    CVehicleDriveState& d = vehicle->driveState;
    CWorldEntity* target = d.targetEntity;
    if (!target)
        return;
    const CVec3 tp = target->GetPosition();
    // Runs first because its steering is kept in every case. Its pedals stand only from
    // escortDistance + 10 outwards; nearer than that they are overwritten below.
    SteerTowardsPoint(vehicle, target, steer, gas, brake, handbrake, tp.x, tp.y);
    const float o = (tp - vehicle->GetPosition()).Length();
    const float w = d.escortDistance;
    if (o >= w + 10.0f)
        return;
    // Being too close weighs 2.5 times as much as being too far, and the speed difference is then
    // added. With w 10, o 14, the target at 20 and this vehicle at 24, k is 8 - 4 = 4 and gas 0.2.
    // At o 8 and equal speeds k is -10, full brake.
    float k = o < w ? (o - w) * 5.0f : (o - w) * 2.0f;
    const CVec3 theirs =
        target->IsPhysical() ? static_cast<CPhysicalEntity*>(target)->moveSpeed : CVec3(0.0f, 0.0f, 0.0f);
    k += Flat(theirs) * 60.0f - Flat(vehicle->moveSpeed) * 60.0f;
    if (k < 0.0f) {
        *gas = 0.0f;
        *brake = std::min(k / -10.0f, 1.0f);
    } else {
        *gas = std::min(k / 20.0f, 1.0f);
        *brake = 0.0f;
    }
}

void CTrafficControl::PassTarget(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake)
{
    CWorldEntity* target = vehicle->driveState.targetEntity;
    if (!target)
        return;
    const CVec3 tp = target->GetPosition();
    // Ten units to the right of the target as seen from this vehicle; odd seeds go left instead.
    CVec3 offset = Clockwise(UnitFlat(tp - vehicle->GetPosition())) * 10.0f;
    if ((vehicle->m_random & 1) != 0)
        offset = offset * -1.0f;
    SteerTowardsPoint(vehicle, nullptr, steer, gas, brake, handbrake, tp.x + offset.x, tp.y + offset.y);
}

void CTrafficControl::FollowRecording(CVehicleEntity* vehicle, float* steer, float* gas, float* brake,
                                      bool* handbrake)
{
    constexpr int32_t kFrame = CCarRecordings::kFrameSize;
    CVehicleDriveState& d = vehicle->driveState;
    const int32_t s = d.recordingSlot;
    // The test for a negative slot must come first, since the later ones index with it.
    if (s < 0 || !CCarRecordings::IsPlaybackRunning(s) || !CCarRecordings::slots[s].frames) {
        Stop(steer, gas, brake, handbrake);
        d.driveMission = DriveMission::Arrived;
        return;
    }
    CCarPlaybackSlot& slot = CCarRecordings::slots[s];
    if (slot.paused) {
        *steer = 0.0f;
        *gas = 0.0f;
        *brake = 0.5f;
        *handbrake = false;
        return;
    }
    auto finish = [&] {
        CCarRecordings::StopPlaybackSlot(s);
        d.recordingSlot = -1;
        Stop(steer, gas, brake, handbrake);
        d.driveMission = DriveMission::Arrived;
    };
    // A frame must fit into the data whole before it is read.
    if (slot.frameOffset + kFrame > slot.size) {
        finish();
        return;
    }
    // The frame to aim at, then the frames already reached are passed.
    const uint8_t* aimFrame = slot.frames + slot.frameOffset;
    const CVec3 pos = vehicle->GetPosition();
    // A frame is passed once it is within 10 units or its successor is nearer, so a vehicle that
    // cut a corner does not turn back. The aim stays on the frame held at entry, while the moved
    // offset serves the next call.
    for (;;) {
        const uint8_t* current = slot.frames + slot.frameOffset;
        const float here = (CCarRecordings::FramePosition(current) - pos).Length();
        const bool hasNext = slot.frameOffset + 2 * kFrame <= slot.size;
        const bool reached =
            here < 10.0f || (hasNext && (CCarRecordings::FramePosition(current + kFrame) - pos).Length() < here);
        if (!reached)
            break;
        if (!hasNext) {
            finish();
            return;
        }
        slot.frameOffset += kFrame;
    }

    const CVec3 aim = CCarRecordings::FramePosition(aimFrame);
    const float carHeading = CarHeading(vehicle);
    const float heading =
        SteerAroundObstacles(vehicle, nullptr, HeadingOfXY(aim.x - pos.x, aim.y - pos.y), carHeading, 2.0f);
    const float limit = MaxSteerForSpeed(vehicle);
    *steer = std::clamp(WrapAngleRadians(heading - carHeading), -limit, limit);

    float wanted = slot.speed * 60.0f * Flat(CCarRecordings::FrameVelocity(aimFrame));
    // A recording may begin at rest. A floor of 5 during its first 800 bytes gets the vehicle
    // moving.
    if (slot.frameOffset < 801)
        wanted = std::max(wanted, 5.0f);
    const float own = Flat(vehicle->moveSpeed) * 60.0f;
    const float diff = wanted - own;
    if (diff > 0.0f) {
        *gas = std::min(own < 2.0f ? diff * 0.25f : diff * 0.125f, 1.0f);
        *brake = 0.0f;
    } else {
        *gas = 0.0f;
        *brake = std::min(diff / -20.0f, 0.5f);
    }
    *handbrake = false;
}

namespace {

// The end of a park: the engine and lights go off and everyone gets out.
void FinishPark(CVehicleEntity* vehicle)
{
    CVehicleDriveState& d = vehicle->driveState;
    d.driveMission = DriveMission::Arrived;
    d.SetFlag(DRIVE_FLAG_REVERSE_OUT_ON_START, true);
    vehicle->SetVehicleFlag(VehicleFlag::engineOn, false);
    vehicle->SetVehicleFlag(VehicleFlag::lightsOn, false);
    SendOccupantsOut(vehicle);
}

// The park missions' shared start: both nodes loaded, else the mission ends where the vehicle is.
bool ParkNodes(CVehicleEntity* vehicle, CVec3* n, CVec3* c, float* steer, float* gas, float* brake, bool* handbrake)
{
    CVehicleDriveState& d = vehicle->driveState;
    const CRoadNode* next = d.nextNode.IsNone() ? nullptr : CRoadNetwork::NodeAt(d.nextNode);
    const CRoadNode* current = d.currentNode.IsNone() ? nullptr : CRoadNetwork::NodeAt(d.currentNode);
    // On failure the controls are already released and n and c are left unwritten, so the callers
    // simply return.
    if (!next || !current) {
        d.driveMission = DriveMission::Arrived;
        Stop(steer, gas, brake, handbrake);
        return false;
    }
    *n = next->Position();
    *c = current->Position();
    return true;
}

} // namespace

// Heads for the current node until the vehicle is within 6 units of the road line, then for the
// next node, and finishes within 2 units of that one.
void CTrafficControl::ParkOnRoadside(CVehicleEntity* vehicle, float* steer, float* gas, float* brake,
                                     bool* handbrake)
{
    CVehicleDriveState& d = vehicle->driveState;
    CVec3 n, c;
    if (!ParkNodes(vehicle, &n, &c, steer, gas, brake, handbrake))
        return;
    const CVec3 pos = vehicle->GetPosition();
    if (d.driveMission == DriveMission::ParkOnRoadside) {
        // Distance from the line through both nodes.
        const CVec3 along = UnitFlat(n - c);
        const CVec3 rel(pos.x - c.x, pos.y - c.y, 0.0f);
        // The cross product with a unit vector is the distance from the line. Nodes at (0, 0) and
        // (0, 50) with the vehicle at (4, 10) give 4, so the final stage begins.
        const float off = std::fabs(rel.x * along.y - rel.y * along.x);
        // Two nodes at one place leave along at zero, and off would then be 0 wherever the vehicle
        // is, so that case is shut out.
        if ((along.x != 0.0f || along.y != 0.0f) && off < 6.0f)
            d.driveMission = DriveMission::ParkOnRoadsideFinal;
    }
    const CVec3 aim = d.driveMission == DriveMission::ParkOnRoadside ? c : n;
    SteerTowardsPoint(vehicle, nullptr, steer, gas, brake, handbrake, aim.x, aim.y);
    d.cruiseSpeed = std::min<uint8_t>(d.cruiseSpeed, 8);
    if ((n - pos).Length() < 2.0f)
        FinishPark(vehicle);
}

void CTrafficControl::ParkAtNode(CVehicleEntity* vehicle, float* steer, float* gas, float* brake, bool* handbrake)
{
    CVehicleDriveState& d = vehicle->driveState;
    CVec3 n, c;
    if (!ParkNodes(vehicle, &n, &c, steer, gas, brake, handbrake))
        return;
    const CVec3 pos = vehicle->GetPosition();
    // Taken before the switch below, so the call that reaches the point beyond the node still
    // steers for it and cannot finish. A later call aims at the node itself.
    const bool final = d.driveMission == DriveMission::ParkAtNodeFinal;
    CVec3 aim = n;
    if (!final) {
        CVec3 beyond = n - c;
        const float len = beyond.Length();
        if (len > 0.0f)
            beyond = beyond * (1.0f / len);
        aim = n + beyond;
        if ((aim - pos).Length() < 4.0f)
            d.driveMission = DriveMission::ParkAtNodeFinal;
    }
    SteerTowardsPoint(vehicle, nullptr, steer, gas, brake, handbrake, aim.x, aim.y);
    d.cruiseSpeed = std::min<uint8_t>(d.cruiseSpeed, 8);
    if (final && (n - pos).Length() < 2.0f)
        FinishPark(vehicle);
}
