/*
 * Drives trains along node tracks that close into loops, and hands a carriage to ordinary physics
 * once it has derailed. A carriage's place is one number, its distance along the track. Each
 * control step the lead carriage turns pedals or the station timetable into speed, a follower
 * copies speed and position from the one in front, and PlaceFromTrack then rebuilds matrix,
 * velocity and light from that distance. Stops run on a shared clock: the lead sets door and
 * boarding flags on the carriages behind it, and each carriage works through its own passenger
 * states. A derailed carriage skips all of that and is no longer placed from the track.
 */
#include "Code/vehicles/TrainEntity.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarDoorAccess.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/paths/CarExitTasks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/render/GamePlugins.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ReachPointTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/TrainService.h"
#include "Code/vehicles/VehicleSteps.h"

namespace {

// This model slides its doors instead of swinging them, and it is also the one model that
// exchanges passengers at stops.
constexpr int32_t kSlidingDoorModel = 570;
constexpr int32_t kSmallLampModel = 449;
// Cleared at the start of each control step and tested at the end of PlaceFromTrack, so the
// warning to peds is skipped only if the flag was set in between.
constexpr uint64_t kFlagPedsWarned = 1ull << 13;   // vehicle flag word
constexpr uint64_t kEntityFlagBit4 = 1ull << 4;
constexpr uint64_t kEntityFlagBit6 = 1ull << 6;
constexpr uint64_t kEntityFlagBit31 = 1ull << 31;
constexpr int32_t kRailJointEvent = 100;
// Peds whose state lies in this range, both ends included, are passed over when a boarding
// passenger is chosen.
constexpr int32_t kDyingStateFirst = 54;
constexpr int32_t kDyingStateLast = 56;
constexpr int32_t kPolicePedType = 6;
constexpr int32_t kBoardingWalkMode = 4;
constexpr float kBoardingWalkRadius = 0.5f;
// The ped flags of a passenger the train made or took on and of a ped kept from such uses: bits of the second word
// that no other flag uses.
constexpr int32_t kTrainPassengerPedFlag = 64 + 4;
constexpr int32_t kKeptFromUsePedFlag = 64 + 9;

// Brings an angle into -pi..pi by whole turns: 3.5 becomes about -2.78. The turn speed needs this
// because the difference of two headings can come out close to a full turn.
float TrainWrapAngle(float a)
{
    while (a > 3.1415927f)
        a -= 6.2831853f;
    while (a < -3.1415927f)
        a += 6.2831853f;
    return a;
}

// Folds a distance into 0 up to but not including the track length: with length 1000, -30 gives
// 970 and 1030 gives 30. A track without length gives 0.
float WrapPosition(float p, float length)
{
    if (length <= 0.0f)
        return 0.0f;
    p = std::fmod(p, length);
    if (p < 0.0f)
        p += length;
    // Adding the length to a tiny negative remainder can round up to the length itself, which lies
    // past the last segment, so that case becomes 0.
    return p >= length ? 0.0f : p;
}

// Null when the model has no definition or no collision shape; callers then use 0 for the sizes
// they need.
const CCollisionShape* TrainShapeOf(const CWorldEntity* e)
{
    const CModelDef* def = e->GetModel();
    return def ? def->colShape : nullptr;
}

// The part frame of door record 2 (the driver's side) and 3.
int32_t DoorPart(int32_t door) { return door == 2 ? 10 : 8; }

// Looks through the whole chain in both directions, because the player may sit in another carriage
// than the one asked about. The class test first spares the walk when the player is in some other
// kind of vehicle.
bool IsPlayersTrain(const CTrainEntity* carriage)
{
    const CVehicleEntity* player = CPlayerRecord::GetVehicle(-1, false);
    if (!player || player->physicsClass != 6)
        return false;
    for (const CTrainEntity* c = carriage; c; c = c->carriageInFront)
        if (c == player)
            return true;
    for (const CTrainEntity* c = carriage->carriageBehind; c; c = c->carriageBehind)
        if (c == player)
            return true;
    return false;
}

// Whether the player's ped sits in the carriage or has a car-entry task for it.
bool PlayerUsesCarriage(const CTrainEntity* carriage)
{
    const CPedEntity* ped = CPlayerRecord::GetPed(-1);
    if (!ped)
        return false;
    if (ped->vehicle == carriage && ped->IsInVehicle())
        return true;
    if (!ped->mind)
        return false;
    // Both entry task types are read through the same base class for their target vehicle, so a
    // type added to this list must derive from it too.
    for (int32_t type : {700, 701}) {
        const CTask* task = ped->mind->taskManager.FindCurrentTaskOfType(type);
        if (task && static_cast<const CTaskComplexCarEntry*>(task)->vehicle == carriage)
            return true;
    }
    return false;
}

// Looks at the secondary slots only, so a primary task of the type is not found. A ped without a
// mind counts as having none.
bool HasSecondaryTaskOfType(const CPedEntity* ped, int32_t type)
{
    if (!ped->mind)
        return false;
    for (int32_t s = 0; s < CPedTaskManager::kSecondarySlots; ++s) {
        const CTask* t = ped->mind->taskManager.GetSecondary(s);
        if (t && t->GetTypeId() == type)
            return true;
    }
    return false;
}

} // namespace

CTrainEntity::CTrainEntity(int32_t model, uint8_t source) : CVehicleEntity(source)
{
    physicsClass = 6;
    vehicleKind = 6;
    SetModel(model);

    // A model that is missing or is not a vehicle falls back to handling entry 0, so the handling
    // pointer is still filled.
    CModelDef* def = CModelDefStore::Get(model);
    CVehicleModelDef* vehicleDef =
        def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def) : nullptr;
    CHandlingData& store = CHandlingData::Store();
    handling = store.CarHandlingFor(vehicleDef ? vehicleDef->handlingIndex : 0);
    handlingFlags = handling->handlingFlags;

    for (CVehicleDoor& d : doors)
        d = CVehicleDoor();
    const uint16_t doorFlags = CVehicleDoor::kLatching | 4;   // lever -y
    // Only records 2 and 3 are set up as working doors. The sliding model stores positions along y
    // in the angle fields, 0.25 shut and 1.25 open, while the others swing by 72 degrees in
    // opposite directions.
    for (int32_t i : {2, 3}) {
        doors[i].axis = 2;
        doors[i].doorFlags = doorFlags;
        if (model == kSlidingDoorModel) {
            doors[i].openAngle = 1.25f;
            doors[i].closedAngle = 0.25f;
        } else {
            doors[i].openAngle = i == 2 ? -1.2566371f : 1.2566371f;
            doors[i].closedAngle = 0.0f;
        }
    }
    trainFlags = kFlagPassengerService | kFlagStopsAtStations | kFlagChecksBoundary;
    const int32_t waiting = GameRandom() & 3; // drawn first: the operands of | are evaluated in no fixed order
    // Two counts share the byte. The low half is the number of passengers still to get off, later
    // the number sent aboard; the high half is the boarding goal. Draws of 2 and 3 give 0x42.
    passengerCounts = static_cast<uint8_t>(waiting | (((GameRandom() & 3) + 1) << 4));
    createdTime = CFrameClock::gameTimeMs;
    maxPassengers = 5;
    driveState.cruiseSpeed = 0;
    driveState.pathSpeed = 0.0f;

    m_mass = handling->mass;
    m_turnMass = handling->value2;
    // Drag values above 0.01 are scaled down, so 2.0 becomes 0.001; smaller ones are used as they
    // stand.
    const float drag = handling->value3;
    m_airResistance = drag > 0.01f ? drag * 0.5f / 1000.0f : drag;
    m_centreOfMass = CVec3(handling->value4, handling->value5, handling->value6);
    buoyancyConstant = handling->buoyancy;
    m_elasticity = 0.05f;
    // On rails the carriage is moved by PlaceFromTrack and not by forces, so it is held fixed and
    // left out of the collision step. DerailTest clears these same two flags to let physics take
    // over.
    m_physicalFlags |= PHYS_FIXED | PHYS_NO_COLLISION_STEP;
    m_physicalFlags &= ~static_cast<uint32_t>(PHYS_COLLIDES_AS_FIXED);
    m_flags |= ENTITY_FLAG_USES_COLLISION | kEntityFlagBit31;
    soundEmitter.Initialise(this);
    SetStatus(VEHICLE_STATUS_RAILS);
}

CTrainEntity::~CTrainEntity()
{
    soundEmitter.Terminate();
    // References to other entities are dropped through Track, the same call that set the
    // passenger, rather than by plain assignment.
    Track(passengerPed, static_cast<CPedEntity*>(nullptr));
    Track(carriageInFront, static_cast<CTrainEntity*>(nullptr));
    Track(carriageBehind, static_cast<CTrainEntity*>(nullptr));
}

void CTrainEntity::SetModel(int32_t index)
{
    CVehicleEntity::SetModel(index);
    // The part frames belong to the model just set, so they are gathered again after every model
    // change. SetDoorOpening moves the doors through this table.
    VehicleSteps::CollectPartFrames(this, partFrames, kPartCount);
}

void CTrainEntity::PlaceAt(float x, float y, float z, bool resetRotation)
{
    VehicleSteps::PlaceStill(this, x, y, z, resetRotation);
}

void CTrainEntity::PrepareDraw()
{
    CVehicleEntity::PrepareDraw();
    // The lead carriage and the last one get different light masks and the ones between get none.
    // A carriage carrying both flags is lit as the lead.
    if (trainFlags & kFlagLead)
        ProcessLights(GetFullMatrix(), m_modelIndex == kSmallLampModel ? 5u : 37u);
    else if (trainFlags & kFlagLast)
        ProcessLights(GetFullMatrix(), 21u);
}

void CTrainEntity::Draw() { CVehicleEntity::Draw(); }

float CTrainEntity::DoorOpenAmount(int32_t door)
{
    if (door < 0 || door > 5)
        return 0.0f;
    return doors[door].OpenRatio();
}

// Translates door part ids to door records. For records 2 and 3 it is the reverse of DoorPart, so
// the two must be changed together.
float CTrainEntity::DoorOpenAmountById(int32_t doorId)
{
    switch (doorId) {
    case 8: return DoorOpenAmount(3);
    case 9: return DoorOpenAmount(5);
    case 10: return DoorOpenAmount(2);
    case 11: return DoorOpenAmount(4);
    default: return 0.0f;
    }
}

// Moves door 2 or 3 to a ratio from 0 shut to 1 open, updating the door record first and then the
// visible frame. Other doors, or a model without that part, are left alone.
void CTrainEntity::SetDoorOpening(CPedEntity* ped, int32_t door, float ratio)
{
    if (door != 2 && door != 3)
        return;
    SgFrame* frame = partFrames[DoorPart(door)];
    if (!frame)
        return;
    CVehicleDoor& d = doors[door];
    // Taken before Open changes the record, because both the atomic flags and the noise depend on
    // whether this call moves the door off its shut position.
    const bool wasClosed = d.IsClosed();
    if (wasClosed)
        ForEachAtomicOf(frame, [](SgAtomic* a) { ClearAtomicFlags(a, 0x400); });
    d.Open(ratio);
    if (wasClosed && !d.IsClosed()) {
        ForEachAtomicOf(frame, [](SgAtomic* a) { SetAtomicFlags(a, 0x400); });
        // A door leaving its shut position makes a noise of 60 and one brought back to ratio 0 a
        // noise of 120. Both need a ped as source, so doors moved without one raise no event.
        if (ped)
            CGlobalEventQueue::Instance()->Post(CEventNoise(ped, 60.0f), 0);
    } else if (!wasClosed && ratio == 0.0f && ped) {
        CGlobalEventQueue::Instance()->Post(CEventNoise(ped, 120.0f), 0);
    }
    if (m_modelIndex == kSlidingDoorModel) {
        SgMatrix* m = SgFrameGetMatrix(frame);
        // A sliding door is shifted along y and not turned. With 0.25 shut and 1.25 open, a ratio
        // of 0.5 puts it at 0.75.
        m->pos.y = d.closedAngle + (d.openAngle - d.closedAngle) * ratio;
        SgFrameMarkDirty(frame);
    } else {
        SetFrameRotation(frame, d.axis, true, d.angle);
    }
}

// Measured along y of the collision box. PlaceFromTrack uses it as the spacing between the two
// track points that carry the carriage.
float CTrainEntity::CarriageLength() const
{
    const CCollisionShape* shape = TrainShapeOf(this);
    return shape ? shape->box.max.y - shape->box.min.y : 0.0f;
}

// Counts this carriage and its neighbours both ways. The pool size caps the walk, so links that
// form a ring cannot keep it looping forever.
int32_t CTrainEntity::CountCarriages() const
{
    int32_t n = 1;
    for (const CTrainEntity* c = carriageInFront; c && n < CVehicleEntity::kPoolSize; c = c->carriageInFront)
        ++n;
    for (const CTrainEntity* c = carriageBehind; c && n < CVehicleEntity::kPoolSize; c = c->carriageBehind)
        ++n;
    return n;
}

float CTrainEntity::StationApproachLimit(bool* stopHere) const
{
    const float length = CTrainTracks::length[trackIndex];
    const float sign = IsForward() ? 1.0f : -1.0f;
    float best = -1.0f;
    for (float station : CTrainTracks::stationDistance) {
        // The stopping point lies 40 units beyond the station in the train's direction, and o is
        // how far ahead it is. A forward train at 840 with a station at 1000 gets 200; a backward
        // one at 1100 gets 140.
        float o = (station + 40.0f * sign - trackPosition) * sign;
        if (length > 0.0f) {
            // The track is a loop, so the offset is folded into half a length either way. A stop
            // just past the loop's start then counts as near, and one just passed counts as
            // behind.
            while (o >= length * 0.5f)
                o -= length;
            while (o < -length * 0.5f)
                o += length;
        }
        if (o > 0.0f && (best < 0.0f || o < best))
            best = o;
    }
    *stopHere = best >= 0.0f && best < 5.0f;
    // The limit falls with the distance, so 200 units allow 20 and 50 units allow 5. Beyond 500,
    // or with no stop ahead, the huge value leaves the caller's own target in force.
    return best >= 0.0f && best < 500.0f ? best / 10.0f : 100000.0f;
}

void CTrainEntity::ComputeInputs()
{
    const float sign = IsForward() ? 1.0f : -1.0f;
    // Track speed is signed along the track, while this is signed along the train's heading; the
    // pedals and the timetable both work with the second.
    const float along = trackSpeed * sign;
    if (GetStatus() == VEHICLE_STATUS_PLAYER) {
        const int32_t player = driver ? CPlayerRecord::IndexOfPed(driver) : -1;
        CControlPad* pad = player >= 0 ? CControlPad::ForPlayer(player) : nullptr;
        const float accelerate = pad ? static_cast<float>(pad->GetAccelerateValue()) : 0.0f;
        const float brake = pad ? static_cast<float>(pad->GetBrakeValue()) : 0.0f;
        // Near standstill both pedals act as gas, so the brake pedal can start the train
        // backwards. Once it moves, the pedal that agrees with the motion drives and the other one
        // brakes.
        if (std::fabs(trackSpeed) < 0.001f) {
            gasInput = accelerate - brake;
            brakeInput = 0.0f;
        } else if (along > 0.0f) {
            gasInput = accelerate;
            brakeInput = brake;
        } else {
            gasInput = -brake;
            brakeInput = accelerate;
        }
    } else {
        ComputeServiceInputs(along);
    }
    // Must follow the input step, because it cuts back the gas and brake values just worked out.
    if (trainFlags & kFlagChecksBoundary)
        LimitAtGates();
}

void CTrainEntity::ComputeServiceInputs(float along)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // Unsigned subtraction keeps the elapsed time right even when the millisecond clock wraps past
    // zero.
    const uint32_t t = now - stopStartTime;
    const uint32_t stop = (trainFlags & kFlagLongStops) ? 20000u : 10000u;
    float target = 0.0f;
    // The stop runs in phases. With the short stop, doors are open from 0 to 10 s, boarding closes
    // from 10 to 18 s, doors shut and the train pulls away from 18 to 22 s, and stations are
    // looked for again after that.
    if (t < stop) {
        if (!(trainFlags & kFlagDoorsOpen)) {
            for (CTrainEntity* c = this; c; c = c->carriageBehind) {
                c->trainFlags |= kFlagDoorsOpen | kFlagBoarding;
                // State 0 restarts the passenger exchange. The test on the doors flag makes this
                // happen once per stop, since resetting it every step would keep the exchange from
                // getting anywhere.
                c->passengerState = 0;
            }
        }
    } else if (t < stop + 8000) {
        for (CTrainEntity* c = this; c; c = c->carriageBehind)
            if (c->passengerState == 4)
                c->trainFlags &= static_cast<uint16_t>(~kFlagBoarding);
    } else {
        target = driveState.cruiseSpeed;
        // For these 4 seconds the station test is left out. The train is still near the point
        // where it stopped, and testing at once could start the same stop over again.
        if (t < stop + 12000) {
            for (CTrainEntity* c = this; c; c = c->carriageBehind) {
                c->trainFlags &= static_cast<uint16_t>(~kFlagDoorsOpen);
                c->passengerState = 4;
            }
        } else if (trainFlags & kFlagStopsAtStations) {
            // Station distances are applied to track 0 only; trains on other tracks are just held
            // to a target of 50.
            if (trackIndex != 0) {
                target = std::min(target, 50.0f);
            } else {
                bool stopHere = false;
                const float limit = StationApproachLimit(&stopHere);
                if (stopHere) {
                    // Restarting the clock is what begins the stop: the next step finds an elapsed
                    // time below the stop length and opens the doors.
                    stopStartTime = now;
                    target = 0.0f;
                } else {
                    target = std::min(target, limit);
                }
            }
        }
    }
    // A target of 50 means a track speed of 1.0. The pedal grows with the error and is full from
    // 1/30 upward: at target 50 and speed 0.98 the error is 0.02, giving 0.6 of 255, or 153.
    const float m = target / 50.0f - along;
    if (m > 0.0f) {
        gasInput = std::min(30.0f * m, 1.0f) * 255.0f;
        brakeInput = 0.0f;
    } else {
        gasInput = 0.0f;
        brakeInput = std::min(-30.0f * m, 1.0f) * 255.0f;
    }
}

// The first gate query takes every active gate: near one, the gas may not push toward it. The second takes only the
// gates ahead of the carriage's motion: near one of those, the train is brought to a full stop.
void CTrainEntity::LimitAtGates()
{
    const CVec3 at = GetPosition();
    CVec3 offset(0.0f, 0.0f, 0.0f);
    if (CRestrictedAreas::FindNearestGate(true, at.x, at.y, at.z, 0.0f, 0.0f, 0.0f, &offset) >= kGateRange)
        return;
    // This follows the heading and not the motion, as gasInput does, so the sign of the dot
    // product tells which sign of gas has to be struck out.
    const CVec3 travel = TravelDirection();
    if (offset.x * travel.x + offset.y * travel.y > 0.0f)
        gasInput = std::min(gasInput, 0.0f);
    else
        gasInput = std::max(gasInput, 0.0f);
    if (CRestrictedAreas::FindNearestGate(false, at.x, at.y, at.z, moveSpeed.x, moveSpeed.y, moveSpeed.z, &offset) <
        kGateRange)
        brakeInput = kFullStopBrake;
}

// Gives the current track segment's direction, turned round for a backward train. It is not of
// unit length, which is enough for a sign test. Without a usable node table the matrix's forward
// axis serves.
CVec3 CTrainEntity::TravelDirection()
{
    const int32_t n = CTrainTracks::nodeCount[trackIndex];
    const CTrackNode* table = CTrainTracks::nodes[trackIndex];
    CVec3 d = GetFullMatrix().forward;
    if (table && n > 1) {
        const int32_t node = trackNode % n;
        d = table[(node + 1) % n].Position() - table[node].Position();
        if (!IsForward())
            d = d * -1.0f;
    }
    return d;
}

void CTrainEntity::ProcessDerailed()
{
    // Decides whether the wreck has come to rest. Averaging with earlier speeds keeps one quiet
    // step in the middle of a tumble from passing as rest.
    if (!(m_flags & kEntityFlagBit4)) {
        const bool player = GetStatus() == VEHICLE_STATUS_PLAYER;
        const float dt = CFrameClock::timeStep;
        CVec3& avgMove = m_extraVectors[0];
        CVec3& avgTurn = m_extraVectors[1];
        avgMove = (avgMove + moveSpeed) * 0.5f;
        avgTurn = (avgTurn + turnSpeed) * 0.5f;
        // The limits are tighter for a player's train, which therefore has to be slower before it
        // is stopped.
        const float moveLimit = (player ? 0.003f : 0.006f) * dt;
        const float turnLimit = (player ? 0.0009f : 0.0015f) * dt;
        const float pushLimit = player ? 0.005f : 0.015f;
        const CWorldEntity* culprit = m_damageEntity;
        // A ped pushing against the carriage restarts the count, so it is not frozen while being
        // pushed.
        const bool pedPush = m_damageImpulse > 0.0f && culprit && culprit->GetType() == ENTITY_TYPE_PED;
        if (avgMove.LengthSquared() <= moveLimit * moveLimit && avgTurn.LengthSquared() <= turnLimit * turnLimit &&
            m_stepDistance < pushLimit && !pedPush) {
            if (m_counterByte < 255)
                ++m_counterByte;
            // Eleven quiet steps in a row are needed. The counter is then put back to 10, so the
            // next quiet step stops the carriage again, and the early return skips physics and
            // buoyancy.
            if (m_counterByte > 10) {
                m_counterByte = 10;
                moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
                turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
                ClearCollisionState();
                return;
            }
        } else {
            m_counterByte = 0;
        }
    }
    CPhysicalEntity::ControlStep();
    CVec3 point, impulse;
    if (CBuoyancy::Process(this, point, impulse, buoyancyConstant)) {
        m_physicalFlags |= PHYS_TOUCHING_WATER;
        const float dt = CFrameClock::timeStep;
        // Water drag grows with the lift: an upward impulse of mass * 0.008 * step gives a factor
        // of 0.95 per time unit. The floor of 0.01 keeps a tiny time step from dividing by nearly
        // zero.
        const float d = std::pow(impulse.z / (m_mass * -0.008f * std::max(dt, 0.01f)) * 0.05f + 1.0f, dt);
        moveSpeed *= d;
        turnSpeed *= d;
        ApplyMoveImpulse(impulse);
        ApplyImpulseAtPoint(impulse, point);
    }
}

bool CTrainEntity::DerailTest()
{
    const int32_t track = trackIndex;
    const int32_t n = CTrainTracks::nodeCount[track];
    const CTrackNode* table = CTrainTracks::nodes[track];
    if (!table || n < 3)
        return false;
    // Compares the segment leading into the current node with the one before it. Modulo keeps the
    // indices valid across the loop's start, and fewer than three nodes cannot form a bend.
    const int32_t cur = trackNode % n;
    const int32_t prev = (cur + n - 1) % n;
    const int32_t prev2 = (cur + n - 2) % n;
    CVec3 into = table[cur].Position() - table[prev].Position();
    CVec3 before = table[prev].Position() - table[prev2].Position();
    if (into.LengthSquared() == 0.0f || before.LengthSquared() == 0.0f)
        return false;
    into.MakeUnit();
    before.MakeUnit();
    // A cosine of 0.996 is about 5 degrees, so gentler bends do not throw the train off at any
    // speed.
    if (CVec3::Dot(into, before) >= 0.996f)
        return false;
    // Every carriage is tested before one is changed. If the trace meets something within 100
    // units above a single carriage, the whole train stays on the rails.
    for (CTrainEntity* c = this; c; c = c->carriageBehind) {
        const CVec3 p = c->GetPosition();
        CCollisionContact contact{};
        CWorldEntity* hit = nullptr;
        if (CWorldGrid::TraceVertical(p, contact, hit, true, false, false, false, false, p.z + 100.0f))
            return false;
    }
    for (CTrainEntity* c = this; c; c = c->carriageBehind) {
        c->trainFlags |= kFlagDerailed;
        // Undoes the two flags set in the constructor, so that from now on forces and collisions
        // move the carriage.
        c->m_physicalFlags &= ~static_cast<uint32_t>(PHYS_FIXED | PHYS_NO_COLLISION_STEP);
        c->SetAtRest(false);
    }
    CPhysicalEntity::ControlStep();
    return true;
}

// Advances one carriage's passenger exchange by at most one state per step: 0 draws how many get
// off, 1 lets them off, 2 draws the boarding goal, 3 boards, and 4 rests until the next stop
// resets it to 0.
void CTrainEntity::ExchangePassengers()
{
    if (m_modelIndex != kSlidingDoorModel || (trainFlags & kFlagMission) ||
        (trainFlags & (kFlagPassengerService | kFlagDoorsOpen)) != (kFlagPassengerService | kFlagDoorsOpen))
        return;
    const bool playersTrain = IsPlayersTrain(this);
    auto low = [this] { return passengerCounts & 15; };
    auto high = [this] { return passengerCounts >> 4; };
    // On the player's train both draws are 0, so the states run through to 4 without a ped being
    // made or sent aboard.
    auto draw = [playersTrain] { return playersTrain ? 0 : (GameRandom() & 3) + 1; };
    switch (passengerState) {
    case 0:
        passengerCounts = static_cast<uint8_t>((passengerCounts & 0xF0) | draw());
        passengerState = 1;
        break;
    case 1:
        AlightPassenger();
        if (low() == 0)
            passengerState = 2;
        break;
    case 2:
        passengerCounts = static_cast<uint8_t>((passengerCounts & 0x0F) | (draw() << 4));
        passengerState = 3;
        break;
    case 3:
        if (trainFlags & kFlagBoarding)
            BoardPassenger();
        // The low half reached 0 in state 1 and now counts upward, so equal halves mean the goal
        // is met.
        if (low() == high())
            passengerState = 4;
        break;
    default: break;
    }
}

void CTrainEntity::AlightPassenger()
{
    if (PlayerUsesCarriage(this) || (passengerCounts & 15) == 0)
        return;
    // One ped at a time: while the last one is still inside, nobody else is let out.
    if (passengerPed) {
        if (passengerPed->IsInVehicle())
            return;
        Track(passengerPed, static_cast<CPedEntity*>(nullptr));
    }
    const int32_t first = GameRandom();
    const int32_t second = GameRandom();
    // Type 25 comes up only when the low 16 bits of the second draw are below 100. Otherwise the
    // first draw picks 0 to 11; a low half of 32768 gives 6.
    const int32_t type =
        ((second & 0xFFFF) & ~3) < 100 ? 25 : static_cast<int32_t>((first & 65535) / 65536.0f * 12.0f);
    CPedEntity* ped = CPedSpawner::CreateVehicleOccupant(this, false, type, -1, false, false);
    if (!ped)
        return;
    ped->SetPedFlag(kTrainPassengerPedFlag, true);
    // The count drops only once the ped exists, so a failed creation is simply tried again on a
    // later step.
    passengerCounts = static_cast<uint8_t>((passengerCounts & 0xF0) | ((passengerCounts & 15) - 1));
    Track(passengerPed, ped);
    if (ped->mind)
        ped->mind->taskManager.AssignPrimary(new CTaskComplexCar707(this, 0, 0, 0), 3);
}

void CTrainEntity::BoardPassenger()
{
    if (PlayerUsesCarriage(this) || (passengerCounts & 15) == (passengerCounts >> 4))
        return;
    if (CPedEntity* previous = passengerPed) {
        const bool inVehicle = previous->IsInVehicle();
        const bool flagged = previous->HasPedFlag(kTrainPassengerPedFlag);
        // Flagged peds are leaving and unflagged ones are entering, so equal values mean the last
        // move is unfinished: flagged and still inside, or unflagged and still outside. A running
        // task 707 also counts as unfinished.
        if (inVehicle == flagged || HasSecondaryTaskOfType(previous, 707))
            return;
        // The reference is released before the ped is destroyed. A passenger who has got in is
        // removed, and the count in the low half stands for them from then on.
        Track(passengerPed, static_cast<CPedEntity*>(nullptr));
        if (inVehicle && previous->vehicle == this)
            CPedSpawner::DestroyPed(previous);
    }
    const CPlacementMatrix& m = GetFullMatrix();
    const CVec3 at = GetPosition();
    CPedEntity* best = nullptr;
    float bestDistance = 25.0f;
    for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i) {
        auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        if (!ped)
            continue;
        const CVec3 d = ped->GetPosition() - at;
        const float side = CVec3::Dot(d, m.right);
        // PlaceFromTrack turns the right axis round together with the heading. Swapping the sign
        // for a backward train therefore keeps the search on the same side of the track.
        if (IsForward() ? side < 0.0f : side > 0.0f)
            continue;
        const float flat = std::sqrt(d.x * d.x + d.y * d.y);
        // Distance is compared with the best so far, starting at 25, so the nearest suitable ped
        // wins. Peds in a squad, in a vehicle, already entering one or without a mind are left
        // out.
        if (flat >= bestDistance || ped->creatorKind != PED_CREATOR_RANDOM || FindSquadOfPed(ped) || ped->IsInVehicle() ||
            ped->pedType == kPolicePedType || (ped->pedState >= kDyingStateFirst && ped->pedState <= kDyingStateLast) ||
            ped->HasPedFlag(kTrainPassengerPedFlag) || ped->HasPedFlag(kKeptFromUsePedFlag) ||
            HasSecondaryTaskOfType(ped, 700) || !ped->mind)
            continue;
        best = ped;
        bestDistance = flat;
    }
    if (!best)
        return;
    // First a walk to 1 unit outward (toward the platform) from the entry point; with no door to enter by, the entry
    // task alone is given and gives up by itself.
    auto* list = new CTaskComplexTaskList();
    CVec3 entry(0.0f, 0.0f, 0.0f);
    int32_t door = 0;
    if (CCarDoorAccess::FindDriverDoor(best, this, &entry, &door))
        list->AddStep(new CTaskSimpleReachPoint(kBoardingWalkMode, entry + m.right * (IsForward() ? 1.0f : -1.0f),
                                                kBoardingWalkRadius));
    if (IsForward())
        list->AddStep(new CTaskComplexCarEntry700(this, 0, false));
    else
        list->AddStep(new CTaskComplexCarEntry701(this));
    best->mind->taskManager.AssignPrimary(list, 3);
    // Counted when the ped is sent, not when it arrives; the check on passengerPed above makes the
    // next one wait.
    passengerCounts = static_cast<uint8_t>((passengerCounts & 0xF0) | ((passengerCounts & 15) + 1));
    Track(passengerPed, best);
}

// Flags the physical entities around a point for further collision checks and wakes resting
// containers. It works by whole sectors and tests no distance, so things somewhat outside the
// radius are included.
void CTrainEntity::SweepAhead(const CVec3& point, float radius, const CWorldEntity* self, bool skipMoving)
{
    const int32_t x0 = CWorldGrid::ClampSector(CWorldGrid::SectorColumn(point.x - radius));
    const int32_t x1 = CWorldGrid::ClampSector(CWorldGrid::SectorColumn(point.x + radius));
    const int32_t y0 = CWorldGrid::ClampSector(CWorldGrid::SectorRow(point.y - radius));
    const int32_t y1 = CWorldGrid::ClampSector(CWorldGrid::SectorRow(point.y + radius));
    auto visit = [self](CEntityDListNode* list) {
        for (CEntityDListNode* node = list; node; node = node->next) {
            auto* e = static_cast<CWorldEntity*>(node->item);
            if (e == self || !e->IsPhysical())
                continue;
            auto* p = static_cast<CPhysicalEntity*>(e);
            p->m_physicalFlags |= PHYS_KEEP_CHECKING;
            // Only objects at rest need waking; moving ones and other kinds just get the flag
            // above.
            if (e->GetType() != ENTITY_TYPE_OBJECT || !(e->m_flags & ENTITY_FLAG_AT_REST_MASK))
                continue;
            // The containers a passing train wakes.
            for (CModelIdTable::Name name : {CModelIdTable::KmbContainerRed, CModelIdTable::KmbContainerYel,
                                             CModelIdTable::KmbContainerBlue}) {
                const int32_t model = CModelIdTable::ids[name];
                // An id that was never set must not match, hence the test before the comparison.
                if (CModelIdTable::IsSet(model) && e->m_modelIndex == model) {
                    p->SetAtRest(false);
                    p->JoinMovingList();
                    p->m_counterByte = 0;
                }
            }
        }
    };
    for (int32_t row = y0; row <= y1; ++row) {
        for (int32_t col = x0; col <= x1; ++col) {
            CRepeatSector* cell = CWorldGrid::GetRepeatSector(col, row);
            visit(cell->vehicles);
            if (!skipMoving) {
                visit(cell->peds);
                visit(cell->objects);
            }
        }
    }
}

// Finds the track distance for a carriage that was placed freely, by projecting its position onto
// each segment in plan. If no segment comes within 3 units, the track state stays as it was.
void CTrainEntity::PlaceOnTrack()
{
    const int32_t track = trackIndex;
    const int32_t n = CTrainTracks::nodeCount[track];
    const CTrackNode* table = CTrainTracks::nodes[track];
    if (!table)
        return;
    const CVec3 p = GetPosition();
    for (int32_t i = 0; i < n; ++i) {
        const CTrackNode& a = table[i];
        const CTrackNode& b = table[(i + 1) % n];
        const CVec3 pa = a.Position(), pb = b.Position();
        const float ex = pb.x - pa.x, ey = pb.y - pa.y;
        const float len2 = ex * ex + ey * ey;
        if (len2 <= 0.0f)
            continue;
        const float f = ((p.x - pa.x) * ex + (p.y - pa.y) * ey) / len2;
        if (!(f > 0.001f && f < 1.001f))
            continue;
        const float qx = pa.x + f * ex - p.x, qy = pa.y + f * ey - p.y;
        if (qx * qx + qy * qy >= 3.0f * 3.0f)
            continue;
        // The segment after the last node returns to node 0, whose own distance belongs to the
        // loop's start, so the track length serves as its end.
        const float endDistance = (i + 1 == n) ? CTrainTracks::length[track] : b.Distance();
        // Track position marks one end of the carriage and not its middle, so half a length comes
        // off. Halfway between nodes at 100 and 120, a 16 unit carriage gets 110 - 8 = 102.
        float position = a.Distance() + f * (endDistance - a.Distance()) - CarriageLength() * 0.5f;
        if (position < 0.0f)
            position += CTrainTracks::length[track];
        trackPosition = position;
        trackNode = static_cast<uint16_t>(i);
        const float speed = moveSpeed.Length();
        // The sign says whether the carriage moves with the order of the nodes or against it.
        trackSpeed = moveSpeed.x * ex + moveSpeed.y * ey > 0.0f ? speed : -speed;
        return;
    }
}

void CTrainEntity::ControlStep()
{
    SetVehicleFlag(kFlagPedsWarned, false);
    soundEmitter.Update();
    if (CFrameClock::IsPaused())
        return;
    if (trainFlags & kFlagDerailed) {
        ProcessDerailed();
        return;
    }
    const float dt = CFrameClock::timeStep;
    bool derailedNow = false;
    if (trainFlags & kFlagLead) {
        ComputeInputs();
        const float sign = IsForward() ? 1.0f : -1.0f;
        // Gas and brake are both divided by the carriage count plus 2, so a longer train gains and
        // loses speed more slowly.
        const float c = static_cast<float>(CountCarriages() + 2);
        float along = trackSpeed * sign;
        along += gasInput / 256.0f * dt * 0.002f / c;
        const float b = dt * brakeInput / 256.0f * 0.006f / c;
        // Brake that would exceed the remaining speed stops the train dead instead of pushing it
        // the other way.
        if (std::fabs(along) <= b)
            along = 0.0f;
        else
            along -= along > 0.0f ? b : -b;
        // Raising the factor to the time step makes the loss of speed the same for short and long
        // steps.
        along *= std::pow(0.99975f, dt);
        trackSpeed = along * sign;
        trackPosition += dt * trackSpeed;

        if (GetStatus() == VEHICLE_STATUS_PLAYER) {
            const float speed = std::fabs(trackSpeed);
            if (speed > 0.95f) {
                const int32_t player = driver ? CPlayerRecord::IndexOfPed(driver) : -1;
                if (CControlPad* pad = player >= 0 ? CControlPad::ForPlayer(player) : nullptr)
                    pad->StartRumble(300, 70, 0);
                const CVec3& at = GetPosition();
                CGameCamera::ShakeFromPoint(0.1f, at.x, at.y, at.z);
            }
            // Only a player's train above speed 1.0 can leave the rails, so service trains are not
            // tested.
            if (speed > 1.0f)
                derailedNow = DerailTest();
        }
    } else if (carriageInFront) {
        trackSpeed = carriageInFront->trackSpeed;
        // The gap is added to whatever position the carriage in front holds now. The sum may pass
        // the loop's end, which PlaceFromTrack wraps.
        trackPosition = carriageInFront->trackPosition + followGap;
    } else {
        // A carriage with nothing in front and no lead flag rolls on freely and slows much faster
        // than a driven train, at 0.99 per time unit against 0.99975.
        trackSpeed *= std::pow(0.99f, dt);
        trackPosition += dt * trackSpeed;
    }
    ExchangePassengers();
    PlaceFromTrack(derailedNow);
}

void CTrainEntity::PlaceFromTrack(bool derailedNow)
{
    const int32_t track = trackIndex;
    const int32_t n = CTrainTracks::nodeCount[track];
    const CTrackNode* table = CTrainTracks::nodes[track];
    if (!table)
        return;
    const float length = CTrainTracks::length[track];
    trackPosition = WrapPosition(trackPosition, length);

    auto segmentEnd = [&](int32_t node) { return node + 1 == n ? length : table[node + 1].Distance(); };
    int32_t node = trackNode % n;
    // Starts from the last known node, so usually few moves are needed. The limit covers a walk
    // from one end of the table to the other, and each node passed sounds a rail joint.
    for (int32_t steps = 0; steps <= n; ++steps) {
        if (trackPosition >= segmentEnd(node) && node + 1 < n)
            node = node + 1;
        else if (trackPosition < table[node].Distance() && node > 0)
            node = node - 1;
        else
            break;
        soundEmitter.OnEvent(kRailJointEvent, 0.0f);
    }
    trackNode = static_cast<uint16_t>(node);

    // The point at a distance along the track, searched from a node onward, and its segment fraction.
    auto pointAt = [&](float distance, int32_t from, float* fraction, int32_t* at) {
        // Unlike the walk above, this search goes round past the last node, which the front point
        // needs when the carriage straddles the loop's start.
        int32_t i = from;
        for (int32_t steps = 0; steps < n && !(distance >= table[i].Distance() && distance < segmentEnd(i));
             ++steps)
            i = (i + 1) % n;
        const float start = table[i].Distance(), span = segmentEnd(i) - start;
        // Two nodes at the same distance leave no span to divide by, so the start of the segment
        // is taken.
        const float f = span > 0.0f ? (distance - start) / span : 0.0f;
        const CVec3 a = table[i].Position(), b = table[(i + 1) % n].Position();
        *fraction = f;
        *at = i;
        return a + (b - a) * f;
    };
    float fraction = 0.0f, fractionB = 0.0f;
    int32_t nodeA = node, nodeB = node;
    const CVec3 a = pointAt(trackPosition, node, &fraction, &nodeA);
    // The two ends of the carriage are set on the track separately, so on a bend its middle lies
    // on the chord between them rather than on the curve.
    const CVec3 b = pointAt(WrapPosition(trackPosition + CarriageLength(), length), node, &fractionB, &nodeB);

    const CVec3 oldPosition = GetPosition();
    const float oldHeading = GetHeading();
    CPlacementMatrix& m = GetFullMatrix();
    const CCollisionShape* shape = TrainShapeOf(this);
    // Raises the origin so that the bottom of the collision box sits at rail height plus the
    // handling value: a box bottom at -1.5 and a value of 0.2 give 1.7.
    const float lift = (handling ? handling->value21to27[4] : 0.0f) - (shape ? shape->box.min.z : 0.0f);
    CVec3 position = (a + b) * 0.5f;
    position.z += lift;
    CVec3 forward = b - a;
    if (forward.LengthSquared() > 0.0f)
        forward.MakeUnit();
    else
        forward = m.forward;
    if (!IsForward())
        forward = forward * -1.0f;
    // Crossing with the world's vertical keeps the carriage from rolling sideways, while up,
    // derived from the other two axes, still leans with the slope.
    CVec3 right = CVec3::Cross(forward, CVec3(0.0f, 0.0f, 1.0f));
    if (right.LengthSquared() > 0.0f)
        right.MakeUnit();
    m.right = right;
    m.forward = forward;
    m.up = CVec3::Cross(right, forward);
    m.position = position;

    const int32_t nextNode = (nodeA + 1) % n;
    const float lightA = CTrainTracks::LightAt(CTrainTracks::NodeLight(track, nodeA));
    const float lightB = CTrainTracks::LightAt(CTrainTracks::NodeLight(track, nextNode));
    // Blends the light of the two nodes round the rear track point, so brightness does not jump at
    // a node.
    m_lightLevel = lightA + (lightB - lightA) * fraction;

    const float dt = CFrameClock::timeStep;
    // Speed is worked out backwards from the distance covered, so that code reading an entity's
    // velocity gets values for a carriage that no force has moved.
    moveSpeed = (position - oldPosition) * (1.0f / dt);
    // Without the wrap, going from heading 3.10 to -3.10 would read as -6.2 instead of about 0.08.
    turnSpeed = CVec3(0.0f, 0.0f, TrainWrapAngle(m.GetHeading() - oldHeading) / dt);
    if (derailedNow) {
        // On the step that derails, the move just made is run backwards, then the speeds are
        // restored and physics makes the step itself. The limits of the other branch are left out,
        // so the wreck keeps its full speed.
        moveSpeed = moveSpeed * -1.0f;
        turnSpeed = turnSpeed * -1.0f;
        ApplyMoveSpeed();
        moveSpeed = moveSpeed * -1.0f;
        turnSpeed = turnSpeed * -1.0f;
        CPhysicalEntity::ControlStep();
    } else {
        // A sudden jump in placement would otherwise turn into an enormous speed for one step.
        moveSpeed.x = std::clamp(moveSpeed.x, -2.0f, 2.0f);
        moveSpeed.y = std::clamp(moveSpeed.y, -2.0f, 2.0f);
        moveSpeed.z = std::clamp(moveSpeed.z, -2.0f, 2.0f);
        turnSpeed.z = std::clamp(turnSpeed.z, -0.1f, 0.1f);
    }

    WritePlacementToRenderObject();
    SyncRenderFrame();
    // Only a carriage already linked into the world grid has its sectors refreshed.
    if (m_sectorLinks)
        UpdateSectorLinks();
    m_flags &= ~(kEntityFlagBit4 | kEntityFlagBit6);
    m_flags |= ENTITY_FLAG_COLLISION_DONE;
    m_stepDistance = (GetPosition() - oldPosition).Length();
    if (trainFlags & (kFlagLead | kFlagLast)) {
        // The sweep is centred on the front of the box, moved on by one step's travel, so things
        // are flagged before the carriage reaches them.
        const float ahead = shape ? shape->box.max.y : 0.0f;
        SweepAhead(GetPosition() + m.forward * ahead + moveSpeed * dt, 3.0f, this, false);
    }
    if (!HasVehicleFlag(kFlagPedsWarned))
        CTrafficControl::WarnPedsAround(this);
    // The traffic's excluded-area question; its answer changes nothing here.
    CTrafficControl::IsPointExcluded(GetPosition().x, GetPosition().y);
}

// Writes the base record, two bytes of flags and, for creation source 2 alone, the byte that
// disables trains. LoadRecord reads in the same order, so the two must be changed together.
void CTrainEntity::SaveRecord()
{
    SaveBaseRecord();
    CSerialStream::Write(&trainFlags, 2);
    if (creationSource == 2)
        CSerialStream::Write(&CTrainService::trainsDisabled, 1);
}

void CTrainEntity::LoadRecord()
{
    // A record with another size word, or one that ends early, is refused whole.
    uint32_t size = 0;
    // Everything is read into locals first, so a refused record leaves this train and the shared
    // train switch untouched.
    uint8_t base[kBaseRecordSize];
    uint16_t flags = 0;
    uint8_t disabled = 0;
    // The flag byte follows when the record's creation source (byte 72) says a mission made the train.
    if (!CSerialStream::Read(&size, 4) || size != static_cast<uint32_t>(kBaseRecordSize) ||
        !CSerialStream::Read(base, kBaseRecordSize) || !CSerialStream::Read(&flags, 2) ||
        (base[72] == 2 && !CSerialStream::Read(&disabled, 1))) {
        CSerialStream::failed = true;
        return;
    }
    // All reads have succeeded by now, so the record can be applied as a whole.
    ApplyBaseRecord(base);
    trainFlags = flags;
    // This setting is shared by all trains, so a loaded record of this kind changes it for the
    // whole service.
    if (base[72] == 2)
        CTrainService::trainsDisabled = disabled;
}

void CTrainEntity::LoadTracks()
{
    CTrainService::ClearSwitches();
    for (int32_t t = 0; t < CTrainTracks::kTracks; ++t)
        if (!CTrainTracks::IsLoaded(t))
            CTrainTracks::ReadTrackFile(CTrainTracks::kFileNames[t], t);
    CTrainTracks::ComputeStationDistances();
}
