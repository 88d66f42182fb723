/*
 * Builds, controls and removes the player's ped and blends its movement clips. A ped shares its
 * CPlayerData with one of two CPlayerRecord entries; energy, stamina, breath, squad and flags live
 * there and pass between the methods. ControlStep runs the base ped step first, then stamina,
 * lock-on, weapon, head look, squad and water work. Movement requests set moveBlend, which
 * UpdateMoveAnims turns into clip weights and move states. Sprint and breath methods change their
 * stores by the frame's time step, so each call costs or refills something.
 */
#include "Code/peds/PlayerPedEntity.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/CarPopulation.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/Outfit.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FleeTasks.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PlayerControlTasks.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

// The four limits split the camera-to-ped angle for HeadLookHeading: within 30 degrees no look, up
// to 150 a direct look, and between 150 and 210 a look over one shoulder. The 330 and 210 values
// mirror 30 and 150 across the 0/360 wrap.
constexpr float kDeg30 = 0.5235988f;
constexpr float kDeg330 = 5.759587f;
constexpr float kDeg150 = 2.617994f;
constexpr float kDeg210 = 3.6651917f;
// Lies outside the range of a heading in radians, so it can mark that no look direction is stored.
constexpr float kNoLookHeading = 999999.0f;

// Player-data flag bits.
constexpr uint32_t kFlagIdle = 1u << 0;
constexpr uint32_t kFlagSlowMotion = 1u << 1;
constexpr uint32_t kFlagLockOnKept = 1u << 3;
// ControlStep sets this once per step and the breath methods clear it. Finding it still set in the
// next step means breath was not handled in between.
constexpr uint32_t kFlagOutOfWater = 1u << 7;
constexpr uint32_t kFlagsSquadBlocks = (1u << 8) | (1u << 9) | (1u << 10);

// Ability values of the statistics.
constexpr int32_t kAbilityStamina = 7;
constexpr int32_t kAbilityBreath = 8;
constexpr int32_t kAbilityHealth = 9;

// Anim ids of a ped's anim group.
constexpr int32_t kAnimWalk = 0;
constexpr int32_t kAnimRun = 1;
constexpr int32_t kAnimSprint = 2;
constexpr int32_t kAnimIdle = 3;
constexpr int32_t kAnimWalkStart = 5;
constexpr int32_t kAnimRunStopA = 6;
constexpr int32_t kAnimRunStopB = 7;
constexpr int32_t kAnimTiredIdle = 10;
constexpr int32_t kAnimTurnLeft = 137;
constexpr int32_t kAnimTurnRight = 138;

constexpr int32_t kGroupPlayer = 54;
constexpr int32_t kGroupFat = 55;
constexpr int32_t kGroupSneak = 69;
constexpr int32_t kGroupJetpack = 70;
constexpr int32_t kGroupFatTired = 76;

constexpr uint16_t kAssocPlaying = 0x1;
constexpr uint16_t kAssocDeleteWhenOut = 0x4;

constexpr int32_t kAnimBlockResourceBase = 25575;
constexpr int32_t kStandardFightStyle = 4;

// ControlStep tests this after the base step and, when it is set, leaves the rest of the player's
// work undone for that step.
constexpr uint64_t kEntityFlagDeferred = 1ull << 6;

// Brings an angle into 0 up to, but not including, two pi: -0.5 becomes about 5.78. It loops by
// whole turns, so it suits angles that are only a few turns out.
float WrapAngle(float a)
{
    while (a < 0.0f)
        a += kTwoPi;
    while (a >= kTwoPi)
        a -= kTwoPi;
    return a;
}

float Ability(int32_t kind) { return CStatTracker::GetAbilityModifier(kind); }

CAnimBlendAssociation* Assoc(SgClump* clump, int32_t animId)
{
    return clump ? AnimClumpGetAssociation(clump, animId) : nullptr;
}

// Removes an association at once: it deletes itself on the next blend update.
void RemoveAtOnce(CAnimBlendAssociation* a)
{
    // Null is accepted, so callers can pass the result of a lookup without testing it.
    if (!a)
        return;
    a->blendDelta = -1000.0f;
    a->flags |= kAssocDeleteWhenOut;
}

// Gives back the running association when there is one, leaving its weight and time alone. The
// result can still be null, for example without a clump, so callers test it.
CAnimBlendAssociation* GetOrAdd(SgClump* clump, int32_t group, int32_t animId)
{
    CAnimBlendAssociation* a = Assoc(clump, animId);
    return a ? a : (clump ? AnimClumpAddAssociation(clump, group, animId) : nullptr);
}

float ClipLength(const CAnimBlendAssociation* a) { return a && a->clip ? a->clip->length : 0.0f; }

bool IsBlendingOut(const CAnimBlendAssociation* a) { return a->blendDelta < 0.0f; }

// timeStep counts fiftieths of a second, so 1.0 gives 20 ms. The fraction of a millisecond is cut
// off.
int32_t StepMs() { return static_cast<int32_t>(CFrameClock::timeStep / 50.0f * 1000.0f); }

// The block index of a fighting style's animation block, 0 for none.
int32_t StyleBlock(int32_t style)
{
    // Styles up to 4 need no extra block. Style 5 picks "gangs" and 15 picks "fight_c"; 17 and
    // above fall past the table and give 0.
    if (style <= kStandardFightStyle)
        return 0;
    static const char* const kBlockNames[] = {"", "", "", "", "", "gangs", "fight_b", "fight_c", "fight_d",
                                              "fight_e", "fight_e", "fight_e", "fight_e", "fight_e", "fight_e",
                                              "fight_c", "fight_d"};
    if (style >= static_cast<int32_t>(sizeof(kBlockNames) / sizeof(kBlockNames[0])))
        return 0;
    // A lookup result of zero or less is folded into 0, since the callers use 0 for "no block".
    const int32_t block = CAnimLibrary::GetBlockIndex(kBlockNames[style]);
    return block > 0 ? block : 0;
}

bool BlockLoaded(int32_t block)
{
    const CAnimBlock* b = CAnimLibrary::GetBlock(block);
    return b && b->loaded;
}

} // namespace

int32_t PlayerBodyAnimGroup() { return COutfitBuilder::PlayerMoveAnimGroup(); }

void CPlayerPedEntity::InitStatics()
{
    processingSecondPlayer = 0;
    cheatSwitch = 0;
}

// ---- Life cycle ----

CPlayerPedEntity::CPlayerPedEntity(int32_t playerIndex, bool keepSquad) : CPedEntity(0)
{
    // Any index other than 1 selects the first record. The pointer and its owned records are set
    // up before SetInitialState, which works on them.
    playerData = &CPlayerRecord::ms_players[playerIndex == 1 ? 1 : 0].playerData;
    CPlayerRecord::CreateOwnedRecords(playerData);
    SetModel(0);
    SetInitialState(keepSquad);
    SetTargetEntity(nullptr);
    ChangeState(PED_IDLE);
    // With keepSquad the squad index and the squad flags stay as they were. Otherwise a new squad
    // is allocated with this ped as leader; a negative index means none was given and the table is
    // not touched.
    if (!keepSquad) {
        playerData->squadIndex = CPedSquad::Allocate();
        if (playerData->squadIndex >= 0) {
            CPedSquad& squad = CPedSquad::squadTable[playerData->squadIndex];
            squad.SetDefaultTaskAllocator(5);
            squad.scriptOwned = 1;
            squad.AppointLeader(this);
            squad.Update();
        }
        playerData->flags &= ~kFlagsSquadBlocks;
    }
    // Current and maximum health come from the same ability value, so the ped starts at full
    // health.
    health = maxHealth = Ability(kAbilityHealth);
    // StyleBlock maps 15 to "fight_c". That block is requested later, by UpdateAnimGroupAndBlocks,
    // once a melee weapon type is in use.
    fightStyle = 15;
    fightMoves = 15;
    ClearFreeAimTarget();
    freeAimExpiry = 0;
    voiceEmitter.Setup(this);
    if (mind) {
        mind->informCount = 2;
        mind->informRadius = 30.0f;
    }
}

// Gives back what the ped holds through its player data: the references on the two fighting-style
// blocks and the squad. The block fields are zeroed because the player data outlives the ped, and
// a later ped would otherwise release the same reference again.
CPlayerPedEntity::~CPlayerPedEntity()
{
    ClearFreeAimTarget();
    if (playerData) {
        for (int32_t* held : {&playerData->meleeStyleBlock, &playerData->fightStyleBlock})
            if (*held) {
                CAnimLibrary::RemoveBlockRef(*held);
                *held = 0;
            }
        if (playerData->squadIndex >= 0 && playerData->squadIndex < 8)
            CPedSquad::Disband(playerData->squadIndex);
    }
}

// Puts a new or reused ped into its starting state. The mind is reset before the control and face
// tasks are assigned, so the reset comes ahead of the tasks that must remain.
void CPlayerPedEntity::SetInitialState(bool keepSquad)
{
    ResetTimeScaleAndCameraSway();
    CFrameClock::timeScale = 1.0f;
    m_flags |= ENTITY_FLAG_USES_COLLISION;
    m_physicalFlags |= PHYS_AFFECTED_BY_GRAVITY;
    EndSecondaryLook();
    if (playerData)
        playerData->secondStoredAngle = 0.0f;
    EndLook();
    SetPedFlag(PED_FLAG_DRAWN_IN_VEHICLE, true);
    if (fire)
        fire->PutOut();
    ChangeState(PED_IDLE);
    RequestMoveState(1);
    SetPedFlag(PED_FLAG_CROUCHING, false);
    SetPedFlag(PED_FLAG2_NOT_DRAWN, false);
    SetPedFlag(64 + 6, false);
    SetPedFlag(64 + 26, true);
    if (mind) {
        mind->ResetAll(true);
        mind->perceptionRange = 25.0f;
        mind->sightRange = 225.0f;
    }
    if (SgClump* clump = GetClump())
        AnimClumpGiveAssociations(clump, nullptr);
    if (mind) {
        if (CTask* control = new CTaskSimplePlayerControl)
            mind->taskManager.AssignPrimary(control, 4, 0);
    }
    // Set before UpdateMoveAnims, which takes the idle clip from animGroup.
    animGroup = kGroupPlayer;
    SetPedFlag(20, false);
    if (playerData)
        playerData->flags &= ~kFlagSlowMotion;
    UpdateMoveAnims();
    // The starting value that RaiseTemperByte counts up from.
    if (pedStats)
        pedStats->byte2 = 50;
    if (attachedTo) {
        m_flags |= ENTITY_FLAG_USES_COLLISION;
        attachedTo = nullptr;
    }
    stowedAmmo = 0;
    if (mind) {
        if (CTask* faces = new CTaskComplexFaceExpressions)
            mind->taskManager.AssignSecondary(faces, 3);
    }
    if (!keepSquad)
        SetSquadOrder(true, false, true);
    // The ped knows its player data but not the record around it, so the record is found by
    // comparing addresses. Its InitPlayerData runs last, after the steps above have used the data.
    for (CPlayerRecord& record : CPlayerRecord::ms_players)
        if (&record.playerData == playerData)
            record.InitPlayerData();
}

// Builds the ped, stores it in its record and adds it to the world facing heading zero. Returns
// null when no slot could be had.
CPlayerPedEntity* CPlayerPedEntity::CreatePlayer(int32_t playerIndex)
{
    const int32_t index = playerIndex == 1 ? 1 : 0;
    CPlayerRecord& record = CPlayerRecord::ms_players[index];
    // Memory is taken apart from construction, so a failed allocation is noticed before the
    // constructor touches the player record or allocates a squad.
    void* slot = CPedEntity::operator new(sizeof(CPlayerPedEntity));
    if (!slot) {
        // A full pool: nothing is built and the record keeps no ped.
        record.ped = nullptr;
        return nullptr;
    }
    auto* ped = ::new (slot) CPlayerPedEntity(index, false);
    record.ped = ped;
    // The rest of the class tells the second player by pedType 1. It is set after construction, so
    // the constructor itself must go by its index argument.
    if (index == 1)
        ped->pedType = 1;
    // The heading lives in the matrix when there is one and in the simple placement otherwise. The
    // position is saved and written back around the rotation, so just the orientation changes.
    if (ped->m_matrix) {
        const CVec3 position = ped->m_matrix->position;
        ped->m_matrix->MakeRotationZ(0.0f);
        ped->m_matrix->position = position;
    } else {
        ped->m_placement.heading = 0.0f;
    }
    // The ped joins the world grid once its type and orientation are settled.
    CWorldGrid::AddEntity(ped);
    ped->precision = 100;
    record.clearedByte = 0;
    return ped;
}

// Removes the ped and clears the record. With no ped in the record it does nothing, so calling it
// twice in a row has no further effect.
void CPlayerPedEntity::DeletePlayer(int32_t playerIndex)
{
    CPlayerRecord& record = CPlayerRecord::ms_players[playerIndex == 1 ? 1 : 0];
    CPedEntity* ped = record.ped;
    if (!ped)
        return;
    // A car the player is driving is left without gas and with a light brake of 0.1, so it does
    // not go on with the last pedal values.
    if (ped->IsInVehicle() && ped->vehicle && ped->vehicle->IsDrivenBy(ped)) {
        CVehicleEntity* v = ped->vehicle;
        v->SetStatus(3);
        v->gasPedal = 0.0f;
        v->brakePedal = 0.1f;
    }
    // Taken out of the grid before deletion; the other order would leave the grid with a pointer
    // to freed memory.
    CWorldGrid::RemoveEntity(ped);
    delete ped;
    record.ped = nullptr;
}

// Takes the ped out of the grid but leaves it alive and in its record, so AddPlayerToWorld can put
// the same ped back.
void CPlayerPedEntity::RemovePlayerFromWorld(int32_t playerIndex)
{
    if (CPedEntity* ped = CPlayerRecord::ms_players[playerIndex == 1 ? 1 : 0].ped)
        CWorldGrid::RemoveEntity(ped);
}

void CPlayerPedEntity::AddPlayerToWorld(int32_t playerIndex)
{
    if (CPedEntity* ped = CPlayerRecord::ms_players[playerIndex == 1 ? 1 : 0].ped)
        CWorldGrid::AddEntity(ped);
}

// ---- The per-step control ----

void CPlayerPedEntity::ControlStep()
{
    // Code called from here can read which player is being processed. The earlier value is put
    // back on each way out, so a new early return must restore it too.
    const int32_t savedSecondPlayer = processingSecondPlayer;
    processingSecondPlayer = pedType == 1 ? 1 : 0;
    CPlayerData& data = *playerData;

    CWeaponInstance::CountDownCameraFlash();
    data.actionTaken = 0;

    // Counts down to zero and stops there. While it is zero, countdownValue is cleared in every
    // step.
    if (data.resetCountdown)
        --data.resetCountdown;
    if (data.resetCountdown == 0)
        data.countdownValue = 0;

    if (cheatSwitch) {
        if (CVehicleEntity* v = CPlayerRecord::GetVehicle(-1, false))
            v->vehicleFlags &= ~(1u << 21);
    }

    // An active sway counts down by one per step. At 2 it drops to 1, which ends it at once: the
    // countdown becomes 0, time scale and sway are reset and swayActive is cleared.
    if (data.swayActive) {
        if (data.swayCountdown > 1)
            --data.swayCountdown;
        if (data.swayCountdown <= 1) {
            data.swayCountdown = 0;
            ResetTimeScaleAndCameraSway();
            data.swayActive = 0;
        }
    }
    // Runs after the countdown, so a sway that just ended is not applied again. While swayActive
    // is off, a non-zero countdown holds the sway at a constant strength, 51 giving 0.2.
    if (data.swayCountdown)
        SetCameraSway(static_cast<float>(data.swayCountdown) / 255.0f);

    // Refills breath if nothing handled it since the previous step. HandleBreath clears the flag,
    // so breath is not refilled here on top of what it did. The test comes before the addition, so
    // the value may pass the ability's limit by up to one step's worth.
    if ((data.flags & kFlagOutOfWater) && IsLiving() && data.statValue8 < Ability(kAbilityBreath))
        data.statValue8 += 2.0f * CFrameClock::timeStep;
    data.flags |= kFlagOutOfWater;

    CPedEntity::ControlStep();
    SetPedFlag(PED_FLAG2_CHECK_CEILING, true);
    // Tested after the base step, which may have changed the flags.
    if (m_flags & kEntityFlagDeferred) {
        processingSecondPlayer = savedSecondPlayer;
        return;
    }

    CControlPad* pad = GetControlPad();
    if (playerData && playerData->wanted)
        playerData->wanted->Update();
    // Runs before target is read below, and UpdateLockOnReticle needs a target that is not null.
    PruneTrackedPointers();
    UpdateMinigunSpin();
    if (target)
        UpdateLockOnReticle();
    RegenerateStamina();
    CurrentWeapon().Update(this);

    // A player who is no longer living loses the target, the weapon view and the reticle, and gets
    // no input, squad or water handling for this step.
    if (!IsLiving()) {
        SetTargetEntity(nullptr);
        CGameCamera::weaponViewMode = 0;
        CLockOnReticles::ExpireSoon(pedType == 1 ? 1 : 0);
        processingSecondPlayer = savedSecondPlayer;
        return;
    }

    if (pad) {
        const bool swimming = mind && mind->SwimTask();
        // In a first-person weapon view the release sound also needs weapon state 3; in other
        // views the release is enough. While swimming no sound is played.
        if (pad->IsAimFireReleased(this, true) &&
            (!CGameCamera::IsWeaponViewFirstPerson() || CurrentWeapon().state == 3) && !swimming) {
            const int32_t type = CurrentWeaponType();
            if (type == 34)
                CAudioSystem::PlayFrontEndSound(41, 0.0f, 1.0f);
            else if (type == 35 || type == 36)
                CAudioSystem::PlayFrontEndSound(42, 0.0f, 1.0f);
        }
        // The pad may not switch weapons while the player controls a remote vehicle, answers the
        // phone or is in ped state PED_ENTER_TRAIN or higher.
        const CPlayerRecord* record = CPlayerRecord::ForPed(this);
        if (pedState < PED_ENTER_TRAIN && pedState != PED_ANSWER_MOBILE && !(record && record->remoteVehicle))
            ProcessWeaponSwitch(pad);
        UpdateAnimGroupAndBlocks();
        FollowCameraWithHead();
    } else {
        // Without a pad the group and block upkeep must still run, or loaded fighting blocks would
        // stay referenced after a weapon change.
        UpdateAnimGroupAndBlocks();
    }

    if (currentMoveState == 7 && HasPedFlag(PED_FLAG_LOOK_HEADING)) {
        EndLook();
        HoldLookFor(250);
    }

    // Vertical speed is left out, so falling straight down counts as standing still. idleTimer
    // holds a deadline rather than a duration, and 0 means none is set: slow at time 10000 stores
    // 10500, and the idle flag is set once the clock has passed that. One faster step clears both.
    const float horizontalSpeed = std::sqrt(moveSpeed.x * moveSpeed.x + moveSpeed.y * moveSpeed.y);
    const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
    if (horizontalSpeed < 0.1f) {
        if (data.idleTimer == 0)
            data.idleTimer = now + 500;
        else if (data.idleTimer < now)
            data.flags |= kFlagIdle;
    } else {
        data.idleTimer = 0;
        data.flags &= ~kFlagIdle;
    }

    if (IsPlayerType())
        data.lockOnManual = 0;
    if (pedState != PED_SNIPER_MODE && CurrentWeapon().state == 1)
        data.lastShotTime = now;
    ProcessSquadCommands(pad);

    if (IsInVehicle() && vehicle) {
        CCarPopulation::NotePlayerVehicle(vehicle);
        if (!(m_flags & ENTITY_FLAG_VISIBLE))
            UpdateSkeleton();
        // Each button must be newly pressed in this step, so holding it down does not set the
        // toggle again.
        if (pad) {
            if (pad->currentState.Button[9] && !pad->previousState.Button[9])
                data.vehicleViewToggle = 0;
            else if (pad->currentState.Button[8] && !pad->previousState.Button[8])
                data.vehicleViewToggle = 1;
        }
    }

    UpdateWaterLevel();
    SquadChatter();
    if (IsInDarkness() && !CInteriorLinkMarkers::IsTransferring())
        Speak(338);
    AutoDropLockOn();
    processingSecondPlayer = savedSecondPlayer;
}

// Turns the spin up while the firing clip runs and lets it fall otherwise. With a time step of 1
// it takes 18 steps from 0 to the 0.45 limit and 150 steps back down. It acts for weapon type 38
// alone, so with another type in use the stored spin stays as it was.
void CPlayerPedEntity::UpdateMinigunSpin()
{
    if (CurrentWeaponType() != 38)
        return;
    CPlayerData& data = *playerData;
    const CWeaponData& weapon = CWeaponData::Get(38, 1);
    float time = 0.0f, step = 0.0f;
    CTask* useGun = mind ? mind->UseGunTask() : nullptr;
    // time - step is the clip position one step earlier. Comparing that with the loop end still
    // counts the step in which the clip passes it.
    if (useGun && CTaskSimpleUseGun::FiringAnimTimes(useGun, &time, &step) && time - step < weapon.animLoopEnd) {
        data.minigunSpin = std::min(data.minigunSpin + 0.025f * CFrameClock::timeStep, 0.45f);
        CControlPad* pad = GetControlPad();
        // The firing sound event needs aim input, ammunition and a clip that has reached its loop
        // start; before that, event 151 is sent while the spin already rises.
        const bool firing = pad && pad->GetAimTargeting(this) && CurrentWeapon().ammoTotal > 0 &&
                            time >= weapon.animLoopStart;
        weaponSoundEmitter.OnPedWeaponEvent(firing ? 150 : 151);
    } else {
        data.minigunSpin = std::max(data.minigunSpin - 0.003f * CFrameClock::timeStep, 0.0f);
    }
}

// Fades from green at full health to red near zero: 0.25 gives red 191 and green 63. At zero or
// below the colour is black, and values above 1 count as 1, which keeps the casts within 0 to 255.
void CPlayerPedEntity::ReticleColour(float fraction, uint8_t& r, uint8_t& g, uint8_t& b)
{
    b = 0;
    if (fraction <= 0.0f) {
        r = g = 0;
        return;
    }
    const float f = std::min(fraction, 1.0f);
    r = static_cast<uint8_t>(255.0f * (1.0f - f));
    g = static_cast<uint8_t>(255.0f * f);
}

// Places and colours the reticle for the current target, which the caller has checked for null. A
// target that is not a vehicle, object or ped keeps its plain position and full-health green.
void CPlayerPedEntity::UpdateLockOnReticle()
{
    CPlayerData& data = *playerData;
    ClearFreeAimTarget();
    const float step = CFrameClock::timeStep;
    CVec3 point = target->GetPosition();
    float fraction = 1.0f;
    if (target->GetType() == ENTITY_TYPE_VEHICLE) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(target);
        // Vehicle and object health is scaled against 1000, ped health against the ped's own
        // maximum.
        fraction = v->health / 1000.0f;
        // The marked vehicle shows the reticle on its model point.
        if (v == CVehicleEntity::GetSpecialVehicle())
            point = v->ModelPointOrPosition();
        else
            point = v->GetPosition() + (v->moveSpeed + v->turnSpeed) * step;
    } else if (target->GetType() == ENTITY_TYPE_OBJECT) {
        CObjectEntity* o = static_cast<CObjectEntity*>(target);
        fraction = o->health / 1000.0f;
        point = o->GetPosition() + o->moveSpeed * step;
    } else if (CPedEntity* ped = AsPed(target)) {
        const CWeaponData& weapon = CWeaponData::Get(CurrentWeaponType(), 1);
        const float range = CWeaponData::GetSkillScaledRange(weapon);
        const CVec3 d = ped->GetPosition() - GetPosition();
        // Bone 5 is used if headAimSwitch is set, or if the target is living, the weapon's fire
        // type is 1 and the target is within the skill-scaled range. Otherwise it is bone 3. The
        // distance is compared squared, which saves a square root.
        const bool head = data.headAimSwitch ||
                          (ped->IsLiving() && weapon.fireType == 1 && CVec3::Dot(d, d) < range * range);
        data.lockOnBone = head ? 5 : 3;
        data.lockOnOffset = CVec3(head ? 0.05f : 0.2f, 0.0f, 0.0f);
        // The point starts as an offset in the bone's own space, and TransformByBone rewrites it
        // in place as a world position.
        point = data.lockOnOffset;
        ped->TransformByBone(point, data.lockOnBone, true);
        fraction = ped->maxHealth > 0.0f ? ped->health / ped->maxHealth : 0.0f;
        // The point is led by one step of movement, so the reticle does not trail a moving target.
        // A dead ped on foot gets no lead, while one in a vehicle takes the vehicle's motion.
        if (fraction > 0.0f || ped->IsInVehicle()) {
            if (ped->IsInVehicle() && ped->vehicle)
                point += (ped->vehicle->moveSpeed + ped->vehicle->turnSpeed) * step;
            else if (ped->currentMoveState != 1)
                point += ped->moveSpeed * step;
        }
    }
    uint8_t r, g, b;
    ReticleColour(fraction, r, g, b);
    const CVec3 d = point - GetPosition();
    // The last argument shrinks with distance: 0.8 at 10 units, 0 at 50, and negative beyond that.
    CLockOnReticles::SetReticle(pedType == 1 ? 1 : 0, r, g, b, 255, 0, point, 1.0f - d.Length() / 50.0f);
}

// Refills stamina at a rate set by the move state: slowly in state 6, not at all in state 7, and
// at 0.5 per time step otherwise. State 0 refills just inside a vehicle whose kind is not 10. A
// value just under the limit can end slightly above it.
void CPlayerPedEntity::RegenerateStamina()
{
    float& stamina = playerData->statValue7;
    if (stamina >= Ability(kAbilityStamina))
        return;
    const float step = CFrameClock::timeStep;
    switch (currentMoveState) {
    case 6:
        stamina += 0.15f * step;
        break;
    case 7:
        break;
    case 0:
        if (IsInVehicle() && vehicle && vehicle->vehicleKind != 10)
            stamina += 0.5f * step;
        break;
    default:
        stamina += 0.5f * step;
        break;
    }
}

// Returns the heading to look at, or -1 for none; real results are wrapped or come from a wrapped
// camera heading, so they are not negative. With the ped at 1.0, a camera at 1.3 gives -1 and one
// at 2.5 gives 2.5. One at 4.1 is nearly behind and gives a shoulder limit, 3.62 or 4.67.
float CPlayerPedEntity::HeadLookHeading(float c, float pedHeading, float storedLook, bool crouching)
{
    const float d = std::fabs(c - pedHeading);
    if (d <= kDeg30 || d >= kDeg330)
        return -1.0f;
    if (d <= kDeg150 || d >= kDeg210)
        return c;
    const float minus = WrapAngle(pedHeading - kDeg150);
    const float plus = WrapAngle(pedHeading + kDeg150);
    // Behind the ped, the side nearer to the stored look wins, so the head does not swing from
    // shoulder to shoulder as the camera crosses the back. With no stored look, or when crouching,
    // the minus side is taken.
    if (storedLook != kNoLookHeading && !crouching &&
        std::fabs(plus - storedLook) <= std::fabs(minus - storedLook))
        return plus;
    return minus;
}

// Turns the head toward the camera direction in camera mode 4, unless the mouse-follow view is on.
// An attacking ped or a camera direction that needs no look ends the current look.
void CPlayerPedEntity::FollowCameraWithHead()
{
    if (CGameCamera::GetActiveMode() != 4 || CGameCamera::ActiveView().IsMouseFollowPed())
        return;
    lookPoseEndTime = 0;
    const CVec3& f = CGameCamera::ActiveView().front;
    // Heading 0 points along +y and grows counter-clockwise, hence the negated x: a front of (-1,
    // 0) gives a quarter turn.
    const float c = WrapAngle(std::atan2(-f.x, f.y));
    if (pedState == PED_ATTACK) {
        EndLook();
        return;
    }
    const float h = HeadLookHeading(c, heading, lookHeading, HasPedFlag(PED_FLAG_CROUCHING));
    if (h < 0.0f) {
        EndLook();
        return;
    }
    StartLookAtHeading(false, h);
    // Held for five frames' worth of time and renewed on each call, so a short gap between calls
    // does not drop the look.
    HoldLookFor(5 * StepMs());
}

// Keeps submersion as a percentage of the collision box height below the surface. With the box
// from 9 to 11 and water at 9.5 it is 25.
void CPlayerPedEntity::UpdateWaterLevel()
{
    CPlayerData& data = *playerData;
    if (!(m_physicalFlags & PHYS_IN_WATER)) {
        data.submersion = 0;
        return;
    }
    const CVec3& p = GetPosition();
    float level = 0.0f;
    if (!CWaterSurface::SampleHeight(p.x, p.y, p.z + 1.5f, &level)) {
        // No water was found at this spot, so the flag is dropped and later steps leave at the
        // first test until something sets it again.
        m_physicalFlags &= ~PHYS_IN_WATER;
        data.submersion = 0;
        return;
    }
    data.waterLevel = level;
    const CCollisionShape* shape = GetCollisionShape();
    // A ped without a collision shape is treated as reaching one unit above and below its
    // position.
    const float bottom = p.z + (shape ? shape->box.min.z : -1.0f);
    const float top = p.z + (shape ? shape->box.max.z : 1.0f);
    if (level >= top)
        data.submersion = 100;
    else if (level <= bottom)
        data.submersion = 0;
    else
        data.submersion = static_cast<uint8_t>((level - bottom) / (top - bottom) * 100.0f);
}

// Runs on one frame in 128, which keeps the lines rare and the squad scan cheap. The player must
// lead a following squad from the table's eight slots.
void CPlayerPedEntity::SquadChatter()
{
    if ((CFrameClock::frameCounter & 127) != 0 || IsInVehicle())
        return;
    const int32_t index = playerData->squadIndex;
    if (index < 0 || index >= 8 || chatterSuppression)
        return;
    const CPedSquad& squad = CPedSquad::squadTable[index];
    if (!squad.InUse() || !squad.followFlag || squad.LeaderPed() != this)
        return;
    int32_t followers = 0;
    float nearest = 1e10f;
    for (int32_t i = 0; i < CPedSquad::kLeaderSlot; ++i)
        if (const CPedEntity* m = squad.members.slots[i]) {
            ++followers;
            nearest = std::min(nearest, (m->GetPosition() - GetPosition()).Length());
        }
    // The player calls out if the nearest follower is more than 20 and less than 100 units away.
    // One follower close by is enough to keep the player quiet.
    if (followers == 0 || nearest <= 20.0f || nearest >= 100.0f)
        return;
    Speak(followers == 1 ? 158 : 157);
    for (int32_t i = 0; i < CPedSquad::kLeaderSlot; ++i)
        if (CPedEntity* m = squad.members.slots[i]) {
            // Each follower has an even chance to answer. The extra part is below 1500, so the
            // second argument lies between 3000 and 4499 and differs between followers.
            if (static_cast<float>(GameRandom()) * (1.0f / 2147483648.0f) < 0.5f) {
                const float extra = static_cast<float>(GameRandom() & 0xffff) / 65536.0f * 1500.0f;
                m->Speak(92, 3000 + static_cast<int32_t>(extra));
            }
        }
}

// Drops the lock-on when touch widget 1 is released. Each early return is a case where the lock
// must stay: parachuting, certain weapon types, first-person views, driving, tasks 307 to 309,
// swimming, a rope, or a weapon of fire type 0.
void CPlayerPedEntity::AutoDropLockOn()
{
    if (mind && mind->IsUsingParachute())
        return;
    if (!CMobileSettings::CheckTargetOption() && CInputDevices::GetActiveDeviceKind() != 1)
        return;
    const int32_t type = CurrentWeaponType();
    if ((type >= 33 && type <= 36) || (type >= 43 && type <= 45))
        return;
    if (CGameCamera::IsWeaponViewFirstPerson() || pedState == PED_DRIVING)
        return;
    if (mind) {
        for (int32_t t = 307; t <= 309; ++t)
            if (mind->taskManager.FindCurrentTaskOfType(t))
                return;
        if (mind->SwimTask())
            return;
    }
    if (ropeAttachment || CWeaponData::Get(type, 1).fireType == 0)
        return;
    if (!CTouchControls::IsWidgetReleased(1, nullptr, 1))
        return;
    playerData->flags &= ~kFlagLockOnKept;
    SetTargetEntity(nullptr);
    CLockOnReticles::ExpireSoon(pedType == 1 ? 1 : 0);
}

// ---- Locomotion ----

void CPlayerPedEntity::SetMoveBlendTowards(const CVec3* point)
{
    // Sets the blend from the distance to a point, or from the requested move state when there is
    // none. Half a unit away gives 1.0, and one unit or more gives 2.0, so a point alone does not
    // ask for the 2.5 that state 7 uses.
    float& blend = playerData->moveBlend;
    if (point) {
        const CVec3 d = *point - GetPosition();
        blend = std::min(2.0f * std::sqrt(d.x * d.x + d.y * d.y), 2.0f);
    } else {
        // The state just asked for: the current one is still the standing one when a walk is to begin.
        switch (requestedMoveState) {
        case 4: blend = 1.0f; break;
        case 6: blend = 1.8f; break;
        case 7: blend = 2.5f; break;
        default: blend = 0.0f; break;
        }
    }
    UpdateMoveAnims();
}

// Turns moveBlend and the requested state into clip weights. It first deals with a sprint-stop
// clip, then with standing, then with moving, and requests the move state that fits. Weights from
// 1 to 2 mix walk into run; sprint has its own association that blends over run. Called again each
// time, it uses which associations exist to tell what phase the movement is in.
void CPlayerPedEntity::UpdateMoveAnims()
{
    SgClump* clump = GetClump();
    CPlayerData& data = *playerData;
    float& m = data.moveBlend;

    if (clump) {
        CAnimBlendAssociation* walk = Assoc(clump, kAnimWalk);
        CAnimBlendAssociation* run = Assoc(clump, kAnimRun);
        CAnimBlendAssociation* sprint = Assoc(clump, kAnimSprint);
        CAnimBlendAssociation* stopA = Assoc(clump, kAnimRunStopA);
        CAnimBlendAssociation* stopB = Assoc(clump, kAnimRunStopB);
        // A one-time request to restart the three movement clips together; the flag is cleared
        // once it is served.
        if (HasPedFlag(32)) {
            for (CAnimBlendAssociation* a : {walk, run, sprint})
                if (a)
                    a->currentTime = 0.0f;
            SetPedFlag(32, false);
        }

        // While a stop clip plays, the state is held at 6 and moveBlend is not acted on, so the
        // stop cannot be cut short by new input.
        if (stopA && (stopA->flags & kAssocPlaying)) {
            RequestMoveState(6);
        } else if (stopB && (stopB->flags & kAssocPlaying)) {
            RequestMoveState(6);
            if (stopA && !(stopA->flags & kAssocPlaying) && stopA->currentTime < ClipLength(stopA))
                stopA->flags |= kAssocPlaying;
        } else if ((stopA && stopA->blendDelta >= 0.0f) || (stopB && stopB->blendDelta >= 0.0f)) {
            CAnimBlendAssociation* stop = stopA && stopA->blendDelta >= 0.0f ? stopA : stopB;
            stop->flags |= kAssocDeleteWhenOut;
            stop->blendAmount = 1.0f;
            stop->blendDelta = -8.0f;
            RevertTurnSpeed();
            CAnimBlendAssociation* idle = GetOrAdd(clump, animGroup, kAnimIdle);
            if (idle) {
                idle->blendAmount = 0.0f;
                idle->blendDelta = 8.0f;
            }
        } else if (!sprint && m == 0.0f) {
            // Standing.
            CControlPad* pad = GetControlPad();
            // Look input turns the standing ped just while the phone is down; otherwise it counts
            // as zero and idle is used.
            const float look = pad && pad->IsPhoneDown() ? pad->GetAimLookX(this, nullptr) : 0.0f;
            CAnimBlendAssociation* idle = Assoc(clump, kAnimIdle);
            if (look != 0.0f && CGameCamera::GetActiveMode() == 4) {
                const int32_t turnId = look < 0.0f ? kAnimTurnLeft : kAnimTurnRight;
                CAnimBlendAssociation* turn = Assoc(clump, turnId);
                // A turn clip that is already fading in or fully in is kept, because starting it
                // again on each call would hold it at its beginning.
                if (!turn || !(turn->blendDelta > 0.0f || (turn->blendAmount >= 1.0f && turn->blendDelta == 0.0f)))
                    turn = AnimClumpBlendAnimation(clump, 0, turnId, 16.0f);
                // The clip speed follows the input: a look value of 64 plays it at half speed.
                if (turn)
                    turn->speed = std::fabs(look) / 128.0f;
                // Idle is dropped once the turn clip has all but replaced it, so its removal does
                // not show as a jump.
                if (idle && idle->blendAmount <= 0.01f)
                    RemoveAtOnce(idle);
            } else if (!idle) {
                AnimClumpBlendAnimation(clump, animGroup, kAnimIdle, 4.0f);
            }
            CAnimBlendAssociation* tired = Assoc(clump, kAnimTiredIdle);
            const bool armed = mind && (mind->taskManager.GetSecondary(0) &&
                                        (mind->taskManager.GetSecondary(0)->GetTypeId() >= 1016 &&
                                         mind->taskManager.GetSecondary(0)->GetTypeId() <= 1018));
            const bool buildingNear = CWorldGrid::GatherInSphere(GetPosition(), 0.5f, SCAN_BUILDINGS, nullptr, 1) > 0;
            // The tired idle needs stamina below zero, which spending allows down to -150.
            // Secondary tasks 1016 to 1018, crouching, a jetpack task or a building within half a
            // unit rule it out.
            const bool tiredOk = data.statValue7 < 0.0f && !armed && !HasPedFlag(PED_FLAG_CROUCHING) &&
                                 !(mind && mind->JetpackTask()) && !buildingNear;
            if (tiredOk) {
                if (!tired) {
                    tired = AnimClumpBlendAnimation(clump, PlayerBodyAnimGroup() == kGroupFat ? kGroupFatTired : 0,
                                                    kAnimTiredIdle, 4.0f);
                    if (tired)
                        tired->flags |= kAssocPlaying;
                }
            } else if (tired && tired->blendAmount > 0.0f && !IsBlendingOut(tired)) {
                tired->flags &= ~kAssocPlaying;
                tired->blendDelta = -2.0f;
            }
            RequestMoveState(1);
        } else {
            // Moving.
            CAnimBlendAssociation* idle = Assoc(clump, kAnimIdle);
            CAnimBlendAssociation* walkStart = Assoc(clump, kAnimWalkStart);
            // An idle association still present marks the first step of moving. The walk-start
            // clip takes over at full weight, and walk and run are rewound so they begin from
            // their first frame.
            if (idle) {
                walkStart = GetOrAdd(clump, animGroup, kAnimWalkStart);
                if (walkStart) {
                    walkStart->blendAmount = 1.0f;
                    walkStart->blendDelta = 0.0f;
                }
                if (walk)
                    walk->currentTime = 0.0f;
                if (run)
                    run->currentTime = 0.0f;
                RemoveAtOnce(idle);
                if (CAnimBlendAssociation* tired = Assoc(clump, kAnimTiredIdle))
                    tired->blendDelta = -4.0f;
                RemoveAtOnce(sprint);
                // The association is on its way out, so the pointer is cleared to keep the
                // branches below from steering it.
                sprint = nullptr;
                RequestMoveState(4);
            }
            for (CAnimBlendAssociation* stop : {stopA, stopB})
                if (stop) {
                    RemoveAtOnce(stop);
                    RevertTurnSpeed();
                }
            RemoveAtOnce(Assoc(clump, kAnimTurnLeft));
            RemoveAtOnce(Assoc(clump, kAnimTurnRight));
            // Added at zero weight, so a new clip does not affect the pose until a branch below
            // gives it some.
            if (!walk && (walk = AnimClumpAddAssociation(clump, animGroup, kAnimWalk)))
                walk->blendAmount = 0.0f;
            if (!run && (run = AnimClumpAddAssociation(clump, animGroup, kAnimRun)))
                run->blendAmount = 0.0f;

            bool walkStartPriority = false;
            if (walkStart) {
                // The start clip keeps priority until its next advance would reach the end. A
                // sprint request is turned into state 1 meanwhile. Afterwards walk and run are set
                // playing again, since the priority branch below had paused them.
                if ((walkStart->flags & kAssocPlaying) &&
                    walkStart->currentTime + walkStart->timeStep < ClipLength(walkStart)) {
                    if (requestedMoveState == 7)
                        RequestMoveState(1);
                    walkStartPriority = true;
                } else {
                    RemoveAtOnce(walkStart);
                    for (CAnimBlendAssociation* a : {walk, run})
                        if (a)
                            a->flags |= kAssocPlaying;
                }
            }

            // Sprint is still present but no longer wanted: another state was requested, or the
            // blend fell below 0.4. A sprint with no weight is removed, one well into its fade is
            // hurried along when the blend is below 1, and a full one either goes into a stop clip
            // or begins to fade.
            if (sprint && (requestedMoveState != 7 || m < 0.4f)) {
                if (sprint->blendAmount == 0.0f) {
                    RemoveAtOnce(sprint);
                } else if (sprint->blendAmount < 0.8f && IsBlendingOut(sprint)) {
                    if (m < 1.0f) {
                        sprint->blendDelta = -8.0f;
                        if (run)
                            run->blendDelta = 8.0f;
                    }
                } else if (m < 0.4f) {
                    // The half of the stride picks the stop clip, so it starts on the matching
                    // foot: with a clip length of 0.6, time 0.2 gives stop A and 0.4 gives stop B.
                    // A missing or empty clip gives B.
                    const float length = ClipLength(sprint);
                    const int32_t stopId =
                        length > 0.0f && sprint->currentTime / length < 0.5f ? kAnimRunStopA : kAnimRunStopB;
                    if (CAnimBlendAssociation* stop = AnimClumpAddAssociation(clump, 0, stopId)) {
                        stop->blendAmount = 1.0f;
                        // The callback is tied to the association's deletion, so the turn speed
                        // zeroed below comes back however the stop clip ends.
                        stop->SetDeleteCallback(CPedEntity::RevertTurnSpeedCallback, this);
                    }
                    turnRate = 0.0f;
                    RemoveAtOnce(sprint);
                    // Walk and run are paused at zero weight, leaving the stop clip alone in
                    // charge of the legs.
                    for (CAnimBlendAssociation* a : {walk, run})
                        if (a) {
                            a->flags &= ~kAssocPlaying;
                            a->blendAmount = a->blendDelta = 0.0f;
                        }
                } else if (!IsBlendingOut(sprint)) {
                    sprint->flags |= kAssocDeleteWhenOut;
                    sprint->blendDelta = -1.0f;
                    if (run)
                        run->blendDelta = 1.0f;
                }
                RequestMoveState(m > 1.0f ? 6 : 4);
            } else if (walkStartPriority) {
                // Walk and run wait at zero weight, so the start clip is not mixed with a stride
                // that is out of step with it.
                for (CAnimBlendAssociation* a : {walk, run})
                    if (a) {
                        a->flags &= ~kAssocPlaying;
                        a->blendAmount = 0.0f;
                    }
            } else if (requestedMoveState != 7) {
                // The two weights add up to one in each case: a blend of 1.4 gives walk 0.6 and
                // run 0.4. Below 1 it is all walk, from 2 up all run.
                float walkAmount, runAmount;
                if (m < 1.0f) {
                    walkAmount = 1.0f, runAmount = 0.0f;
                    RequestMoveState(4);
                } else if (m < 2.0f) {
                    walkAmount = 2.0f - m, runAmount = m - 1.0f;
                    RequestMoveState(6);
                } else {
                    walkAmount = 0.0f, runAmount = 1.0f;
                    RequestMoveState(6);
                    CStatTracker::TrackFootActivity();
                }
                if (walk)
                    walk->blendAmount = walkAmount, walk->blendDelta = 0.0f;
                if (run)
                    run->blendAmount = runAmount, run->blendDelta = 0.0f;
            } else if (sprint) {
                // A sprint asked for again during its fade is turned around and keeps its stride,
                // instead of starting anew.
                if (IsBlendingOut(sprint)) {
                    sprint->blendDelta = 2.0f;
                    if (run)
                        run->blendDelta = -2.0f;
                }
                CStatTracker::TrackFastFootActivity();
            } else if (run && run->blendAmount >= 1.0f) {
                AnimClumpBlendAnimation(clump, animGroup, kAnimSprint, 2.0f);
                CStatTracker::TrackFastFootActivity();
            } else {
                // With neither clip carrying weight, walk takes all of it, so the run has
                // something to fade in over.
                if (walk && run && walk->blendAmount == 0.0f && run->blendAmount == 0.0f)
                    walk->blendAmount = 1.0f;
                if (run) {
                    if (run->blendDelta <= 0.0f)
                        run->blendDelta = 4.0f;
                    m = run->blendDelta + 1.0f;
                }
            }
        }
    }

    // Slow motion.
    const bool slow = (data.flags & kFlagSlowMotion) &&
                      (CFrameClock::gameTimeMs < data.slowMotionEnd || CCheatCodes::flags[79]);
    if (!slow)
        data.flags &= ~kFlagSlowMotion;
    CFrameClock::timeScale = slow ? 1.0f / 3.0f : 1.0f;
    // The world runs at a third of its speed and these clips at double, so the player's movement
    // clips appear at two thirds of normal speed.
    const float animSpeed = slow ? 2.0f : 1.0f;
    for (int32_t id : {kAnimWalkStart, kAnimWalk, kAnimRun, kAnimSprint})
        if (CAnimBlendAssociation* a = Assoc(clump, id))
            a->speed = animSpeed;

    // Comes after the loop above and replaces the speed it gave to sprint. Energy of 10 gives 1.3
    // and 7.5 gives 1.15; at 5 or less it is 1. Camera mode 15 fixes it at 0.7.
    if (CAnimBlendAssociation* sprint = Assoc(clump, kAnimSprint)) {
        float s;
        if (CGameCamera::GetActiveMode() == 15) {
            s = 0.7f;
        } else {
            const float energy = data.firstAbility;
            if (energy > 5.0f)
                s = std::max(energy / 5.0f - 1.0f, 0.0f) * 0.3f + 1.0f;
            else
                s = energy > 0.0f ? 1.0f : 0.0f;
            s = std::max(s, 1.0f);
        }
        sprint->speed = s;
    }
}

// Drains or refills breath for one step and clears the out-of-water flag, so that ControlStep does
// not refill it as well. A ped without player data is ignored.
void CPlayerPedEntity::HandleBreath(CPedEntity* ped, bool underWater, float rate)
{
    CPlayerData* data = ped ? ped->playerData : nullptr;
    if (!data)
        return;
    float& breath = data->statValue8;
    const float step = CFrameClock::timeStep;
    // With cheat flag 70 on, being under water is treated like being above it, so breath refills
    // and no damage is raised.
    if (!CCheatCodes::flags[70] && underWater) {
        if (breath > 0.0f && ped->HasPedFlag(52)) {
            breath = std::max(breath - step * rate, 0.0f);
        } else {
            // Reached when breath is gone or ped flag 52 is off, even with breath left. The damage
            // is cut to a whole number: a step of 1.5 at rate 1 gives 4, and small steps can give
            // 0.
            const float damage = static_cast<float>(static_cast<int32_t>(step * rate * 3.0f));
            CWeaponInstance::RaiseDamageEvent(ped, ped, 53, damage, 3, 0);
        }
    } else if (ped->IsLiving() && breath < Ability(kAbilityBreath)) {
        breath += 2.0f * rate * step;
    }
    data->flags &= ~kFlagOutOfWater;
}

void CPlayerPedEntity::RefillBreath()
{
    playerData->statValue8 = Ability(kAbilityBreath);
    playerData->flags &= ~kFlagOutOfWater;
}

// Picks the movement clip group from the weapon in the hand, jetpack, outfit and body build, and
// swaps the running clips if it changed. It then keeps the fighting-style blocks for the current
// weapon loaded and referenced.
void CPlayerPedEntity::UpdateAnimGroupAndBlocks()
{
    CPlayerData& data = *playerData;
    const int32_t base = PlayerBodyAnimGroup();

    // The second player may use the group of their own ped model; a model with no group or with
    // the standard player group falls back to the body group.
    auto lastRule = [&]() {
        if (pedType == 1) {
            const CModelDef* def = GetModel();
            const int32_t own = def && def->GetModelType() == MODEL_TYPE_PED ? static_cast<const CPedModelDef*>(def)->animGroup : 0;
            if (own != kGroupPlayer && own != 0)
                return own;
        }
        return base;
    };

    int32_t group;
    // The limit is 50 degrees, counted to either side.
    const bool lookingAside = std::fabs(data.storedAngle) > 0.87266463f;
    const bool freeState = pedState == 0 || pedState == 1 || pedState == 8 || pedState == 9 || pedState == 16 ||
                           pedState == 17 || pedState == 22 || pedState == 36 || pedState == 41;
    if (lookingAside && CGameCamera::IsActiveViewMouseFollowPed() && freeState) {
        group = animGroup == kGroupPlayer ? lastRule() : animGroup + base - kGroupPlayer;
    } else {
        // The weapon type recorded on the model in the hand, which trails the slot during a switch.
        const CModelDef* held = attachedWeaponModel >= 0 ? CModelDefStore::Get(attachedWeaponModel) : nullptr;
        const int32_t handType = held && held->GetModelType() == MODEL_TYPE_WEAPON
                                     ? static_cast<int32_t>(static_cast<const CWeaponModelDef*>(held)->weaponType)
                                     : 0;
        // The weapon groups lie at fixed distances from the body group, so each build has its own
        // set: from 54 the groups are 57, 60, 63 and 66. The tests run in order, so a jetpack
        // overrides the types listed below it but not 35 or 36.
        if (handType == 35 || handType == 36)
            group = base + 3;
        else if (mind && mind->JetpackTask())
            group = kGroupJetpack;
        else if (handType >= 5 && handType <= 7)
            group = base + 9;
        else if (handType == 25 || handType == 27 || handType == 30 || handType == 31 || handType == 33 ||
                 handType == 34)
            group = base + 6;
        else if (handType == 9 || handType == 37 || handType == 38)
            group = base + 12;
        else if (data.outfit && data.outfit->IsWearingBalaclava())
            group = kGroupSneak;
        else
            group = lastRule();
    }

    if (group != animGroup) {
        SgClump* clump = GetClump();
        for (int32_t id : {kAnimWalk, kAnimRun, kAnimSprint, kAnimIdle, kAnimWalkStart}) {
            CAnimBlendAssociation* old = Assoc(clump, id);
            if (!old)
                continue;
            const CAnimAssocTemplate* replacement = CAnimLibrary::GetTemplate(group, id);
            // A clip shared by both groups keeps running, so the ped does not restart a stride for
            // nothing.
            if (!replacement || replacement->clip == old->clip)
                continue;
            // The new clip takes over the old weight and fade rate, so the mix of clips stays
            // level across the swap.
            if (CAnimBlendAssociation* fresh = AnimClumpAddAssociation(clump, group, id)) {
                fresh->blendAmount = old->blendAmount;
                fresh->blendDelta = old->blendDelta;
            }
            RemoveAtOnce(old);
        }
        animGroup = group;
        CAnimLibrary::CheckGroupClips(group);
    }

    // Fighting-style animation blocks.
    const CWeaponData& atSkill = CWeaponData::Get(CurrentWeaponType(), CurrentWeaponSkill());
    // The weapon type is kept below 47 and its fire type must be 0. In a vehicle both wanted
    // blocks become 0, which releases those that are held.
    const bool melee = CurrentWeapon().weaponType < 47 && atSkill.fireType == 0 && !IsInVehicle();
    const int32_t wantMelee = melee ? StyleBlock(atSkill.fightStyle) : 0;
    const int32_t wantFight = melee ? StyleBlock(fightStyle) : 0;
    // Moves one held block towards the wanted one and is meant to be called every step. A block
    // that is not loaded is requested again each time. Going from a held 7 to a loaded 9 takes two
    // calls: the first releases 7 and sets held to 0, the second references 9. The held field and
    // the reference count must change together, since the destructor releases by that field.
    auto hold = [](int32_t wanted, int32_t& held) {
        if (wanted && wanted != held) {
            if (!BlockLoaded(wanted))
                CResourceStreamer::RequestResource(wanted + kAnimBlockResourceBase, 8);
            else if (!held) {
                CAnimLibrary::AddBlockRef(wanted);
                held = wanted;
            }
        }
        if (held && held != wanted) {
            CAnimLibrary::RemoveBlockRef(held);
            held = 0;
        }
    };
    hold(wantMelee, data.meleeStyleBlock);
    hold(wantFight, data.fightStyleBlock);
}

// True when nothing important has hold of the player. Two-player play or its restart, busy primary
// slots 0 and 2, secondary slot 0 and a queued event of type 32 all refuse it.
bool CPlayerPedEntity::IsFreeForAction() const
{
    if (CTwoPlayerGame::restartState != 0 || CTwoPlayerGame::IsActive())
        return false;
    if (!IsTargetable() && pedState != PED_DRIVING)
        return false;
    if (!mind)
        return IsLiving();
    const CPedTaskManager& tasks = mind->taskManager;
    if (tasks.GetPrimary(0) || tasks.GetPrimary(2) || tasks.GetSecondary(0))
        return false;
    // Slot 3 may be empty or hold task type 709; another task there makes the player busy.
    if (const CTask* t = tasks.GetPrimary(3))
        if (t->GetTypeId() != 709)
            return false;
    return IsLiving() && !mind->eventQueue.FindByType(32);
}

// Ends the effect early by setting its end time to 0. The flag stays set until UpdateMoveAnims
// finds the time has passed, and with cheat flag 79 on that method starts the slow motion again.
void CPlayerPedEntity::ClearSlowMotion()
{
    if (playerData && (playerData->flags & kFlagSlowMotion) && playerData->slowMotionEnd != 0) {
        playerData->slowMotionEnd = 0;
        CFrameClock::timeScale = 1.0f;
    }
}

// Sets the level even with the never-wanted cheat on; SetWantedLevel is the variant that respects
// the cheat.
void CPlayerPedEntity::ForceWantedLevel(int32_t level)
{
    if (playerData && playerData->wanted)
        playerData->wanted->SetLevel(level);
}

void CPlayerPedEntity::SetWantedLevel(int32_t level)
{
    if (!CCheatCodes::flags[CCheatCodes::kNeverWanted])
        ForceWantedLevel(level);
}

void CPlayerPedEntity::RaiseWantedLevel(int32_t level)
{
    if (playerData && playerData->wanted)
        playerData->wanted->SetLevelNoDrop(level);
}

void CPlayerPedEntity::ForceWantedLevelAndMaximum(int32_t level)
{
    if (playerData && playerData->wanted)
        playerData->wanted->SetLevelRaisingMaximum(level);
}

namespace {

// Tap-to-sprint per movement kind.
struct SprintRecord {
    // The drain, decay and cost fields are per unit of time step, while perTap is added once for
    // each tap. Energy above threshold speeds the sprint up by slope, and maximum caps it.
    float perTap, heldDrain, decay, threshold, maximum, costAtThreshold, costAbove, slope;
};
// The four kinds build and lose energy alike; they differ in stamina cost and in how much extra
// energy adds to the speed.
constexpr SprintRecord kSprintTable[4] = {
    {4.0f, 0.7f, 0.2f, 5.0f, 10.0f, 1.0f, 0.5f, 0.3f},
    {4.0f, 0.7f, 0.2f, 5.0f, 10.0f, 0.0f, 0.4f, 1.0f},
    {4.0f, 0.7f, 0.2f, 5.0f, 10.0f, 1.0f, 0.3f, 0.3f},
    {4.0f, 0.7f, 0.2f, 5.0f, 10.0f, 0.0f, 0.0f, 1.0f},
};
constexpr float kSprintAnimThreshold = 5.0f;
// Stamina may go into debt down to this value. Below zero the tired idle can appear, and at the
// floor spending is refused.
constexpr float kStaminaFloor = -150.0f;

// An index out of range is moved to the nearest valid kind rather than rejected.
const SprintRecord& SprintFor(int32_t kind) { return kSprintTable[std::clamp(kind, 0, 3)]; }

bool NeverTired() { return CPlayerRecord::Get(-1).neverTired != 0; }

} // namespace

float CPlayerPedEntity::RestoreStamina()
{
    if (!playerData)
        return 0.0f;
    playerData->statValue7 = Ability(kAbilityStamina);
    return playerData->statValue7;
}

// Returns whether the effort may go on. With spend off it refills at half the rate and returns
// false. From -149 a cost of 1.5 stops at -150 and still returns true; the next call returns
// false.
bool CPlayerPedEntity::UseStamina(bool spend, float rate)
{
    if (!playerData)
        return false;
    float& stamina = playerData->statValue7;
    const float step = CFrameClock::timeStep;
    if (!spend) {
        if (stamina < Ability(kAbilityStamina))
            stamina += step * rate * 0.5f;
        return false;
    }
    // These cases allow the effort without touching stamina: the record's neverTired setting, a
    // zero rate and slow motion.
    if (NeverTired() || rate == 0.0f || (playerData->flags & kFlagSlowMotion))
        return true;
    if (stamina > kStaminaFloor) {
        stamina = std::max(stamina - step * rate, kStaminaFloor);
        return true;
    }
    return false;
}

// Returns the sprint speed factor, or 0 for no sprint. It changes energy and stamina, so a second
// call in the same step charges twice; GetSprintEnergyFactor reads the factor without a cost.
float CPlayerPedEntity::GetSprintMultiplier(int32_t kind)
{
    if (!playerData)
        return 0.0f;
    const SprintRecord& r = SprintFor(kind);
    CPlayerData& data = *playerData;
    float& energy = data.firstAbility;
    float& stamina = data.statValue7;
    const float step = CFrameClock::timeStep;
    CControlPad* pad = CControlPad::ForPlayer(pedType == 1 ? 1 : 0);

    bool sprinting = false;
    // A blocked or exhausted player gains no energy from taps. Energy left above the threshold
    // still counts further down, so a blocked sprint runs on until decay brings it to 5.
    if (data.sprintBlocked || (energy <= 0.0f && stamina <= 0.0f)) {
        energy = std::max(energy - r.decay * step, 0.0f);
    } else {
        sprinting = true;
        // One tap adds 4, so three quick taps from zero reach the cap of 10.
        if (pad && pad->IsSprintReleased())
            energy = std::min(energy + r.perTap, r.maximum);
        else if (pad && pad->IsSprintPressed(kind))
            energy = std::max(energy - r.heldDrain * step, std::min(energy, 1.0f));
        else
            energy = std::max(energy - r.decay * step, 0.0f);
    }

    float factor = 0.0f;
    float cost = 1.0f;
    // Energy of 7.5 gives a factor of 1.5 and the cheaper or dearer costAbove. Energy up to 5
    // gives a factor of 1, and just when the player was allowed to sprint above.
    if (energy > r.threshold) {
        factor = energy / r.threshold;
        cost = r.costAbove;
    } else if (energy > 0.0f && sprinting) {
        factor = 1.0f;
        cost = r.costAtThreshold;
    }

    // On foot the stick must be pushed in some direction. In a vehicle, or with sideways input,
    // energy alone decides.
    const bool sideways = pad && pad->GetPedMoveX() != 0;
    if (CPlayerRecord::GetVehicle(-1, false) || sideways) {
        if (factor <= 0.0f)
            return 0.0f;
    } else if (factor <= 0.0f || !pad || pad->GetPedMoveY() == 0) {
        return 0.0f;
    }

    if (!NeverTired() && cost != 0.0f && !(data.flags & kFlagSlowMotion)) {
        if (stamina > kStaminaFloor) {
            stamina = std::max(stamina - cost * step, kStaminaFloor);
        } else {
            // At the stamina floor the energy is wiped too, so leftover taps cannot carry the
            // sprint on.
            energy = 0.0f;
            return 0.0f;
        }
    }
    // Only the part above 1 is scaled by slope: a factor of 1.5 gives 1.15 for kind 0 and 1.5 for
    // kind 1.
    return std::max(factor - 1.0f, 0.0f) * r.slope + 1.0f;
}

// Uses the fixed threshold of 5, which equals the one in each table row; if a row changes, this
// constant must follow to keep both results in line.
float CPlayerPedEntity::GetSprintEnergyFactor(int32_t kind) const
{
    const float energy = playerData ? playerData->firstAbility : 0.0f;
    if (energy > kSprintAnimThreshold)
        return std::max(energy / kSprintAnimThreshold - 1.0f, 0.0f) * SprintFor(kind).slope + 1.0f;
    return energy > 0.0f ? 1.0f : 0.0f;
}

void CPlayerPedEntity::LeaveSniperView()
{
    if (pedState == PED_SNIPER_MODE)
        CGameCamera::SetWeaponViewMode(0, 0.0f, 0.0f);
}

// Without allowWrap the byte climbs to 52 and stays there. With it the byte goes on to 55, and the
// next call takes it back to 46.
void CPlayerPedEntity::RaiseTemperByte(bool allowWrap)
{
    if (!pedStats)
        return;
    uint8_t& b = pedStats->byte2;
    if (b < 52 || (allowWrap && b <= 54))
        ++b;
    else if (allowWrap)
        b = 46;
}

// Makes random peds near the player flee or vanish and sends nearby cars out of the way. Squad
// members, peds in vehicles and dead peds are left alone.
void CPlayerPedEntity::ScatterNearbyTraffic()
{
    constexpr int32_t kFleeTaskType = 911;
    constexpr int32_t kFleeMode = 4;
    if (mind) {
        const int32_t squadIndex = CPlayerRecord::Get(CPlayerRecord::IndexOfPed(this)).playerData.squadIndex;
        const CPedSquad* squad = squadIndex >= 0 && squadIndex < 8 ? &CPedSquad::squadTable[squadIndex] : nullptr;
        for (CWorldEntity* entry : mind->pedScanner.entities) {
            if (!entry || entry->GetType() != ENTITY_TYPE_PED)
                continue;
            auto* ped = static_cast<CPedEntity*>(entry);
            if (ped->creatorKind != PED_CREATOR_RANDOM || ped->IsInVehicle() || !ped->IsLiving() ||
                (squad && squad->Contains(ped)))
                continue;
            // Peds out of view, or with ped flag 100 set, are marked for removal instead of being
            // given a task.
            if (!ped->IsBoundingSphereInView() || ped->HasPedFlag(64 + 36)) {
                ped->MarkForRemoval();
                continue;
            }
            if (!ped->mind)
                continue;
            // Both the running tasks and the queued orders are checked, so repeated calls do not
            // pile up flee orders on the same ped.
            const auto* fleeing = static_cast<const CTaskComplexSmartFleeEntity*>(
                ped->mind->FindTaskInPrimaryChains(kFleeTaskType));
            if ((fleeing && fleeing->entity == this) || ped->mind->eventQueue.HasScriptOrderOfTaskType(kFleeTaskType))
                continue;
            auto* flee = new CTaskComplexSmartFleeEntity(this, 0, 100000, 1000, 1000.0f, 1.0f);
            if (!flee)
                continue;
            flee->moveMode = kFleeMode;
            ped->mind->eventQueue.Post(CEventScriptOrder(3, flee, 0), 0);
        }
    }

    // The search is centred on the vehicle when the player is in one, and takes at most six
    // entries within 15 units. The cast below relies on the search flags letting vehicles alone
    // through.
    const CVec3 centre = IsInVehicle() && vehicle ? vehicle->GetPosition() : GetPosition();
    CWorldEntity* found[6] = {};
    int16_t count = 0;
    CWorldGrid::GatherInRadius(centre, 15.0f, false, &count, 6, found, false, true, false, false, false);
    const uint32_t now = CFrameClock::gameTimeMs;
    for (int32_t i = 0; i < count; ++i) {
        auto* car = static_cast<CVehicleEntity*>(found[i]);
        const uint8_t status = car->GetStatus();
        if (car->creationSource == 2 || status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_PLAYER_REMOTE_HOME)
            continue;
        const CVec3 offset = centre - car->GetPosition();
        const CVec3 toPlayer = GetPosition() - car->GetPosition();
        CVehicleDriveState& drive = car->driveState;
        // The distance is squared, so 25 means 5 units. Cars farther off wait for 5 seconds;
        // closer ones drive away from the player for 2 seconds.
        if (CVec3::Dot(offset, offset) > 25.0f) {
            drive.manoeuvre = DriveManoeuvre::Wait;
            drive.manoeuvreEndTime = now + 5000;
        } else {
            // A positive dot product puts the player in front of the car, so it backs away;
            // otherwise it pulls forward.
            const bool playerAhead = CVec3::Dot(toPlayer, car->GetFullMatrix().forward) > 0.0f;
            drive.manoeuvre = playerAhead ? DriveManoeuvre::Reverse : DriveManoeuvre::Forward;
            drive.manoeuvreEndTime = now + 2000;
        }
        CTrafficControl::UpdateDrivingMission(car);
    }
}

// Answers just whether there is no ceiling above the ped. The weather is not looked at, so the
// result can be true on a dry day.
bool CPlayerPedEntity::IsStandingInRain(const CPedEntity* ped)
{
    const CVec3 at = ped->GetPosition();
    uint8_t roof = 0;
    CWorldGrid::CeilingHeightAbove(&roof, at.x, at.y, at.z);
    return roof == 0;
}
