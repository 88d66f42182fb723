/*
 * Runs a boat's life from handling setup through control, damage and fire to the wreck, and draws
 * its moving parts. ControlStep is the hub: the vehicle's status decides who sets the pedals and
 * rudder, then propeller, collision damage and fire are worked out before the physics, water and
 * flight steps. Low health starts a fire whose timer ends in Wreck, which makes the hull lose
 * buoyancy on later steps. PrepareDraw turns the simulated speeds and angles into part rotations,
 * alphas and effects before Draw. The wake trail is fed by AddWakePoint and trimmed by AgeWake,
 * and CollectVisibleWakes lists boats with live trails in a static table shared by the class.
 */
#include "Code/vehicles/BoatEntity.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgIm3d.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleSteps.h"
#include "Code/worldfx/FxCore.h"

namespace {

constexpr int32_t kAmphibiousPlane = 460;
constexpr int32_t kHatchModel = 484;
constexpr int32_t kPoliceBoat = 430;
constexpr int32_t kFlyOffModel = 379;
constexpr int32_t kSpeechRammed = 68;
constexpr int32_t kExplosionBoat = 6;
constexpr int32_t kCheatNoVehicleDraw = 34;
constexpr int32_t kCheatFlyingBoats = 42;

// A bit of m_physicalFlags: Wreck sets it, and ControlStep lowers the buoyancy while it is set.
constexpr uint32_t kSinking = 1u << 29;
constexpr uint64_t kReducedCollisionDamage = 1ull << 15;   // vehicle flag word
constexpr uint16_t kDamagedLook = 0x4000;                   // atomic game flags

// Compared with the impulse after the handling's multiplier, not with the raw impulse.
constexpr float kDamageThreshold = 25.0f;
constexpr float kBurningHealth = 250.0f;
// Higher than kBurningHealth on purpose of the logic in ProcessFire: a fire lit below 250 is
// removed only once health is above 460, so it does not flicker around one limit.
constexpr float kFireOutHealth = 460.0f;
constexpr float kBurnOutMs = 5000.0f;
constexpr float kFireCameraRange = 200.0f;

bool Cheat(int32_t index) { return CCheatCodes::flags[index] != 0; }

// Turns a part to an angle about one of its axes (0 x, 1 y, 2 z) and sets the alpha of its atomics.
void TurnPart(SgFrame* frame, int32_t axis, float angle)
{
    CVehicleEntity::SetFrameRotation(frame, axis, true, angle);
}

// Alpha is cut to one byte, so callers keep it within 0 to 255; 256 would wrap to 0.
void SetPartAlpha(SgFrame* frame, int32_t alpha)
{
    ForEachAtomicOf(frame, [alpha](SgAtomic* atomic) {
        CVehicleEntity::SetPartMaterialByte(atomic, static_cast<uint8_t>(alpha));
    });
}

CVec3 WorldPosition(SgFrame* frame)
{
    const SgMatrix* m = SgFrameGetWorldMatrix(frame);
    return CVec3(m->pos.x, m->pos.y, m->pos.z);
}

// Brings an angle into -pi to pi by whole turns, so a difference of 1.5 pi becomes -0.5 pi, the
// short way round. It steps one turn at a time and is meant for angles only a few turns out.
float WrapAngle(float a)
{
    while (a > kPi)
        a -= kTwoPi;
    while (a < -kPi)
        a += kTwoPi;
    return a;
}

float HorizontalDistance(const CVec3& a, const CVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// One record gives four corners: each pair shares y and z and is mirrored in x, so only the
// positive side is stored.
struct HullQuadRecord {
    int32_t model;
    float first[3];    // +-x, y, z of the first pair
    float second[3];
};
// Model 472 draws a second quad (its own record after the first).
const HullQuadRecord kHullQuads[] = {
    {430, {1.45f, 1.9f, 0.96f}, {1.45f, -3.75f, 0.96f}},
    {446, {1.222f, 2.004f, 1.409f}, {1.24f, -1.367f, 0.846f}},
    {452, {1.15f, 3.61f, 1.03f}, {1.15f, 0.06f, 1.03f}},
    {453, {1.9f, 2.83f, 1.0f}, {1.66f, -4.48f, 0.83f}},
    {454, {1.886f, -2.347f, 0.787f}, {1.886f, -4.67f, 0.842f}},
    {472, {0.663f, 3.565f, 0.382f}, {1.087f, 0.831f, 0.381f}},
    {472, {1.087f, 0.831f, 0.381f}, {1.097f, -2.977f, 0.381f}},
    {473, {0.797f, 1.641f, 0.573f}, {0.865f, -1.444f, 0.509f}},
    {484, {1.246f, -1.373f, 0.787f}, {1.023f, -5.322f, 0.787f}},
    {595, {1.0f, 2.5f, 0.3f}, {1.0f, -5.4f, 0.3f}},
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction

CBoatEntity::CBoatEntity(int32_t model, uint8_t source) : CVehicleEntity(source)
{
    physicsClass = 5;
    vehicleKind = 5;
    // During construction this runs the boat's own SetModel, so partFrames is filled before the
    // rest of the setup.
    SetModel(model);

    CModelDef* def = CModelDefStore::Get(model);
    CVehicleModelDef* vehicleDef =
        def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def) : nullptr;
    // A model that is missing or is not a vehicle falls back to handling record 0, and its colours
    // are left alone.
    const int32_t handlingId = vehicleDef ? vehicleDef->handlingIndex : 0;
    CHandlingData& store = CHandlingData::Store();
    handling = store.CarHandlingFor(handlingId);
    handlingFlags = handling->handlingFlags;
    specialHandling = store.FlyingHandlingFor(handlingId);
    boatHandling = store.BoatHandlingFor(handlingId);
    if (vehicleDef)
        vehicleDef->ChooseColours(&colours[0], &colours[1], &colours[2], &colours[3], 1);

    m_mass = handling->mass;
    m_turnMass = handling->value2 * 0.5f;
    const float drag = handling->value3;
    // Larger drag values are halved and divided by 1000, so 20 becomes 0.01; values up to 0.01 are
    // taken as they stand.
    m_airResistance = drag > 0.01f ? drag * 0.5f / 1000.0f : drag;
    m_centreOfMass = CVec3(handling->value4, handling->value5, handling->value6);
    buoyancyConstant = handling->buoyancy;
    m_elasticity = 0.1f;

    steerAngle = 0.0f;
    gasPedal = 0.0f;
    steerInput = 0.0f;
    // A new boat starts afloat and anchored. With no heading stored yet, the first HoldAtAnchor
    // call records the one it was placed with.
    boatFlags = kFlagInWater | kFlagRudderInWater | kFlagAnchored;
    anchorHeading = kNoAnchorHeading;
    m_physicalFlags |= PHYS_IN_WATER | PHYS_TOUCHING_WATER;
    wakeCount = 0;

    hatch = CVehicleDoor();
    hatch.axis = 2;
    if (model == kHatchModel) {
        // The hatch may swing about 18 degrees either way; the default in the other branch is 36
        // degrees.
        hatch.openAngle = 0.3141593f;
        hatch.closedAngle = -0.3141593f;
        hatch.doorFlags = 4;   // lever -y
    } else {
        hatch.openAngle = 0.6283185f;
        hatch.closedAngle = -0.6283185f;
        hatch.doorFlags = 3;   // lever -x
    }
    soundEmitter.Initialise(this);
}

CBoatEntity::~CBoatEntity()
{
    if (fireFx) {
        gFxCore.DestroyEffect(fireFx);
        fireFx = nullptr;
    }
    // The loop variable refers to the member itself, so setting it to null clears the array slot
    // and not a copy.
    for (CFxEffectInstance*& fx : propellerFx) {
        if (fx) {
            gFxCore.DestroyEffect(fx);
            fx = nullptr;
        }
    }
    soundEmitter.Terminate();
    // The table holds plain pointers that stay until the next CollectVisibleWakes, so a dying boat
    // must take itself out or the entry would dangle.
    for (CBoatEntity*& slot : visibleWakes)
        if (slot == this)
            slot = nullptr;
    // Storing null through Track gives up the tracked reference before the member it is held in
    // goes away.
    Track(wreckCulprit, static_cast<CWorldEntity*>(nullptr));
}

void CBoatEntity::SetModel(int32_t index)
{
    CVehicleEntity::SetModel(index);
    // Frames belong to the current model, so the table is refilled after each model change; older
    // pointers would refer to the previous model's frames.
    VehicleSteps::CollectPartFrames(this, partFrames, kPartCount);
}

void CBoatEntity::PlaceAt(float x, float y, float z, bool resetRotation)
{
    VehicleSteps::PlaceStill(this, x, y, z, resetRotation);
}

void CBoatEntity::PartPosition(int32_t part, CVec3& out)
{
    // For a part out of range or absent from this model, out is left untouched, so callers need a
    // sensible value in it beforehand.
    if (part < 0 || part >= kPartCount || !partFrames[part])
        return;
    out = WorldPosition(partFrames[part]);
}

// ---------------------------------------------------------------------------------------------------------------
// Player controls

void CBoatEntity::ProcessPlayerControls(int32_t player)
{
    // The stored index is capped at 3, while the pad lookup uses the index as given. There is no
    // lower bound here; ControlStep calls this only with 0 or more.
    controllingPlayer = static_cast<uint8_t>(std::min(player, 3));
    CControlPad* pad = CControlPad::ForPlayer(player);
    if (!pad)
        return;

    const float accelerate = static_cast<float>(pad->GetAccelerateValue()) / 255.0f;
    float b = brakePedal;
    // The brake closes a tenth of the gap to the pedal on each call, whatever the time step. With
    // the pedal fully down it goes 0, 0.1, 0.19, 0.271.
    b += (static_cast<float>(pad->GetBrakeValue()) / 255.0f - b) * 0.1f;
    brakePedal = b;
    if (b >= 1.0f) {
        brakePedal = 1.0f;
        gasPedal = -0.3f;
    } else if (b > 0.0f) {
        // Under 0.05 the brake snaps to zero and hands over to the throttle, which cuts off the
        // long tail the smoothing would leave after release.
        if (b < 0.05f) {
            brakePedal = 0.0f;
            gasPedal = accelerate;
        } else {
            // Braking overrides the throttle and drives astern in proportion: a brake of 0.5 gives
            // a gas pedal of -0.15, and the full brake gives -0.3.
            gasPedal = b * -0.3f;
        }
    } else {
        brakePedal = 0.0f;
        gasPedal = accelerate;
    }

    const float dt = CFrameClock::timeStep;
    // Steering closes a fifth of the gap per time-step unit, with the sign of the pad's axis
    // reversed.
    steerInput += dt * ((-static_cast<float>(pad->GetVehicleSteerX()) / 128.0f - steerInput) * 0.2f);
    // The correction is added to the stored input, so it carries into the next call; the clamp
    // keeps the sum within -1 to 1.
    steerInput = std::clamp(steerInput + SteeringCorrection().x, -1.0f, 1.0f);
    // The handling value is the greatest rudder angle in degrees. At 30 degrees, an input of 0.5
    // gives 15 degrees, or about 0.262 radians.
    steerAngle = steerInput * (handling ? handling->value20 * kPi / 180.0f : 0.0f);
}

// ---------------------------------------------------------------------------------------------------------------
// Control step

void CBoatEntity::AgeWake()
{
    // Points are stored newest first and age equally, so the first one to run out marks the end of
    // the live trail and its index is the new count. A point with exactly dt left counts as
    // expired. If none expires, the count stays as it is.
    const float dt = CFrameClock::timeStep;
    for (int32_t i = 0; i < kWakeSize; ++i) {
        if (wakeTimes[i] > dt) {
            wakeTimes[i] -= dt;
            continue;
        }
        wakeTimes[i] = 0.0f;
        wakeCount = static_cast<uint16_t>(i);
        return;
    }
}

void CBoatEntity::AddWakePoint(float x, float y)
{
    // Speed is packed into a byte at 100 per unit: 1.2 is stored as 120, and 2.55 or more as 255.
    const float s = std::clamp(moveSpeed.Length() * 100.0f, 0.0f, 255.0f);
    // An expired newest point means the whole trail is gone, so a new one starts without the
    // distance test.
    if (wakeTimes[0] <= 0.0f) {
        wakePoints[0][0] = x;
        wakePoints[0][1] = y;
        wakeSpeeds[0] = static_cast<uint8_t>(s);
        wakeTimes[0] = kWakeLife;
        wakeCount = 1;
        return;
    }
    // Points are laid more than 2 units apart. A boat that stays within that distance adds none
    // and does not refresh the newest, so its trail ages away.
    const float dx = x - wakePoints[0][0], dy = y - wakePoints[0][1];
    if (dx * dx + dy * dy <= 2.0f * 2.0f)
        return;
    // This is the last index kept, not a count: trails hold 32, 21 or 16 points. The shift runs
    // from the back so that no point is overwritten before it has been copied.
    const int32_t keep = GetStatus() == VEHICLE_STATUS_PLAYER ? 31 : creationSource == 2 ? 20 : 15;
    for (int32_t i = keep; i > 0; --i) {
        wakePoints[i][0] = wakePoints[i - 1][0];
        wakePoints[i][1] = wakePoints[i - 1][1];
        wakeTimes[i] = wakeTimes[i - 1];
        wakeSpeeds[i] = wakeSpeeds[i - 1];
    }
    wakePoints[0][0] = x;
    wakePoints[0][1] = y;
    wakeSpeeds[0] = static_cast<uint8_t>(s);
    wakeTimes[0] = kWakeLife;
    // Only the points just kept are live: a count beyond them would reach points that were not shifted.
    wakeCount = static_cast<uint16_t>(std::min<int32_t>(wakeCount + 1, keep + 1));
}

void CBoatEntity::ProcessPropeller()
{
    const uint8_t status = GetStatus();
    // Without an active driver or remote control the propeller loses 5 percent per call,
    // independent of the time step.
    if (status != VEHICLE_STATUS_PLAYER && status != VEHICLE_STATUS_PHYSICS && status != VEHICLE_STATUS_REMOTE) {
        if (propellerSpeed > 0.0f)
            propellerSpeed *= 0.95f;
        return;
    }
    const bool amphibious = m_modelIndex == kAmphibiousPlane;
    // The speed follows its target faster under power, but the amphibious plane uses the slow rate
    // in both cases.
    const float rate = gasPedal != 0.0f && !amphibious ? 0.05f : 0.01f;
    float target;
    // Full throttle aims at 0.34, while the full brake's pedal of -0.3 aims at 0.18 - 0.3 * 0.13 =
    // 0.141, so going astern still turns the propeller forwards. With no throttle the plane idles
    // at 0.18 and a boat winds down to 0.
    if (gasPedal == 0.0f)
        target = amphibious ? 0.18f : 0.0f;
    else if (gasPedal > 0.0f)
        target = 0.18f + gasPedal * (0.34f - 0.18f);
    else
        target = 0.18f + gasPedal * (0.18f - 0.05f);
    propellerSpeed += CFrameClock::timeStep * rate * (target - propellerSpeed);
}

void CBoatEntity::ProcessCollisionDamage()
{
    float c = m_damageImpulse * (handling ? handling->value29 : 0.0f);
    // Below 250 health collisions take nothing more, since the fire timer decides the end from
    // there.
    if (GetStatus() == VEHICLE_STATUS_WRECKED || !(c > kDamageThreshold) || health < kBurningHealth)
        return;
    ScaleDamageForPlayer(c);
    const bool reduced = HasVehicleFlag(kReducedCollisionDamage);
    float loss;
    // Only the excess over 25 costs health. For c = 85 the excess is 60: a player's boat loses 30,
    // or 10 with the reduced flag, and another boat loses 15, or 5.
    if (GetStatus() == VEHICLE_STATUS_PLAYER) {
        loss = reduced ? (c - kDamageThreshold) / 6.0f : (c - kDamageThreshold) * 0.5f;
    } else {
        if (c > 60.0f && driver)
            driver->Speak(kSpeechRammed);
        loss = reduced ? (c - kDamageThreshold) / 12.0f : (c - kDamageThreshold) * 0.25f;
    }
    const float before = health;
    health -= loss;
    // A collision does not wreck the boat by itself. Health is held at 1, which is low enough to
    // burn, and the other entity is remembered so that ProcessFire can pass it to Wreck as the
    // culprit.
    if (before > 0.0f && health <= 0.0f) {
        health = 1.0f;
        Track(wreckCulprit, m_damageEntity);
    }
}

void CBoatEntity::ProcessFire()
{
    // Three bands follow: above 460 the fire and its timer are cleared, from 250 to 460 both stay
    // as they are, and below 250 the boat burns.
    if (health > kFireOutHealth || GetStatus() == VEHICLE_STATUS_WRECKED) {
        burnTime = 0.0f;
        if (fireFx) {
            gFxCore.DestroyEffect(fireFx);
            fireFx = nullptr;
        }
        return;
    }
    const CVec3 camera = CGameCamera::GetPosition();
    const CVec3& at = GetPosition();
    // The range is tested per axis, so it is a square around the camera. Outside it the burn time
    // stands still and does not reset, so a distant boat does not burn out.
    if (std::fabs(at.x - camera.x) >= kFireCameraRange || std::fabs(at.y - camera.y) >= kFireCameraRange ||
        !(health < kBurningHealth))
        return;
    if (!fireFx) {
        // The offset is in the boat's own space, because the effect is attached to the matrix of
        // the boat's frame.
        CVec3 offset(-1.5f, -0.5f, 2.2f);
        if (m_modelIndex == 453)
            offset = CVec3(2.0f, -1.0f, 1.5f);
        else if (m_modelIndex == 452)
            offset = CVec3(0.4f, -2.4f, 1.8f);
        SgMatrix placement{};
        placement.right.x = placement.up.y = placement.at.z = 1.0f;
        placement.pos = {offset.x, offset.y, offset.z};
        SgFrame* frame =
            m_renderObject ? reinterpret_cast<SgFrame*>(m_renderObject->parent) : nullptr;
        fireFx = gFxCore.CreateEffectWithMatrix("fire_car", &placement, frame ? &frame->ltm : nullptr, false);
        if (fireFx)
            fireFx->StartPlaying();
    }
    CGlobalEventQueue::Instance()->Post(CEventVehicleBurning(this), 0);
    // There are 50 time-step units to a second, so a step of 1.0 adds 20 ms and the boat burns for
    // about 250 such steps. The fraction of a millisecond is dropped.
    burnTime += static_cast<float>(static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f));
    if (burnTime > kBurnOutMs)
        Wreck(wreckCulprit, false);
}

void CBoatEntity::HoldAtAnchor()
{
    // Only horizontal speed is removed; the vertical part stays, so the boat can still rise and
    // fall with the water.
    moveSpeed.x = 0.0f;
    moveSpeed.y = 0.0f;
    CPlacementMatrix& m = GetFullMatrix();
    const float heading = m.GetHeading();
    if (anchorHeading == kNoAnchorHeading) {
        anchorHeading = heading;
        return;
    }
    const CVec3 at = m.position;
    // Wrapping makes the turn take the short way: from heading -3.1 back to 3.1 is -0.083 radians,
    // not 6.2. The position is restored afterwards so that only the rotation changes.
    m.TurnAboutZ(WrapAngle(anchorHeading - heading));
    m.position = at;
}

void CBoatEntity::ControlStep()
{
    soundEmitter.Update();
    AgeWake();
    UpdateBlowUpTimer();

    // The wreck sinks gradually, down to 80 percent of the mass-based unit. For a mass of 2000 the
    // unit is 16 and the floor is 12.8, approached by 0.016 per step. This precedes the status
    // switch, so a far-off wreck that returns early still loses buoyancy.
    const float unitBuoyancy = m_mass * 0.008f;
    if ((m_physicalFlags & kSinking) && buoyancyConstant > unitBuoyancy * 100.0f / 125.0f)
        buoyancyConstant -= m_mass * 0.001f * 0.008f;

    UpdateFade();
    UpdateHornTimer();

    switch (GetStatus()) {
    case VEHICLE_STATUS_PLAYER: {
        // Taking control releases the anchor and forgets its heading, so a later anchoring records
        // a fresh one instead of turning the boat back to an old one.
        boatFlags = static_cast<uint8_t>(boatFlags & ~kFlagAnchored);
        anchorHeading = kNoAnchorHeading;
        // The driver need not be a player's ped. The index is then -1 and no pad is read, but the
        // rest of the step still runs.
        const int32_t player = driver ? CPlayerRecord::IndexOfPed(driver) : -1;
        if (player >= 0) {
            ProcessPlayerControls(player);
            if (m_modelIndex == kPoliceBoat)
                CWeaponInstance::ProcessVehicleGunControl(this);
        }
        ProcessDriverWeapon();
        break;
    }
    case VEHICLE_STATUS_TRAFFIC:
        boatFlags = static_cast<uint8_t>(boatFlags & ~kFlagAnchored);
        anchorHeading = kNoAnchorHeading;
        CTrafficControl::UpdateDrivingMission(this);
        CPhysicalEntity::ControlStep();
        // Traffic boats return before the water model, propeller, damage and fire, so the water
        // flags are set by hand here.
        boatFlags |= kFlagInWater | kFlagRudderInWater;
        m_physicalFlags |= PHYS_IN_WATER;
        return;
    case VEHICLE_STATUS_PHYSICS:
        boatFlags = static_cast<uint8_t>(boatFlags & ~kFlagAnchored);
        anchorHeading = kNoAnchorHeading;
        CTrafficControl::UpdateDrivingMission(this);
        CTrafficControl::ProcessVehicleAI(this);
        break;
    case VEHICLE_STATUS_ABANDONED:
    case VEHICLE_STATUS_WRECKED: {
        boatFlags |= kFlagInWater | kFlagRudderInWater;
        m_physicalFlags |= PHYS_IN_WATER;
        steerAngle = 0.0f;
        SetVehicleFlag(VehicleFlag::handbrake, false);
        gasPedal = 0.0f;
        brakePedal = 0.5f;
        const CVec3 player = CPlayerRecord::GetPosition(0);
        // Far from player 0 the boat is stopped and the step ends before physics, so it stays
        // where it is. The anchor flag is not touched in this case, so a moored boat stays moored.
        if ((GetPosition() - player).LengthSquared() > 150.0f * 150.0f) {
            moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
            turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
            return;
        }
        break;
    }
    default:
        break;
    }

    ProcessPropeller();
    ProcessCollisionDamage();
    ProcessFire();

    // A contact counts as landing when its normal points at least slightly upwards. It is read
    // before the physics step runs.
    const bool landed = m_damageImpulse > 0.0f && m_damageNormal.z > 0.1f;
    CPhysicalEntity::ControlStep();
    ProcessWater(boatHandling, lastWaterLevel, false, landed);
    if (m_modelIndex == kAmphibiousPlane) {
        // Flight begins with the propeller above 0.05 or a speed above about 0.22, as the speed
        // test uses the square. The plane's idle target of 0.18 is enough for the first.
        if (propellerSpeed > 0.05f || moveSpeed.LengthSquared() > 0.05f)
            ProcessFlight(3, kReadFromPad, kReadFromPad, kReadFromPad, kReadFromPad);
    } else if (Cheat(kCheatFlyingBoats)) {
        ProcessFlight(5, kReadFromPad, kReadFromPad, kReadFromPad, kReadFromPad);
    }

    // This comes last so that it overrides the horizontal speed and the turn that physics, water
    // and flight have just produced.
    if (boatFlags & kFlagAnchored)
        HoldAtAnchor();
}

// ---------------------------------------------------------------------------------------------------------------
// Wreck

void CBoatEntity::Wreck(CWorldEntity* culprit, bool)
{
    if (!HasVehicleFlag(VehicleFlag::canBeDamaged))
        return;
    moveSpeed.z += 0.13f;
    // The status changes before the occupants are told and the explosion starts, so whatever they
    // run already finds the boat wrecked, and further fire and collision damage are skipped.
    SetStatus(VEHICLE_STATUS_WRECKED);
    m_physicalFlags |= kSinking;
    if (SgClump* clump = ClumpOf(this))
        SetClumpAtomicFlags(clump, kDamagedLook);
    health = 0.0f;
    blowUpTimer = 0;

    const CVec3 at = GetPosition();
    CGameCamera::ShakeFromPoint(0.4f, at.x, at.y, at.z);
    NotifyOccupantsWrecked();
    vehicleFlags &= ~(VehicleFlag::engineOn | VehicleFlag::lightsOn);
    // Clears bits 3 and 4 of the bomb state and leaves the others.
    bombState = static_cast<uint8_t>(bombState & ~0x18u);
    SetCountedAsPolice(false);
    CExplosionManager::StartExplosion(this, culprit, kExplosionBoat, at);
    CKillFrenzy::RegisterVehicleDestroyed(this, 0);
    ThrowOffPart();
}

void CBoatEntity::ThrowOffPart()
{
    SgAtomic* part = FirstAtomicOf(partFrames[1]);
    // The render flag doubles as a marker: it is cleared at the end of this method, so a part
    // already thrown off is not thrown again.
    if (!part || !(part->base.object.flags & SG_ATOMIC_RENDER))
        return;
    CObjectEntity* object = new CObjectEntity();
    if (!object)
        return;
    SgAtomic* copy = SgAtomicClone(part);
    SgFrame* frame = copy ? SgFrameCreate() : nullptr;
    // The clone and the object are not joined yet, so on failure each has to be freed separately.
    if (!frame) {
        if (copy)
            SgAtomicDestroy(copy);
        delete object;
        return;
    }
    object->SetModelIndexOnly(kFlyOffModel);
    const SgMatrix* world = SgFrameGetWorldMatrix(partFrames[1]);
    object->EnsureMatrix();
    CPlacementMatrix& m = object->GetFullMatrix();
    // The axes are named differently on the two sides: the scene matrix's up is the placement's
    // forward, and its at is the placement's up.
    m.right = CVec3(world->right.x, world->right.y, world->right.z);
    m.forward = CVec3(world->up.x, world->up.y, world->up.z);
    m.up = CVec3(world->at.x, world->at.y, world->at.z);
    m.position = CVec3(world->pos.x, world->pos.y, world->pos.z);
    SgAtomicSetFrame(copy, frame);
    object->m_renderObject = reinterpret_cast<SgObject*>(copy);
    if (CModelDef* def = object->GetModel())
        def->AddRef();

    object->m_mass = 10.0f;
    object->m_turnMass = 25.0f;
    object->m_airResistance = 0.99f;
    object->m_elasticity = 0.1f;
    object->m_field1 = 0.1066667f;
    // A game time 20 seconds ahead of now.
    object->savedWord = CFrameClock::gameTimeMs + 20000;

    const CPlacementMatrix& boat = GetFullMatrix();
    const bool upright = boat.up.z > 0.0f;
    object->moveSpeed = CVec3(moveSpeed.x, moveSpeed.y, upright ? 0.3f : 0.0f);
    object->turnSpeed = CVec3(0.5f, turnSpeed.y * 2.0f, turnSpeed.z * 2.0f);
    // The part is moved one unit away from the boat's centre, and one more along the boat's up
    // axis when upright, so it starts clear of the hull. This precedes the write to the render
    // object, which would otherwise show the old place.
    CVec3 away = m.position - GetPosition();
    away.MakeUnit();
    m.position += away;
    if (upright)
        m.position += boat.up;
    object->WritePlacementToRenderObject();
    object->AddToWorld();
    part->base.object.flags = static_cast<uint8_t>(part->base.object.flags & ~SG_ATOMIC_RENDER);
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing

void CBoatEntity::UpdatePropellerEffects()
{
    const bool inWater = (m_physicalFlags & PHYS_IN_WATER) != 0;
    const float speed = moveSpeed.Length();
    // Effect 0 belongs to blade part 8 and effect 1 to part 10. A model without one of these
    // frames simply goes without that effect.
    for (int32_t i = 0; i < 2; ++i) {
        SgFrame* blade = partFrames[i == 0 ? 8 : 10];
        if (!blade || !m_renderObject)
            continue;
        const CVec3 at = WorldPosition(blade);
        CFxEffectInstance*& fx = propellerFx[i];
        if (!fx) {
            SgMatrix placement{};
            // The effect is created with no parent, in world space, so it has to be moved to the
            // blade on each call.
            placement.right.x = placement.up.y = placement.at.z = 1.0f;
            placement.pos = {at.x, at.y, at.z};
            fx = gFxCore.CreateEffectWithMatrix("boat_prop", &placement, nullptr, false);
            if (!fx)
                continue;
            fx->StartPlaying();
        }
        if (inWater) {
            if (fx->ReadPlayState() == 1) {
                fx->StartPlaying();
            }
            fx->SetLocalPosition(CVec3(at.x, at.y, at.z));
            // The emission rate grows with speed and is full from a speed of 0.5.
            fx->SetRateScale(std::min(2.0f * speed, 1.0f));
        } else {
            // Out of the water the effect only stops emitting; the instance is kept and started
            // again when the boat is back in.
            fx->StopEmitting();
        }
    }
}

void CBoatEntity::PrepareDraw()
{
    CVehicleEntity::PrepareDraw();
    m_lightLevel = 0.5f;

    // The rudders turn against the steering angle.
    for (int32_t rudder : {3, 6, 7})
        TurnPart(partFrames[rudder], 2, -steerAngle);

    propellerAngle += propellerSpeed * CFrameClock::timeStep;
    while (propellerAngle >= kTwoPi)
        propellerAngle -= kTwoPi;
    // Blades fade out as their blurred discs fade in. At rest the blades have alpha 255 and the
    // discs 0; at a speed of 0.1 it is 125 and 25; from about 0.196 the blades are gone and the
    // discs reach 150.
    const int32_t blade =
        static_cast<int32_t>((1.0f - std::min(propellerSpeed * 2.0f / 0.3926991f, 1.0f)) * 255.0f);
    const int32_t disc = blade < 151 ? 150 - blade : 0;
    // Blades and discs use whole multiples of the angle, so nothing jumps when it wraps at a full
    // turn. The second propeller mirrors the first.
    TurnPart(partFrames[8], 1, 2.0f * propellerAngle);
    SetPartAlpha(partFrames[8], blade);
    TurnPart(partFrames[9], 1, -propellerAngle);
    SetPartAlpha(partFrames[9], disc);
    TurnPart(partFrames[10], 1, -2.0f * propellerAngle);
    SetPartAlpha(partFrames[10], blade);
    TurnPart(partFrames[11], 1, propellerAngle);
    SetPartAlpha(partFrames[11], disc);

    if (m_modelIndex == kHatchModel && partFrames[4]) {
        const CVec3 hinge = WorldPosition(partFrames[4]) - GetPosition();
        // The hatch swings on the change from the previous speeds, so this must run before they
        // are overwritten further down.
        hatch.Process(this, previousMoveSpeed, previousTurnSpeed, hinge);
        TurnPart(partFrames[4], hatch.axis, hatch.angle);
    }

    if ((m_modelIndex == 430 || m_modelIndex == 453 || m_modelIndex == 454) && partFrames[1]) {
        // Unlike TurnPart this passes false and a small step, so the rotation builds up from call
        // to call.
        CVehicleEntity::SetFrameRotation(partFrames[1], 2, false, 0.02f * CFrameClock::timeStep);
        // With this cheat on, Draw skips the normal vehicle drawing, so the spinning part is
        // rendered from here.
        if (Cheat(kCheatNoVehicleDraw))
            if (SgAtomic* spinner = FirstAtomicOf(partFrames[1]))
                if (spinner->renderCallback)
                    spinner->renderCallback(spinner);
    }

    previousMoveSpeed = moveSpeed + m_moveCorrection;
    previousTurnSpeed = turnSpeed + m_turnCorrection;

    UpdatePropellerEffects();
    EmitHullSpray(waterImpact.Length());
}

int32_t CBoatEntity::HullQuads(int32_t model, CVec3 corners[2][4])
{
    int32_t n = 0;
    for (const HullQuadRecord& r : kHullQuads) {
        // Stops at two records, which is all the caller's array can hold.
        if (r.model != model || n == 2)
            continue;
        // The order is left and right of the first pair, then left and right of the second. The
        // triangle indices and texture coordinates in DrawHullQuads rely on it.
        corners[n][0] = CVec3(-r.first[0], r.first[1], r.first[2]);
        corners[n][1] = CVec3(r.first[0], r.first[1], r.first[2]);
        corners[n][2] = CVec3(-r.second[0], r.second[1], r.second[2]);
        corners[n][3] = CVec3(r.second[0], r.second[1], r.second[2]);
        ++n;
    }
    return n;
}

void CBoatEntity::DrawHullQuads()
{
    CVec3 corners[2][4];
    const int32_t quads = m_modelIndex == kAmphibiousPlane ? 0 : HullQuads(m_modelIndex, corners);
    if (quads == 0)
        return;
    const auto set = ms_drawHooks.setRenderState;
    SgTexture* shared = CVehicleSharedTextures::white;
    set(RS_TEXTURE_RASTER, reinterpret_cast<intptr_t>(shared ? shared->raster : nullptr));
    set(RS_VERTEX_ALPHA, 1);
    set(RS_FOG_ENABLE, 0);
    set(RS_SRC_BLEND, 1);
    set(RS_DEST_BLEND, 2);
    if (!Cheat(kCheatNoVehicleDraw)) {
        SgMatrix matrix{};
        // The corners are in the boat's space, so the boat's matrix places them in the world.
        GetFullMatrix().WriteSceneMatrix(&matrix);
        static const uint16_t kIndices[6] = {0, 1, 2, 1, 3, 2};
        static const float kUv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
        for (int32_t q = 0; q < quads; ++q) {
            SgIm3DVertex vertices[4] = {};
            for (int32_t i = 0; i < 4; ++i) {
                vertices[i].position = SgV3d{corners[q][i].x, corners[q][i].y, corners[q][i].z};
                vertices[i].colour[0] = vertices[i].colour[1] = vertices[i].colour[2] = vertices[i].colour[3] = 255;
                vertices[i].u = kUv[i][0];
                vertices[i].v = kUv[i][1];
            }
            // The end call is paired with a successful transform only.
            if (SgIm3DTransform(vertices, 4, &matrix, SG_IM3D_VERTEX_UV)) {
                SgIm3DRenderIndexedPrimitive(SG_PRIM_TRI_LIST, kIndices, 6);
                SgIm3DEnd();
            }
        }
    }
    set(RS_FOG_ENABLE, 1);
    set(RS_SRC_BLEND, 5);
    set(RS_DEST_BLEND, 6);
}

void CBoatEntity::Draw()
{
    // The stored time lies 3 seconds ahead of the clock, so readers must not take it as the moment
    // of drawing.
    lastDrawTime = CFrameClock::gameTimeMs + 3000;
    if (!Cheat(kCheatNoVehicleDraw))
        CVehicleEntity::Draw();
    DrawHullQuads();
}

// ---------------------------------------------------------------------------------------------------------------
// Wakes

void CBoatEntity::CollectVisibleWakes()
{
    // Slots are cleared first, so boats that no longer qualify drop out and unfilled slots stay
    // null.
    for (CBoatEntity*& slot : visibleWakes)
        slot = nullptr;
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    if (!pool)
        return;
    const CVec3 camera = CGameCamera::GetPosition();
    CVec3 view = CGameCamera::GetViewDirection();
    view.z = 0.0f;
    const float length = view.Length();
    // Looking straight up or down leaves no horizontal direction. The view then stays zero, along
    // is 0 for each boat, and the distance alone decides.
    if (length > 0.0f)
        view = view / length;

    int32_t filled = 0;
    for (int32_t i = pool->m_count - 1; i >= 0; --i) {
        if (!pool->IsInUse(i))
            continue;
        CVehicleEntity* v = static_cast<CVehicleEntity*>(pool->Slot(i));
        if (v->vehicleKind != 5)
            continue;
        CBoatEntity* boat = dynamic_cast<CBoatEntity*>(v);
        if (!boat || boat->wakeCount == 0)
            continue;
        const CVec3 offset = boat->GetPosition() - camera;
        // This is the signed distance ahead of the camera. A boat 10 units behind gives -10 and
        // passes, since a wake can reach into view from there; one 20 behind is dropped.
        const float along = offset.x * view.x + offset.y * view.y;
        const float distance = HorizontalDistance(boat->GetPosition(), camera);
        if (along < -15.0f || along > 100.0f || distance > 80.0f)
            continue;
        if (filled < kVisibleWakeSlots) {
            visibleWakes[filled++] = boat;
            continue;
        }
        int32_t nearest = 0;
        float nearestDistance = HorizontalDistance(visibleWakes[0]->GetPosition(), camera);
        for (int32_t s = 1; s < kVisibleWakeSlots; ++s) {
            const float d = HorizontalDistance(visibleWakes[s]->GetPosition(), camera);
            if (d < nearestDistance) {
                nearest = s;
                nearestDistance = d;
            }
        }
        if (distance < nearestDistance || boat->GetStatus() == VEHICLE_STATUS_PLAYER)
            visibleWakes[nearest] = boat;
    }
}
