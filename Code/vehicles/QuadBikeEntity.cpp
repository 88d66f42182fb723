// The quad bike: the rider's lean, air control, the stabiliser, the handlebars and the drawn suspension arms.
#include "Code/vehicles/QuadBikeEntity.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/paths/CarRecordings.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/MotorbikeEntity.h"

namespace {

// Turns the player's input into the motion and the drawn pose of a quad. For a player-driven quad,
// ProcessDriverControl reads the controls first, then applies the lean torque, the air control and
// the handlebar smoothing in that order. ControlStep damps pitch and roll before the car's own
// step. The parts share the rider state, which holds the lean and the handlebar angle, and the
// wheel compressions, where 1 means that a wheel touches nothing. PrepareDraw later poses the
// frames from the hub heights and the smoothed handlebar angle.
constexpr int32_t kCheatDriveOnWater = 41;
constexpr int32_t kTaskCarWaitToSlowDown = 809;
constexpr int32_t kTaskCarDraggedOut = 823;
constexpr int32_t kTaskLeaveQuad = 825;

// The bike handling values the quad reads, by their place on a bike handling line.
namespace QuadHandling {
// Places count from 1, so place 4 reads values[3]. Without a record each value is 0, which leaves
// the wheelie and stoppie torques at zero.
float Value(const CBikeHandling* h, int32_t n) { return h ? h->values[n - 1] : 0.0f; }
float ForwardPitchLimit(const CBikeHandling* h) { return Value(h, 1); }
float StoppieFactor(const CBikeHandling* h) { return Value(h, 2); }
float BackPitchLimit(const CBikeHandling* h) { return Value(h, 3); }
float WheelieFactor(const CBikeHandling* h) { return Value(h, 4); }
float SteeringFactor(const CBikeHandling* h) { return Value(h, 6); }
float HandlebarSmoothing(const CBikeHandling* h) { return Value(h, 7); }
float WheelieBalance(const CBikeHandling* h) { return Value(h, 11); }
float StoppieBalance(const CBikeHandling* h) { return Value(h, 12); }
} // namespace QuadHandling

CVehicleModelDef* VehicleModel(int32_t model)
{
    // The model type is checked before the cast, so a missing model or one of another type gives
    // null.
    CModelDef* def = CModelDefStore::Get(model);
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def) : nullptr;
}

bool RunsTask(const CPedEntity* ped, int32_t type)
{
    return ped && ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(type) != nullptr;
}

} // namespace

// A model without a vehicle definition falls back to handling index 0. The BuildWheelProbeLines
// call runs this class's own version, because the object is already a CQuadBikeEntity in this
// constructor body, so probeLineScale goes from 0 to 1 here.
CQuadBikeEntity::CQuadBikeEntity(int32_t model, uint8_t creationSource) : CCarEntity(model, creationSource, false)
{
    riderState = CBikeRiderState{};
    riderState.animGroup = 10;
    CVehicleModelDef* def = VehicleModel(model);
    bikeHandling = CHandlingData::Store().BikeHandlingFor(def ? def->handlingIndex : 0);
    vehicleKind = 2;
    probeLineScale = 0.0f;
    reservedWords[0] = reservedWords[1] = reservedWords[2] = 0;
    quadFlags = static_cast<uint8_t>(quadFlags & ~1u);
    BuildWheelProbeLines();
    steerAngle = 0.0f;
}

void CQuadBikeEntity::BuildWheelProbeLines()
{
    probeLineScale = 1.0f;
    CCarEntity::BuildWheelProbeLines();
}

void CQuadBikeEntity::Repair()
{
    damageState.Reset();
    // Doors 2 to 5 are marked missing even on a repaired quad, and this must follow Reset, which
    // works on the same damage state.
    for (int32_t door = 2; door <= 5; ++door)
        damageState.SetDoorState(door, CVehicleDamageState::kDoorMissing);
    for (SgFrame* frame : partFrames)
        if (frame)
            ShowPartState(frame, 2);
    SetVehicleFlag(VehicleFlag::showsPartDamage, false);
    for (int32_t w = 0; w < 4; ++w)
        damageState.SetWheelState(w, 0);
}

void CQuadBikeEntity::ShowPartDamage()
{
    // The two extra parts borrow car slots: the first shows the state of panel 5, the second that
    // of door 0. A model lacking the frame skips the update.
    if (partFrames[kFirstExtraPart])
        UpdatePanelAppearance(this, 5, false);
    if (partFrames[kSecondExtraPart])
        UpdateDoorAppearance(this, 0);
}

void CQuadBikeEntity::ChooseSeatAnims(CPedEntity* ped, int32_t forceDriveAnim)
{
    (void)forceDriveAnim;
    if (!(m_flags & (1ull << 17)))
        CMotorbikeEntity::UpdateRiderAnims(ped, this, riderState, bikeHandling);
}

// The car reads its own controls first; the lean is then eased towards the stick. With no pad the
// old lean stays, while a disabled pad sets it to 0 at once.
void CQuadBikeEntity::ProcessPlayerControls(int32_t player)
{
    CCarEntity::ProcessPlayerControls(player);
    CControlPad* pad = CControlPad::ForPlayer(player);
    if (!pad)
        return;
    float& lean = LeanInput();
    if (pad->disableFlags) {
        lean = 0.0f;
        return;
    }
    const float wanted = -static_cast<float>(pad->GetVehicleSteerY()) / 128.0f;
    // A fifth of the gap closes per unit of time step: from 0 towards 1 the lean is 0.2 after one
    // unit-long step and 0.36 after two. The clamp stops a long time step from overshooting the
    // range.
    lean = std::clamp(lean + (wanted - lean) * 0.2f * CFrameClock::timeStep, -1.0f, 1.0f);
}

// Works out which share of the pitch and roll rates survives this step and applies the difference
// as impulses. The wheel contacts pick the case: b is the base share kept for pitch, and e sets
// how strongly a fast pitch is damped further.
void CQuadBikeEntity::Stabilise()
{
    if (!m_matrix)
        return;
    const CPlacementMatrix& m = *m_matrix;
    const float wx = CVec3::Dot(turnSpeed, m.right);     // pitch rate
    const float wy = CVec3::Dot(turnSpeed, m.forward);   // roll rate
    float b = kPitchDampingBase;
    const float c = kRollDampingBase;
    float e;
    // Wheels 0 and 2 are the front pair, 1 and 3 the rear pair.
    const bool frontFree = wheelCompression[0] >= 1.0f && wheelCompression[2] >= 1.0f;
    const bool rearFree = wheelCompression[1] >= 1.0f && wheelCompression[3] >= 1.0f;
    if (frontFree && !rearFree) {
        e = 0.995f;
        // Wheelie with the nose up: damping grows with the distance from the balance point. With a
        // balance of 0.5 and forward.z of 0.3, b drops by 0.05 to 0.945; the drop stops at 0.07.
        if (m.forward.z > 0.0f)
            b -= std::min(std::fabs(QuadHandling::WheelieBalance(bikeHandling) - m.forward.z) * 0.25f, 0.07f);
    } else if (frontFree && rearFree) {
        b = e = 0.995f;
    } else if (wheelCompression[1] != 1.0f || wheelCompression[3] != 1.0f) {
        e = 0.5f;
    } else {
        e = 0.995f;
        if (m.forward.z < 0.0f) {
            // Stoppie with the nose down: here damping is strongest at the balance point, where b
            // is multiplied by 0.9, and fades out once forward.z is a third away from it.
            const float s = std::fabs(QuadHandling::StoppieBalance(bikeHandling) - m.forward.z) * 0.3f;
            if (s <= 0.1f)
                b *= s + 0.9f;
        }
    }
    const float dt = CFrameClock::timeStep;
    // Raising to the time step makes the damping independent of the frame rate. With b 0.995, e
    // 0.5 and a pitch rate of 0.1, about 99 percent of the rate is kept per unit of time.
    const float p = std::pow(b / (1.0f + e * wx * wx), dt);
    const float r = std::pow(c / (1.0f + wy * wy), dt);
    const CVec3 com = MultiplyDirection(m, m_centreOfMass);
    // An upward push on the right side turns the body against the forward axis, hence the minus
    // sign for roll; a push at the nose turns it with the right axis, so pitch needs none.
    ApplyImpulseAtPoint(m.up * (-(wy * r - wy) * m_turnMass), m.right + com);
    ApplyImpulseAtPoint(m.up * ((wx * p - wx) * m_turnMass), m.forward + com);
}

void CQuadBikeEntity::ControlStep()
{
    // Damping comes first, so the car's step already works with the reduced turn rates.
    if (GetStatus() == VEHICLE_STATUS_PLAYER && stabiliserOn)
        Stabilise();
    CCarEntity::ControlStep();
}

// Turns the lean into an impulse at the nose: leaning back lifts it, leaning forward presses it
// down. The pitch limits stop adding torque once the quad already turns fast enough that way.
void CQuadBikeEntity::ApplyLeanTorque()
{
    if (!m_matrix)
        return;
    const CPlacementMatrix& m = *m_matrix;
    const float lean = LeanInput();
    const float d = CVec3::Dot(turnSpeed, m.right);
    const float mass = m_turnMass;
    const bool airborne = wheelCompression[0] >= 1.0f && wheelCompression[1] >= 1.0f && wheelCompression[2] >= 1.0f &&
                          wheelCompression[3] >= 1.0f;
    // On the ground the torque scales with speed up to 0.1, so a standing quad can't be tipped by
    // leaning; in the air speed doesn't matter.
    const float speed = std::min(moveSpeed.Length(), 0.1f);
    float e = 0.0f;
    if (lean < 0.0f && d < QuadHandling::BackPitchLimit(bikeHandling)) {
        if (airborne)
            e = lean * mass * kAirTorque;
        else if (brakePedal == 0.0f && !HasVehicleFlag(VehicleFlag::handbrake))
            e = lean * mass * QuadHandling::WheelieFactor(bikeHandling) * speed;
    } else if (lean > 0.0f && d > -QuadHandling::ForwardPitchLimit(bikeHandling)) {
        if (airborne)
            e = lean * mass * kAirTorque;
        else if (brakePedal > 0.0f)
            e = lean * mass * QuadHandling::StoppieFactor(bikeHandling) * speed;
    }
    if (e != 0.0f)
        ApplyImpulseAtPoint(m.up * (-e * CFrameClock::timeStep), m.forward + MultiplyDirection(m, m_centreOfMass));
}

// With the handbrake held the steer input yaws the quad; without it, and with the gas released, it
// rolls it. Gas without handbrake leaves the quad alone.
void CQuadBikeEntity::ApplyAirControl(float steerX, float pointerX, bool keyboard)
{
    if (!m_matrix)
        return;
    const CPlacementMatrix& m = *m_matrix;
    float l = steerX / 128.0f;
    if (keyboard && std::fabs(l) < 0.05f)
        l = std::clamp(0.01f * pointerX, -1.5f, 1.5f);
    const float j = m_turnMass * l * kAirTorque * CFrameClock::timeStep;
    if (HasVehicleFlag(VehicleFlag::handbrake)) {
        const float r = CVec3::Dot(turnSpeed, m.up);
        if ((l < 0.0f && r < 0.03f) || (l > 0.0f && r > -0.03f))
            ApplyImpulseAtPoint(m.right * j, m.forward);
    } else if (gasPedal <= 0.0f) {
        const float r = CVec3::Dot(turnSpeed, m.forward);
        if ((l < 0.0f && r < 0.03f) || (l > 0.0f && r > -0.03f))
            ApplyImpulseAtPoint(m.right * j, m.up);
    }
}

int32_t CQuadBikeEntity::ProcessDriverControl(uint32_t* driveControlBits)
{
    // Other drivers and states use the car's control unchanged; the rest of this method assumes
    // player status.
    if (GetStatus() != VEHICLE_STATUS_PLAYER)
        return CCarEntity::ProcessDriverControl(driveControlBits);
    (void)GetCollisionShape();
    driveState.driveFlags = static_cast<uint16_t>(driveState.driveFlags & ~3u);
    const int8_t slot = driveState.recordingSlot;
    // A quad bound to a recording slot whose playback isn't running takes no control input.
    if (slot >= 0 && !CCarRecordings::IsPlaybackRunning(slot))
        return 0;
    if (handling)
        m_centreOfMass = CarHandling::CentreOfMass(*handling);
    CPedEntity* rider = driver;
    if (!rider || !rider->IsPlayerType())
        return 0;
    PruneTrackedPointers();
    const int32_t player = CPlayerRecord::IndexOfPed(rider);
    // Only players 0 and 1 have a pad; for others it stays null and the air control is skipped.
    CControlPad* pad = player == 0 || player == 1 ? CControlPad::ForPlayer(player) : nullptr;
    if (RunsTask(rider, kTaskCarWaitToSlowDown) || RunsTask(rider, kTaskCarDraggedOut) ||
        RunsTask(rider, kTaskLeaveQuad) || rider->pedState == PED_ARRESTED) {
        // While the rider is getting off, being pulled off or arrested, the quad brakes fully and
        // no input is read.
        SetVehicleFlag(VehicleFlag::handbrake, true);
        gasPedal = 0.0f;
        brakePedal = 1.0f;
        return 0;
    }
    // This must precede the lean torque and the handlebars, which use the lean, pedals and steer
    // angle it sets.
    if (player >= 0)
        ProcessPlayerControls(player);

    ApplyLeanTorque();
    const bool airborne = wheelCompression[0] >= 1.0f && wheelCompression[1] >= 1.0f && wheelCompression[2] >= 1.0f &&
                          wheelCompression[3] >= 1.0f;
    if (airborne && pad)
        ApplyAirControl(static_cast<float>(pad->GetVehicleSteerX()), CControlPad::pointerDeltaX,
                        CInputDevices::GetActiveDeviceKind() == 2);

    // The share of the old handlebar angle that is kept: a smoothing of 0.9 over a time step of 2
    // keeps 0.81. A steering lock of 0 would divide by zero, so the angle then stays as it was.
    const float k = std::pow(QuadHandling::HandlebarSmoothing(bikeHandling), CFrameClock::timeStep);
    const float lock = handling ? CarHandling::SteeringLock(*handling) * -kPi / 180.0f : 0.0f;
    if (lock != 0.0f)
        riderState.wheelSteer =
            k * riderState.wheelSteer + (1.0f - k) * (QuadHandling::SteeringFactor(bikeHandling) * steerAngle / lock);

    ProcessDriverWeapon();
    if (CCheatCodes::flags[kCheatDriveOnWater])
        WheelsInWater();
    return 0;
}

void CQuadBikeEntity::PrepareDraw()
{
    CCarEntity::PrepareDraw();
    CVehicleModelDef* model = VehicleModel(m_modelIndex);
    CVec3 frontLeft(0.0f, 0.0f, 0.0f), rearLeft(0.0f, 0.0f, 0.0f), frontRight(0.0f, 0.0f, 0.0f);
    if (model) {
        model->GetWheelPosition(0, &frontLeft, 0);
        model->GetWheelPosition(1, &rearLeft, 0);
        model->GetWheelPosition(2, &frontRight, 0);
    }
    AimFrameBetween(partFrames[kRearAxlePart], false, wheelHubHeight[1], wheelHubHeight[3], rearLeft.x, rearLeft.y,
                    rearLeft.z);
    // Each arm tilts by the hub's rise over its sideways distance: 0.1 up at 0.5 out gives about
    // 0.2 radians. The right arm is mirrored, so its angle is negated below.
    const float leftArm = std::atan2(wheelHubHeight[0] - frontLeft.z, std::fabs(frontLeft.x));
    const float rightArm = std::atan2(wheelHubHeight[2] - frontRight.z, std::fabs(frontRight.x));
    SetFrameRotation(partFrames[kSuspensionLeftPart], 1, true, leftArm);
    SetFrameRotation(partFrames[kSuspensionRightPart], 1, true, -rightArm);
    SetFrameRotation(partFrames[kHandlebarsPart], 2, true, -0.4f * riderState.wheelSteer);
}
