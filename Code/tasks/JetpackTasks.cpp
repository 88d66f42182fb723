/*
 * Flies a ped on a jetpack, one frame at a time. Perform creates the pack once its model is
 * loaded, then turns player input, or a random drift for a dying ped, into hover, thrust, strafe
 * and tilt. ApplyPhysics makes impulses from those four fields and derives the lean from the speed
 * that results. Render and PoseBones read the same state to draw the pack, aim its nozzles and
 * bend the legs. An abort that ends the flight sets done, and the next Perform then returns true.
 */
#include "Code/tasks/JetpackTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/Event.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgQuat.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/worldfx/FxCore.h"

namespace {

constexpr float kRadToDeg = 180.0f / kPi;
constexpr int32_t kKeyboard = 2;
constexpr int32_t kHurtEvent = 9;
constexpr int32_t kPlayerOrderEvent = 58;
constexpr int32_t kUrgentPriority = 63;
constexpr uint8_t kJetpackKeepRequest = 0x08;
constexpr int32_t kPackBone = 3;
constexpr int32_t kLegNodes[2] = {7, 8};   // the nodes before the two feet
constexpr int32_t kPickupKind = 5;
// Height over the ground at which the upward thrust starts to fade, and below it the height at
// which none is left: at 110 half remains.
constexpr float kThrustFadeStart = 100.0f;
constexpr float kThrustFadeEnd = 120.0f;

constexpr SgV3d kAxisX{1.0f, 0.0f, 0.0f};
constexpr SgV3d kAxisY{0.0f, 1.0f, 0.0f};
constexpr SgV3d kAxisZ{0.0f, 0.0f, 1.0f};

float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

// Moves by at most step and stops on the target instead of swinging past it: from 0.95 towards 1
// with a step of 0.1 the result is 1.
float ApproachBy(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// The camera's facing as a ped heading.
float CameraHeading() { return WrapAngleRadians(-CGameCamera::viewHeading); }

// Rotates a nozzle frame to the two angles (degrees), keeping its position.
void TurnNozzle(SgFrame* frame, float xDegrees, float yDegrees)
{
    if (!frame)
        return;
    // The replacing rotation below builds the matrix afresh, so the nozzle's place on the pack is
    // saved first and put back afterwards.
    const SgV3d pos = frame->modelling.pos;
    SgMatrixRotate(&frame->modelling, &kAxisX, xDegrees, SG_COMBINE_REPLACE);
    SgMatrixRotate(&frame->modelling, &kAxisY, yDegrees, SG_COMBINE_PRE);
    frame->modelling.pos = pos;
    SgFrameMarkDirty(frame);
}

}   // namespace

void CJetpackTasks::Shutdown() {}

CTaskSimpleJetpackFlight::CTaskSimpleJetpackFlight(const CVec3* position, int32_t mode, CWorldEntity* target,
                                                   float value)
    : value(value), mode(mode)
{
    // With no position the target stays at the origin.
    if (position)
        targetPosition = *position;
    TrackRef(targetEntity, target);
}

CTaskSimpleJetpackFlight::~CTaskSimpleJetpackFlight()
{
    // Gives back the model reference taken in EnsureModel. The nozzle frames are parts of the
    // clump, so their pointers are cleared along with it.
    if (packClump) {
        if (CModelDef* def = CModelDefStore::Get(kPackModel))
            def->RemoveRef();
        SgClumpDestroy(packClump);
        packClump = nullptr;
        nozzleFrames[0] = nozzleFrames[1] = nullptr;
    }
    DestroyEffects();
    UntrackRef(targetEntity);
}

CTask* CTaskSimpleJetpackFlight::Duplicate() const
{
    // Only the constructor's arguments are carried over. The copy owns no clump or effects, starts
    // with neutral controls and creates its own pack when it first performs.
    return new CTaskSimpleJetpackFlight(&targetPosition, mode, targetEntity, value);
}

void CTaskSimpleJetpackFlight::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 1303))
        return;
    // The order and the types of these four writes are the layout of the saved record, so a change
    // here changes the save format.
    CTaskSaveRecord::WriteVec3(targetPosition);
    CTaskSaveRecord::WriteF32(value);
    CTaskSaveRecord::WriteI32(mode);
    CTaskSaveRecord::WriteEntityRef(targetEntity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
}

void CTaskSimpleJetpackFlight::DestroyEffects()
{
    // Clearing the pointers lets this run repeatedly, and lets UpdateEffects create a new pair if
    // drawing goes on.
    if (nozzleEffect1)
        nozzleEffect1->MarkForDestruction();
    if (nozzleEffect2)
        nozzleEffect2->MarkForDestruction();
    nozzleEffect1 = nozzleEffect2 = nullptr;
}

void CTaskSimpleJetpackFlight::RestoreWeapon(CPedEntity* ped)
{
    // The flag pairs this with the stowing in Perform: whichever of Perform and RequestAbort comes
    // first restores the weapon, and the second call does nothing.
    if (ped->IsPlayerType() && weaponStowed) {
        ped->RestoreStowedWeapon();
        weaponStowed = false;
    }
}

bool CTaskSimpleJetpackFlight::Perform(CPedEntity* ped)
{
    // Tested before the stowing below, otherwise the last call would put away the weapon that the
    // abort has just restored.
    if (done) {
        RestoreWeapon(ped);
        DestroyEffects();
        return true;
    }
    if (!weaponStowed && ped->IsPlayerType()) {
        ped->StowWeaponForVehicle(1);
        weaponStowed = true;
    }
    ped->SetPedFlag(PED_FLAG2_USING_JETPACK, true);
    // Neither controls nor physics run until the model has arrived.
    if (!EnsureModel(ped))
        return false;

    // A dying ped loses hover and thrust, so ApplyPhysics gives it less lift than kGravity and it
    // sinks while drifting sideways.
    if (ped->health < 1.0f) {
        hover = false;
        thrust = 0;
        tilt = 0.0f;
        // A random walk of one whole unit per frame, not scaled by the time step. At the limit of
        // 3 the sideways push in ApplyPhysics is 0.9 of kGravity.
        strafe = Clamp(strafe + ((GameRandom() & 1) ? 1.0f : -1.0f), -3.0f, 3.0f);
        // One full swing takes 4000 ms: the wave is 1 at 1000 ms and -1 at 3000 ms, so the heading
        // sways both ways.
        const float wave = std::sin(static_cast<float>(CFrameClock::gameTimeMs) * kPi / 2000.0f);
        ped->desiredHeading = WrapAngleRadians(ped->desiredHeading +
                                               CFrameClock::timeStep * -0.05f * wave * GameRandomUnit());
        if (ped->playerData)
            ped->playerData->moveBlend = 0.0f;
    } else if (ped->IsPlayerType()) {
        ProcessPlayerControl(ped);
    }
    ApplyPhysics(ped);
    // Upward thrust or a clear strafe takes the ped off the ground; a strafe of 0.1 or less leaves
    // the flag as it is.
    if (thrust == 1 || std::fabs(strafe) > 0.1f)
        ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
    return false;
}

bool CTaskSimpleJetpackFlight::EnsureModel(CPedEntity* ped)
{
    // Runs until the clump exists. While the model is not loaded each call repeats the request and
    // returns false, which makes Perform wait.
    if (!packClump) {
        if (CResourceStreamer::GetRecord(kPackModel).state != RESSTATE_LOADED) {
            CResourceStreamer::RequestResource(kPackModel, kJetpackKeepRequest);
            return false;
        }
        // If no clump comes out of this the function still returns true: the flight goes on and
        // Render simply draws no pack.
        if (CModelDef* def = CModelDefStore::Get(kPackModel)) {
            SgObject* instance = def->CreateInstance();
            if (instance && instance->type == 2) {
                packClump = reinterpret_cast<SgClump*>(instance);
                // Held for as long as the clump lives; the destructor drops it.
                def->AddRef();
                nozzleFrames[0] = FindFrameByName(packClump, "jetball1");
                nozzleFrames[1] = FindFrameByName(packClump, "jetball2");
            }
        }
    }
    // In the air one fixed animation replaces the walk; a player standing on the ground keeps the
    // normal movement animations.
    if (!ped->IsStanding()) {
        if (SgClump* clump = ped->GetClump())
            AnimClumpBlendAnimation(clump, ped->animGroup, 3, 4.0f);
        ped->RequestMoveState(1);
    } else if (auto* player = dynamic_cast<CPlayerPedEntity*>(ped)) {
        player->UpdateMoveAnims();
    }
    return true;
}

void CTaskSimpleJetpackFlight::ProcessPlayerControl(CPedEntity* ped)
{
    CControlPad* pad = ped->GetControlPad();
    CPlayerData* data = ped->playerData;
    // Without a pad or player data the hover, thrust, strafe and tilt of the last frame stay in
    // force.
    if (!pad || !data)
        return;
    const float step = CFrameClock::timeStep;
    const int32_t x = pad->GetPedMoveX();
    const int32_t y = pad->GetPedMoveY();
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // Stick deflection in units of 60: a deflection of 60 gives 1, one of 120 gives 2. It also
    // caps moveBlend at the end.
    const float g = std::sqrt(fx * fx + fy * fy) / 60.0f;
    const bool onGround = ped->IsStanding();
    const bool keyboard = CInputDevices::GetActiveDeviceKind() == kKeyboard;
    CWorldEntity* lockOn = ped->target;

    // Shooting while flying.
    const CWeaponData& weapon = CWeaponData::Get(ped->CurrentWeaponType(), ped->CurrentWeaponSkill());
    if (weapon.fireType == 1 && (weapon.flags & 2) && ped->mind) {
        // Another task may hold this slot, so the type id is checked before the cast.
        CTask* control = ped->mind->taskManager.GetPrimary(4);
        if (control && control->GetTypeId() == 0)
            static_cast<CTaskSimplePlayerControl*>(control)->HandleWeapon(ped);
    }

    // Raising 0.9 to the time step makes the smoothing independent of the frame rate: two steps of
    // 0.5 keep as much of the old tilt as one step of 1. With fy at 128, tilt goes from 0 to about
    // 0.131 in one step and closes in on kMaxTilt.
    const float m = std::pow(0.9f, step);
    auto followTilt = [&] { tilt = m * tilt + kMaxTilt * fy / 128.0f * (1.0f - m); };
    if (!keyboard || onGround) {
        if (lockOn || onGround) {
            if (g > 0.0f) {
                // The ped turns to where the stick points as seen by the camera. A negative tilt
                // thrusts forward, see ApplyPhysics; with g at 1 it is about -0.46 radians.
                ped->desiredHeading = CTaskSimplePlayerControl::StickHeading(x, y, CGameCamera::viewHeading);
                tilt = g * kMaxTilt * -0.75f * 0.46875f;
            } else {
                data->moveBlend = 0.0f;
            }
        } else {
            // Airborne on a pad with no target, the stick steers instead: sideways it turns the
            // ped, by 0.05 radians per step at 128, and lengthways it tilts the thrust.
            ped->desiredHeading = WrapAngleRadians(ped->desiredHeading + fx / 128.0f * -0.05f * step);
            followTilt();
        }
    } else {
        const bool lookAhead = CGameCamera::GetCurrentLookSide() == 3;
        // With the keyboard the ped faces along the camera's view when the look side is 3, and
        // half a turn away from it for the other sides.
        ped->desiredHeading = WrapAngleRadians(CameraHeading() + (lookAhead ? 0.0f : kPi));
        followTilt();
        if (x != 0)
            strafe = ApproachBy(strafe, x > 0 ? 1.0f : -1.0f, 0.1f * step);
        else
            strafe = ApproachBy(strafe, 0.0f, 0.05f * step);
    }

    // Kept off a locked-on target.
    if (lockOn && !onGround) {
        const CVec3 pos = ped->GetPosition();
        const CVec3 other = lockOn->GetPosition();
        const float dx = pos.x - other.x;
        const float dy = pos.y - other.y;
        // The ring to keep out of widens with height: level with the target it is 3, and 10 above
        // it is 5.
        const float limit = 3.0f + 0.2f * (pos.z - other.z);
        float distance = std::sqrt(dx * dx + dy * dy);
        if (distance < limit) {
            // Keeps the divisions below away from zero when the ped is right over the target.
            distance = std::max(distance, 0.1f);
            // The push grows linearly from nothing at the edge of the ring; halfway in it is 0.9
            // of kGravity.
            const float push = (1.0f - distance / limit) * 3.0f * kGravity * 0.6f * ped->m_mass * step;
            ped->ApplyMoveImpulse(CVec3(dx / distance * push, dy / distance * push, 0.0f));
        }
    }

    // Hover and thrust.
    const bool accelerate = pad->GetAccelerateValue() != 0;
    const bool brake = pad->GetBrakeValue() != 0;
    if (!keyboard || onGround) {
        hover = pad->IsJetpackHoverPressed();
        thrust = 0;
        if (hover)
            strafe = 0.0f;
    } else {
        // From here on later tests override earlier ones: brake beats accelerate, and the ascend
        // and descend keys beat both. While hover is set ApplyPhysics ignores the thrust chosen
        // here.
        thrust = brake ? -1 : (y != 0 || accelerate ? 1 : 0);
        if (pad->IsJetpackHoverPressed()) {
            hover = true;
            thrust = 0;
            strafe = 0.0f;
        } else {
            hover = false;
            strafe = ApproachBy(strafe, 0.0f, 0.05f * step);
        }
    }
    if (accelerate)
        thrust = 1;
    if (brake)
        thrust = -1;
    if (keyboard) {
        const bool up = CInputDevices::IsActionDown(MAPPING_FLIGHT_ASCEND, nullptr);
        const bool down = CInputDevices::IsActionDown(MAPPING_FLIGHT_DESCEND, nullptr);
        if (up && down)
            thrust = 0;
        else if (up)
            thrust = 1;
        else if (down)
            thrust = -1;
    }
    // Mainly sideways input means strafe. With x at 100 and y at 20 the thrust is cancelled and
    // only the strafe is left; with x at 40 both act. The test is stored before thrust is cleared,
    // so a strafe from the ground still gets through.
    const bool stickSideways = (thrust != 0 || !onGround) && std::abs(y) <= 64;
    if (stickSideways && std::abs(x) > 64)
        thrust = 0;

    // Strafe.
    if (pad->IsLookLeftPressed(false) || (stickSideways && x < 0))
        strafe = std::max(strafe - 0.1f * step, -1.0f);
    else if (pad->IsLookRightPressed(false) || (stickSideways && x >= 1))
        strafe = std::min(strafe + 0.1f * step, 1.0f);
    else
        strafe = ApproachBy(strafe, 0.0f, 0.05f * step);

    // The blend climbs by 0.07 per step, about 15 steps from 0 to 1, but follows a smaller g at
    // once.
    if (g == 0.0f)
        data->moveBlend = 0.0f;
    else
        data->moveBlend = std::min(g, data->moveBlend + 0.07f * step);
}

void CTaskSimpleJetpackFlight::ApplyPhysics(CPedEntity* ped)
{
    const float step = CFrameClock::timeStep;
    const float mass = ped->m_mass;
    const CPlacementMatrix& matrix = ped->GetFullMatrix();
    const CVec3 up = matrix.up;

    if (hover) {
        // A full kGravity of lift along the body's up axis, where the other modes give 0.8 or 0.4.
        // It comes before the braking, which therefore works on the speed that includes it.
        ped->ApplyMoveImpulse(up * (mass * kGravity * step));
        float brake = 0.5f * kGravity * step;
        const float speedSq = ped->moveSpeed.LengthSquared();
        // Near standstill the brake is softened. With a step of 1 it is 0.004: a speed of 0.0035
        // meets a brake of 0.003 and drops to 0.0005, and a speed below 0.003 becomes zero. That
        // last case also keeps a zero speed out of the division.
        if (brake * brake > speedSq)
            brake *= 0.75f;
        const float speed = std::sqrt(speedSq);
        if (speed < brake)
            ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        else
            ped->moveSpeed = ped->moveSpeed * ((speed - brake) / speed);
    } else {
        // Less than kGravity in both cases, so without thrust the ped sinks, and faster while
        // thrust is -1.
        ped->ApplyMoveImpulse(up * (mass * kGravity * (thrust == -1 ? 0.4f : 0.8f) * step));
        if (thrust == 1) {
            CVec3 dir = matrix.forward * -std::sin(tilt) + up * std::cos(tilt);
            // Limits the climb. For an upright ped the thrust adds at most 0.6 * 0.75 = 0.45 to
            // the lift of 0.8, 1.25 of kGravity in all. At a height of 110 the sum is 1.025, and
            // from 120 up it is 0.8 again, which sets a ceiling.
            dir.z = std::min(dir.z, 0.75f);
            const float height = ped->GetPosition().z - CGameCamera::GetTargetGroundLevel(2);
            const float fade =
                Clamp((kThrustFadeEnd - height) / (kThrustFadeEnd - kThrustFadeStart), 0.0f, 1.0f);
            ped->ApplyMoveImpulse(dir * (mass * kGravity * 0.6f * fade * step));
        }
        if (strafe != 0.0f)
            ped->ApplyMoveImpulse(matrix.right * (mass * kGravity * 0.3f * strafe * step));
    }

    // The body leans with the acceleration.
    const bool grounded = ped->IsStanding() || ped->HasPedFlag(PED_FLAG_WAS_ON_GROUND);
    // lastMoveSpeed was stored after last frame's drag, so this difference holds the impulses and
    // other changes since then, but not the drag.
    const CVec3 accel = ped->moveSpeed - lastMoveSpeed;
    const float damp = std::pow(0.98f, step);
    auto leanWith = [&](float& lean, float& speed, const CVec3& axis) {
        // Each lean is a damped spring: acceleration drives it and the sine term pulls it back to
        // upright. On the ground the drive is zero, so a remaining lean swings out.
        const float a = grounded ? 0.0f : CVec3::Dot(accel, axis);
        speed = damp * (speed + 0.2f * a - step * 0.01f * std::sin(lean));
        lean = Clamp(lean + step * speed, -kMaxLean, kMaxLean);
    };
    leanWith(leanA, leanASpeed, matrix.forward);
    leanWith(leanB, leanBSpeed, matrix.right);
    spareLean *= damp;

    // Drag; from a speed of 50 on it stops the ped.
    const float drag = std::max(0.0f, 1.0f - 0.02f * ped->moveSpeed.Length());
    // The factor counts per unit of time step: at a speed of 10 the ped keeps 0.8 of it after one
    // unit and 0.64 after two. The lower bound of zero keeps the base of the power from going
    // negative.
    ped->moveSpeed = ped->moveSpeed * std::pow(drag, step);

    lastMoveSpeed = ped->moveSpeed;
    // Once the flight has ended its sound has been stopped, and must not be started again here.
    if (!done) {
        ped->soundEmitter.StartJetpack();
        ped->soundEmitter.UpdateJetpack(static_cast<float>(thrust), tilt);
    }
}

void CTaskSimpleJetpackFlight::PoseBones(CPedEntity* ped)
{
    // The legs hang freely only in flight; on the ground the walk animation keeps them.
    if (ped->IsStanding() || ped->HasPedFlag(PED_FLAG_WAS_ON_GROUND))
        return;
    for (int32_t node : kLegNodes) {
        CAnimBoneSlot* slot = ped->bodyPartFrames[node];
        if (!slot || !slot->target)
            continue;
        auto* rotation = static_cast<SgQuat*>(slot->target);
        // Added to the rotation already in the slot, so a second call on the same pose would lean
        // the legs twice.
        SgQuatRotate(rotation, &kAxisZ, leanA * kRadToDeg, SG_COMBINE_POST);
        SgQuatRotate(rotation, &kAxisY, leanB * kRadToDeg, SG_COMBINE_POST);
    }
    ped->SetPedFlag(PED_FLAG2_BONES_POSED, true);
}

void CTaskSimpleJetpackFlight::Render(CPedEntity* ped)
{
    if (!packClump || done) {
        DestroyEffects();
        // Kept current while nothing is drawn, so the first drawn frame does not see a large false
        // turn.
        lastHeading = ped->heading;
        return;
    }
    SgFrame* frame = SgClumpGetFrame(packClump);
    if (frame) {
        if (const SgMatrix* bone = ped->BoneMatrix(kPackBone))
            frame->modelling = *bone;
        // Offset and quarter turn are combined ahead of the bone's matrix, so they are measured
        // along the bone's own axes.
        const SgV3d offset{0.1f, 0.08f, 0.0f};
        SgMatrixTranslate(&frame->modelling, &offset, SG_COMBINE_PRE);
        SgMatrixRotate(&frame->modelling, &kAxisY, 90.0f, SG_COMBINE_PRE);
        SgFrameMarkDirty(frame);
    }
    // Yaw still to be made, magnified tenfold for the nozzles: 0.05 radians becomes about 29
    // degrees. One nozzle adds it and the other subtracts it, so they point opposite ways in a
    // turn.
    const float turn = Clamp(WrapAngleRadians(ped->desiredHeading - lastHeading), -0.2f, 0.2f) * kRadToDeg * 10.0f;
    SgFrame* left = nozzleFrames[0];
    SgFrame* right = nozzleFrames[1];
    if (hover) {
        // The divisor gives one circle every 500 ms; the two nozzles mirror each other.
        const float w = static_cast<float>(CFrameClock::gameTimeMs) / 79.57747f;
        TurnNozzle(left, 45.0f * std::sin(w), 45.0f * std::cos(w));
        TurnNozzle(right, -45.0f * std::sin(w), 45.0f * std::cos(w));
    } else {
        const float tiltDegrees = tilt * kRadToDeg;
        // A strafe swings out one nozzle only: at 1 the left goes to 45 degrees and the right
        // stays at 0, at -1 the right goes to -45.
        TurnNozzle(left, Clamp(tiltDegrees + turn, -90.0f, 90.0f), std::max(45.0f * strafe, 0.0f));
        TurnNozzle(right, Clamp(tiltDegrees - turn, -90.0f, 90.0f), std::min(45.0f * strafe, 0.0f));
    }
    SgClumpRender(packClump);
    // Comes after the nozzles are turned, because the effects take over their world matrices.
    UpdateEffects(ped);
    lastHeading = ped->heading;
}

void CTaskSimpleJetpackFlight::UpdateEffects(CPedEntity* ped)
{
    SgClump* pedClump = ped->GetClump();
    SgMatrix* pedMatrix = pedClump && SgClumpGetFrame(pedClump) ? &SgClumpGetFrame(pedClump)->modelling : nullptr;
    CFxEffectInstance** effects[2] = {&nozzleEffect1, &nozzleEffect2};
    for (CFxEffectInstance** effect : effects) {
        if (*effect)
            continue;
        *effect = gFxCore.CreateEffectByName("jetpack", CVec3(0.0f, 0.0f, 0.0f), pedMatrix, false);
        // A failed creation is tried again at the next call. Both effects share emission, so a new
        // one restarts the fade for the pair.
        if (*effect) {
            (*effect)->StartPlaying();
            (*effect)->SetLocalEmission(1);
            (*effect)->OwnParentMatrix();
            emission = 0.0f;
        }
    }
    const bool emitting = thrust != 0 || strafe != 0.0f;
    // Changes by a fixed 0.1 per call whatever the time step, so the jets need ten calls to go
    // from off to full.
    emission = Clamp(emission + (emitting ? 0.1f : -0.1f), 0.0f, 1.0f);
    for (int32_t i = 0; i < 2; ++i) {
        CFxEffectInstance* effect = *effects[i];
        if (!effect)
            continue;
        if (nozzleFrames[i])
            effect->SetParentMatrix(SgFrameGetWorldMatrix(nozzleFrames[i]));
        effect->SetLocalPosition(CVec3(0.0f, 0.0f, -0.15f));
        effect->FreezeAtTime(1, emission);
    }
}

void CTaskSimpleJetpackFlight::DropJetpack(CPedEntity* ped)
{
    // Checked so that an ended flight leaves no second pickup.
    if (!done) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        CPickupManager::FindDropPointNear(ped, &x, &y, &z);
        CPickupManager::CreatePickup(kPackModel, kPickupKind, 0, 0, 0, nullptr, x, y, z);
    }
    // With no event none of the refusals in RequestAbort apply, so this ends the flight at once.
    RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr);
    hover = false;
    thrust = 0;
    strafe = 0.0f;
}

bool CTaskSimpleJetpackFlight::RequestAbort(CPedEntity* ped, AbortUrgency urgency, const CEvent* event)
{
    (void)urgency;
    // The urgency plays no part: an event can be refused even when the request is immediate, while
    // a request without an event is accepted.
    if (event) {
        if (event->TypeId() == kHurtEvent) {
            const bool alive = ped->health >= 1.0f;
            // A living ped shrugs off being hurt, and a dead one keeps the pack until it stands on
            // something or is in water. Even then the priority test below must be passed.
            if (alive || !(ped->IsStanding() || ped->HasPhys(PHYS_IN_WATER)))
                return false;
        }
        // Agrees without ending anything: done stays unset, and the pack, the sound and the stowed
        // weapon remain as they are.
        if (ped->IsPlayerType() && event->TypeId() == kPlayerOrderEvent)
            return true;
        if (event->PriorityLevel() < kUrgentPriority)
            return false;
    }
    RestoreWeapon(ped);
    done = true;
    DestroyEffects();
    ped->soundEmitter.StopJetpack();
    return true;
}
