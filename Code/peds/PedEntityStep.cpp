/*
 * Moves a ped through one world step. ControlStep settles water contact first, then runs the
 * mind's pre-physics pass, the physical step, the footsteps and the mind's main pass, and ends
 * with heading, ground velocity and move anim. The later stages feed each other through shared
 * members: UpdateHeading turns rootMotion into animVelocity and the slope into bodyPose.lean,
 * ApplyGroundVelocity turns animVelocity into moveSpeed, and UpdateMoveAnim uses the lean to set
 * anim speed. Several flags live for one step only, so they are cleared before the stage that may
 * raise them, and moving a stage changes what the others see.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PedStats.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/Collision.h"
#include "Code/tasks/InAirTasks.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/vehicles/Buoyancy.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

// A boat that has this physical flag set does not count as ridable in IsRidableBoat.
constexpr uint32_t kPhysBoatRiding = 0x20000000;
constexpr int32_t kMolotov = 18;
constexpr int32_t kChainsaw = 9;
constexpr int32_t kBoatClass = 5;
// The surface a step in water sounds like.
constexpr int32_t kShallowWaterSurface = 39;
constexpr int32_t kSpeechIdle = 81;
constexpr int32_t kStealthGroup = 69;
constexpr int32_t kSquadSprintGroup = 54;
constexpr uint16_t kAssocPlaying = 0x0001;
constexpr uint16_t kAssocDelete = 0x0004;
constexpr uint16_t kAssocPartial = 0x0010;
constexpr uint16_t kAssocFootsteps = 0x0100;
// Bits of bodyPose.state.
constexpr uint32_t kPoseSeated = 0x2;
constexpr uint32_t kPoseSecondaryLook = 0x4;
constexpr uint32_t kPoseFollowSlope = 0x8;

// Brings an angle into one positive turn. fmod keeps the sign of its input, so a negative
// remainder is moved up by a full turn: -1.57 becomes about 4.71.
float Normalise(float a)
{
    a = std::fmod(a, kTwoPi);
    return a < 0.0f ? a + kTwoPi : a;
}

// Rounding can push a dot product slightly past 1, where asin would return NaN, so the input is
// clamped first.
float ClampedAsin(float v) { return std::asin(std::clamp(v, -1.0f, 1.0f)); }

// Shrinks v by a tenth per unit of time, whatever the step length: two steps of 1 and one step of
// 2 both leave 81 percent. Anything within the floor becomes exactly zero, so the value ends
// instead of creeping on.
float Decay(float v, float step, float floor)
{
    v *= std::pow(0.9f, step);
    return std::fabs(v) <= floor ? 0.0f : v;
}

// Uses the low 16 random bits: 0 gives -half, 32768 gives 0, and 65535 gives just under +half.
float RandomSpread(float half) { return (static_cast<float>(GameRandom() & 0xffff) / 65536.0f * 2.0f - 1.0f) * half; }

CVehicleEntity* AsVehicle(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(e) : nullptr;
}

// Accepts null and entities that are not vehicles, since AsVehicle turns both into null.
bool IsRidableBoat(CWorldEntity* e)
{
    const CVehicleEntity* v = AsVehicle(e);
    return v && v->physicsClass == kBoatClass && !v->HasPhys(kPhysBoatRiding);
}

// The result is squared, so callers compare it with a squared range: 2500 means 50 units and 100
// means 10. The difference in height counts too.
float FlatDistanceSqToCamera(const CVec3& p)
{
    const CVec3 d = p - CGameCamera::GetPosition();
    return d.LengthSquared();
}

} // namespace

void CPedEntity::ControlStep()
{
    const float step = CFrameClock::timeStep;

    soundEmitter.UpdateWind();

    // A player's molotov burns while it is in view in the hand.
    if (IsPlayerType()) {
        CWeaponInstance& w = CurrentWeapon();
        // PHYS_IN_WATER still holds the previous step's result here, because it is cleared and
        // worked out again further down.
        const bool swimming = HasPhys(PHYS_IN_WATER) && mind && mind->SwimTask();
        if (CurrentWeaponType() == kMolotov && !HasPedFlag(PED_FLAG2_NOT_DRAWN) && HasFlag(ENTITY_FLAG_VISIBLE) &&
            !swimming && weaponClump) {
            if (!w.effect)
                StartMolotovFlame();
        } else if (w.effect) {
            // The handle is cleared along with the effect, so the flame is not destroyed twice and
            // can be started again later.
            gFxCore.DestroyEffect(w.effect);
            w.effect = nullptr;
        }
    }

    // This exit comes after the molotov handling, so a flame is still put out for a ped whose step
    // is skipped.
    if (HasPedFlag(PED_FLAG2_SKIP_STEP_OUTSIDE) && (currentArea != 0 || CPlayerRecord::GetPosition(-1).z > 950.0f))
        return;

    // Adding m_random spreads the work: each ped prunes once in 32 frames, but not all peds on the
    // same frame.
    if (((CFrameClock::frameCounter + m_random) & 31) == 0)
        PruneTrackedPointers();

    // The fade counts steps, not time. Going out takes 8 off per step, so 255 reaches 0 in 32
    // steps; coming in adds 16, so 0 reaches 255 in 16.
    if (SgClump* clump = GetClump()) {
        int32_t alpha = GetClumpAlpha(clump);
        if (HasPedFlag(PED_FLAG_REMOVE_WHEN_UNSEEN))
            alpha = std::max(alpha - 8, 0);
        else if (alpha < 255)
            alpha = std::min(alpha + 16, 255);
        SetClumpAlpha(clump, alpha);
    }

    // Coming to rest once nothing holds or pushes the ped.
    if (HasPedFlag(PED_FLAG_DEATH_CLEARED_B) && (IsStanding() || HasPedFlag(PED_FLAG_FLOATING)) &&
        !HasPedFlag(PED_FLAG_PUSHED_OUT) && !groundEntity && ceilingHeight == kNoCeiling &&
        moveSpeed.LengthSquared() < 0.01f) {
        // Stays true when there is no vehicle or a shape is missing, so only a real overlap with
        // the vehicle holds the ped back.
        bool clear = true;
        CCollisionShape* mine = GetCollisionShape();
        CCollisionShape* theirs = vehicle ? static_cast<CWorldEntity*>(vehicle)->GetCollisionShape() : nullptr;
        if (vehicle && mine && theirs && m_matrix) {
            // Static, so this scratch array is shared by all peds; nothing in it may be relied on
            // after the call.
            static CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
            CCollisionContact lines[2];
            float values[2] = {1.0f, 1.0f};
            // A count of zero contacts means that the ped's shape and the vehicle's have parted.
            clear = CCollisionTests::ShapeVsShape(*m_matrix, *mine, static_cast<CWorldEntity*>(vehicle)->GetFullMatrix(),
                                                  *theirs, contacts, lines, values, false) == 0;
        }
        if (clear) {
            SetPedFlag(PED_FLAG_DEATH_CLEARED_B, false);
            Untrack(&m_damageEntity);
        }
    }

    // The ceiling flag and ceilingHeight are read here before the resets below, so both still
    // describe the previous step.
    if (HasPedFlag(PED_FLAG_PUSHED_OUT) && HasPedFlag(PED_FLAG2_CHECK_CEILING) &&
        ceilingHeight - GetPosition().z > 1.5f)
        SetPedFlag(PED_FLAG_PUSHED_OUT, false);

    // These flags hold for one step and must be raised again by whatever still applies.
    auto clearStepFlags = [this]() {
        static constexpr int32_t kStepFlags[] = {PED_FLAG_WAS_ON_GROUND,  16, PED_FLAG_FLOATING, PED_FLAG2_PLACED_OUTSIDE_VEHICLE,
                                                 64 + 31, PED_FLAG2_CHECK_CEILING, PED_FLAG2_KEEP_ROLL,
                                                 PED_FLAG2_SHOOTING_FROM_VEHICLE};
        for (int32_t bit : kStepFlags)
            SetPedFlag(bit, false);
    };
    // Cleared ahead of ProcessWater, which sets it again if the ped is in water.
    // PHYS_TOUCHING_WATER is left alone, because ProcessWater needs its old value to tell a fresh
    // entry.
    m_physicalFlags &= ~PHYS_IN_WATER;
    clearStepFlags();
    ceilingHeight = kNoCeiling;

    // A time step of 50 is one second, so a step of 1 gives 20 ms.
    const int32_t stepMs = static_cast<int32_t>(step / 50.0f * 1000.0f);
    for (int32_t hand = 0; hand < 2; ++hand) {
        int16_t& time = hand ? leftMuzzleFlashTime : muzzleFlashTime;
        const int16_t rate = hand ? leftMuzzleFlashStep : muzzleFlashStep;
        if (time > 0) {
            // Worked out in 32 bits and held at zero before it is narrowed. With 20 ms and a rate
            // of 3, a time of 100 goes to 40 and then to 0.
            const int32_t left = time - stepMs * rate;
            time = static_cast<int16_t>(left <= 0 ? 0 : left);
        }
    }

    if (!IsStanding()) {
        clearStepFlags();
        SetPedFlag(PED_FLAG_PUSHED_OUT, false);
    }

    if (creatorKind == PED_CREATOR_MISSION) {
        CPedEntity* player = CPlayerRecord::GetPed(-1);
        const CPedSquad* squad = FindSquadOfPed(player);
        if (player != this && squad && squad->Contains(this))
            SetPedFlag(PED_FLAG2_CHECK_CEILING, false);
    }

    ProcessWater();

    // Must follow ProcessWater, which decides PHYS_IN_WATER for this step. Wetness moves by one
    // per step between 0 and 100; the sum is done as int, so 0 minus 1 is caught by the max before
    // it could wrap in the byte.
    if (playerData) {
        if (HasPhys(PHYS_IN_WATER) && playerData->submersion >= 51)
            playerData->wetness = static_cast<uint8_t>(std::min(playerData->wetness + 1, 100));
        else
            playerData->wetness = static_cast<uint8_t>(std::max(playerData->wetness - 1, 0));
    }

    // A ped on something that moves later in the world step waits for it.
    if (!CWorldGrid::secondControlPass && IsStanding() && groundEntity) {
        const CVehicleEntity* v = AsVehicle(groundEntity);
        if (groundEntity->HasFlag(ENTITY_FLAG_COLLISION_DONE) || (v && v->vehicleKind == 6)) {
            // Leaving here skips physics, footsteps and both passes of the mind for this call.
            // During the second control pass the test above is not made, so the ped is not put off
            // again.
            m_flags |= ENTITY_FLAG_BIT6;
            return;
        }
    }

    if (mind)
        mind->ProcessBeforePhysics();

    if (IsStanding()) {
        // An idle ped on fixed ground skips the full physical step. The speeds are compared with
        // exact zero, so the slightest motion brings the step back, and so does standing on an
        // entity, which could move under the ped.
        const bool atRest = pedType >= 2 && moveSpeed == CVec3(0.0f, 0.0f, 0.0f) &&
                            (requestedMoveState == 0 || requestedMoveState == 1) &&
                            rootMotion == CVec3(0.0f, 0.0f, 0.0f) && !HasPedFlag(PED_FLAG_UNTARGETABLE_A) &&
                            pedState != PED_JUMP && !groundEntity;
        if (atRest)
            ClearCollisionState();
        else
            CPhysicalEntity::ControlStep();
    } else {
        // Limits fast upward flight. A player's rise is cut to 0.25 at once, while another ped
        // loses 5 percent of its whole velocity per unit of time, sideways motion included: a rise
        // of 0.4 becomes 0.38 after a step of 1.
        if (moveSpeed.z > 0.25f) {
            if (playerData)
                moveSpeed.z = 0.25f;
            else
                moveSpeed *= std::pow(0.95f, step);
        }
        CPhysicalEntity::ControlStep();
    }

    GivePendingWeapon();
    ProcessFootsteps();

    // Cleared just before the mind's pass, so if UpdateHeading or ApplyGroundVelocity finds the
    // lying flag set, it was raised in this step and is not left over from the last.
    SetPedFlag(PED_FLAG2_AIM_MARK, false);
    SetPedFlag(PED_FLAG2_LYING, false);
    SetPedFlag(PED_FLAG_ALIGN_TO_GROUND, false);
    if (mind)
        mind->Process();

    // The order matters: UpdateHeading computes the animVelocity that ApplyGroundVelocity uses,
    // and the lean and turning states that UpdateMoveAnim acts on.
    if (pedState != PED_DEAD)
        UpdateHeading();
    ApplyGroundVelocity();
    UpdateMoveAnim();

    // The aim contact flags last until the mind has run, so its pass can still read them.
    for (int32_t i = 0; i < 4; ++i)
        SetPedFlag(PED_FLAG2_AIM_CONTACT_FIRST + i, false);

    // Blood drops while bleeding.
    if ((HasPedFlag(PED_FLAG_BLEEDING) || bleedCountdown > 0) && CContentOptions::AllowsBlood() && !IsInVehicle()) {
        // The countdown runs only inside this branch, so it stands still while the ped is in a
        // vehicle or blood is switched off.
        if (bleedCountdown > 0)
            --bleedCountdown;
        const CVec3 pos = GetPosition();
        // At most one drop every fourth frame, and only within 50 units of the camera.
        if ((CFrameClock::frameCounter & 3) == 0 && FlatDistanceSqToCamera(pos) < 2500.0f) {
            CVec3 p = pos;
            // The offset runs from -0.448 to 0.441 on each axis.
            p.x += static_cast<float>((GameRandom() & 127) - 64) * 0.007f;
            p.y += static_cast<float>((GameRandom() & 127) - 64) * 0.007f;
            p.z += 1.0f;
            // Gives a life of 2000 to 6095, and the next line a size of 0.15 to about 0.34, so the
            // drops neither look alike nor vanish together.
            const uint32_t life = 2000 + static_cast<uint32_t>(GameRandom() & 4095);
            const float s = static_cast<float>(GameRandom() & 127) * 0.0015f + 0.15f;
            CShadowStore::AddPersistentDecal(1, CShadowStore::textures[CShadowStore::TEX_BLOODPOOL], p, 255, 200, 0,
                                             0, life, s, 0.0f, 0.0f, -s, 4.0f, 1.0f);
        }
    }

    // An in-vehicle state with no vehicle behind it is dropped, and the ped is not counted in
    // either group on that step.
    if (IsInVehicle()) {
        if (vehicle)
            CPedSpawner::CountPed(this, true);
        else
            SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    } else {
        CPedSpawner::CountPed(this, false);
    }

    // Comes up once in 16384 frames for each ped, shifted by m_random so that peds do not speak in
    // chorus.
    if (((CFrameClock::frameCounter + m_random) & 16383) == 0 && HasPedFlag(PED_FLAG2_SPEECH_TRIGGER))
        Speak(kSpeechIdle);

    if (CurrentWeaponType() == kChainsaw && pedState != PED_ATTACK && !IsInVehicle() && !(mind && mind->SwimTask()))
        weaponSoundEmitter.OnPedWeaponEvent(153);
    weaponSoundEmitter.UpdateFlameLoop();
}

// Sorts the ped into one of four cases: out of the water, carried by a boat, floating, or wading.
// An active swim task learns the outcome through outOfWaterTime, which is zeroed while a player
// floats and grows or jumps once the water no longer carries the ped.
void CPedEntity::ProcessWater()
{
    if (IsInVehicle())
        return;
    const float step = CFrameClock::timeStep;
    // The limit grows with mass and is higher for a ped that is not living: a mass of 70 gives
    // 0.616 alive and 1.008 otherwise.
    const float limit = m_mass * 0.008f * (IsLiving() ? 1.1f : 1.8f);
    CVec3 point(0.0f, 0.0f, 0.0f), impulse(0.0f, 0.0f, 0.0f);
    float level = 0.0f;
    CTaskSimpleSwim* swim = mind ? static_cast<CTaskSimpleSwim*>(mind->SwimTask()) : nullptr;
    const bool inWater = CBuoyancy::Process(this, point, impulse, limit);
    // The level is read from the shared buoyancy object straight after Process, before a call for
    // another entity can change it.
    level = CBuoyancy::ms_buoyancy.waterLevel;
    if (!inWater) {
        m_physicalFlags &= ~PHYS_TOUCHING_WATER;
        // Set to a large value in one go, not built up step by step as in the boat and wading
        // cases.
        if (swim)
            swim->outOfWaterTime = 1000.0f;
        return;
    }

    const CVec3 pos = GetPosition();
    // Any ped counts as aboard when it stands in contact with a boat. A player also counts when a
    // boat lies within 3 units below, provided it is upright: up.z above 0 rules out a capsized
    // hull.
    bool onBoat = IsStanding() && IsRidableBoat(contactEntity);
    if (!onBoat && playerData) {
        CCollisionContact hit{};
        CWorldEntity* below = nullptr;
        if (CWorldGrid::TraceVertical(pos, hit, below, false, true, false, false, false, pos.z - 3.0f))
            onBoat = IsRidableBoat(below) && below->GetFullMatrix().up.z > 0.0f;
    }
    if (onBoat) {
        m_physicalFlags &= ~PHYS_IN_WATER;
        if (swim)
            swim->outOfWaterTime += step;
        return;
    }

    // The touching flag is still unset only on entry, so the splash comes once per plunge and
    // needs a fall faster than 0.01. This must stay ahead of the line that sets the flag.
    if (!HasPhys(PHYS_TOUCHING_WATER) && moveSpeed.z < -0.01f) {
        // The splash is placed where the ped will be four steps on, then moved to the water height
        // there: at a sideways speed of 0.1 and a step of 1 it lands 0.4 ahead.
        CVec3 ahead = pos + moveSpeed * (step * 4.0f);
        float height = 0.0f;
        if (CWaterSurface::SampleHeight(ahead.x, ahead.y, ahead.z, &height)) {
            ahead.z = height;
            CFxSystem::CreateBigWaterSplash(ahead);
            CAudioSystem::ReportSplash(this, true, -100.0f);
        }
    }

    m_physicalFlags |= PHYS_IN_WATER | PHYS_TOUCHING_WATER;
    ApplyMoveImpulse(impulse);

    // The ped floats when the water's push would add more than 0.008 of upward speed per unit of
    // time, or when the level is over 0.6 above its position. For a mass of 70 and a step of 1 the
    // push must exceed 0.56.
    if (impulse.z / m_mass > step * 0.008f || level > pos.z + 0.6f) {
        if (IsPlayerType()) {
            const CTask* leaf = mind ? mind->taskManager.CurrentLeaf() : nullptr;
            if (swim)
                swim->outOfWaterTime = 0.0f;
            else if (!(leaf && leaf->GetTypeId() == 254) && mind)
                mind->eventQueue.Post(CEventKind66(impulse.z / (m_mass * 0.008f * step)), 0);
            SetPedFlag(PED_FLAG_ON_GROUND, false);
            SetPedFlag(PED_FLAG_FLOATING, true);
            return;
        }
        SetPedFlag(PED_FLAG_ON_GROUND, false);
        SetPedFlag(PED_FLAG_FLOATING, true);
        if (mind)
            mind->eventQueue.Post(CEventKind66(0.75f), 0);
        // Drags sideways motion and sinking down to 90 percent per unit of time. Rising is left
        // undamped, so the water can still lift the ped.
        const float damp = std::pow(0.9f, step);
        moveSpeed.x *= damp;
        moveSpeed.y *= damp;
        if (moveSpeed.z < 0.0f)
            moveSpeed.z *= damp;
        return;
    }

    // Wading from here on: the push is too weak to float the ped, so a swim task that is still
    // active builds up its time out of water.
    if (IsStanding() && swim)
        swim->outOfWaterTime += step;
    if (playerData) {
        // A point 0.1 above bone 5 is moved into world space in place, then compared with the
        // water level. The floating cases have returned already, so this covers a player standing
        // in water that reaches over that point.
        CVec3 head(0.0f, 0.0f, 0.1f);
        TransformByBone(head, 5, false);
        if (head.z < level)
            CPlayerPedEntity::HandleBreath(this, true, 1.0f);
    }
}

void CPedEntity::ProcessFootsteps()
{
    // Below 300 the countdown drops by one per step. From 300 up it falls only by the 20 that
    // DoFootEffects takes for each print, so a start at 300 pays for one print before time counts
    // as well.
    if (HasPedFlag(PED_FLAG_BLOODY_FEET) && bloodyFootprintCountdown > 0 && bloodyFootprintCountdown < 300) {
        if (--bloodyFootprintCountdown == 0)
            SetPedFlag(PED_FLAG_BLOODY_FEET, false);
    }
    ProcessGaitFootsteps();
    // The two steps of a landing anim leave their marks as well.
    CTask* leaf = mind ? mind->taskManager.CurrentLeaf() : nullptr;
    if (HasPedFlag(PED_FLAG_UNTARGETABLE_B) && leaf && leaf->GetTypeId() == 242) {
        // The type id test above is what makes this cast valid.
        const auto* land = static_cast<const CTaskSimpleLand*>(leaf);
        if (land->FirstFootstepDue())
            DoFootEffects(false, true);
        else if (land->SecondFootstepDue())
            DoFootEffects(true, true);
    }
}

// Finds the footsteps from the anims that are playing: when gait anims dominate the blend, the
// clock of one of them is checked for passing either of two marks in its cycle, one per foot.
void CPedEntity::ProcessGaitFootsteps()
{
    SgClump* clump = GetClump();
    if (!IsStanding() || !clump)
        return;

    const bool crouching = HasPedFlag(PED_FLAG_CROUCHING);
    // The steps sound only when footstep anims hold more than half the blend and the others
    // together stay below 1. A walk at 0.7 over an idle at 0.3 passes; an idle at 1.0 is silent.
    // Crouching flips which anims count as others, from the full ones to the partial ones.
    float footSum = 0.0f, otherSum = 0.0f;
    CAnimBlendAssociation* foot = nullptr;
    for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext()) {
        if (a->flags & kAssocFootsteps) {
            footSum += a->blendAmount;
            // The last footstep anim in the list wins, and its clock times the steps.
            foot = a;
        } else if (!(a->flags & ANIM_ASSOC_PARTIAL_NOT_ROOT) && a->animId != 223 &&
                   (crouching ? (a->flags & kAssocPartial) != 0 : (a->flags & kAssocPartial) == 0)) {
            otherSum += a->blendAmount;
        }
    }
    if (!(otherSum < 1.0f && footSum > 0.5f && foot))
        return;

    const float duration = foot->clip ? foot->clip->length : 0.0f;
    // True only on the step in which the clock crosses t. With t at 0.5, a time of 0.52 and a step
    // of 0.03 it came from 0.49, so it fires; at 0.55 it came from 0.52 and does not.
    auto reached = [foot](float t) { return foot->currentTime >= t && foot->currentTime - foot->timeStep < t; };

    // Peds with this stats index have their own sounds and lose root motion on some surfaces. The
    // cut takes effect in the same step, since UpdateHeading reads rootMotion later.
    if (pedStats && pedStats->index == 40) {
        const uint32_t adhesion = CSurfaceTable::ms_table.AdhesionClassOf(m_spareByte);
        float level = 1.0f;
        if (adhesion == 3) {
            // Any nonzero result halves the motion, so in about one step of 128 the ped keeps its
            // full pace. The same test below uses 63, for one in 64.
            if (GameRandom() & 127)
                rootMotion = rootMotion * 0.5f;
            level = 0.5f;
        } else if (adhesion == 4) {
            if (GameRandom() & 63)
                rootMotion = rootMotion * 0.2f;
            return;
        } else if (adhesion == 5) {
            rootMotion = rootMotion * 0.3f;
            return;
        }
        // Turns a linear level into decibels: 1 gives 0 and 0.5 gives about -6.
        const float volume = 20.0f * std::log10(level);
        const float pitch = foot->animId == 0 ? 0.75f : 1.0f;
        if (foot->currentTime - foot->timeStep < 0.0f && foot->currentTime >= 0.0f)
            soundEmitter.OnEvent(56, nullptr, 0, 0, 0, volume, pitch);
        if (reached(duration * 0.5f))
            soundEmitter.OnEvent(57, nullptr, 0, 0, 0, volume, pitch);
        return;
    }

    // The marks lie a fifteenth of the cycle in and half a cycle after that: a clip of 1.5 gives
    // 0.1 and 0.85.
    float t1 = duration * 0.0666667f;
    float t2 = duration * 0.5f + duration * 0.0666667f;
    if (crouching) {
        t1 += 0.2f;
        t2 += 0.2f;
    }
    float volume = -12.0f, pitch = 0.9f;
    // Crouching is tested first, so a crouching ped stays quiet whatever move state it has
    // requested.
    if (crouching) {
        volume = -18.0f;
        pitch = 0.8f;
    } else if (requestedMoveState == 6) {
        volume = -6.0f;
        pitch = 1.1f;
    } else if (requestedMoveState == 7) {
        volume = 0.0f;
        pitch = 1.2f;
    }
    // Comes on top of the values above, so crouching in this group gives -24 and a pitch of 0.7.
    if (animGroup == kStealthGroup) {
        volume -= 6.0f;
        pitch -= 0.1f;
    }
    const CAnimBlendAssociation* first = AnimClumpGetFirstAssociation(clump);
    // Ids 0 to 2 are the anims that UpdateMoveAnim blends in for states 4, 6 and 7.
    const bool bob = first && first->animId < 3;

    if (reached(t1)) {
        // A player's noise is posted on this foot only, so once per cycle. In states 5 and 6 it
        // depends on moveBlend: 1.5 with a balaclava gives 40, and 1.8 without one gives 42. A
        // level left at 0 posts nothing.
        if (IsPlayerType() && playerData) {
            const bool balaclava = playerData->outfit && playerData->outfit->IsWearingBalaclava();
            const float m = playerData->moveBlend;
            float level = 0.0f;
            if (requestedMoveState == 7) {
                level = balaclava ? 65.0f : 55.0f;
            } else if (requestedMoveState == 5 || requestedMoveState == 6) {
                if (m >= 2.0f)
                    level = balaclava ? 55.0f : 45.0f;
                else if (m > 1.1f && balaclava)
                    level = 30.0f + (m - 1.0f) * 20.0f;
                else if (m > 1.5f)
                    level = 30.0f + (m - 1.0f) * 15.0f;
            }
            if (level > 0.0f)
                CGlobalEventQueue::Instance()->Post(CEventNoise(this, level), 0);
        }
        soundEmitter.OnEvent(54, nullptr, StandingSurface(), 0, 0, volume, pitch);
        DoFootEffects(false, bob);
    }
    if (reached(t2)) {
        soundEmitter.OnEvent(55, nullptr, StandingSurface(), 0, 0, volume, pitch);
        DoFootEffects(true, bob);
    }
}

// Leaves the marks of one footfall: prints, rain and dust particles, the step bob and splashes. It
// needs current bones, because the foot position comes from the skeleton and would otherwise be
// out of date.
void CPedEntity::DoFootEffects(bool rightFoot, bool bob)
{
    if (!HasPedFlag(PED_FLAG2_BONES_CURRENT) || HasFlag(ENTITY_FLAG_NO_BONE_UPDATE))
        return;
    const CPlacementMatrix& m = GetFullMatrix();
    CVec3 foot;
    BoneWorldPosition(foot, rightFoot ? 53 : 43, false);
    foot += m.forward * 0.2f;
    foot.z -= 0.1f;
    const CVec3 pos = GetPosition();
    const float camera2 = FlatDistanceSqToCamera(pos);

    if (HasPedFlag(PED_FLAG_BLOODY_FEET) && CContentOptions::AllowsBlood()) {
        CShadowStore::AddPersistentDecal(1, CShadowStore::textures[CShadowStore::TEX_BLOODPOOL], foot, 255, 200, 0, 0,
                                         3000, m.forward.x * 0.26f, m.forward.y * 0.26f, m.right.x * 0.14f,
                                         m.right.y * 0.14f, 4.0f, 1.0f);
        // Each print uses up 20 of the countdown. The test comes before the subtraction, so the
        // count ends at exactly 0 and takes the flag with it.
        if (bloodyFootprintCountdown <= 20) {
            bloodyFootprintCountdown = 0;
            SetPedFlag(PED_FLAG_BLOODY_FEET, false);
        } else {
            bloodyFootprintCountdown -= 20;
        }
    }
    if (CSurfaceTable::ms_table.GetFlagBit29(m_spareByte) && camera2 < 100.0f)
        CShadowStore::AddPersistentDecal(1, CShadowStore::textures[CShadowStore::TEX_PED], foot, 120, 250, 250, 50,
                                         IsPlayerType() ? 5000 : 2000, m.forward.x * -0.26f, m.forward.y * -0.26f,
                                         m.right.x * -0.1f, m.right.y * -0.1f, 4.0f, 1.0f);

    // Rain and dust particles are spent only on a ped in view and within 10 units of the camera.
    const bool near = IsBoundingSphereInView() && camera2 < 100.0f;
    if (CWeatherSystem::rain > 0.1f && !CAttributeZones::CameraInNoWeatherZone() &&
        !CAttributeZones::PlayerInNoWeatherZone() && currentArea == 0 && near) {
        for (int32_t i = 0; i < 4; ++i) {
            const CVec3 p = foot + CVec3(RandomSpread(0.1f), RandomSpread(0.1f), 0.0f);
            // The effect is tested for null before use, as is the dust effect below.
            if (CFxEffectInstance* splash = CFxSystem::PreCreated(CFxSystem::FX_SPLASH)) {
                const CFxParticleParams white(1.0f, 1.0f, 1.0f, 0.1f, 1.0f, 1.0f, 1.0f);
                splash->EmitParticle(p, CVec3(0.0f, 0.0f, 0.0f), white, 0, 0.0f, -1.0f, 1.2f, 0.6f);
                splash->EmitParticle(p, m.forward * 1.5f, white, 0, 0.0f, -1.0f, 1.2f, 0.6f);
            }
        }
    }
    CFxEffectInstance* dust = CFxSystem::PreCreated(CFxSystem::FX_SAND);
    if (near && CSurfaceTable::ms_table.GetFlagBit30(m_spareByte) && dust) {
        for (int32_t i = 0; i < 4; ++i) {
            const CVec3 p = foot + CVec3(RandomSpread(0.1f), RandomSpread(0.1f), 0.0f);
            dust->EmitParticle(p, CVec3(RandomSpread(0.15f), RandomSpread(0.15f), 0.0f),
                               CFxParticleParams(0.81f, 0.67f, 0.57f, 1.0f, 1.0f, 1.0f, 1.0f), 0, 0.0f, -1.0f, 1.2f,
                               0.6f);
        }
    }

    if (bob) {
        // Starts the bob over on each footfall, and its speed rises with the square of the anim
        // speed: 0.1 gives 0.6. animVelocity is still the previous step's here, as footsteps run
        // before UpdateHeading.
        stepBobAngle = kTwoPi;
        stepBobSpeed = (animVelocity[0] * animVelocity[0] + animVelocity[1] * animVelocity[1]) * 20.0f + 0.4f;
    }

    bool splash = false;
    CVec3 splashAt;
    if (HasPhys(PHYS_IN_WATER)) {
        float height = 0.0f;
        // Sampling starts 1.5 above the ped, and water more than 0.4 below its position is too low
        // to splash.
        if (CWaterSurface::SampleHeight(pos.x, pos.y, pos.z + 1.5f, &height) && height > pos.z - 0.4f) {
            splashAt = pos + moveSpeed * (CFrameClock::timeStep * 2.0f);
            splashAt.z = height;
            splash = true;
        }
    } else if (CSurfaceTable::ms_table.GetFlagBit16(m_spareByte)) {
        // Takes back the forward shift given to the foot above, so the splash sits over the bone,
        // 0.2 higher.
        splashAt = foot + CVec3(0.0f, 0.0f, 0.3f) - m.forward * 0.2f;
        splash = true;
    }
    if (splash) {
        CFxSystem::CreateSmallWaterSplash(splashAt);
        soundEmitter.OnEvent(54, nullptr, kShallowWaterSurface, 0, 0, 0.0f, 1.0f);
    }
}

// Turns heading towards desiredHeading, then works out the lean and roll for the slope and the
// velocity the anims ask for. Frozen peds skip the turn but still get the rest.
void CPedEntity::UpdateHeading()
{
    const float step = CFrameClock::timeStep;
    const bool frozen = HasPedFlag(PED_FLAG_UNTARGETABLE_A) || HasPedFlag(PED_FLAG_UNTARGETABLE_B) ||
                        pedState == PED_DIE || pedState == PED_DEAD || pedState == PED_ARRESTED;
    if (!frozen) {
        // turnRate is in degrees per unit of time: 15 allows about 0.262 radians at a step of 1.
        const float maxTurn = turnRate * kPi / 180.0f * step;
        float h = Normalise(heading);
        float d = Normalise(desiredHeading);
        // Makes the ped turn the shorter way round. From 0.1 to 6.2 the plain difference is 6.1,
        // so the target becomes about -0.08 and the ped turns back by 0.18.
        if (d - h > kPi)
            d -= kTwoPi;
        else if (h - d > kPi)
            d += kTwoPi;
        const float delta = d - h;

        // turnFactor is the signed share of the full turn rate in use. A player has the whole rate
        // at once; other peds start again at 0.1 when the direction flips, so they ease into a
        // turn.
        if (IsPlayerType()) {
            turnFactor = 1.0f;
        } else if (delta >= 0.0f && turnFactor < 0.0f) {
            turnFactor = 0.1f;
        } else if (delta < 0.0f && turnFactor > 0.0f) {
            turnFactor = -0.1f;
        }
        const float limit = maxTurn * std::fabs(turnFactor);
        bool clamped = false;
        if (delta > limit) {
            h += limit;
            // While the target is out of reach the factor grows by 0.1 per unit of time, up to the
            // full rate.
            turnFactor = std::min(turnFactor + step * 0.1f, 1.0f);
            clamped = true;
        } else if (delta < -limit) {
            h -= limit;
            turnFactor = std::max(turnFactor - step * 0.1f, -1.0f);
            clamped = true;
        } else if (!IsPlayerType() && std::fabs(delta) > maxTurn * 0.1f) {
            // Close to the target only half the remaining angle is taken, which softens the stop;
            // the branch below takes up the last small rest in full.
            h += delta * 0.5f;
            turnFactor *= 0.5f;
        } else {
            h += delta;
            turnFactor = maxTurn > 0.0f ? std::max(std::fabs(delta) / maxTurn, 0.1f) : 0.1f;
        }
        heading = Normalise(h);

        // Peds with one of these tasks are kept from entering states 2 and 3, which UpdateMoveAnim
        // maps to anims 137 and 138.
        const bool armed = mind && (mind->UseGunTask() || mind->SecondaryTask1016());
        if (!IsPlayerType() && (requestedMoveState == 0 || requestedMoveState == 1) && clamped && !armed)
            RequestMoveState(delta > 0.0f ? 2 : 3);
        else if (requestedMoveState == 2 || requestedMoveState == 3)
            RequestMoveState(1);
        bodyPose.twist = 0.0f;
    }

    // The slope under the feet.
    const CPlacementMatrix& m = GetFullMatrix();
    // The normal tilts towards the downhill side, so this is positive when the ped faces downhill
    // and negative when it faces uphill.
    const float sinPitch = CVec3::Dot(groundNormal, m.forward);
    const float sinRoll = CVec3::Dot(groundNormal, m.right);
    if (bodyPose.state & kPoseFollowSlope) {
        bool follow = true;
        if (pedState == PED_DIE || HasPedFlag(PED_FLAG2_LYING))
            bodyPose.roll = ClampedAsin(sinRoll);
        else if (requestedMoveState >= 4 && !CSurfaceTable::ms_table.GetFlagBit20(m_spareByte) &&
                 !HasPedFlag(PED_FLAG2_KEEP_ROLL))
            bodyPose.roll = 0.0f;
        else
            follow = false;
        if (follow) {
            // Takes a quarter of the new slope and three quarters of the old lean at each step, so
            // bumps are smoothed out: on a slope of 0.4 the lean goes from 0 to 0.1 and then
            // 0.175.
            bodyPose.lean = 0.25f * ClampedAsin(sinPitch) + 0.75f * bodyPose.lean;
        } else {
            bodyPose.lean = Decay(bodyPose.lean, step, 0.01f);
            bodyPose.roll = Decay(bodyPose.roll, step, 0.02f);
        }
    } else if (!IsPlayerType() && requestedMoveState >= 4) {
        bodyPose.roll = Decay(bodyPose.roll, step, 0.02f);
    }

    // The anims' root motion as a world velocity along the slope.
    const CVec3 v = m.forward * (rootMotion.y * std::sqrt(std::max(1.0f - sinPitch * sinPitch, 0.0f))) +
                    m.right * (rootMotion.x * std::sqrt(std::max(1.0f - sinRoll * sinRoll, 0.0f)));
    // Root motion is a distance per step, so dividing by the step makes it a speed. For a step
    // under 0.01 a small fixed factor replaces the division, which would otherwise blow up or
    // divide by zero.
    const float k = step >= 0.01f ? 1.0f / step : 0.01f;
    animVelocity[0] = v.x * k;
    animVelocity[1] = v.y * k;
}

// Steers the horizontal part of moveSpeed towards the anim velocity plus the speed of whatever the
// ped stands on. wanted is the change needed, and limit caps how much of it one step may deliver.
void CPedEntity::ApplyGroundVelocity()
{
    const float step = CFrameClock::timeStep;
    if (!IsStanding()) {
        // Off the ground the heading is applied only under these tasks; otherwise the ped keeps
        // its present rotation.
        const CTask* slot3 = mind ? mind->taskManager.GetPrimary(3) : nullptr;
        if ((mind && (mind->SwimTask() || mind->JetpackTask())) || (slot3 && slot3->GetTypeId() == 108))
            ApplyHeading();
        return;
    }
    if (attachedTo)
        return;
    ApplyHeading();

    const CVec3 anim(animVelocity[0], animVelocity[1], 0.0f);
    CVec3 wanted;
    CPhysicalEntity* ground = AsPhysical(groundEntity);
    if (groundEntity) {
        CVec3 groundSpeed(0.0f, 0.0f, 0.0f);
        if (ground) {
            CVehicleEntity* boat = AsVehicle(groundEntity);
            // A ped other than the player takes the deck's speed at its feet, one unit below its
            // position, and its vertical speed too, so it rises and falls with the boat.
            if (!IsPlayerType() && boat && boat->physicsClass == kBoatClass) {
                const CVec3 feet = GetPosition() - CVec3(0.0f, 0.0f, 1.0f);
                groundSpeed = boat->GetSpeedAtPoint(feet - boat->GetPosition());
                moveSpeed.z = groundSpeed.z;
            } else {
                groundSpeed = ground->GetSpeedAtPoint(groundOffset);
            }
            // Both headings turn with the ground, so the ped is carried round without a difference
            // for UpdateHeading to chase. ApplyHeading has already run, so the rotation shows the
            // next time it does.
            const float turn = ground->turnSpeed.z * step;
            heading += turn;
            desiredHeading += turn;
        }
        wanted = groundSpeed + anim - moveSpeed;
    } else {
        const CVec3 flatNormal(groundNormal.x, groundNormal.y, 0.0f);
        // On these surfaces a tilted normal makes the ped slide downhill at 0.02, and its former
        // velocity is thrown away.
        if (CSurfaceTable::ms_table.GetFlagBit18(m_spareByte) && flatNormal.LengthSquared() > 0.0f) {
            CVec3 u = flatNormal;
            u.MakeUnit();
            moveSpeed = CVec3(0.0f, 0.0f, -0.001f);
            wanted = u * 0.02f + anim;
            // Removes any uphill part. An anim pushing 0.05 uphill leaves -0.03 along the slope,
            // which is brought to 0, so the ped can cross the slope but not climb it.
            const float against = CVec3::Dot(wanted, u);
            if (against < 0.0f)
                wanted -= u * against;
        } else {
            wanted = anim - moveSpeed;
        }
    }
    // Only the horizontal speed is steered; the vertical part of moveSpeed stays as it stands.
    wanted.z = 0.0f;

    // A negative limit means no cap, which is also the result for vehicle classes not picked out
    // below.
    float limit = -1.0f;
    if (groundEntity) {
        if (ground && (ground->attachedTo || (ground->m_physicalFlags & 0xc) == 4)) {
            limit = -1.0f;
        } else if (const CVehicleEntity* v = AsVehicle(groundEntity)) {
            if (pedState == PED_DIE)
                limit = 0.002f * step;
            else if (v->physicsClass == 0)
                limit = 0.01f * step;
            else if (v->physicsClass == 9 && v->moveSpeed.LengthSquared() > 0.04f)
                limit = 0.0002f * step;
        } else {
            limit = 0.01f * step;
        }
    } else if (HasPedFlag(PED_FLAG2_LYING)) {
        limit = 0.01f * step;
    }
    const float length = wanted.Length();
    // With a limit of 0.01 a wanted change of 0.05 is scaled by 0.2, so the ped lags behind when
    // the vehicle under it changes speed. The division cannot meet zero, as length is above a
    // limit of at least 0.
    if (limit >= 0.0f && length > limit)
        wanted *= limit / length;
    moveSpeed.x += wanted.x;
    moveSpeed.y += wanted.y;
}

// Brings currentMoveState in line with requestedMoveState and blends in the matching anim. When
// the two already agree, only the anim speed is refreshed, and only for a moving ped with a
// noticeable lean.
void CPedEntity::UpdateMoveAnim()
{
    if (pedState == PED_DIE || pedState == PED_DEAD || HasPedFlag(PED_FLAG_CROUCHING) || attachedTo)
        return;
    SgClump* clump = GetClump();
    if (requestedMoveState == currentMoveState) {
        if (currentMoveState < 4 || !clump || !(std::fabs(bodyPose.lean) > 0.01f))
            return;
        for (int32_t id = 0; id <= 2; ++id)
            if (CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, id))
                SetMoveAnimSpeed(a);
        return;
    }
    if (requestedMoveState == 0) {
        currentMoveState = 0;
        return;
    }
    // The state is taken over even without a clump, so no anim is blended in later for this
    // change.
    currentMoveState = requestedMoveState;
    if (!clump)
        return;
    if (currentMoveState == 4 || currentMoveState == 6 || currentMoveState == 7) {
        for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext()) {
            if ((a->flags & kAssocPartial) && !(a->flags & (ANIM_ASSOC_PARTIAL_NOT_ROOT | ANIM_ASSOC_DELETE_AT_END))) {
                // Setting off fades out the partial anims, apart from those with the excluded
                // flags, and marks them for deletion so they do not linger over the gait.
                a->blendDelta = -2.0f;
                a->flags |= kAssocDelete;
            }
        }
        EndSecondaryLook();
        bodyPose.state &= ~kPoseSecondaryLook;
        // Must come before EndLook, which sets a new end time that this line would wipe out.
        lookPoseEndTime = 0;
        if (HasPedFlag(PED_FLAG_LOOK_HEADING))
            EndLook();
    }
    switch (currentMoveState) {
    case 1:
        AnimClumpBlendAnimation(clump, animGroup, 3, 4.0f);
        break;
    case 2:
        // The two turning anims come from group 0, not from the ped's own group, and blend in much
        // faster than the gaits.
        AnimClumpBlendAnimation(clump, 0, 137, 16.0f);
        break;
    case 3:
        AnimClumpBlendAnimation(clump, 0, 138, 16.0f);
        break;
    case 4:
        AnimClumpBlendAnimation(clump, animGroup, 0, 1.0f);
        break;
    case 6:
        AnimClumpBlendAnimation(clump, animGroup, 1, pedState == PED_FLEE_ENTITY ? 3.0f : 1.0f);
        break;
    case 7: {
        const CPedSquad* squad = FindSquadOfPed(this);
        const CPedEntity* leader = squad ? squad->LeaderPed() : nullptr;
        // A follower uses the squad's sprint anim only while its leader has asked for state 6 or
        // above as well.
        if (squad && squad->HasFollower(this) && leader && leader->requestedMoveState >= 6)
            AnimClumpBlendAnimation(clump, kSquadSprintGroup, 2, 1.0f);
        else
            AnimClumpBlendAnimation(clump, animGroup, 2, 1.0f);
        break;
    }
    // Other states, such as 5, are recorded without a new anim.
    default:
        break;
    }
}

// Speeds the anim up downhill and slows it uphill, levelling off at a lean of 0.3 either way.
// Mission peds range from 0.7 to 1.3; the rest from 0.9 to 1.5, less up to 0.4 taken from
// m_random, so neighbours do not walk in step. On the flat that gives 0.8 to 1.2.
void CPedEntity::SetMoveAnimSpeed(CAnimBlendAssociation* association)
{
    if (!association || HasPedFlag(PED_FLAG2_NO_ANIM_SPEED))
        return;
    const float p = bodyPose.lean;
    float speed;
    if (creatorKind == PED_CREATOR_MISSION) {
        speed = p > 0.3f ? 1.3f : (p < -0.3f ? 0.7f : 1.0f + p);
    } else {
        speed = p > 0.3f ? 1.5f : (p < -0.3f ? 0.9f : 1.2f + p);
        speed += static_cast<float>(static_cast<uint16_t>(m_random)) * -0.4f / 65535.0f;
    }
    association->speed = speed;
}

// Unless forced, a new look is refused until lookPoseEndTime has passed, which keeps looks apart
// after EndLook. The tracked look entity is released, since a heading now takes its place.
void CPedEntity::StartLookAtHeading(bool force, float lookAt)
{
    if (!force && lookPoseEndTime >= static_cast<int32_t>(CFrameClock::gameTimeMs))
        return;
    SetPedFlag(PED_FLAG_LOOK_HEADING, true);
    SetPedFlag(PED_FLAG_LOOK_HEADING_ENDING, false);
    lookHeading = lookAt;
    Untrack(&lookEntity);
    lookPoseEndTime = 0;
    if (!(pedState == PED_DRIVING || pedState == PED_DRAGGED_FROM_CAR || HasPedFlag(PED_FLAG_CROUCHING)))
        bodyPose.state &= ~kPoseSeated;
}

void CPedEntity::EndLook()
{
    if (!HasPedFlag(PED_FLAG_LOOK_HEADING))
        return;
    SetPedFlag(PED_FLAG_LOOK_HEADING, false);
    SetPedFlag(43, false);
    SetPedFlag(PED_FLAG_LOOK_HEADING_ENDING, true);
    if (!(pedState == PED_DRIVING || pedState == PED_DRAGGED_FROM_CAR || HasPedFlag(PED_FLAG_CROUCHING)))
        bodyPose.state &= ~kPoseSeated;
    // Blocks unforced looks for 2 seconds for a player and 4 for other peds.
    lookPoseEndTime = static_cast<int32_t>(CFrameClock::gameTimeMs) + (IsPlayerType() ? 2000 : 4000);
}

void CPedEntity::EndSecondaryLook()
{
    if (HasPedFlag(PED_FLAG_LOOK_SECONDARY)) {
        SetPedFlag(PED_FLAG_LOOK_SECONDARY, false);
        SetPedFlag(PED_FLAG_LOOK_SECONDARY_ENDING, true);
        bodyPose.state &= ~kPoseSecondaryLook;
        lookPoseEndTime = 0;
    }
    // Done even when no secondary look was active.
    if (playerData)
        playerData->secondStoredAngle = 0.0f;
}

// Only starts a hold once the old one has run out. With the time at 1000 and the end at 1500, a
// call with 3000 changes nothing.
void CPedEntity::HoldLookFor(int32_t ms)
{
    const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
    if (now > lookPoseEndTime)
        lookPoseEndTime = now + ms;
}

// Partial anims are left as they are, here and in SetAllAnimsStopped, which undoes this.
void CPedEntity::SetAllAnimsRunning()
{
    if (SgClump* clump = GetClump())
        for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext())
            if (!(a->flags & kAssocPartial))
                a->flags |= kAssocPlaying;
}

void CPedEntity::SetAllAnimsStopped()
{
    if (SgClump* clump = GetClump())
        for (CAnimBlendAssociation* a = AnimClumpGetFirstAssociation(clump); a; a = a->GetNext())
            if (!(a->flags & kAssocPartial))
                a->flags &= static_cast<uint16_t>(~kAssocPlaying);
}

// Writes the heading into the matrix, or into the simple placement when there is none. The states
// that freeze the turn in UpdateHeading are skipped here too.
void CPedEntity::ApplyHeading()
{
    if (HasPedFlag(PED_FLAG_UNTARGETABLE_A) || HasPedFlag(PED_FLAG_UNTARGETABLE_B) || pedState == PED_DIE ||
        pedState == PED_DEAD || pedState == PED_ARRESTED)
        return;
    if (m_matrix) {
        // The position is saved and put back, so setting the rotation cannot move the ped.
        const CVec3 p = m_matrix->position;
        m_matrix->SetHeadingRotation(heading);
        m_matrix->position = p;
    } else {
        m_placement.heading = heading;
    }
}

// Falls back to 15 degrees per unit of time when the ped has no stats.
void CPedEntity::RevertTurnSpeed() { turnRate = pedStats ? pedStats->value2 : 15.0f; }

// Fits the anim callback signature; the untyped pointer must be a CPedEntity, and null is ignored.
void CPedEntity::RevertTurnSpeedCallback(CAnimBlendAssociation*, void* ped)
{
    if (ped)
        static_cast<CPedEntity*>(ped)->RevertTurnSpeed();
}

// Average forward speed of the walk anim: the root's travel in y from first to last key over the
// clip's length, so 1.5 units in a clip of 1.2 give 1.25. Returns 0 when the clip or its root
// translation is missing.
float CPedEntity::WalkAnimSpeed() const
{
    CAnimAssocTemplate* t = CAnimLibrary::GetTemplate(animGroup, 0);
    CAnimClip* clip = t ? t->clip : nullptr;
    if (!clip || clip->numSequences < 1 || !clip->sequences)
        return 0.0f;
    clip->Prepare();
    const CAnimSequence& root = clip->sequences[0];
    // The length test also guards the division at the end.
    if (root.numKeys < 1 || !root.HasTranslation() || clip->length <= 0.0f)
        return 0.0f;
    const int32_t last = root.numKeys - 1;
    const float first = root.IsCompressed() ? root.UnpackTranslation(0).y : root.Translation(0).y;
    const float end = root.IsCompressed() ? root.UnpackTranslation(last).y : root.Translation(last).y;
    return (end - first) / clip->length;
}

bool CPedEntity::IsGangHandSigning() const { return mind && mind->taskManager.FindCurrentTaskOfType(426); }

// Does nothing without a mind or when no such task is running; otherwise the task is asked to stop
// at urgent priority, with no event as the cause.
void CPedEntity::AbortGangHandSign()
{
    if (mind)
        if (CTask* task = mind->taskManager.FindCurrentTaskOfType(426))
            task->RequestAbort(this, ABORT_URGENCY_URGENT, nullptr);
}
