// The helicopter: rotor flight, the search light with its trail, the gun at a hunted player and the abseiling
// officers.
#include "Code/vehicles/HelicopterEntity.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ModelRenderCallbacks.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/AbseilTasks.h"
#include "Code/tasks/RoamTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/PoliceHeliManager.h"
#include "Code/vehicles/RotorStrikes.h"
#include "Code/vehicles/VehicleWeapons.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// Wreck sets this bit and IsWrecked reads it; from then on the control step holds the search
// light's intensity at zero and skips aiming.
constexpr uint32_t kWrecked = 1u << 29;                // second entity flag word
constexpr uint32_t kAircraftFlag = 1u << 24;           // second entity flag word
constexpr uint64_t kChasingCopFlag = 1ull << 38;
constexpr uint64_t kWheelHeightsToUpdate = 1ull << 24;
constexpr uint32_t kHandlingWheelsLocked = 1u << 17;
constexpr uint32_t kSecondFlagBit26 = 1u << 26;
constexpr int32_t kWeaponHeliGun = 31;
constexpr int32_t kSightingHunt = 26;
constexpr int32_t kSightingSeen = 21;
constexpr int32_t kPolicePedType = 6;
constexpr int32_t kAbseilAnim = 152;
constexpr int32_t kAbseilPrimarySlot = 3;

// Turns a frame's rotation to an angle about one of its axes (0 x, 2 z), keeping its position.
void SetFrameAngle(SgFrame* frame, int32_t axis, float angle)
{
    // Not every model has both rotor pairs, so a missing part frame is simply skipped.
    if (!frame)
        return;
    // The replacing rotation below overwrites the whole matrix, position included. The position is
    // therefore copied first and added back afterwards; without that the rotor would jump to its
    // parent's origin.
    const SgV3d position = frame->modelling.pos;
    const SgV3d axisVector{axis == 0 ? 1.0f : 0.0f, 0.0f, axis == 2 ? 1.0f : 0.0f};
    // The angles are kept in radians while the rotate call takes degrees, so -pi/2 is passed as
    // -90.
    SgFrameRotate(frame, &axisVector, angle * (180.0f / kPi), SG_COMBINE_REPLACE);
    SgFrameTranslate(frame, &position, SG_COMBINE_POST);
}

// A rotor angle after one step, kept within (-2 pi, 0].
float WrapRotorAngle(float angle)
{
    // The rotors only ever subtract from their angle, so this loop does the usual work: -6.5
    // becomes about -0.217. The second loop brings a positive start value into the range. Wrapping
    // keeps the float small, so small steps don't lose precision over a long flight.
    while (angle <= -kTwoPi)
        angle += kTwoPi;
    while (angle > 0.0f)
        angle -= kTwoPi;
    return angle;
}

// Null for an empty model slot or a model of another type, which makes the static cast valid;
// callers must test the result.
CVehicleModelDef* VehicleModelAt(int32_t index)
{
    CModelDef* model = CModelDefStore::Get(index);
    return model && model->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(model) : nullptr;
}

bool IsAircraftKind(const CVehicleEntity* v) { return v && (v->vehicleKind == 3 || v->vehicleKind == 4); }

// A time step of 1 is a fiftieth of a second, so 1.0 gives about 20 ms. ShootAtTarget uses this to
// rebuild the time of the previous step.
uint32_t StepMilliseconds() { return static_cast<uint32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

} // namespace

// The car constructor runs first, so the kind and flags set in this body are the ones that last.
// IsAircraftKind relies on the kind being 3.
CHelicopterEntity::CHelicopterEntity(int32_t model, uint8_t creationSource) : CCarEntity(model, creationSource, true)
{
    heliFlags &= static_cast<uint8_t>(~3u);
    // Starting the trail clock at the current time keeps UpdateLightTrail from seeing the whole
    // game time as elapsed on its first call.
    lightTrailTime = CFrameClock::gameTimeMs;
    reservedTime = CFrameClock::gameTimeMs;
    // A random rate from 2 up to 8, fixed for the life of this helicopter.
    crashYawRate = 2.0f + 6.0f * GameRandomUnit();
    vehicleKind = 3;
    m_physicalFlags |= kAircraftFlag;
    vehicleFlags |= kChasingCopFlag;
    // This model gets door 2 set up by hand: its state is cleared and its open angle becomes 0.3
    // pi, which is 54 degrees.
    if (model == 425) {
        damageState.SetDoorState(2, 0);
        doors[2].openAngle = 0.9424778f;
        doors[2].doorFlags = 19;
        doors[2].axis = 1;
    }
}

// The helicopter owns both the array and the effects in it. Entries may be null, and each effect
// has to be destroyed before the array that holds its pointer is freed.
CHelicopterEntity::~CHelicopterEntity()
{
    if (weaponFxArray) {
        for (int32_t i = 0; i < weaponFxCount; ++i)
            if (weaponFxArray[i])
                gFxCore.DestroyEffect(weaponFxArray[i]);
        delete[] weaponFxArray;
        weaponFxArray = nullptr;
    }
}

bool CHelicopterEntity::IsInWater() const { return (m_physicalFlags & PHYS_IN_WATER) != 0; }
bool CHelicopterEntity::IsWrecked() const { return (m_physicalFlags & kWrecked) != 0; }

// Takes x to the right, y forward and z up from the helicopter's origin, so (0, 3.5, -1) is a
// point ahead of it and slightly below, whatever its attitude.
CVec3 CHelicopterEntity::LocalToWorld(float x, float y, float z)
{
    const CPlacementMatrix& m = GetFullMatrix();
    return m.right * x + m.forward * y + m.up * z + m.position;
}

// Scale handed to ProcessRotorStrikes along with the rotor's bounding radius; models not listed
// use the full value.
float CHelicopterEntity::RotorStrikeFactor() const
{
    switch (m_modelIndex) {
    case 425: return 0.5f;
    case 447: case 469: return 0.8f;
    case 465: case 501: return 0.9f;
    default: return 1.0f;
    }
}

// Spins the rotor up under the player, physics and remote statuses and lets it run down under
// others. ProcessFlight calls this first, so its thresholds test the speed of the current step.
void CHelicopterEntity::UpdateRotorSpeed()
{
    const uint8_t status = GetStatus();
    if (status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_PHYSICS || status == VEHICLE_STATUS_REMOTE) {
        // Water stops the rotor gaining speed but does not slow it here. Remote control models
        // reach full speed three times as fast.
        if (rotorSpeed < kRotorFullSpeed && !IsInWater())
            rotorSpeed += IsRemoteControlModel() ? 0.003f : 0.001f;
        return;
    }
    // Only handling categories with the value 2 bit run down; without a handling record, or
    // without that bit, the rotor keeps its speed and the engine flag is left alone.
    if (!handling || !(handling->CategoryByte() & 2))
        return;
    // With the engine flag gone, ProcessSearchLightAndGun destroys the exhaust effect on its next
    // run.
    vehicleFlags &= ~VehicleFlag::engineOn;
    if (rotorSpeed > 0.0f) {
        // The loss is scaled by the time step, about 0.0275 per second, and the clamp stops the
        // rotor from turning backwards.
        rotorSpeed = std::max(rotorSpeed - 0.00055f * CFrameClock::timeStep, 0.0f);
        m_counterByte = 0;
    }
}

void CHelicopterEntity::ControlStep()
{
    CCarEntity::ControlStep();
    ProcessSearchLightAndGun();
}

// Runs after the car's own control step. The order matters: the light is aimed before the
// sightings are offered, and a rope started by TryDropAbseiler is already held by UpdateRopes in
// the same step.
void CHelicopterEntity::ProcessSearchLightAndGun()
{
    if (!(vehicleFlags & VehicleFlag::engineOn) && exhaustFx) {
        gFxCore.DestroyEffect(exhaustFx);
        exhaustFx = nullptr;
    }

    const uint8_t status = GetStatus();
    // Pad 1 is used only for a driver of ped type 1; an empty seat also falls back to pad 0.
    const int32_t padIndex = driver && driver->pedType == 1 ? 1 : 0;
    CControlPad* pad = CControlPad::ForPlayer(padIndex);
    // The toggle is just a request: AimSearchLight rewrites searchLightOn in the same step and
    // keeps it only for the police model flown by the player.
    if ((status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_REMOTE) && pad && pad->HornJustPressed())
        searchLightOn = searchLightOn ? 0 : 1;

    bool hunting = false;
    // This path leaves searchLightOn as it was. PrepareDraw needs both the switch and an intensity
    // above zero, so zeroing the intensity is enough to hide the beam.
    if (IsWrecked() || CAttributeZones::PlayerInNoWeatherZone())
        lightIntensity = 0.0f;
    else
        hunting = AimSearchLight();

    if (driveState.driveMission == DriveMission::HeliToEntity && ropeDescentsLeft != 0) {
        TryDropAbseiler();
        CPlayerSightings::Offer(kSightingHunt, this);
    }
    UpdateRopes();
    AttachRope();
    CVehicleWeapons::ProcessVehicleWeapons(this);
    if (CPlayerSightings::IsEnabled()) {
        // At 50 time units per second, the chance adds up to one offer in about ten seconds on
        // average, or about five while hunting. Scaling by the time step keeps that rate
        // independent of the frame rate.
        const float chance = CFrameClock::timeStep / 500.0f * (hunting ? 2.0f : 1.0f);
        if (GameRandomUnit() < chance)
            CPlayerSightings::Offer(kSightingSeen, this);
    }
}

// Chooses what the light follows, moves the light point, then sets the intensity and the gun's
// timers. Returns true only while the player is being hunted, which is also the only case that
// fires the gun.
bool CHelicopterEntity::AimSearchLight()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const uint8_t status = GetStatus();
    CWorldEntity* target = nullptr;
    bool hunting = false;
    bool light = false;
    CPedEntity* playerPed = CPlayerRecord::GetPed(-1);
    CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    if (driveState.driveMission == DriveMission::HeliToEntity) {
        // A player in an aircraft is not hunted, and the light goes out; this branch does not fall
        // back to the follow target.
        if (playerPed && (!playerVehicle || !IsAircraftKind(playerVehicle))) {
            target = CPlayerRecord::GetControlledEntity(-1);
            hunting = target != nullptr;
            light = hunting;
        }
    } else if (driveState.driveMission == DriveMission::HeliFollowEntity && driveState.targetEntity &&
               (heliFlags & kSearchLightOnTarget)) {
        target = driveState.targetEntity;
        light = true;
    } else {
        // Without a target the light can only stay on for the player in the police model, where
        // searchLightOn still holds the horn toggle made just before.
        light = status == VEHICLE_STATUS_PLAYER && m_modelIndex == CPoliceHeliManager::kPoliceModel && searchLightOn;
    }
    if (IsInWater()) {
        light = false;
        hunting = false;
    }
    // The decision is stored even when it is off, because PrepareDraw reads this field rather than
    // the local value.
    searchLightOn = light ? 1 : 0;
    if (!light)
        return false;

    // The aim point and its prediction two seconds ahead.
    CVec3 aim, speed;
    if (target) {
        aim = target->GetPosition();
        const uint8_t type = target->GetType();
        // Only these three types are physical entities with a moveSpeed; casting a building or
        // another static target would read unrelated memory.
        const bool physical = type == ENTITY_TYPE_VEHICLE || type == ENTITY_TYPE_PED || type == ENTITY_TYPE_OBJECT;
        speed = physical ? static_cast<const CPhysicalEntity*>(target)->moveSpeed : CVec3(0.0f, 0.0f, 0.0f);
    } else {
        CVec3 forward, up(0.0f, 0.0f, 1.0f);
        if (m_matrix) {
            forward = m_matrix->forward;
            up = m_matrix->up;
        } else {
            // Without a matrix the entity has only a heading, so forward is built from it: heading
            // 0 gives (0, 1, 0).
            const float h = GetHeading();
            forward = CVec3(-std::sin(h), std::cos(h), 0.0f);
        }
        // Ten units ahead and thirty down along the helicopter's own axes, so the beam tilts with
        // the body.
        aim = GetPosition() + forward * 10.0f - up * 30.0f;
        speed = moveSpeed;
    }
    const CVec3 predicted(aim.x + 100.0f * speed.x, aim.y + 100.0f * speed.y, aim.z);
    UpdateLightTrail(aim, predicted);

    // Intensity by the horizontal distance to the light point.
    const CVec3 position = GetPosition();
    // Must follow UpdateLightTrail, which moves lightPoint. Intensity is full below 40 units and
    // fades linearly to nothing at 60, so 50 units gives 0.5.
    const float h = CVec3(lightPoint.x - position.x, lightPoint.y - position.y, 0.0f).Length();
    lightIntensity = h < 40.0f ? 1.0f : (h > 60.0f ? 0.0f : 1.0f - (h - 40.0f) / 20.0f);
    const float off = CVec3(aim.x - lightPoint.x, aim.y - lightPoint.y, 0.0f).Length();
    // The target counts as lost when the light is more than 42 units away, where intensity drops
    // below 0.9, or more than 7 units off the aim. Both timers restart, so the full waiting time
    // must pass again before a shot.
    if (lightIntensity < 0.9f || off > 7.0f) {
        lastLostSightTime = now;
        nextShotTime = now;
    }
    if (hunting)
        ShootAtTarget(target, aim);
    return hunting;
}

// Keeps one predicted position per second, newest at index 0, and slides the light point from
// sample 2 to sample 1. A sample is reached about two seconds after it was taken, which matches
// the two-second prediction: a target on a steady course is lit, one that turns escapes for a
// while.
void CHelicopterEntity::UpdateLightTrail(const CVec3& aim, const CVec3& predicted)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    uint32_t d = now - lightTrailTime;
    if (d > 1000) {
        // Whole seconds to move on, leaving a remainder of 1 to 1000 ms: 1500 ms shifts by 1 and
        // leaves 500, while 2000 also shifts by 1 and leaves 1000. The cap keeps a long pause with
        // the light off from indexing past the arrays; all samples are then refilled.
        const uint32_t k = std::min<uint32_t>((d + 999) / 1000 - 1, kTrailSamples);
        // Copies from the old end down, so that no sample is overwritten before it has been moved.
        for (int32_t i = kTrailSamples - 1; i >= static_cast<int32_t>(k); --i) {
            lightTrailX[i] = lightTrailX[i - k];
            lightTrailY[i] = lightTrailY[i - k];
        }
        for (uint32_t i = 0; i < k; ++i) {
            lightTrailX[i] = predicted.x;
            lightTrailY[i] = predicted.y;
        }
        // Advances by whole seconds instead of jumping to the current time, so the remainder
        // carries over and the light moves on without a jerk. The uncapped count is used here, or
        // the clock would stay behind after a long pause.
        lightTrailTime += 1000 * ((d + 999) / 1000 - 1);
        d = now - lightTrailTime;
    }
    const float f = static_cast<float>(d) / 1000.0f;
    // With 500 ms elapsed f is 0.5 and the point lies midway between samples 2 and 1. The height
    // is not smoothed; it follows the aim directly.
    lightPoint.x = f * lightTrailX[1] + (1.0f - f) * lightTrailX[2];
    lightPoint.y = f * lightTrailY[1] + (1.0f - f) * lightTrailY[2];
    lightPoint.z = aim.z;
}

// Fires once the light has held the target for a waiting time that shortens with the wanted level.
// AimSearchLight restarts the wait through lastLostSightTime whenever the light loses the target.
void CHelicopterEntity::ShootAtTarget(CWorldEntity* target, const CVec3& aim)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    CWantedState* wanted = CPlayerRecord::GetWanted(-1);
    const int32_t level = wanted ? wanted->level : 0;
    uint32_t interval;
    switch (level) {
    case 3: interval = 10000; break;
    case 4: interval = 5000; break;
    case 5: interval = 3500; break;
    case 6: interval = 2000; break;
    default: interval = 999999; break;
    }
    if (level != 0)
        CAudioSystem::SayGlobalVoice(52, 174, this);
    // The level's interval applies only to a player on foot, halved inside a no-police zone: level
    // 4 waits 5000 ms, or 2500 there. In a vehicle the wait is 5000 ms at every level.
    if (target == CPlayerRecord::GetPed(-1)) {
        if (CAttributeZones::PlayerInNoPoliceZone())
            interval >>= 1;
    } else {
        interval = 5000;
    }
    // While the police back off, the timers are pushed along each step, so firing can resume only
    // after a full wait.
    if (wanted && wanted->BackingOff()) {
        lastLostSightTime = now;
        nextShotTime = now;
        return;
    }
    const CVec3 gun = LocalToWorld(0.0f, 3.5f, -1.0f);
    const uint32_t due = lastLostSightTime + interval;
    const uint32_t previous = now - StepMilliseconds();
    // The line of sight is tested only in the step where the wait runs out: with due at 10000, a
    // step from 9990 to 10010 tests it and later ones do not. A blocked line starts the wait over;
    // a clear one allows firing until the light loses the target.
    if (now > due && previous <= due && !CWorldGrid::IsLineClear(gun, aim, true, false, false, false, false)) {
        lastLostSightTime = now;
        nextShotTime = now;
        return;
    }
    if (now > due && now > nextShotTime) {
        CVec3 direction = aim - gun;
        direction.MakeUnit();
        // The shot starts three units in front of the gun point and runs three units past the aim
        // point.
        const CVec3 start = gun + direction * 3.0f;
        CVec3 end = aim + direction * 3.0f;
        // Scatter of -2.56 to +2.54 units on each horizontal axis, drawn separately for x and y.
        end.x += static_cast<float>((GameRandom() & 255) - 128) * 0.02f;
        end.y += static_cast<float>((GameRandom() & 255) - 128) * 0.02f;
        CWeaponInstance::FireVehicleGunShot(start, end, 20);
        CAudioSystem::PlayWeaponSound(145, kWeaponHeliGun, this);
        // Usually 150 ms to the next shot, with about one in seven followed by a longer gap of 400
        // ms, which breaks the fire into uneven bursts.
        nextShotTime = now + (GameRandomUnit() < 0.15f ? 400u : 150u);
    }
}

// Holds each rope in use to the moving helicopter until its timer runs out. The rope's id is the
// helicopter's address plus the slot, and it must match the id made in TryDropAbseiler, or a
// second rope would be started.
void CHelicopterEntity::UpdateRopes()
{
    const uintptr_t identity = reinterpret_cast<uintptr_t>(this);
    const CPlacementMatrix& m = GetFullMatrix();
    for (int32_t i = 0; i < kRopeSlots; ++i) {
        if (ropeTimers[i] == 0)
            continue;
        // Counts calls, not milliseconds. The rope is attached once more on the last count, so its
        // top is up to date when it is given its release velocity.
        --ropeTimers[i];
        const CVec3 top = LocalToWorld(kRopeX[i], kRopeY[i], -0.5f);
        CRopeManager::AttachRope(identity + i, 8, false, 0, false, this, 20000, top.x, top.y, top.z);
        if (ropeTimers[i] == 0) {
            // Let go: the rope is no longer held and its top drifts off with a small outward push.
            const CVec3 push = m.right * kRopeReleaseX[i] + m.forward * kRopeReleaseY[i] + m.up * -0.025f;
            CRopeManager::SetTopVelocity(identity + i, push.x, push.y, push.z);
        }
    }
}

// Lowers one officer and returns true only when the officer, the rope and the tasks all exist. The
// cheap tests come first, and every refusal before the rope is attached leaves nothing to undo.
bool CHelicopterEntity::TryDropAbseiler()
{
    CWorldEntity* target = driveState.targetEntity;
    if (ropeDescentsLeft == 0 || IsInWater() || !CResourceStreamer::IsModelLoaded(kAbseilerModel))
        return false;
    // Passes about once in 128 calls, which spaces out the descents and the costlier ground and
    // water tests.
    if ((GameRandom() & 127) != 0)
        return false;
    // The target must be within 50 units, and the helicopter nearly still, at no more than 0.1
    // units per time unit. Squared lengths avoid the square roots.
    if (!target || (GetPosition() - target->GetPosition()).LengthSquared() > 50.0f * 50.0f ||
        moveSpeed.LengthSquared() > 0.1f * 0.1f)
        return false;

    // Slots are used from the highest down: with 4 descents left the officer takes slot 3. The
    // count drops only on success, so a failed try uses the same slot again.
    const int32_t s = ropeDescentsLeft - 1;
    const CVec3 p = LocalToWorld(kRopeX[s], kRopeY[s], -0.5f);
    uint8_t found = 0;
    const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, p.x, p.y, p.z);
    // Compares the ground under the rope with the target's height, so officers are not put on a
    // roof or in a pit more than 2.5 units away from the target's level.
    if (std::fabs(target->GetPosition().z - ground) > 2.5f)
        return false;
    float water = 0.0f;
    if (CWaterSurface::SampleBaseHeight(p.x, p.y, ground, &water) && water >= ground)
        return false;

    const uintptr_t ropeId = reinterpret_cast<uintptr_t>(this) + s;
    if (!CRopeManager::AttachRope(ropeId, 8, false, 0, false, this, 20000, p.x, p.y, p.z))
        return false;

    // A full ped or task pool lets the rope go again and keeps the descent for a later try.
    CPedEntity* officer = CPedSpawner::CreatePed(kPolicePedType, kAbseilerPoliceKind, p, true);
    // Each object is created only if the one before it exists, so testing the last one covers the
    // whole chain. It also means officer is not null when its mind is read in the test below.
    CTaskComplexTaskList* list = officer ? new CTaskComplexTaskList : nullptr;
    CTask* abseil = list ? new CTaskComplexAbseil(ropeId, this) : nullptr;
    // Scales the low 16 random bits to a whole number from 0 to 7; 0x8000 gives 4.
    CTask* roam = abseil ? new CTaskComplexRoamCop(4, static_cast<uint8_t>((GameRandom() & 0xFFFF) * 8 / 65536),
                                                   true, 0.5f)
                         : nullptr;
    if (!roam || !officer->mind) {
        delete abseil;
        delete list;
        if (officer)
            CPedSpawner::DestroyPed(officer);
        CRopeManager::RemoveRope(CRopeManager::FindRopeForEntity(ropeId));
        return false;
    }
    // The abseil step has to be added first: the list then takes the officer down the rope before
    // roaming begins.
    list->AddStep(abseil);
    list->AddStep(roam);
    officer->mind->taskManager.AssignPrimary(list, kAbseilPrimarySlot);
    officer->m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    --ropeDescentsLeft;
    ropeTimers[s] = kRopeFrames;
    if (SgClump* clump = ClumpOf(officer))
        AnimClumpBlendAnimation(clump, 0, kAbseilAnim, 4.0f);
    return true;
}

// Turns pad or keyboard input into the four control values that ProcessFlight passes on. Later
// parts override earlier ones: input, then hover assist, then the limits for a blocked pad and
// heavy damage.
void CHelicopterEntity::ProcessPlayerControls(int32_t player)
{
    CControlPad* pad = CControlPad::ForPlayer(player);
    if (!pad)
        return;
    const bool keyboard = CInputDevices::GetActiveDeviceKind() == 2;
    if (keyboard) {
        const bool up = CInputDevices::IsActionDown(MAPPING_FLIGHT_ASCEND, nullptr);
        const bool down = CInputDevices::IsActionDown(MAPPING_FLIGHT_DESCEND, nullptr);
        throttleControl = up == down ? 0.0f : (up ? 1.0f : -1.0f);
    } else {
        // Both pedals range to 255, so pressing both fully cancels out to 0.
        throttleControl = static_cast<float>(pad->GetAccelerateValue() - pad->GetBrakeValue()) / 255.0f;
    }

    rollControl = -static_cast<float>(pad->GetVehicleSteerX()) / 128.0f;
    pitchControl = static_cast<float>(pad->GetVehicleSteerY()) / 128.0f;
    if (keyboard) {
        float accelerate = 0.0f, brake = 0.0f, steer = 0.0f;
        const bool a = CInputDevices::IsActionDown(MAPPING_ACCELERATE, &accelerate);
        const bool b = CInputDevices::IsActionDown(MAPPING_BRAKE, &brake);
        // Accelerate and brake act as the pitch keys, and holding both cancels them. The sign is
        // flipped further down, so a full accelerate ends as a pitch of -1.
        pitchControl = a && b ? 0.0f : (a ? accelerate : (b ? -brake : 0.0f));
        CInputDevices::IsActionDown(MAPPING_VEHICLE_STEER_X, &steer);
        rollControl = steer;
        pitchControl = -pitchControl;
        rollControl = -rollControl;
    }
    pitchControl = std::clamp(pitchControl, -1.0f, 1.0f);
    rollControl = std::clamp(rollControl, -1.0f, 1.0f);

    if (keyboard) {
        float yaw;
        if (CInputDevices::IsActionDown(MAPPING_FLIGHT_ALT_RIGHT, nullptr))
            yaw = 1.0f;
        else if (CInputDevices::IsActionDown(MAPPING_FLIGHT_ALT_LEFT, nullptr))
            yaw = -1.0f;
        else
            yaw = 0.15f * CControlPad::mouseCurrent.deltaX;
        // The setting scales the yaw from half at 0 to full at 100; it acts on the yaw keys as
        // well as on mouse movement.
        yawControl = yaw * (0.5f + 0.5f * static_cast<float>(CMobileSettings::GetValue(31)) / 100.0f);
    } else {
        const bool left = pad->IsTurretLeftPressed();
        const bool right = pad->IsTurretRightPressed();
        yawControl = left == right ? 0.0f : (left ? -1.0f : 1.0f);
    }

    // Hover assist: the horn levels the helicopter against its drift.
    const CPlacementMatrix& m = GetFullMatrix();
    // Skipped when the helicopter is upside down, where the level axes built here would point the
    // wrong way.
    if (pad->HornHeld() > 0.0f && m.up.z > 0.0f) {
        yawControl = 0.0f;
        // The two cross products give the helicopter's forward and right directions flattened to
        // the horizontal, so tilt does not affect the measured drift.
        CVec3 a = CVec3::Cross(CVec3(0.0f, 0.0f, 1.0f), m.right);
        a.MakeUnit();
        CVec3 b = CVec3::Cross(m.forward, CVec3(0.0f, 0.0f, 1.0f));
        b.MakeUnit();
        const CFlyingHandling* fh = static_cast<const CFlyingHandling*>(specialHandling);
        // Handling values are numbered from 1 while the array starts at 0, hence the subtraction.
        // Without a flying record both gains are 0 and the sticks are centred.
        const float k1 = fh ? fh->values[9 - 1] : 0.0f;
        const float k2 = fh ? fh->values[7 - 1] : 0.0f;
        // Drift along each level axis sets the tilt that opposes it. This comes after the clamp to
        // 1 on purpose of range: the assist may reach 2, twice the player's own limit.
        pitchControl = std::clamp(CVec3::Dot(moveSpeed, a) * k1, -2.0f, 2.0f);
        rollControl = std::clamp(CVec3::Dot(moveSpeed, b) * k2, -2.0f, 2.0f);
    }

    // The wheels get no gas and a full brake, since movement comes from the rotor controls alone.
    steerAngle = 0.0f;
    gasPedal = 0.0f;
    brakePedal = 1.0f;
    vehicleFlags &= ~VehicleFlag::handbrake;

    if (pad->disableFlags) {
        if (CPlayerPedEntity* ped = dynamic_cast<CPlayerPedEntity*>(CPlayerRecord::GetPed(player)))
            ped->ScatterNearbyTraffic();
        const float length = moveSpeed.Length();
        // Scales the whole vector, so the direction is kept: a speed of 0.56 is halved.
        if (length > 0.28f)
            moveSpeed *= 0.28f / length;
    }
    // Placed last so that no input can override it: the helicopter sinks and is pulled round. The
    // yaw is assigned afresh on each call, so the 0.5 does not build up.
    if (health < 250.0f) {
        throttleControl = -0.1f;
        yawControl += 0.5f;
    }
}

void CHelicopterEntity::ProcessFlight()
{
    const uint8_t status = GetStatus();
    const bool driven =
        status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_PHYSICS || status == VEHICLE_STATUS_REMOTE;
    UpdateRotorSpeed();
    if (driven && rotorSpeed > kRotorFlightSpeed) {
        const bool remote = IsRemoteControlModel() || HasVehicleFlag(VehicleFlag::isRemoteControlModel);
        const int32_t mode = remote ? 2 : 6;
        bool resting = false;
        // On the ground with no lift asked for and almost no movement, the flight forces are left
        // out so the helicopter can rest. A compression below 1 means that wheel touches; an
        // amphibious model may also rest on water. Remote control models use mode 2 and skip this
        // test.
        if (mode == 6 && throttleControl <= 0.0f && std::fabs(moveSpeed.x) <= 0.02f &&
            std::fabs(moveSpeed.y) <= 0.02f && std::fabs(moveSpeed.z) <= 0.02f) {
            bool allDown = true;
            for (float c : wheelCompression)
                allDown = allDown && c < 1.0f;
            resting = allDown || (IsAmphibious() && IsInWater());
        }
        if (!resting)
            CVehicleEntity::ProcessFlight(mode, yawControl, pitchControl, rollControl, throttleControl);
    }

    // Rotor strikes.
    SgFrame* rotor = partFrames[kMainRotorPart];
    SgAtomic* rotorAtomic = FirstAtomicOf(rotor);
    if (rotorSpeed > 0.015f && rotorAtomic && rotorAtomic->boundingSphere.radius > 0.1f &&
        (status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_REMOTE)) {
        const SgV3d& at = rotor->modelling.pos;
        ProcessRotorStrikes(this, GetFullMatrix(), -3, CVec3(at.x, at.y, at.z), rotorAtomic->boundingSphere.radius,
                            RotorStrikeFactor());
    }

    // Downwash.
    if ((status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_PHYSICS) && rotorSpeed > 0.0075f)
        CWeatherSystem::AddDownwashSource(1, GetPosition(), std::min(rotorSpeed / kRotorFlightSpeed, 1.0f));

    // Blade slap heard along the rotor's x axis.
    if (!IsRemoteControlModel() && rotorSpeed > 0.0044f && rotorSpeed < 0.154f && rotor) {
        CVec3 toCamera = CGameCamera::GetPosition() - GetPosition();
        // The stored angle must have moved on by more than 30 degrees since the last slap,
        // otherwise the sound would repeat in every frame while a blade points at the camera.
        if (toCamera.LengthSquared() < 20.0f * 20.0f &&
            std::fabs(wheelRotation[1] - bladeSlapAngle) > kPi / 6.0f) {
            const CPlacementMatrix& m = GetFullMatrix();
            const SgV3d& rx = rotor->modelling.right;
            CVec3 axis = m.right * rx.x + m.forward * rx.y + m.up * rx.z;
            axis.MakeUnit();
            toCamera.MakeUnit();
            // 0.95 is the cosine of about 18 degrees. The absolute value accepts either end of the
            // rotor axis.
            if (std::fabs(CVec3::Dot(axis, toCamera)) > 0.95f) {
                soundEmitter.OnEvent(94, 0.0f);
                bladeSlapAngle = wheelRotation[1];
            }
        }
    }
}

void CHelicopterEntity::PrepareDraw()
{
    CVehicleEntity::PrepareDraw();

    if (searchLightOn && lightIntensity > 0.0f && CTimeOfDay::IsHourBetween(19, 6)) {
        CSearchLightRecord record{};
        record.origin = LocalToWorld(0.0f, 3.5f, -0.3f);
        record.aim = lightPoint;
        record.farRadius = 20.0f;
        record.intensity = lightIntensity;
        // Low 32 bits of the address plus a fixed offset, giving the same id from frame to frame
        // for this helicopter's light.
        record.ownerId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)) + 11;
        record.flag = 1;
        record.drawSpot = 1;
        CPoliceHeliManager::AddSearchLight(record);
    }

    if (vehicleFlags & kWheelHeightsToUpdate) {
        UpdateWheelsForDraw();
        const float upper = handling ? CarHandling::SuspensionUpperLimit(*handling) : 0.0f;
        const bool snap = (m_physicalFlags & kSecondFlagBit26) && (handlingFlags & kHandlingWheelsLocked);
        for (int32_t i = 0; i < 4; ++i) {
            // A zero probe length would be divided by just below.
            if (probeLineLength[i] == 0.0f)
                continue;
            const float travel = suspensionTravel[i];
            // c is the compression at which the suspension is fully pushed in. With travel 0.6 and
            // probe length 1.0, c is 0.4; a compression of 0.7 then gives t = 0.5, and the wheel
            // hangs 0.3 below its upper limit. The test for c below 1 avoids dividing by zero when
            // there is no travel.
            const float c = 1.0f - travel / probeLineLength[i];
            const float t = c < 1.0f ? (wheelCompression[i] - c) / (1.0f - c) : 0.0f;
            float height = ModelWheelHeight(i) + upper;
            if (t > 0.0f)
                height -= t * travel;
            // A wheel pushed up moves at once, so it does not sink into the ground, while a
            // dropping wheel covers three quarters of the gap per draw: 0.4 shrinks to 0.1.
            if (height > wheelHeight[i] || snap)
                wheelHeight[i] = height;
            else
                wheelHeight[i] += (height - wheelHeight[i]) * 0.75f;
        }
    }
    for (int32_t part : {4, 7, 2, 5})
        PlaceWheel(part, 1);
    if (!IsRemoteControlModel())
        UpdateRotorDust(1.0f, 1.0f);

    const float dt = CFrameClock::timeStep;
    const bool fastMain = m_modelIndex == 447 || m_modelIndex == 469 || m_modelIndex == 487 || m_modelIndex == 488 ||
                          m_modelIndex == 497;
    // Both main rotor frames share one angle and both tail frames another, so the two parts of a
    // pair stay aligned. The factors change only how fast the rotor appears to turn, not
    // rotorSpeed.
    mainRotorAngle = WrapRotorAngle(mainRotorAngle - rotorSpeed * (fastMain ? 1.66f : 1.0f) * dt);
    tailRotorAngle = WrapRotorAngle(tailRotorAngle - rotorSpeed * (m_modelIndex == 417 ? 2.0f : 2.3f) * dt);
    SetFrameAngle(partFrames[kMainRotorPart], 2, mainRotorAngle);
    SetFrameAngle(partFrames[kMainRotor2Part], 2, mainRotorAngle);
    SetFrameAngle(partFrames[kTailRotorPart], 0, tailRotorAngle);
    SetFrameAngle(partFrames[kTailRotor2Part], 0, tailRotorAngle);

    CShadowStore::QueueVehicleShadow(this, 2);
}

void CHelicopterEntity::Draw()
{
    // The stamp lies three seconds ahead of the game clock, so anyone comparing it with the clock
    // must expect a future time.
    lastDrawTime = CFrameClock::gameTimeMs + 3000;
    if (CVehicleModelDef* model = VehicleModelAt(m_modelIndex))
        model->SetCurrentColours(colours[0], colours[1], colours[2], colours[3]);
    if (SgAtomic* a = FirstAtomicOf(partFrames[kMainRotorPart]))
        SetPartMaterialByte(a, 255);
    if (SgAtomic* a = FirstAtomicOf(partFrames[kTailRotorPart]))
        SetPartMaterialByte(a, 255);
    if (SgAtomic* a = FirstAtomicOf(partFrames[kMainRotor2Part]))
        SetPartMaterialByte(a, 0);
    if (SgAtomic* a = FirstAtomicOf(partFrames[kTailRotor2Part]))
        SetPartMaterialByte(a, 0);
    // The rotors' level-of-detail callbacks see the helicopter nearer than it is.
    gRenderDistances.clumpDistanceScale = 0.6f;
    ms_drawHooks.drawVehicleBody(this);
    // The scale is global, so it has to be restored right after the body is drawn, or it would
    // apply to whatever is drawn next.
    gRenderDistances.clumpDistanceScale = 1.0f;
}

void CHelicopterEntity::Repair()
{
    damageState.Reset();
    vehicleFlags &= ~VehicleFlag::showsPartDamage;
}

// Clears the flag instead of setting it, and unlike Repair leaves the damage state untouched.
void CHelicopterEntity::ShowPartDamage() { vehicleFlags &= ~VehicleFlag::showsPartDamage; }

// Works in two stages for a helicopter not flown by the player: the first call only starts the
// falling spin, and a later call, finding that mission set, blows it up. The player's helicopter
// and remote control models explode on the first call.
void CHelicopterEntity::Wreck(CWorldEntity* culprit, bool)
{
    if (!(vehicleFlags & VehicleFlag::canBeDamaged))
        return;
    const uint8_t status = GetStatus();
    const bool remoteModel = IsRemoteControlModel();
    if (status != VEHICLE_STATUS_PLAYER && driveState.driveMission != DriveMission::FallingSpinB && !remoteModel) {
        driveState.driveMission = DriveMission::FallingSpinB;
        health = 0.0f;
        return;
    }

    CPedEntity* playerPed = CPlayerRecord::GetPed(-1);
    // Reached only at the explosion, so the player is credited once, by the culprit of that final
    // call and not of the one that started the fall.
    if (culprit && (culprit == playerPed || culprit == CPlayerRecord::GetVehicle(-1, false))) {
        CPlayerRecord& record = CPlayerRecord::Get(-1);
        record.mayhemCount += 20;
        record.chaosLevel += 10.0f;
        CStatTracker::AddValue(125, static_cast<float>(4000 + GameRandom() % 6000));
    }
    if (m_modelIndex == CPoliceHeliManager::kNewsModel)
        CWantedState::helicopterPermission = 0;
    // Uses the status read at the top, before it is changed to wrecked. The player's helicopter is
    // hidden and stopped on the spot, while others get an upward kick and keep their motion.
    if (status == VEHICLE_STATUS_PLAYER) {
        m_flags &= ~(ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE);
        moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    } else {
        moveSpeed.z += 0.13f;
    }
    SetStatus(VEHICLE_STATUS_WRECKED);
    m_physicalFlags |= kWrecked;
    wreckTime = CFrameClock::gameTimeMs;
    if (SgClump* clump = ClumpOf(this))
        SetClumpAtomicFlags(clump, 0x4000);
    damageState.ApplyBlowUpDamage(0);
    // Remote control models skip the panel and door work. The appearance updates come after the
    // blow-up damage, whose result they show.
    if (!remoteModel) {
        UpdatePanelAppearance(this, 5, false);
        UpdatePanelAppearance(this, 6, false);
        for (int32_t door = 0; door < 6; ++door)
            UpdateDoorAppearance(this, door);
        DetachPart(5, 1);
        // Hides the original part once its detached copy has been thrown off, so it is not seen
        // twice.
        if (SgAtomic* a = FirstAtomicOf(partFrames[5]))
            a->base.object.flags &= static_cast<uint8_t>(~SG_ATOMIC_RENDER);
    }
    BlowUpAircraft(culprit, remoteModel);
}

// The last stage of Wreck, which has already set the wrecked status and flag. Health and both
// timers are cleared before the fire and the explosion begin.
void CCarEntity::BlowUpAircraft(CWorldEntity* culprit, bool remoteModel)
{
    health = 0.0f;
    blowUpTimer = 0;
    burnTimer = 0.0f;
    // The alarm and light-override bits.
    bombState = static_cast<uint8_t>(bombState & ~0x18u);
    // Copied once so that the camera shake and the explosion share the same point, whatever the
    // calls between them do.
    const CVec3 position = GetPosition();
    CGameCamera::ShakeFromPoint(0.4f, position.x, position.y, position.z);
    NotifyOccupantsWrecked();
    vehicleFlags &= ~(VehicleFlag::engineOn | VehicleFlag::lightsOn | VehicleFlag::sirenOn);
    SetCountedAsPolice(false);
    CFireRegistry::SetEntityOnFire(this, culprit, 7000, 2);
    CKillFrenzy::RegisterVehicleDestroyed(this, 0);
    CExplosionManager::StartExplosion(this, culprit, remoteModel ? 12 : 7, position);
}

// Height of the wheel in model space, used by PrepareDraw as the base for the suspension; 0 if the
// index does not name a vehicle model.
float CHelicopterEntity::ModelWheelHeight(int32_t wheel) const
{
    CVehicleModelDef* model = VehicleModelAt(m_modelIndex);
    CVec3 p(0.0f, 0.0f, 0.0f);
    if (model)
        model->GetWheelPosition(wheel, &p, 0);
    return p.z;
}
