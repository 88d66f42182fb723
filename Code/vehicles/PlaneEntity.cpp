// The plane: player controls with the landing gear and the nozzles, impact damage to its parts, and the wreck that
// first sends an AI plane into its crash spin.
#include "Code/vehicles/PlaneEntity.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleWeapons.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/TrailStreaks.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

constexpr uint32_t kWrecked = 1u << 29;         // second entity flag word
constexpr uint32_t kAircraftFlag = 1u << 24;    // second entity flag word
constexpr uint64_t kVehicleFlagBit10 = 1ull << 10;
constexpr uint64_t kPlaneChasingCopFlag = 1ull << 38;
constexpr uint64_t kPlayerFlaggedPlane = 1ull << 15;
// Components 12 to 24 are the parts an impact can be charged to; NearestComponent walks this
// range, while the damage effects in ProcessFlight cover just 12 to 20.
constexpr int32_t kFirstComponent = 12;
constexpr int32_t kLastComponent = 24;
constexpr int32_t kTail = 16;
constexpr int32_t kFloatPlane = 460;
constexpr int32_t kDriverDoor = 2;
constexpr int32_t kHoverHandlingModel = 425;
constexpr uint16_t kHoverNozzle = 3000;
constexpr int32_t kMouseSensitivityX = 31;   // "MOB_MSX"
constexpr int32_t kMouseSensitivityY = 32;   // "MOB_MSY"
constexpr float kSmokeNearCamera = 80.0f;

// The cast is unchecked and the result can be null, so callers test it before reading values.
// Those values are indexed as [n - 1], which keeps the numbers in the code counting from one.
const CFlyingHandling* FlyingOf(const CVehicleEntity* v) { return static_cast<const CFlyingHandling*>(v->specialHandling); }

bool IsPlayerParty(const CWorldEntity* e)
{
    return e && (e == CPlayerRecord::GetPed(-1) || e == CPlayerRecord::GetVehicle(-1, false));
}

// Turns a part frame to an angle about an axis of its parent's space, keeping its position.
void TurnFrame(SgFrame* frame, CVec3 axis, float angle)
{
    // A model may lack a given part, so a null frame is ignored here and PrepareDraw can pass its
    // part slots without testing them first.
    if (!frame)
        return;
    axis.MakeUnit();
    // The replacing rotation below overwrites the whole frame matrix, position included. The
    // position is therefore copied first and put back by a translation applied after the rotation.
    const SgV3d position = frame->modelling.pos;
    const SgV3d a{axis.x, axis.y, axis.z};
    // Callers work in radians and SgFrameRotate takes degrees: 0.69813174 becomes 40.
    SgFrameRotate(frame, &a, angle * (180.0f / 3.14159265f), SG_COMBINE_REPLACE);
    SgFrameTranslate(frame, &position, SG_COMBINE_POST);
}

} // namespace

CPlaneEntity::CPlaneEntity(int32_t model, uint8_t creationSource) : CCarEntity(model, creationSource, true)
{
    vehicleKind = 4;
    if (model != kHoverPadModel)
        m_physicalFlags |= kAircraftFlag;
    cullDistance = 255;
    vehicleFlags |= kVehicleFlagBit10 | kPlaneChasingCopFlag;
    if (model == kHoverPadModel)
        swingingPanels[0].Init(21, 1, -0.25f);
    // The driver's door of the models that open one: its angle, hinge code and axis.
    struct DoorSetUp {
        int32_t model;
        float angle;
        uint8_t hinge, axis;
    };
    static constexpr DoorSetUp kDoors[] = {{476, 1.8849556f, 19, 1},  {512, 1.8849556f, 19, 1},
                                           {520, 1.8849556f, 19, 1},  {513, 1.8849556f, 19, 1},
                                           {519, -2.3561945f, 18, 1}, {553, -1.2566371f, 20, 2}};
    // A model that is not in the table keeps the driver's door set-up it got from the car
    // constructor.
    for (const DoorSetUp& d : kDoors)
        if (d.model == model) {
            doors[kDriverDoor].openAngle = d.angle;
            doors[kDriverDoor].doorFlags = d.hinge;
            doors[kDriverDoor].axis = d.axis;
        }
    if (model == kNozzleModel)
        nozzle = previousNozzle = kNozzleMax;
    // The wheels hang below gear frames: each rest height moves by the wheel frame's height on its gear minus its
    // height through the whole frame hierarchy, which the wheel lines were built from.
    if (CModelDef* def = CModelDefStore::Get(model); def && def->GetModelType() == MODEL_TYPE_VEHICLE) {
        auto* vehicleDef = static_cast<CVehicleModelDef*>(def);
        for (int32_t i = 0; i < 4; ++i) {
            CVec3 onGear, inModel;
            // Both heights must be found or the wheel keeps its old value. For example, -0.5 on
            // the gear and -1.5 through the hierarchy raise the rest height by 1.0.
            if (vehicleDef->GetWheelPosition(i, &onGear, 1) && vehicleDef->GetWheelPosition(i, &inModel, 0))
                wheelHubHeight[i] += onGear.z - inModel.z;
        }
    }
}

// The plane owns its effects. Those in the weapon array are destroyed at once and the array freed,
// while the thrust and smoke effects are marked for destruction; each of those pointers is cleared
// once released.
CPlaneEntity::~CPlaneEntity()
{
    if (weaponFxArray) {
        for (int32_t i = 0; i < weaponFxCount; ++i)
            if (weaponFxArray[i])
                gFxCore.DestroyEffect(weaponFxArray[i]);
        delete[] weaponFxArray;
        weaponFxArray = nullptr;
    }
    for (CFxEffectInstance*& fx : jetThrustFx)
        if (fx) {
            fx->MarkForDestruction();
            fx = nullptr;
        }
    if (damageSmokeFx) {
        damageSmokeFx->MarkForDestruction();
        damageSmokeFx = nullptr;
    }
    // Ends the tracking of the lock target's reference, which would otherwise still point into
    // this plane after it is gone.
    UntrackRef(lockTarget);
}

// The plane's own switches are settled first, then the car step runs, and sounds, weapons and
// damage smoke follow from its results.
void CPlaneEntity::ControlStep()
{
    if ((m_modelIndex == 512 || m_modelIndex == 513) && GetStatus() == VEHICLE_STATUS_PLAYER &&
        CInputDevices::IsActionJustReleased(HID_MAPPING_TOGGLE_LANDING_GEAR))
        trailOn ^= 1;
    // Tested after the toggle above, so a press made with the engine off, the plane sunk or no
    // driver aboard does not leave the trail on.
    if (!(vehicleFlags & VehicleFlag::engineOn) || IsSunk() || !driver)
        trailOn = 0;
    // The wheels get the same state 2 that SetGearUp gives, set again before each car step so that
    // the step finds them retracted.
    if (m_modelIndex == kFloatPlane)
        for (int32_t w = 0; w < 4; ++w)
            damageState.SetWheelState(w, 2);
    CCarEntity::ControlStep();
    // The stall time of this step makes the engine sound misfire.
    soundEmitter.engineTrouble = static_cast<int16_t>(std::min<uint32_t>(pendingFlightSoundMs, 32767u));
    // Cleared once handed to the sound emitter, so that the next step reports just its own stall
    // time. The emitter's field is 16 bits wide, hence the cap at 32767.
    pendingFlightSoundMs = 0;
    CVehicleWeapons::ProcessVehicleWeapons(this);
    // The hover pad shows no turning wheels.
    if (m_modelIndex == kHoverPadModel)
        for (float& rotation : wheelRotation)
            rotation = 0.0f;
    if (damageSmokeFx) {
        // One unit of timeStep is 20 ms, so the 2000 to 4000 ms set by ApplyImpactDamage last 100
        // to 200 units.
        damageSmokeTime -= static_cast<int32_t>(CFrameClock::timeStep * 20.0f);
        if (CFxEffectInstance* smoke = CFxSystem::PreCreated(CFxSystem::FX_SMOKE_HUGE)) {
            // Two smoke particles leave the effect's local position each step, driven against the
            // direction of travel at five times the plane's speed.
            const CVec3 at(damageSmokeFx->local.pos.x, damageSmokeFx->local.pos.y, damageSmokeFx->local.pos.z);
            const CFxParticleParams look(0.0f, 0.0f, 0.0f, 0.2f, 1.0f, 1.0f, 0.1f);
            smoke->EmitParticle(at, moveSpeed * -5.0f, look, 0, 0.0f, -1.0f, 1.2f, 0.6f);
            smoke->EmitParticle(at, moveSpeed * -5.0f, look, 0, 0.05f, -1.0f, 1.2f, 0.6f);
        }
        if (damageSmokeTime <= 0 || IsSunk()) {
            damageSmokeFx->MarkForDestruction();
            damageSmokeFx = nullptr;
        }
    }
}

bool CPlaneEntity::HasComponent(int32_t component) const
{
    // An installed callback decides alone. It may accept a component that has no frame here, so
    // code that goes on to use partFrames must still test the slot.
    if (hasComponentFrame)
        return hasComponentFrame(this, component);
    return component >= 0 && component < kPartCount && partFrames[component] != nullptr;
}

// Ends the lowering. gearPosition holds both state and direction: 0 is down, 1 is up, values
// between them are rising, and negative values are being lowered towards 0. Its absolute value is
// how far the gear is retracted.
void CPlaneEntity::SetGearDown()
{
    gearPosition = 0.0f;
    if (handling)
        m_airResistance = handling->value3 * 0.5f / 1000.0f;
    for (int32_t w = 0; w < 4; ++w)
        damageState.SetWheelState(w, 0);
}

// Ends the raising. The twelfth flying value scales the drag of the lowered gear: at 0.5 a
// retracted gear halves the air resistance. Without flying data the resistance stays as it was.
void CPlaneEntity::SetGearUp()
{
    gearPosition = 1.0f;
    const CFlyingHandling* fh = FlyingOf(this);
    if (handling && fh)
        m_airResistance = fh->values[12 - 1] * handling->value3 * 0.5f / 1000.0f;
    for (int32_t w = 0; w < 4; ++w)
        damageState.SetWheelState(w, 2);
}

// Dates the take-off 20 seconds back, so that the plane counts as having been in the air for that
// long.
void CPlaneEntity::MarkAirborne() { takeOffTime = CFrameClock::gameTimeMs - 20000; }

bool CPlaneEntity::MayToggleGear() const
{
    // The gear may start or reverse only while all wheel compressions are exactly 1.0; a single
    // differing wheel blocks it.
    for (float c : wheelCompression)
        if (c != 1.0f)
            return false;
    const CFlyingHandling* fh = FlyingOf(this);
    // The twelfth flying value is the drag factor of a raised gear. At 1 or more retracting would
    // gain nothing, and such a plane is treated as having a fixed gear.
    return fh && fh->values[12 - 1] < 1.0f && m_modelIndex != kRemoteModel;
}

// Turns the height above ground and the button into a toggle request, then moves gearPosition one
// step. ProcessPlayerControls calls it, so it runs for a plane under player control.
void CPlaneEntity::UpdateLandingGear(bool buttonReleased, bool accelerating)
{
    const CVec3 p = GetPosition();
    uint8_t found = 0;
    const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, p.x, p.y, p.z);
    // With no ground found below, the plane counts as high, and a gear that is down will be
    // raised.
    const bool low = found && p.z - ground <= kGearToggleHeight;
    bool toggle;
    // At the two end positions height alone can move the gear: low and not accelerating lowers it,
    // high raises it. In all other cases, including a gear in motion, the button decides.
    if (low && !accelerating && gearPosition == 1.0f)
        toggle = true;
    else if (!low && gearPosition == 0.0f)
        toggle = true;
    else
        toggle = buttonReleased;

    const float step = kGearSpeed * CFrameClock::timeStep;
    if (toggle && MayToggleGear()) {
        // Exact comparison with 0 and 1 works because SetGearDown and SetGearUp store those values
        // exactly at the end of travel.
        if (gearPosition == 0.0f) {
            // Starting from step rather than 0 marks the gear as rising. The wheels are switched
            // to state 2 right here, whereas on lowering they return to state 0 only on arrival.
            gearPosition = step;
            for (int32_t w = 0; w < 4; ++w)
                damageState.SetWheelState(w, 2);
        } else if (gearPosition == 1.0f) {
            // Lowering runs from -1 up to 0. With a step of 0.01 it begins at -0.99, which is
            // still 0.99 retracted.
            gearPosition = step - 1.0f;
        } else {
            // Flipping the sign reverses the motion on the spot: rising at 0.3 becomes lowering at
            // -0.3. The absolute value is unchanged, so the gear doors do not jump.
            gearPosition = -gearPosition;
        }
        // This step's movement is already in gearPosition, or is a pure reversal; going on would
        // add a second step.
        return;
    }
    if (gearPosition < 0.0f) {
        gearPosition += step;
        if (gearPosition >= 0.0f)
            SetGearDown();
    } else if (gearPosition > 0.0f && gearPosition < 1.0f) {
        gearPosition += step;
        if (gearPosition >= 1.0f)
            SetGearUp();
    }
}

// Fills in the control values, gear, nozzles and pedals from the player's input. The engine power
// and the flight forces are worked out from them in ProcessFlight.
void CPlaneEntity::ProcessPlayerControls(int32_t player)
{
    CControlPad* pad = CControlPad::ForPlayer(player);
    if (!pad)
        return;
    const float step = CFrameClock::timeStep;
    const bool keyboard = CInputDevices::GetActiveDeviceKind() == 2;

    // Steering sources.
    float rollSource, pitchSource;
    if (keyboard) {
        // Held keys take precedence over the mouse, and right wins over left when both are down.
        if (CInputDevices::IsActionDown(MAPPING_FLIGHT_ALT_RIGHT, nullptr))
            rollSource = 1.0f;
        else if (CInputDevices::IsActionDown(MAPPING_FLIGHT_ALT_LEFT, nullptr))
            rollSource = -1.0f;
        else
            rollSource = 0.12f * CControlPad::mouseCurrent.deltaX;
        // The sensitivity setting maps 0 to a factor of 0.5 and 100 to 1.0. It scales the keys as
        // well as the mouse.
        rollSource *= 0.5f + 0.5f * static_cast<float>(CMobileSettings::GetValue(kMouseSensitivityX)) / 100.0f;
        if (CInputDevices::IsActionDown(MAPPING_FLIGHT_ALT_DOWN, nullptr))
            pitchSource = 1.0f;
        else if (CInputDevices::IsActionDown(MAPPING_FLIGHT_ALT_UP, nullptr))
            pitchSource = -1.0f;
        else
            pitchSource = 0.08f * CControlPad::mouseCurrent.deltaY;
        pitchSource *= 0.5f + 0.5f * static_cast<float>(CMobileSettings::GetValue(kMouseSensitivityY)) / 100.0f;
        if (m_modelIndex == 513) {
            rollSource *= 0.75f;
            pitchSource *= 0.75f;
        }
    } else {
        rollSource = static_cast<float>(pad->GetVehicleSteerX()) / 128.0f;
        pitchSource = static_cast<float>(pad->GetVehicleSteerY()) / 128.0f;
    }
    // The control closes 6.9 percent of the gap to its source per unit of time: from 0 towards 1
    // it reaches 0.069, then about 0.133. The clamp is needed because a quick mouse movement can
    // give a source well beyond 1.
    pitchControl = std::clamp(pitchControl + (pitchSource - pitchControl) * 0.069f * step, -1.0f, 1.0f);
    rollControl = std::clamp(rollControl + (rollSource - rollControl) * 0.069f * step, -1.0f, 1.0f);

    // Rudder and nose wheel.
    const float rudderSource = static_cast<float>(pad->GetVehicleSteerX()) / 128.0f;
    if (m_modelIndex == kHoverPadModel) {
        // The hover pad is smoothed twice in a row. At a step of 1 the gap shrinks to 0.98 * 0.8 =
        // 0.784 of itself, about three times the planes' response.
        rudderControl += (rudderSource - rudderControl) * 0.02f * step;
        rudderControl += (rudderSource - rudderControl) * 0.2f * step;
    } else {
        rudderControl += (rudderSource - rudderControl) * 0.069f * step;
    }
    rudderControl = std::clamp(rudderControl, -1.0f, 1.0f);
    const CPlacementMatrix& m = GetFullMatrix();
    const float f = CVec3::Dot(moveSpeed, m.forward);
    const float lock = handling ? handling->value20 : 0.0f;
    // The nose wheel turns less as forward speed grows, down to a tenth of the lock from speed 0.9
    // on. A lock of 30 degrees with full rudder at speed 0.5 gives -15 degrees, about -0.262
    // radians.
    steerAngle = std::max(1.0f - f, 0.1f) * rudderControl * (lock * -3.14159265f / 180.0f);
    // This comes after the clamp, so a held handbrake can push rudderControl up to 1.5 until the
    // next call clamps it again.
    if (m_modelIndex == kHoverPadModel && pad->GetHandbrakeValue() != 0) {
        steerAngle *= 1.5f;
        rudderControl *= 1.5f;
    }

    // Throttle.
    const int32_t accelerate = pad->GetAccelerateValue(), brake = pad->GetBrakeValue();
    if (keyboard) {
        float a = 0.0f, b = 0.0f;
        const bool ad = CInputDevices::IsActionDown(MAPPING_ACCELERATE, &a);
        const bool bd = CInputDevices::IsActionDown(MAPPING_BRAKE, &b);
        // Holding both keys cancels out to zero; the brake alone gives a negative throttle.
        throttleControl = ad && bd ? 0.0f : (ad ? a : (bd ? -b : 0.0f));
    } else {
        throttleControl = static_cast<float>(accelerate - brake) / 255.0f;
    }

    // Whether the player accelerates is taken from the pad's value on the keyboard path too, not
    // from the action read above.
    UpdateLandingGear(CInputDevices::IsActionJustReleased(HID_MAPPING_TOGGLE_LANDING_GEAR), accelerate > 0);

    // Nozzles.
    if (m_modelIndex == kNozzleModel) {
        previousNozzle = nozzle;
        float value = nozzle;
        if (keyboard) {
            // On the keyboard the nozzles keep travelling in the current direction until they
            // reach an end. Releasing the descend key reverses them, which shows from the next
            // call because the move is made first.
            value = std::clamp(value + keyboardNozzleDirection * 25.0f * step, 0.0f, static_cast<float>(kNozzleMax));
            if (CInputDevices::IsActionJustReleased(MAPPING_FLIGHT_DESCEND))
                keyboardNozzleDirection = -keyboardNozzleDirection;
        } else {
            // Accelerating swings the nozzles towards 0 once the plane moves forward faster than
            // 0.15, and braking swings them back below 0.88. Between those speeds either input
            // works.
            if (f > 0.15f && accelerate > 0)
                value = std::max(value - 25.0f * step, 0.0f);
            if (f < 0.88f && brake > 0)
                value += 25.0f * step;
        }
        // The value is already kept from going below 0, which the unsigned conversion relies on;
        // the upper limit is applied here.
        nozzle = static_cast<uint16_t>(std::min(value, static_cast<float>(kNozzleMax)));
    }

    // Pedals.
    vehicleFlags &= ~VehicleFlag::handbrake;
    // The plane is driven by the throttle in ProcessFlight and not through its wheels, so the gas
    // pedal stays at zero.
    gasPedal = 0.0f;
    // Braking has full effect up to a forward speed of 0.35 and half effect above it. A nearly
    // still plane with almost no input gets half brakes, which keeps it from rolling away.
    if (f > 0.0f && brake > 0)
        brakePedal = static_cast<float>(brake) / 255.0f * (f > 0.35f ? 0.5f : 1.0f);
    else if (moveSpeed.Length() < 0.1f && brake <= 9 && accelerate < 10)
        brakePedal = 0.5f;
    else
        brakePedal = 0.0f;

    // Runs last because it overrides the pedals chosen above. With the pad disabled the plane is
    // held on full brakes and its speed cut to 0.28 at most, direction kept: a speed of 0.56 is
    // halved.
    if (pad->disableFlags) {
        vehicleFlags |= VehicleFlag::handbrake;
        gasPedal = 0.0f;
        brakePedal = 1.0f;
        if (CPlayerPedEntity* ped = dynamic_cast<CPlayerPedEntity*>(CPlayerRecord::GetPed(player)))
            ped->ScatterNearbyTraffic();
        const float length = moveSpeed.Length();
        if (length > 0.28f)
            moveSpeed *= 0.28f / length;
    }
}

void CPlaneEntity::ProcessFlight()
{
    const float step = CFrameClock::timeStep;
    // Written as a negated test so that an invalid number is turned away along with zero and
    // negative steps.
    if (!(step > 0.0f))
        return;
    const float stepMs = step * 20.0f;
    // This clock runs at 0.25 to 1.75 times real time, redrawn each step and averaging real time,
    // so the throttle stutter built on it has no steady beat.
    flightTime += static_cast<uint32_t>((0.25f + 1.5f * GameRandomUnit()) * stepMs);
    const uint8_t status = GetStatus();
    // Damage effects gather in these biases and are added only in the flight call. Put into the
    // stored controls they would build up from step to step.
    float rudderBias = 0.0f, pitchBias = 0.0f, rollBias = 0.0f;

    // A badly damaged player plane has components 12 and 13 set to damage level 2 and is then
    // forced to roll over and dive.
    if (health < 250.0f && status == VEHICLE_STATUS_PLAYER) {
        damageState.SetAircraftPartState(12, 2);
        damageState.SetAircraftPartState(13, 2);
        float a = 0.0f;
        if (m_matrix) {
            const CVec3& r = m_matrix->right;
            const float across = std::sqrt(r.x * r.x + r.y * r.y);
            // The roll angle, over the full circle. Level wings give 0 and a wing pointing
            // straight up gives a quarter turn; upside down the horizontal length is negated, so
            // level wings give half a turn instead of 0 again.
            a = std::atan2(r.z, m_matrix->up.z < 0.0f ? -across : across);
        }
        // The roll is forced until the plane is 135 degrees over. The pitch joins in past 90
        // degrees, when the plane is already on its back.
        if (!m_matrix || std::fabs(a) < 0.75f * 3.14159265f)
            rollBias += 0.75f;
        rudderBias += 0.5f;
        if (std::fabs(a) > 3.14159265f / 2.0f)
            pitchBias += 0.5f;
    }

    float throttleBias = 0.0f;
    if (m_modelIndex != kRemoteModel) {
        const float speed = moveSpeed.Length();
        // The airflow factor grows with speed and is full from one third upwards, so damaged
        // surfaces hardly disturb a slow plane.
        const float m = std::min(3.0f * speed, 1.0f);
        const bool seen = status == VEHICLE_STATUS_PLAYER ||
                          (GetPosition() - CGameCamera::cameraMatrix.position).Length() < kSmokeNearCamera;
        for (int32_t c = 12; c <= 20; ++c) {
            const int32_t level = damageState.AircraftPartState(c);
            if (level <= 0 || !HasComponent(c))
                continue;
            const float L = static_cast<float>(level);
            const float G = m * L * L;
            auto shake = [&](float& control) {
                // Level 1 leaves 80 percent of the control and level 2 leaves 60. The stored
                // control itself is reduced, so the loss repeats each step against the smoothing
                // of the input.
                control *= 1.0f - 0.2f * L;
                // The jitter grows with the square of the damage level: at full airflow and a step
                // of 1 it reaches 0.05 either way for level 1 and 0.2 for level 2.
                control += step * G * (0.1f * GameRandomUnit() - 0.05f);
            };
            float E = 0.0f;
            // Component 16 acts on the rudder, 17 and 18 on the pitch, 19 and 20 on the roll, and
            // 12 to 15 on the throttle, which is the default here.
            float* bias = &throttleBias;
            if (c == 16) {
                shake(rudderControl);
                E = 0.2f * L;
                bias = &rudderBias;
            } else if (c == 17 || c == 18) {
                shake(pitchControl);
                E = 0.15f * L;
                bias = &pitchBias;
            } else if (c == 19 || c == 20) {
                shake(rollControl);
                E = 0.25f * L;
                bias = &rollBias;
            } else {
                // The sine minus one lies between -2 and 0, so the stutter can take throttle away
                // but not add any. One swing lasts 2500 on the uneven flight clock.
                if (throttleControl > 0.0f)
                    throttleControl += 0.2f * L * L * step * (1.6f * GameRandomUnit() + 0.2f) *
                                       (std::sin(2.0f * 3.14159265f * static_cast<float>(flightTime) / 2500.0f) - 1.0f);
                E = 0.5f * L;
            }
            // A loose surface flaps in the airflow and adds its swing to the input.
            for (CVehicleLoosePanel& panel : swingingPanels)
                if (panel.partId == c) {
                    // The looser the part and the faster the air, the harder the panel is shaken.
                    // PrepareDraw then integrates the swing, and the resulting offset feeds back
                    // into the bias.
                    panel.offsetSpeeds[1] += step * G * (0.004f * GameRandomUnit() - 0.002f);
                    *bias += (c == 19 ? 10.0f : -10.0f) * panel.offsets[1];
                    // ApplyImpactDamage gives a component one panel slot at most, so the search
                    // can end here.
                    break;
                }
            // Above speed 0.1 a damaged part smokes at each step, below that in about one step out
            // of eight. Other planes do so only near the camera, to spare the particle budget.
            if (E > 0.0f && !IsSunk() && (m > 0.3f || (GameRandom() & 7) == 0) && seen)
                EmitPartSmoke(c, E);
        }
    }

    const bool driven = status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_PHYSICS ||
                        status == VEHICLE_STATUS_REMOTE;
    if (driven) {
        const float t = throttleControl;
        // Throttle 1 aims at full power, 0 at idle and -1 at the lowest power, with a straight
        // line on either side of idle.
        float target = t > 0.0f ? kIdlePower + t * (kFullPower - kIdlePower)
                                : kIdlePower + t * (kIdlePower - kLowestPower);
        if (status != VEHICLE_STATUS_PHYSICS) {
            float excess = 0.0f, second = 0.0f;
            CeilingExcess(m_modelIndex == kRemoteModel ? 1 : 3, GetPosition().z, &excess, &second);
            if (excess > 0.0f) {
                // Power fades out over the first 50 units above the ceiling, as the lift does.
                target *= std::max(1.0f - excess / 50.0f, 0.0f);
                throttleControl = std::max(throttleControl - excess / 25.0f, -1.0f);
            }
        }
        enginePower += (target - enginePower) * kPowerSmoothing * step;
        // Water stops the engine at once, past the smoothing, and clears the engine flag before it
        // is read below.
        if (IsSunk()) {
            enginePower = 0.0f;
            throttleControl = 0.0f;
            vehicleFlags &= ~VehicleFlag::engineOn;
        }
        const bool engine = (vehicleFlags & VehicleFlag::engineOn) != 0;
        const float rudder = rudderControl + rudderBias, pitch = pitchControl + pitchBias;
        const float roll = rollControl + rollBias, throttle = throttleControl + throttleBias;
        if (m_modelIndex == kRemoteModel) {
            if (engine && !IsSunk())
                CVehicleEntity::ProcessFlight(1, rudder, pitch, roll, throttle);
        } else if (engine && (enginePower > kLowestPower || moveSpeed.LengthSquared() > 0.05f)) {
            if (status == VEHICLE_STATUS_PLAYER && m_modelIndex == kNozzleModel && nozzle >= kHoverNozzle) {
                // Hovering on the nozzles flies with the helicopter's handling.
                void* own = specialHandling;
                if (CModelDef* def = CModelDefStore::Get(kHoverHandlingModel);
                    def && def->GetModelType() == MODEL_TYPE_VEHICLE)
                    specialHandling = CHandlingData::Store().FlyingHandlingFor(
                        static_cast<CVehicleModelDef*>(def)->handlingIndex);
                if (throttleControl > 0.0f || WheelsOnGround() < 4 || !(m_physicalFlags & PHYS_IN_WATER))
                    CVehicleEntity::ProcessFlight(6, rudder, pitch, -roll, throttle * 0.25f);
                specialHandling = own;
            } else {
                CVehicleEntity::ProcessFlight(3, rudder, pitch, roll, throttle);
            }
        }
    } else if (enginePower > step * 0.001f) {
        enginePower -= step * (enginePower > kIdlePower ? 0.003f : 0.001f);
        m_counterByte = 0;   // the winding engine keeps the plane awake
    } else {
        enginePower = 0.0f;
        // The engine flag stays set while the power runs down and is cleared once it is gone.
        vehicleFlags &= ~VehicleFlag::engineOn;
    }
}

void CPlaneEntity::EmitPartSmoke(int32_t component, float spread)
{
    CFxEffectInstance* smoke = CFxSystem::PreCreated(CFxSystem::FX_SMOKE_HUGE);
    if (!smoke || component >= kPartCount || !partFrames[component])
        return;
    // The part's position is taken within the plane and carried to the world by the plane's
    // matrix, then scattered by up to spread along each axis so the smoke does not form a thin
    // line.
    const SgV3d& local = partFrames[component]->modelling.pos;
    CVec3 at = MultiplyPoint(GetFullMatrix(), CVec3(local.x, local.y, local.z));
    at.x += spread * (2.0f * GameRandomUnit() - 1.0f);
    at.y += spread * (2.0f * GameRandomUnit() - 1.0f);
    at.z += spread * (2.0f * GameRandomUnit() - 1.0f);
    // Drawn in order: a constructor's arguments are evaluated in no fixed order.
    const float vx = 12.5f * moveSpeed.x * (0.9f + 0.2f * GameRandomUnit());
    const float vy = 12.5f * moveSpeed.y * (0.9f + 0.2f * GameRandomUnit());
    const float vz = 12.5f * moveSpeed.z * (0.9f + 0.2f * GameRandomUnit());
    const CVec3 velocity(vx, vy, vz);
    smoke->EmitParticle(at, velocity, CFxParticleParams(0.0f, 0.0f, 0.0f, 0.2f, 1.0f, 1.0f, spread), 0, 0.0f, -1.0f,
                        1.2f, 0.6f);
}

// The hinge line runs from the part's own origin to a marker in the model. A part at (2, -1, 0)
// with its marker at (5, -1, 0) gives (3, 0, 0); the length does not matter because TurnFrame
// normalises it.
CVec3 CPlaneEntity::HingeAxis(int32_t part, int32_t dummy, const CVec3& fallback) const
{
    CModelDef* def = CModelDefStore::Get(m_modelIndex);
    if (!def || def->GetModelType() != MODEL_TYPE_VEHICLE || part >= kPartCount || !partFrames[part])
        return fallback;
    const CVehicleStructure* structure = static_cast<CVehicleModelDef*>(def)->structure;
    if (!structure)
        return fallback;
    const CVec3& d = structure->dummies[dummy];
    // A marker at the origin counts as not placed in the model, and the fallback axis applies.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return fallback;
    const SgV3d& at = partFrames[part]->modelling.pos;
    return d - CVec3(at.x, at.y, at.z);
}

void CPlaneEntity::PrepareDraw()
{
    CVehicleEntity::PrepareDraw();
    PlaceWheel(4, 1);
    PlaceWheel(7, 1);
    PlaceWheel(2, 1);
    PlaceWheel(5, m_modelIndex == kNozzleModel ? 3 : 1);

    constexpr float kTurn = 6.2831853f;
    propellerAngle += enginePower * CFrameClock::timeStep;
    // Keeps the angle between 0 and one full turn: 7.0 becomes about 0.717. Rounding down rather
    // than truncating also handles a negative angle.
    propellerAngle -= kTurn * std::floor(propellerAngle / kTurn);

    // The control surfaces follow the controls only in the statuses up to physics; in later ones
    // they stay where they were last turned.
    if (GetStatus() <= VEHICLE_STATUS_PHYSICS) {
        TurnFrame(partFrames[kRudderPart], HingeAxis(kRudderPart, kRudderDummy, CVec3(0, 0, 1)),
                  rudderControl * 0.69813174f);
        const CVec3 aileron = HingeAxis(kAileronPart, kAileronDummy, CVec3(1, 0, 0));
        // With the gear not fully up the ailerons of a plane with flaps also drop and reach back as flaps.
        const CFlyingHandling* flying = FlyingOf(this);
        const bool flaps = flying && flying->values[13 - 1] > 1.0f && std::fabs(gearPosition) < 1.0f &&
                           (partFrames[kFirstGearDoorPart] || partFrames[kFirstGearDoorPart + 1]);
        // The droop is 0.3 radians with the gear down, 0.15 half way and nothing with the gear up.
        const float drop = flaps ? 0.3f * (1.0f - std::fabs(gearPosition)) : 0.0f;
        TurnFrame(partFrames[kAileronPart], aileron, rollControl * -0.5235988f + drop);
        // The second aileron turns about the mirrored axis. With a hinge along x the same roll
        // angle moves it the opposite way, while the droop, whose sign is flipped here, lowers
        // both ailerons together.
        TurnFrame(partFrames[kAileronPart + 1], CVec3(-aileron.x, aileron.y, aileron.z),
                  rollControl * -0.5235988f - drop);
        // The stretch scales a single matrix component, which fits only a hinge lying exactly
        // along x. TurnFrame has just rebuilt the orientation, so the factor of up to 1.5 does not
        // pile up from one draw to the next.
        if (flaps && aileron.x != 0.0f && aileron.y == 0.0f && aileron.z == 0.0f) {
            const float k = 0.5f * (1.0f - std::fabs(gearPosition));
            for (int32_t i = 0; i < 2; ++i)
                if (SgFrame* frame = partFrames[kAileronPart + i])
                    frame->modelling.up.y *= 1.0f + k;
        }
        const CVec3 elevator = HingeAxis(kElevatorPart, kElevatorDummy, CVec3(1, 0, 0));
        TurnFrame(partFrames[kElevatorPart], elevator, pitchControl * 0.43633232f);
        TurnFrame(partFrames[kElevatorPart + 1], CVec3(-elevator.x, elevator.y, elevator.z),
                  pitchControl * 0.43633232f);
    }

    // Whole multiples of the wrapped angle, so that the propellers do not jump when propellerAngle
    // passes a full turn. A negative factor turns the other way.
    static constexpr float kPropellerTurns[4] = {2.0f, -1.0f, -2.0f, 1.0f};
    for (int32_t i = 0; i < 4; ++i) {
        SgFrame* frame = partFrames[kFirstPropellerPart + i];
        TurnFrame(frame, CVec3(0, 1, 0), kPropellerTurns[i] * propellerAngle);
        if (SgAtomic* a = FirstAtomicOf(frame))
            SetPartMaterialByte(a, i % 2 == 0 ? 255 : 0);
    }

    // Gear doors open with the gear's travel.
    struct GearDoor {
        // Radians turned when the gear is fully up, scaled by how far it is retracted; with the
        // gear down the door is at angle 0. An angle of 0 in the table means there is no door to
        // turn in that slot.
        float angle;
        bool aboutY;
    };
    struct GearDoors {
        int32_t model;
        GearDoor doors[4];
    };
    static constexpr GearDoors kGearDoors[] = {
        {476, {{-1.4835298f, true}, {1.4835298f, true}, {0.0f, false}, {0.0f, false}}},
        {519, {{-1.4835298f, true}, {1.4835298f, true}, {2.268928f, false}, {0.0f, false}}},
        {577, {{-1.4835298f, true}, {1.4835298f, true}, {2.268928f, false}, {0.0f, false}}},
        {520, {{-1.5707964f, false}, {-1.5707964f, false}, {-1.3962635f, false}, {2.268928f, false}}},
        {553, {{1.308997f, false}, {1.308997f, false}, {0.0f, false}, {0.0f, false}}},
        {592, {{2.268928f, false}, {2.268928f, false}, {-2.268928f, false}, {0.0f, false}}},
    };
    for (const GearDoors& g : kGearDoors) {
        if (g.model != m_modelIndex)
            continue;
        for (int32_t i = 0; i < 4; ++i)
            if (g.doors[i].angle != 0.0f)
                TurnFrame(partFrames[kFirstGearDoorPart + i], g.doors[i].aboutY ? CVec3(0, 1, 0) : CVec3(1, 0, 0),
                          g.doors[i].angle * std::fabs(gearPosition));
    }

    // The jet's nozzles turned down blow dust or spray off the ground below, stronger with the throttle.
    if (m_modelIndex == kNozzleModel && (vehicleFlags & VehicleFlag::engineOn) && nozzle >= kHoverNozzle)
        UpdateRotorDust((throttleControl + 1.0f) / 2.0f, 2.0f);

    // Loose panels swing with the change of speed since the last frame.
    for (int32_t i = 0; i < kSwingingPanelCount; ++i) {
        CVehicleLoosePanel& panel = swingingPanels[i];
        // A free panel slot holds part 0xFFFF and fails the range test, so just the slots in use
        // are moved.
        if (panel.partId < kPartCount && partFrames[panel.partId])
            panel.Process(this, partFrames[panel.partId], prevMoveSpeed, prevTurnSpeed, 0.03f, 0.98f);
    }
    // Stored after the panels are processed, since they need the old speeds to see the change. The
    // corrections are included so that a position correction does not show up as a jolt.
    prevMoveSpeed = moveSpeed + m_moveCorrection;
    prevTurnSpeed = turnSpeed + m_turnCorrection;
    const bool airliner = m_modelIndex == 577 || m_modelIndex == 592;
    CShadowStore::QueueVehicleShadow(this, m_modelIndex == kHoverPadModel ? 0 : (airliner ? 5 : 3));

    // Wing-tip trails, brighter the faster the air flows across the wings.
    if (m_modelIndex != kRemoteModel && m_modelIndex != kHoverPadModel && !IsSunk()) {
        const CFlyingHandling* flying = FlyingOf(this);
        const CVehicleStructure* structure = nullptr;
        if (CModelDef* def = CModelDefStore::Get(m_modelIndex); def && def->GetModelType() == MODEL_TYPE_VEHICLE)
            structure = static_cast<CVehicleModelDef*>(def)->structure;
        if (flying && structure) {
            const CPlacementMatrix& m = GetFullMatrix();
            // The speed through the wing plane, scaled by the eleventh flying value. The trail
            // stays invisible until the product passes 32: 0.1 across the wings with a value of
            // 0.1 gives 64 - 32 = 32. It is clamped before the cast so that high speeds do not
            // wrap to a faint trail.
            const float lift = std::fabs(CVec3::Dot(moveSpeed, m.up)) * flying->values[11 - 1] * 6400.0f - 32.0f;
            const uint8_t alpha = static_cast<uint8_t>(std::clamp(lift, 0.0f, 255.0f));
            const CVec3 tip = structure->dummies[kWingTipDummy];
            const CColourRgba colour{255, 255, 255, alpha};
            for (int32_t side = 0; side < 2; ++side) {
                // The model marks one wing tip and the other is its mirror image. Two points 0.1
                // apart across the wing give the streak its width.
                const float x = side == 0 ? tip.x : -tip.x;
                const float inward = side == 0 ? -0.1f : 0.1f;
                const CVec3 a = MultiplyPoint(m, CVec3(x, tip.y, tip.z));
                const CVec3 b = MultiplyPoint(m, CVec3(x + inward, tip.y, tip.z));
                // The plane's address plus 0 or 1 gives each wing tip an id of its own that stays
                // the same from frame to frame; the address is not read through.
                CTrailStreaks::Register(reinterpret_cast<const char*>(this) + side, colour.r, colour.g, colour.b,
                                        colour.a, a.x, a.y, a.z, b.x, b.y, b.z);
            }
        }
    }

    // The amphibious plane throws spray off its hull while it is in the water, as strong as the water holds it up.
    if (m_modelIndex == kFloatPlane && (m_physicalFlags & PHYS_IN_WATER))
        EmitHullSpray(buoyancyLength);
}

void CPlaneEntity::Draw()
{
    lastDrawTime = CFrameClock::gameTimeMs + 3000;
    CVehicleEntity::Draw();
}

void CPlaneEntity::Repair()
{
    damageState.Reset();
    // Done after the reset, which would otherwise wipe the door states again.
    if (handling && (handling->FlagByte() & 1))
        for (int32_t door = 2; door <= 5; ++door)
            damageState.SetDoorState(door, 4);
    vehicleFlags &= ~VehicleFlag::showsPartDamage;
}

void CPlaneEntity::ShowPartDamage() { vehicleFlags &= ~VehicleFlag::showsPartDamage; }

int32_t CPlaneEntity::NearestComponent(const CVec3& point) const
{
    // Answers -1 if the plane has no component within 1000 units of the point. On equal distances
    // the lower number is kept.
    int32_t best = -1;
    float bestDistance = 1000.0f;
    for (int32_t c = kFirstComponent; c <= kLastComponent; ++c) {
        if (!HasComponent(c))
            continue;
        // A component known only to the callback has no frame, so it is measured from the plane's
        // own position.
        CVec3 at = GetPosition();
        if (c < kPartCount && partFrames[c]) {
            const SgV3d& p = partFrames[c]->modelling.pos;
            const CPlacementMatrix& m = const_cast<CPlaneEntity*>(this)->GetFullMatrix();
            at = m.position + m.right * p.x + m.forward * p.y + m.up * p.z;
        }
        const float d = (at - point).Length();
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

int32_t CPlaneEntity::ChooseDamagedComponent(int32_t component) const
{
    // A tail hit is spread at random over those of components 16 to 18 that are present. The array
    // holds exactly these three, so widening the loop means widening the array.
    if (component != kTail)
        return component;
    int32_t choices[3];
    int32_t n = 0;
    for (int32_t c = 16; c <= 18; ++c)
        if (HasComponent(c))
            choices[n++] = c;
    return n > 0 ? choices[GameRandom() % n] : component;
}

// Works in stages: who may harm the plane, how hard the hit was, the loss of health, then either
// the wreck or damage to one part. ControlStep and ProcessFlight show the results later as smoke
// and disturbed controls.
void CPlaneEntity::ApplyImpactDamage(int32_t piece, CWorldEntity* other, const CVec3& point, const CVec3& normal,
                                     int32_t weaponType, float impulse)
{
    if (m_modelIndex == kHoverPadModel) {
        CCarEntity::ApplyImpactDamage(piece, other, point, normal, weaponType, impulse);
        return;
    }
    if (!(vehicleFlags & VehicleFlag::canBeDamaged))
        return;
    const bool playerPlane = GetStatus() == VEHICLE_STATUS_PLAYER;
    if (!playerPlane && (m_physicalFlags & PHYS_ONLY_PLAYER_HARMS) && !IsPlayerParty(other))
        return;

    // Type 49 is a collision: the control step's collision record (no impulse of its own) or a crush.
    const bool weaponHit = weaponType >= 0 && weaponType != kCollisionDamageType;
    // Heavier planes take harder hits: twice the reference mass doubles both thresholds. A lighter
    // plane wrecks more easily, but its threshold for part damage does not fall below the base
    // value.
    const float massScale = handling ? handling->mass / kReferenceMass : 1.0f;
    float v, weight;
    if (!weaponHit) {
        // A crush passes its own impulse; zero means the one recorded by the collision is used.
        // Contact with a ped does no damage.
        v = impulse != 0.0f ? impulse : m_damageImpulse;
        if (!(v > 0.0f) || (m_physicalFlags & PHYS_IMMUNE_TO_IMPACTS) || (other && other->GetType() == ENTITY_TYPE_PED))
            return;
        weight = 1.0f;
    } else {
        // Four weapon types go on from here and the rest are ignored.
        if (weaponType != 19 && weaponType != 20 && weaponType != 21 && weaponType != 51)
            return;
        bool ranged = false;
        if (!CanTakeDamageFrom(other, weaponType, &ranged))
            return;
        // These weapons take no health here. They reach the part damage further down because
        // weaponHit stands in for the speed threshold.
        v = 0.0f;
        weight = 0.333f;
    }
    const float partThreshold = kPartDamageSpeed * std::max(massScale, 1.0f);
    const float wreckThreshold = kWreckSpeed * massScale;

    const float multiplier = handling ? handling->value29 : 1.0f;
    const bool flagged = HasVehicleFlag(kPlayerFlaggedPlane);
    // With an impact of 100 and a multiplier of 1 a player's plane loses 50, another plane 25, and
    // one struck by the player's vehicle about 66.7. The plane flag cuts this to about 16.7 for
    // the player and 8.3 for others.
    float divisor;
    if (playerPlane)
        divisor = flagged ? 6.0f : 2.0f;
    else if (flagged)
        divisor = 12.0f;
    else
        divisor = other && other == CPlayerRecord::GetVehicle(-1, false) ? 1.5f : 4.0f;
    const float loss = v * multiplier / divisor;
    // Health stops at exactly 1.0, which the next test reads as the signal to wreck the plane. A
    // plane already at 0, as Wreck leaves one in its crash spin, is skipped so that it is not
    // lifted back to 1.
    if (health > 0.0f && loss > 0.0f)
        health = std::max(health - loss, 1.0f);

    if (v > wreckThreshold || health == 1.0f) {
        Wreck(this, false);
        return;
    }
    // Parts break only on planes heavier than 1000, from one of the weapons above or an impact
    // over the part threshold.
    if (!(weaponHit || v > partThreshold) || GetStatus() == VEHICLE_STATUS_WRECKED || !handling ||
        !(handling->mass > 1000.0f))
        return;
    int32_t component = NearestComponent(point);
    if (component < 0)
        return;
    component = ChooseDamagedComponent(component);
    // If the part's damage does not progress, nothing further happens and no new smoke is started.
    if (!damageState.ProgressAircraftPartDamage(component))
        return;
    const uint8_t level = damageState.AircraftPartState(component);
    if (level == 1 && component >= 16 && component <= 22) {
        bool swinging = false;
        // A part that already has a panel must not take a second slot, as ProcessFlight uses the
        // first match. With all slots taken the part is damaged but does not swing.
        for (const CVehicleLoosePanel& p : swingingPanels)
            swinging = swinging || p.partId == component;
        if (!swinging)
            for (CVehicleLoosePanel& p : swingingPanels)
                if (p.partId == 0xFFFF) {
                    p.Init(component, 0, -0.02f);
                    break;
                }
    } else if (level == 2 && component < kPartCount && partFrames[component]) {
        // The part disappears by losing its render flag. Its frame stays, so it still counts as a
        // component and can go on smoking from its place.
        if (SgAtomic* a = FirstAtomicOf(partFrames[component]))
            a->base.object.flags &= static_cast<uint8_t>(~SG_ATOMIC_RENDER);
    }
    damageState.ApplyComponentDamage(this, component, weight * v);
    // The old effect is let go before its pointer is overwritten, otherwise nothing would end it.
    if (damageSmokeFx)
        damageSmokeFx->MarkForDestruction();
    damageSmokeFx = gFxCore.CreateEffectByName("fire_med", GetPosition(), nullptr, false);
    if (damageSmokeFx)
        damageSmokeFx->StartPlaying();
    damageSmokeTime = 2000 + static_cast<int32_t>(GameRandom() % 2001);
}

// A plane not flown by the player is wrecked in two calls: the first starts the crash spin and a
// later one, finding that mission set, blows it up. The player's plane and the remote-controlled
// models go straight to the end.
void CPlaneEntity::Wreck(CWorldEntity* culprit, bool)
{
    if (!(vehicleFlags & VehicleFlag::canBeDamaged))
        return;
    // Read before SetStatus below replaces it, as the steps in between depend on who was flying.
    const uint8_t status = GetStatus();
    const bool remoteModel = IsRemoteControlModel();
    if (status != VEHICLE_STATUS_PLAYER && driveState.driveMission != DriveMission::FallingSpinA && !remoteModel) {
        driveState.driveMission = DriveMission::FallingSpinA;
        health = 0.0f;
        return;
    }
    if (culprit && IsPlayerParty(culprit)) {
        CPlayerRecord& record = CPlayerRecord::Get(-1);
        record.mayhemCount += 20;
        record.chaosLevel += 10.0f;
    }
    // The player's plane kills its occupants, stops dead and leaves view and collision, while any
    // other plane stays in the world and is thrown upwards a little.
    if (status == VEHICLE_STATUS_PLAYER) {
        if (driver)
            driver->SetPedFlag(PED_FLAG_FATAL_CRASH, true);
        for (CPedEntity* p : passengers)
            if (p)
                p->SetPedFlag(PED_FLAG_FATAL_CRASH, true);
        m_flags &= ~(ENTITY_FLAG_USES_COLLISION | ENTITY_FLAG_VISIBLE);
        moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    } else {
        moveSpeed.z += 0.13f;
    }
    trailOn = 0;
    SetStatus(VEHICLE_STATUS_WRECKED);
    m_physicalFlags |= kWrecked;
    wreckTime = CFrameClock::gameTimeMs;
    damageState.ApplyBlowUpDamage(0);
    BlowUpAircraft(culprit, remoteModel);
}
