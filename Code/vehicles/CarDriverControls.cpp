// The car's driver controls: who drives it this step and what the pedals, the steering and the handbrake do.
#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/script/ScriptEngine.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

constexpr int32_t kRemoteToyCarModel = 441;
constexpr int32_t kCheatBoostedCars = 35;
constexpr int32_t kSandAdhesionClass = 4;
constexpr int32_t kRoughSurface = 178;

// Bits of the 64-bit vehicleFlags. The pull-over state is read as a two-bit number from bits 34
// and 35, so a new flag here must stay clear of both.
constexpr uint64_t kFlagHoldBrakes = 1ull << 19;
constexpr uint64_t kFlagWheelTouched = 1ull << 24;
constexpr uint64_t kFlagEngineSoundGear = 1ull << 29;
constexpr uint64_t kFlagNoGas = 1ull << 30;
constexpr uint64_t kFlagOnEntity = 1ull << 33;
constexpr uint64_t kFlagWobble = 1ull << 12;
constexpr uint64_t kFlagRelease = 1ull << 41;

// Bits of handlingFlags. kHandlingMidWheelbase is set and cleared while the car runs, whereas
// kHandlingMidWheelbaseAllowed is only read, to decide whether that switch may happen.
constexpr uint32_t kHandlingLowCentre = 1u << 2;
constexpr uint32_t kHandlingMidWheelbase = 1u << 3;
constexpr uint32_t kHandlingRearSteer = 1u << 6;
constexpr uint32_t kHandlingMidWheelbaseAllowed = 1u << 16;
constexpr uint32_t kHandlingOffroadTyres = 1u << 20;
constexpr uint32_t kHandlingSandTyres = 1u << 21;

// Tasks that hold a player driver's car still, and the one that lets him go.
constexpr int32_t kTaskLeaveCarA = 823;
constexpr int32_t kTaskLeaveCarB = 825;
constexpr int32_t kTaskLeaveCarC = 809;
constexpr int32_t kTaskKeepsControl = 814;
constexpr int32_t kTaskShootFromVehicle = 1022;
constexpr int16_t kCameraModeVehicleAim = 55;

bool Cheat(int32_t index) { return CCheatCodes::flags[index] != 0; }

CVec3 HandlingCentreOfMass(const CCarHandling* h)
{
    return h ? CVec3(h->value4, h->value5, h->value6) : CVec3(0.0f, 0.0f, 0.0f);
}

// The handling value is in degrees and a car without handling gets no steering lock at all: 30
// becomes about 0.52 radians.
float SteeringLockRadians(const CCarHandling* h) { return h ? h->value20 * kPi / 180.0f : 0.0f; }

bool RunsTask(const CPedEntity* ped, int32_t type)
{
    // Accepts a null ped or one without a mind and answers false, so callers may pass the driver
    // unchecked.
    return ped && ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(type) != nullptr;
}

// The driver's ped state or tasks that stop the car: arrested, or getting out.
bool DriverStopsCar(const CPedEntity* ped)
{
    // The state is read straight from the ped, so callers must test the driver for null first.
    return ped->pedState == PED_ARRESTED || RunsTask(ped, kTaskLeaveCarA) || RunsTask(ped, kTaskLeaveCarB) ||
           RunsTask(ped, kTaskLeaveCarC);
}

CControlPad* PadOfPed(const CPedEntity* ped)
{
    const int32_t player = CPlayerRecord::IndexOfPed(ped);
    // Gives a pad for players 0 and 1 and null for everybody else, so a pad pointer also tells
    // whether a player is at the wheel.
    return player == 0 || player == 1 ? CControlPad::ForPlayer(player) : nullptr;
}

const CPlacementMatrix& MatrixOf(CCarEntity* car) { return car->GetFullMatrix(); }

} // namespace

// Returns 1 only for a car in traffic status, which has already run its physics control step here,
// and 0 on every other path. Bits are only ever added to driveControlBits, so the caller must
// start it from a known value: 1 is the engine boost, 2 the extra boost and 8 marks sand drag.
int32_t CCarEntity::ProcessDriverControl(uint32_t* driveControlBits)
{
    // Cleared before anything else, so the horn test further down answers only to requests raised
    // by the calls made during this step.
    hornRequest = 0;
    // A negative slot means no recording. A car that has a slot whose playback is not running
    // leaves here with its pedals, steering and handbrake untouched.
    const int8_t slot = driveState.recordingSlot;
    if (slot >= 0 && !CCarRecordings::IsPlaybackRunning(slot))
        return 0;

    // Copied once, so the branches below go by the status at the start of the step even if a call
    // in between changes it. The parked horn lambda is the exception and asks again.
    const uint8_t status = GetStatus();
    const int8_t mission = driveState.driveMission;
    const CPlacementMatrix& m = MatrixOf(this);

    // A chaser of a fast, much wanted player gets the engine boost, and more when it falls behind.
    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    const CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    const float playerSpeed = playerVehicle ? playerVehicle->moveSpeed.Length() : 0.0f;
    // All conditions must hold together: a player vehicle other than this one, wanted level 4 or
    // more, a mission from 2 to 5 and player speed above 0.3.
    if (playerVehicle && playerVehicle != this && wanted && wanted->level >= 4 && mission >= 2 &&
        mission <= 5 && playerSpeed > 0.3f) {
        *driveControlBits |= 1u;
        const CVec3 toPlayer = CPlayerRecord::GetPosition(-1) - GetPosition();
        // The second bit needs either a slow chaser behind a fast player or a gap over 50 units,
        // compared as squares to spare a root. A chaser at 0.25 behind a player at 0.5 gets it
        // even at close range.
        if ((playerSpeed > 0.4f && moveSpeed.Length() < 0.3f) || toPlayer.LengthSquared() > 50.0f * 50.0f)
            *driveControlBits |= 2u;
    } else if (m_modelIndex == kRemoteToyCarModel && status != VEHICLE_STATUS_REMOTE) {
        *driveControlBits |= 1u;
    }

    // Centre of mass.
    CCollisionShape* shape = GetCollisionShape();
    // Tests the bit set just above, so this must come after the boost decision. Only the height
    // changes here; x and y keep their earlier values.
    if ((*driveControlBits & 1u) || Cheat(kCheatBoostedCars)) {
        m_centreOfMass.z = 0.3f * suspensionTravel[0] - rideHeightFront;
    } else if (status != VEHICLE_STATUS_PHYSICS) {
        if (handling)
            m_centreOfMass = HandlingCentreOfMass(handling);
    } else {
        // With a mission set, the centre moves midway between the first two discs, or the first
        // two lines when the shape has no discs: y values of 1.4 and -1.2 give 0.1. Otherwise the
        // handling centre is put back and the flag cleared, so the shift does not outlast the
        // mission.
        if (handlingFlags & kHandlingMidWheelbaseAllowed) {
            // Lines 0 and 1 are both read, so a shape needs two of them.
            const CCollisionShapeData* data = shape ? shape->data : nullptr;
            if (mission != 0 && data && data->lines && data->numLines >= 2) {
                const float y0 = data->HasDiscs() ? data->Discs()[0].centre.y : data->Lines()[0].start.y;
                const float y1 = data->HasDiscs() ? data->Discs()[1].centre.y : data->Lines()[1].start.y;
                m_centreOfMass.y = (y0 + y1) * 0.5f;
                handlingFlags |= kHandlingMidWheelbase;
            } else {
                if (handling)
                    m_centreOfMass = HandlingCentreOfMass(handling);
                handlingFlags &= ~kHandlingMidWheelbase;
            }
        }
        if ((handlingFlags & kHandlingLowCentre) && handling && shape) {
            // Starts from the handling height and not from the current centre, because otherwise
            // the car would sink a little further each step. With a height of -0.1 and a box
            // bottom of -0.8 the result is -0.38, 40 percent of the way down.
            const float z = handling->value6;
            m_centreOfMass.z = z + (shape->box.min.z - z) * 0.4f;
        }
    }

    if (status != VEHICLE_STATUS_PLAYER && status != VEHICLE_STATUS_ABANDONED && status != VEHICLE_STATUS_WRECKED &&
        status != VEHICLE_STATUS_REMOTE && status != VEHICLE_STATUS_PLAYER_REMOTE_HOME &&
        HasVehicleFlag(VehicleFlag::countedAsPolice))
        CheckAlarmNearPolice();

    // A car that wants to pull over looks for room ahead and to its right now and then.
    const uint32_t pullOverState = static_cast<uint32_t>((vehicleFlags >> 34) & 3u);
    // Added to the frame counter, the pool index spreads the line traces over 16 frames. A car
    // with index 3 takes its turn when the counter leaves 13 on division by 16.
    const int32_t poolIndex = CEntityPools::ms_vehiclePool ? CEntityPools::ms_vehiclePool->IndexOf(this) : 0;
    if (pullOverState == 2 && creationSource != 2 && mission == 1 && m_modelIndex != 420 && m_modelIndex != 438 &&
        ((CFrameClock::frameCounter + static_cast<uint32_t>(poolIndex)) & 15u) == 0) {
        const CVec3 from = GetPosition();
        const CVec3 to = from + m.forward * 10.0f + m.right * 3.0f;
        CCollisionContact contact{};
        CWorldEntity* hit = nullptr;
        // The line starts inside this car, so a hit on the car itself counts as free road.
        if (!CWorldGrid::TraceLine(from, to, contact, hit, true, true, true, false, false) || hit == this)
            CTrafficControl::PullOverTo(this, to);
    }

    // The horn of AI cars, and of parked cars whose alarm is not sounding.
    auto aiHorn = [this] {
        if ((hornRequest & 3u) && !CRoadNetwork::IsVehicleOnQuietLink(this))
            RandomHornOrSpeech();
    };
    auto parkedHorn = [this] {
        // Both 0 and 0xFFFF in hornTimer stand for an alarm that is not sounding; any other value
        // leaves hornLevel alone unless the car is wrecked.
        const bool alarmSounding = hornTimer != 0 && hornTimer != 0xFFFF;
        if (!alarmSounding || GetStatus() == VEHICLE_STATUS_WRECKED)
            hornLevel = 0;
    };

    switch (status) {
    case VEHICLE_STATUS_TRAFFIC: {
        CTrafficControl::UpdateDrivingMission(this);
        CPhysicalEntity::ControlStep();
        CTrafficControl::ProcessPathCoupled(this);
        wheelsOnGround = 4;
        // Saved before the count is overwritten on the next line, or the previous value would be
        // lost.
        prevDrivenWheelsOnGround = drivenWheelsOnGround;
        drivenWheelsOnGround = 4;
        // The gear follows the cruise speed the car is meant to keep, scaled by 50, so a cruise
        // speed of 25 is passed as 0.5.
        if (handling)
            handling->transmission.UpdateGear(gear, static_cast<float>(driveState.cruiseSpeed) / 50.0f);
        // Turns forward speed into wheel angle as if the wheel had a radius of 0.35. Driving
        // forward turns the angle negative: a speed of 0.7 takes 2 radians off each wheel.
        const float spin = -CVec3::Dot(moveSpeed, MatrixOf(this).forward) / 0.35f;
        for (float& r : wheelRotation)
            r += spin;
        aiHorn();
        // This countdown ends a horn started by RandomHornOrSpeech. The 45 set there drops to 44
        // in the same step, and no new horn can start until it reaches 0.
        if (hornLevel > 0)
            --hornLevel;
        vehicleFlags &= ~(kFlagWheelTouched | kFlagEngineSoundGear);
        return 1;
    }
    case VEHICLE_STATUS_PHYSICS:
    case VEHICLE_STATUS_PHYSICS_FROZEN: {
        CTrafficControl::UpdateDrivingMission(this);
        CTrafficControl::ProcessVehicleAI(this);
        CTrafficControl::CheckReroute(this);
        aiHorn();
        // Comes after the mission and AI calls so that it overrides whatever pedals they chose.
        if (HasVehicleFlag(kFlagHoldBrakes)) {
            gasPedal = 0.0f;
            brakePedal = 1.0f;
            SetVehicleFlag(VehicleFlag::handbrake, true);
        }
        if (m_modelIndex != 424 && m_modelIndex != kRemoteToyCarModel && m_modelIndex != 495) {
            bool onSand = false;
            // A compression below 1 counts as a wheel on the ground; the contact surface of a
            // wheel in the air is ignored.
            for (int32_t i = 0; i < 4; ++i)
                if (wheelCompression[i] < 1.0f &&
                    CSurfaceTable::ms_table.AdhesionClassOf(wheelContacts[i].surfaceB) == kSandAdhesionClass)
                    onSand = true;
            if (onSand) {
                carFlags |= 0x40;
                // Rain firms up the sand: at 0.3 the drag keeps 70 percent of its strength, and at
                // 1 nothing is left. Mass is a factor of the impulse, so heavy and light cars lose
                // the same share of their speed.
                const float wet = CWeatherSystem::rain;
                const float k = wet > 0.0f ? 1.0f - wet : 1.0f;
                ApplyMoveImpulse(moveSpeed * (k * m_mass * -0.005f * CFrameClock::timeStep));
            }
        }
        return 0;
    }
    case VEHICLE_STATUS_ABANDONED:
        // One wheel resting on an entity is enough. The flag is only set here, not cleared, so the
        // firmer brake below stays on until other code drops it.
        for (CWorldEntity* ground : wheelGroundEntity)
            if (ground)
                SetVehicleFlag(kFlagOnEntity, true);
        if (HasVehicleFlag(kFlagOnEntity))
            brakePedal = 0.5f;
        else
            brakePedal = moveSpeed.LengthSquared() < 0.01f ? 0.2f : 0.0f;
        SetVehicleFlag(VehicleFlag::handbrake, false);
        steerAngle = 0.0f;
        gasPedal = 0.0f;
        parkedHorn();
        // Placed last because it has to undo the released handbrake and the weaker brake set
        // above.
        if (HasVehicleFlag(kFlagHoldBrakes)) {
            SetVehicleFlag(VehicleFlag::handbrake, true);
            gasPedal = 0.0f;
            brakePedal = 1.0f;
        }
        return 0;
    case VEHICLE_STATUS_WRECKED:
        SetVehicleFlag(VehicleFlag::handbrake, true);
        steerAngle = 0.0f;
        gasPedal = 0.0f;
        brakePedal = 0.05f;
        hornLevel = 0;
        return 0;
    case VEHICLE_STATUS_PLAYER_REMOTE_HOME: {
        const bool heldByDriver = driver && driver->IsPlayerType() && DriverStopsCar(driver);
        // The squared limit means a speed of 0.1. Below it, or while the player driver is arrested
        // or getting out, the car is held; above it the car coasts, since gas and steering are
        // zeroed either way.
        if (moveSpeed.LengthSquared() < 0.01f || heldByDriver) {
            SetVehicleFlag(VehicleFlag::handbrake, true);
            gasPedal = 0.0f;
            brakePedal = 1.0f;
        } else {
            SetVehicleFlag(VehicleFlag::handbrake, false);
            brakePedal = 0.0f;
        }
        steerAngle = 0.0f;
        gasPedal = 0.0f;
        parkedHorn();
        return 0;
    }
    case VEHICLE_STATUS_TOWED:
        SetVehicleFlag(VehicleFlag::handbrake, false);
        steerAngle = 0.0f;
        gasPedal = 0.0f;
        brakePedal = 0.0f;
        // A towed status without a tower cannot last, so the car is detached here.
        if (!tower)
            DetachFromTower(true);
        return 0;
    case VEHICLE_STATUS_REMOTE:
    case VEHICLE_STATUS_PLAYER:
        break;
    default:
        return 0;
    }

    CControlPad* pad = nullptr;
    bool playerSteps = false;
    if (status == VEHICLE_STATUS_REMOTE) {
        CPedEntity* playerPed = CPlayerRecord::GetPed(-1);
        CControlPad* pad0 = CControlPad::ForPlayer(0);
        if (!CScriptEngine::remoteDetonatorDisabled && pad0 && pad0->IsCarWeaponPressed()) {
            Wreck(playerPed, false);
            CPlayerRecord::Get(-1).EndRemoteControl(1);
        }
        if (m_modelIndex == kRemoteToyCarModel && !CScriptEngine::remoteRunOverDisabled &&
            (IsTouchingCarWheel() || HasPhys(PHYS_IN_WATER))) {
            Wreck(playerPed, false);
            CPlayerRecord::Get(-1).EndRemoteControl(1);
        }
        // Tested after the wreck calls above, so a car that is no longer the remote vehicle by
        // then drops into the ordinary driver branch. The pad here belongs to the driver and may
        // be null, while the controls are read for the player who owns the remote car.
        if (CPlayerRecord::Get(-1).remoteVehicle == this) {
            pad = driver ? PadOfPed(driver) : nullptr;
            PruneTrackedPointers();
            const int32_t player = CPlayerRecord::IndexOfRemoteVehicle(this);
            if (player >= 0)
                ProcessPlayerControls(player);
            playerSteps = true;
        }
    }
    if (!playerSteps) {
        if (!driver)
            return 0;
        // Leaving here keeps last step's pedals and steering, as neither the controls nor the soft
        // ground drag below are reached.
        if (driver->pedState == PED_DRAGGED_FROM_CAR || driver->pedState == PED_EXIT_CAR ||
            driver->pedState == PED_ARRESTED)
            return 0;
        pad = PadOfPed(driver);
        PruneTrackedPointers();
        const int32_t player = CPlayerRecord::IndexOfPed(driver);
        if (player == 0 || player == 1)
            ProcessPlayerControls(player);
    }

    // Driver weapons.
    if (status == VEHICLE_STATUS_PLAYER && vehicleKind != 3 &&
        (m_modelIndex == 539 || (vehicleKind != 4 && m_modelIndex != 432 && m_modelIndex != 601)))
        ProcessDriverWeapon();

    // A player with a tilt setting leans the car into its turns.
    const CCollisionShape* box = GetCollisionShape();
    const float top = box ? box->box.max.z : 0.0f;
    const uint32_t tilt = CPlayerRecord::Get(-1).tiltValue;
    const float handlingHeight = handling ? handling->value6 : m_centreOfMass.z;
    if (tilt <= 500 || vehicleKind == 3 || vehicleKind == 4) {
        m_centreOfMass.z = handlingHeight;
    } else {
        // Settings above 500 grow the lean evenly up to a cap: 1000 gives 1, and 1500 or more
        // gives 2.
        const float k = static_cast<float>(std::min<uint32_t>(tilt - 500, 1000)) / 500.0f;
        const CPlacementMatrix& mm = MatrixOf(this);
        if (!pad || mm.up.z <= -0.4f) {
            m_centreOfMass.z = handlingHeight - 0.04f * top;
        } else {
            // The sign follows which side of the car is higher, so the same steering raises the
            // centre on one tilt and lowers it on the other. With a setting of 1000, a top of 0.8
            // and a stick value of 64 the shift is 0.032.
            const float s = mm.right.z > 0.0f ? 1.0f : -1.0f;
            m_centreOfMass.z =
                handlingHeight + top * (k * 0.08f * s) * static_cast<float>(pad->GetVehicleSteerX()) / 128.0f;
        }
    }

    // Air control.
    if (pad && wheelsOnGround == 0 && vehicleKind != 3 && vehicleKind != 4) {
        float strength =
            vehicleKind == 1 ? 0.0025f : CStatTracker::GetAbilityModifier(14) * 0.0007f;
        // Works out as the smaller of the turn mass and 3000, so very heavy cars get no stronger
        // push: 1200 stays 1200 and 5000 becomes 3000.
        strength *= m_turnMass * std::min(3000.0f / m_turnMass, 1.0f);
        float x = static_cast<float>(pad->GetVehicleSteerX()) / 128.0f;
        float y = static_cast<float>(pad->GetVehicleSteerY()) / 128.0f;
        // The mouse takes over only while the stick is close to centre, and it may reach 1.5 where
        // the stick stops at about 1.
        if (CInputDevices::GetActiveDeviceKind() == 2 && std::fabs(x) < 0.05f && std::fabs(y) < 0.05f) {
            x = std::clamp(CControlPad::mouseCurrent.deltaX * 0.02f, -1.5f, 1.5f);
            y = std::clamp(CControlPad::mouseCurrent.deltaY * 0.02f, -1.5f, 1.5f);
        }
        const bool accelerating = pad->GetAccelerateValue() > 0;
        const CPlacementMatrix& mm = MatrixOf(this);
        const CVec3 centre = CentreOfMassOffset(true);
        const float dt = CFrameClock::timeStep;
        // Zero input passes neither half, so a centred stick applies nothing. An input of -0.5 is
        // let through at a turn rate of 0.01 but refused at 0.03.
        auto wants = [](float input, float turn) { return (input < 0.0f && turn < 0.02f) || (input > 0.0f && turn > -0.02f); };
        // The handbrake picks the axis for sideways input. Released, the push acts above the
        // centre and rolls the car, though not while accelerating; held, it acts ahead of the
        // centre and swings the nose round.
        if (!HasVehicleFlag(VehicleFlag::handbrake)) {
            if (!accelerating && wants(x, CVec3::Dot(turnSpeed, mm.forward)))
                ApplyImpulseAtPoint(mm.right * (strength * x * dt), centre + mm.up);
        } else if (wants(x, CVec3::Dot(turnSpeed, mm.up))) {
            ApplyImpulseAtPoint(mm.right * (strength * x * dt), centre + mm.forward);
        }
        if (!accelerating && wants(y, CVec3::Dot(turnSpeed, mm.right)))
            ApplyImpulseAtPoint(mm.up * (strength * y * dt), centre + mm.forward);
    }

    // Only remote and player driven cars get this far; the other statuses have returned from the
    // switch.
    ApplySoftGroundDrag(driveControlBits);
    return 0;
}

// Sets handbrake, steering and pedals in layers, each able to override the one before: the pad,
// the two-player limit, the script lock and finally the release flag. Moving a block changes which
// one wins.
void CCarEntity::ProcessPlayerControls(int32_t player)
{
    CControlPad* pad = CControlPad::ForPlayer(player);
    if (!pad)
        return;
    const float dt = CFrameClock::timeStep;

    // A driver getting out or arrested holds the car.
    bool forcedStop = false;
    // kTaskKeepsControl is tested first and beats both the stopping tasks and the enter/exit
    // button. Without a driver, as with a remote car, no stop is forced.
    if (driver && !RunsTask(driver, kTaskKeepsControl) && (DriverStopsCar(driver) || pad->IsEnterExitPressed())) {
        SetVehicleFlag(VehicleFlag::handbrake, true);
        forcedStop = true;
    } else {
        SetVehicleFlag(VehicleFlag::handbrake, pad->GetHandbrakeValue() != 0);
    }

    // Steering, smoothed.
    steerInput += dt * ((-static_cast<float>(pad->GetVehicleSteerX()) / 128.0f - steerInput) * 0.2f);
    steerInput = std::clamp(steerInput + SteeringCorrection().x, -1.0f, 1.0f);

    // Pedals.
    const int32_t accelerate = pad->GetAccelerateValue();
    const int32_t brake = pad->GetBrakeValue();
    // Both pedals share one signed value, so equal pressure cancels to 0. The aiming fallback
    // below relies on that exact zero.
    float u = static_cast<float>(accelerate - brake) / 255.0f;
    if (u == 0.0f && RunsTask(driver, kTaskShootFromVehicle) && CGameCamera::views[0].mode == kCameraModeVehicleAim)
        u = static_cast<float>(pad->currentState.Button[1] - pad->currentState.Button[0]) / 255.0f;
    if (m_modelIndex == -2 && u < 0.0f)
        u *= 0.3f;
    if (HasVehicleFlag(kFlagNoGas) && !HasVehicleFlag(VehicleFlag::engineOn))
        u = 0.0f;

    const CPlacementMatrix& m = MatrixOf(this);
    // Speed along the car's nose, negative when rolling backwards. Its sign decides whether a
    // pedal drives or brakes.
    const float f = CVec3::Dot(moveSpeed, m.forward);
    bool gasSet = false;
    if (forcedStop) {
        gasPedal = 0.0f;
        brakePedal = 1.0f;
    } else if (std::fabs(f) < 0.01f) {
        // Near standstill the signed value goes straight to the gas, so the brake pedal starts
        // reversing. Only when both pedals are pressed beyond 150 do they act separately, which
        // gives the burnout.
        if (accelerate <= 150 || brake <= 150) {
            gasPedal = u;
            brakePedal = 0.0f;
        } else {
            gasPedal = static_cast<float>(accelerate) / 255.0f;
            brakePedal = static_cast<float>(brake) / 255.0f;
            burnout = 1;
        }
        gasSet = true;
    } else if (f >= 0.0f) {
        // Rolling forward, a negative value brakes first; it turns into reverse gas once the speed
        // falls under 0.01.
        if (u < 0.0f) {
            gasPedal = 0.0f;
            brakePedal = -u;
        } else {
            gasPedal = u;
            brakePedal = 0.0f;
            gasSet = true;
        }
    } else if (u < 0.0f) {
        gasPedal = u;
        brakePedal = 0.0f;
        gasSet = true;
    } else if (f > -0.15f && gasPedal > 0.5f) {
        // The gas pedal still holds last step's value in this test. A car sliding back at 0.05
        // with the gas already at 0.8 keeps driving forward, where the next branch would turn the
        // same input into braking.
        gasPedal = u;
        brakePedal = 0.0f;
        gasSet = true;
    } else {
        gasPedal = 0.0f;
        brakePedal = u;
    }
    if (gasSet && CTwoPlayerGame::IsActive() && driver) {
        // Gas is cut when it would take the driver where the two-player check forbids, with the
        // direction reversed for reverse gas. Braking is unaffected, since gasSet is false then.
        if (gasPedal > 0.0f &&
            !CTwoPlayerGame::CanPlayerMoveInDirection(driver, m.forward.x, m.forward.y, m.forward.z, 0.0f))
            gasPedal = 0.0f;
        else if (gasPedal < 0.0f &&
                 !CTwoPlayerGame::CanPlayerMoveInDirection(driver, -m.forward.x, -m.forward.y, -m.forward.z, 0.0f))
            gasPedal = 0.0f;
    }

    steerAngle = steerInput * SteeringLockRadians(handling);
    if (handlingFlags & kHandlingRearSteer) {
        // With the handbrake held the rear angle creeps towards the opposite of the front one: for
        // a steer angle of 0.3 it goes -0.03, then -0.057, and settles near -0.3. Released, it
        // fades by a tenth each step.
        rearSteerAngle *= 0.9f;
        if (HasVehicleFlag(VehicleFlag::handbrake))
            rearSteerAngle -= 0.100000024f * steerAngle;
    }

    if (HasVehicleFlag(kFlagWobble)) {
        // The unsigned cast keeps the remainder within 0 to 9.
        const uint32_t r = static_cast<uint32_t>(GameRandom()) % 10;
        if (steerWobbleState == 1)
            steerAngle += 0.05f;
        else if (steerWobbleState == 2)
            steerAngle -= 0.05f;
        // The state changes after it has been applied, so a new wobble shows on the next step.
        // From rest each side has two chances in ten, and a running wobble has two in ten of
        // ending.
        if (steerWobbleState != 0) {
            if (r <= 1)
                steerWobbleState = 0;
        } else if (r <= 1) {
            steerWobbleState = 1;
        } else if (r <= 3) {
            steerWobbleState = 2;
        }
    } else {
        steerWobbleState = 0;
    }

    // Pad 0 disabled by the script (outside game state 2) or locked.
    const CControlPad* pad0 = CControlPad::ForPlayer(0);
    if ((pad0->disableFlags && CSaveGame::gameStateWord != 2) || pad0->scriptLocks[0]) {
        SetVehicleFlag(VehicleFlag::handbrake, true);
        gasPedal = 0.0f;
        brakePedal = 1.0f;
        if (auto* ped = dynamic_cast<CPlayerPedEntity*>(CPlayerRecord::GetPed(player)))
            ped->ScatterNearbyTraffic();
        // Scales the whole vector down to length 0.28 and so keeps its direction; a speed of 0.56
        // is halved.
        const float speed = moveSpeed.Length();
        if (speed > 0.28f)
            moveSpeed *= 0.28f / speed;
    }

    // Runs last, so it lets go of the car even when the lock above has just set the handbrake and
    // full brake.
    if (HasVehicleFlag(kFlagRelease)) {
        SetVehicleFlag(VehicleFlag::handbrake, false);
        gasPedal = 0.0f;
        brakePedal = 0.05f;
    }
}

// Called on a car flagged as police. It gives the player at least wanted level 1 when the alarm of
// the player's own vehicle is sounding nearby.
void CCarEntity::CheckAlarmNearPolice()
{
    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    if (!playerVehicle || playerVehicle->physicsClass != 0)
        return;
    if (playerVehicle->hornTimer == 0 || playerVehicle->hornTimer == 0xFFFF ||
        playerVehicle->GetStatus() == VEHICLE_STATUS_WRECKED)
        return;
    // 400 is the square of 20 units.
    if ((playerVehicle->GetPosition() - GetPosition()).LengthSquared() < 400.0f) {
        if (CWantedState* wanted = CPlayerRecord::GetWanted(-1))
            wanted->SetLevelNoDrop(1);
    }
}

namespace {

// Carries the scan's input and result through the callback's untyped pointer. It lives on the
// stack of IsTouchingCarWheel and borrows the box from that car's shape, so it must not be kept
// after the scan.
struct WheelTouchScan {
    CCarEntity* self;
    const CBoundingBox* box;
    bool hit;
};

// Whether a wheel of another car, as a sphere, reaches into the scanning car's bounding box.
bool TestCarWheels(CWorldEntity* entity, void* user)
{
    WheelTouchScan& scan = *static_cast<WheelTouchScan*>(user);
    CCarEntity* self = scan.self;
    CCarEntity* car = dynamic_cast<CCarEntity*>(entity);
    if (!car || car == self || car->physicsClass != 0 || car->m_modelIndex == kRemoteToyCarModel)
        return true;
    const CVec3 pos = self->GetPosition();
    const CVec3 d = car->GetPosition() - pos;
    // A cheap distance test that spares far cars the model lookup and the wheel positions.
    if (std::fabs(d.x) >= 10.0f || std::fabs(d.y) >= 10.0f)
        return true;
    CModelDef* def = CModelDefStore::Get(car->m_modelIndex);
    if (!def || def->GetModelType() != MODEL_TYPE_VEHICLE)
        return true;
    CVehicleModelDef* model = static_cast<CVehicleModelDef*>(def);
    const CPlacementMatrix& m = MatrixOf(self);
    const CPlacementMatrix& om = MatrixOf(car);
    // Traffic status reports four wheels down without looking at compressions, so all four are
    // tested there. For other cars a wheel counts only if it was on the ground by the previous
    // compression.
    const bool allWheels = car->GetStatus() == VEHICLE_STATUS_TRAFFIC;
    const float radius = 0.25f * model->frontWheelScale;
    const CBoundingBox& b = *scan.box;
    for (int32_t i = 0; i < 4; ++i) {
        if (!allWheels && !(car->prevWheelCompression[i] < 1.0f))
            continue;
        CVec3 local;
        if (!model->GetWheelPosition(i, &local, 0))
            continue;
        // Places the wheel in the world with the other car's axes, relative to this car, and then
        // projects it on this car's axes so that it can be compared with the unrotated box.
        const CVec3 rel = om.right * local.x + om.forward * local.y + om.up * local.z + om.position - pos;
        const CVec3 p(CVec3::Dot(rel, m.right), CVec3::Dot(rel, m.forward), CVec3::Dot(rel, m.up));
        // The radius widens the box on every side: a wheel centre at x 1.2 with radius 0.25 still
        // reaches a box ending at x 1.0.
        if (p.x + radius > b.min.x && p.x - radius < b.max.x && p.y + radius > b.min.y && p.y - radius < b.max.y &&
            p.z + radius > b.min.z && p.z - radius < b.max.z) {
            scan.hit = true;
            // The first touching wheel settles the answer; every other exit returns true so that
            // the scan goes on.
            return false;
        }
    }
    return true;
}

} // namespace

bool CCarEntity::IsTouchingCarWheel()
{
    const CCollisionShape* own = GetCollisionShape();
    if (!own)
        return false;
    const CVec3 pos = GetPosition();
    // A square of 4 by 4 units around the car, with the larger y given before the smaller one.
    const CRectF rect{pos.x - 2.0f, pos.y + 2.0f, pos.x + 2.0f, pos.y - 2.0f};
    WheelTouchScan scan{this, &own->box, false};
    CWorldGrid::ScanRect(rect, SCAN_VEHICLES, TestCarWheels, &scan);
    return scan.hit;
}

// Slows the car on sand or rough ground according to what its grounded wheels touch. Sand wins
// when both are present, and only sand reports back through driveControlBits.
void CCarEntity::ApplySoftGroundDrag(uint32_t* driveControlBits)
{
    if (m_modelIndex == 432 || m_modelIndex == kRemoteToyCarModel)
        return;
    bool sand = false, rough = false;
    for (int32_t i = 0; i < 4; ++i) {
        if (!(wheelCompression[i] < 1.0f))
            continue;
        const uint8_t surface = wheelContacts[i].surfaceB;
        if (CSurfaceTable::ms_table.AdhesionClassOf(surface) == kSandAdhesionClass)
            sand = true;
        if (surface == kRoughSurface)
            rough = true;
    }
    const CVec3 up = MatrixOf(this).up;
    // Removes the part of the velocity along the car's up axis, so the drag does not damp its
    // bouncing.
    const CVec3 flat = moveSpeed - up * CVec3::Dot(moveSpeed, up);
    const float dt = CFrameClock::timeStep;
    if (sand) {
        const float s = flat.LengthSquared();
        CVec3 direction = flat;
        float m;
        // Above speed 0.3 the pull works on a vector shortened to 0.3 and weakens as speed grows:
        // at 0.35 the factor is 0.0015, and at 0.45 it is at its floor of 0.001. Slow cars get the
        // full 0.005 and so bog down most.
        if (s > 0.09f) {
            const float length = std::sqrt(s);
            direction = flat * (0.3f / length);
            const float t = 1.0f - 2.0f * length;
            m = t < 0.2f ? 0.001f : t * 0.005f;
        } else {
            m = 0.005f;
            carFlags |= 0x40;
        }
        // Sand tyres take precedence over offroad tyres; the two reductions do not add up.
        if (handlingFlags & kHandlingSandTyres)
            m *= 0.3f;
        else if (handlingFlags & kHandlingOffroadTyres)
            m *= 0.6f;
        const float w = CWeatherSystem::rain;
        // The factor starts at 1 where rain is 0.2, so there is no jump there, and falls to 0.2 in
        // full rain.
        if (w > 0.2f)
            m *= 1.2f - w;
        ApplyMoveImpulse(direction * -(dt * m_mass * m));
        *driveControlBits |= 8u;
    } else if (rough) {
        ApplyMoveImpulse(flat * -(0.003f * m_mass * dt));
    }
}

void CCarEntity::RandomHornOrSpeech()
{
    const bool alarmQuiet = hornTimer == 0 || hornTimer == 0xFFFF;
    if (!(alarmQuiet || GetStatus() == VEHICLE_STATUS_WRECKED) || hornLevel != 0)
        return;
    // The cooldown runs only on calls that get past the test above, so it stands still while a
    // horn or an alarm sounds.
    if (hornCooldown > 0) {
        --hornCooldown;
        return;
    }
    const uint32_t r = static_cast<uint32_t>(GameRandom());
    hornCooldown = static_cast<uint8_t>((r & 127u) + 150u);
    // The low three bits of the new cooldown also choose the reaction. 157 leaves 5, so the driver
    // only speaks; 154 leaves 2, which sounds the horn and adds speech if request bit 0 is set; 0
    // and 1 give the horn alone.
    const uint32_t c = hornCooldown & 7u;
    if (c >= 4) {
        if (driver)
            driver->Speak(22);
        return;
    }
    if (c >= 2 && (hornRequest & 1u) && driver)
        driver->Speak(22);
    hornLevel = 45;
}
