/*
 * Builds a ped in a pool slot, ties it to a model and, on destruction, takes it out of the
 * registries that may still refer to it. The constructor sets what needs no model: physics values,
 * flags, relations, mind and first tasks. SetModel then fills what the model decides, such as
 * stats, money and animation group. Both SetModel and SetCreatorKind reapply the decision table,
 * since it depends on the stats and on the creator kind. Pointers to other entities go through
 * Track and Untrack, which register the address of the field with the entity it points at.
 */
#include "Code/peds/PedEntity.h"

#include <cmath>

#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/CoverPoints.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/hud/RadarMap.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/ScriptBrains.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/tasks/AttackPedTasks.h"
#include "Code/tasks/AttackVehicleTasks.h"
#include "Code/tasks/FaceExpressionTasks.h"
#include "Code/tasks/FurnitureTasks.h"
#include "Code/tasks/HoldStillTasks.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr float kPedMass = 70.0f;
constexpr float kPedTurnMass = 100.0f;
// The divisor is the same number as kPedMass but is not tied to it; a new mass leaves this at
// about 0.0057.
constexpr float kPedAirResistance = 0.4f / 70.0f;
constexpr float kPedElasticity = 0.05f;
constexpr int32_t kBlipKindPed = 2;
constexpr int32_t kCheatPedsHostile = 22;
constexpr int16_t kHostileEventValue = 1000;
constexpr int32_t kHateWord = 4;
constexpr int32_t kIdleAnim = 3;
constexpr uint32_t kPoseFlagSeated = 0x2;
constexpr float kMissionPerception = 30.0f;

// The 64-bit one is needed for bits 31 and up; n must stay within 0 to 63.
constexpr uint64_t Bit(int32_t n) { return 1ull << n; }

// Flag word 1 at construction; bit 17 is added with chance 1 in 4.
constexpr uint64_t kInitialFlags1 = Bit(13) | Bit(31) | Bit(52) | Bit(57) | Bit(58);
// Flag word 2 at construction; bits 29, 37 and 53-63 start clear here as well.
constexpr uint64_t kInitialFlags2 = Bit(26) | Bit(44) | Bit(49);

// Indexed by state number, so the order must follow the enum. Too few strings would still compile
// and leave null pointers at the end.
const char* const kStateNames[PED_STATE_COUNT] = {
    "PED_NONE",
    "PED_IDLE",
    "PED_LOOK_ENTITY",
    "PED_LOOK_HEADING",
    "PED_WANDER_RANGE",
    "PED_WANDER_PATH",
    "PED_SEEK_POSITION",
    "PED_SEEK_ENTITY",
    "PED_FLEE_POSITION",
    "PED_FLEE_ENTITY",
    "PED_PURSUE",
    "PED_FOLLOW_PATH",
    "PED_SNIPER_MODE",
    "PED_ROCKETLAUNCHER_MODE",
    "PED_DUMMY",
    "PED_PAUSE",
    "PED_ATTACK",
    "PED_FIGHT",
    "PED_FACE_PHONE",
    "PED_MAKE_PHONECALL",
    "PED_CHAT",
    "PED_MUG",
    "PED_AIMGUN",
    "PED_AI_CONTROL",
    "PED_SEEK_CAR",
    "PED_SEEK_BOAT_POSITION:",
    "PED_FOLLOW_ROUTE",
    "PED_CPR",
    "PED_SOLICIT",
    "PED_BUY_ICE_CREAM",
    "PED_INVESTIGATE_EVENT",
    "PED_EVADE_STEP",
    "PED_ON_FIRE",
    "PED_SUNBATHE",
    "PED_FLASH",
    "PED_JOG",
    "PED_ANSWER_MOBILE",
    "PED_HANG_OUT",
    "PED_STATES_NO_AI",
    "PED_ABSEIL_FROM_HELI",
    "PED_SIT",
    "PED_JUMP",
    "PED_FALL",
    "PED_GETUP",
    "PED_STAGGER",
    "PED_EVADE_DIVE",
    "PED_STATES_CAN_SHOOT",
    "PED_ENTER_TRAIN",
    "PED_EXIT_TRAIN",
    "PED_ARREST_PLAYER",
    "PED_DRIVING",
    "PED_PASSENGER",
    "PED_TAXI_PASSENGER",
    "PED_OPEN_DOOR",
    "PED_DIE",
    "PED_DEAD",
    "PED_DIE_BY_STEALTH",
    "PED_CARJACK",
    "PED_DRAGGED_FROM_CAR",
    "PED_ENTER_CAR",
    "PED_STEAL_CAR",
    "PED_EXIT_CAR",
    "PED_HANDS_UP",
    "PED_ARRESTED",
    "PED_DEPLOY_STINGER",
};

// Never returns null: no model, a model of another type or a stats number out of range all end at
// the unknown row. The comparison is unsigned, so -1 becomes 4294967295 and is rejected too.
CPedStats* StatsOf(const CModelDef* def)
{
    int32_t index = CPedStats::kUnknownIndex;
    if (def && def->GetModelType() == MODEL_TYPE_PED) {
        const uint32_t stats = static_cast<const CPedModelDef*>(def)->pedStats;
        if (stats < static_cast<uint32_t>(CPedStats::kCount))
            index = static_cast<int32_t>(stats);
    }
    return &CPedStats::ms_stats[index];
}

CPedEntity* CurrentPlayerPed()
{
    return CPlayerRecord::currentPlayer < 2 ? CPlayerRecord::ms_players[CPlayerRecord::currentPlayer].ped : nullptr;
}

} // namespace

// Being noexcept, a null result makes the new expression skip the constructor and yield null, so
// whoever creates a ped must test the pointer.
void* CPedEntity::operator new(size_t) noexcept
{
    return CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->Allocate() : nullptr;
}

void CPedEntity::operator delete(void* p)
{
    if (CEntityPools::ms_pedPool)
        CEntityPools::ms_pedPool->Release(p);
}

bool CPedEntity::ClaimPoolSlot(int32_t handle)
{
    return CEntityPools::ms_pedPool && CEntityPools::ms_pedPool->ClaimHandle(handle);
}

// Gives back the slot without running the destructor, unlike delete, which destroys the ped first
// and then releases the slot.
void CPedEntity::ReleasePoolSlot(CPedEntity* ped)
{
    if (CEntityPools::ms_pedPool)
        CEntityPools::ms_pedPool->Release(ped);
}

CPedEntity::CPedEntity(int32_t type) : bodyPose(this), pedType(type)
{
    SetType(ENTITY_TYPE_PED);
    m_physicalFlags |= PHYS_NO_TURN_RESPONSE | PHYS_KEEP_TOUCHED_LIST;
    m_mass = kPedMass;
    m_turnMass = kPedTurnMass;
    m_airResistance = kPedAirResistance;
    m_elasticity = kPedElasticity;

    pedFlags[0] = kInitialFlags1;
    if ((GameRandom() & 3) == 0)
        pedFlags[0] |= Bit(17);
    pedFlags[1] = kInitialFlags2;

    soundEmitter.Attach(this);
    weaponSoundEmitter.Attach(this);
    // The ped keeps its own copy of its type's relation words, so the hate added by the cheat
    // below stays with this ped and leaves the type's words alone.
    const uint32_t* words = CPedTypeRelations::WordsOf(pedType);
    for (int32_t w = 0; w < CPedTypeRelations::kWords; ++w)
        relationWords[w] = words[w];

    ReceiveWeapon(0, 0);

    // A full pool yields no mind or no task; the ped goes on without them.
    mind = new CPedMind(this);
    if (mind) {
        if (pedType >= 2) {
            if (CTask* face = new CTaskComplexFaceExpressions)
                mind->taskManager.AssignSecondary(face, 3);
        }
        // The same order as in GiveHoldStillOrder, but assigned straight to the task manager
        // instead of going through the event queue.
        if (CTask* hold = new CTaskSimpleHoldStill(0, 1, 0, 8.0f))
            mind->taskManager.AssignPrimary(hold, 4, 0);
    }

    // Balanced by the call with true in the destructor.
    CPedSpawner::CountPed(this, false);
    SetPedFlag(64 + 29, false);
    SetPedFlag(64 + 37, false);

    // The hate goes into the ped's own words and so works without a mind; the event needs one and
    // is left out otherwise.
    if (CCheatCodes::flags[kCheatPedsHostile] && pedType >= 2) {
        CPedTypeRelations::AddRelation(relationWords, kHateWord, CPedTypeRelations::TypeBit(0));
        if (mind)
            mind->eventQueue.Post(CEventKind36(CurrentPlayerPed(), kHostileEventValue), 0);
    }
}

CPedEntity::~CPedEntity()
{
    // The script is looked up and its hold released while brain still has its index; a negative
    // script number means there is no hold to give back.
    if (HasPedFlag(PED_FLAG2_BRAIN_RUNNING)) {
        const int32_t script = CScriptBrains::StreamedScriptOf(brain);
        if (script >= 0)
            CResourceStreamer::ReleaseMissionHold(CScriptBrains::kScriptResourceBase + script);
        SetPedFlag(PED_FLAG2_BRAIN_RUNNING, false);
        CScriptBrains::ForgetEntity(this, brain);
        brain = -1;
    }

    CWorldGrid::RemoveEntity(this);
    // The handle can still be taken here, because the pool slot is released by operator delete,
    // after the destructor has finished.
    CRadarMap::RemoveBlipsForEntity(kBlipKindPed, CEntityPools::PedHandle(this));
    CConversations::RemoveForPed(this);

    SetVehicle(nullptr);
    if (fire) {
        fire->PutOut();
        fire = nullptr;
    }
    ReleaseCoverPoint();

    RemoveAllWeapons();

    // Only flagged peds lower this count, so the flag and the count have to change together.
    if (HasPedFlag(PED_FLAG_POPULATION_EXTRA))
        --CPedSpawner::scriptCount;
    CPedSpawner::CountPed(this, true);

    voiceEmitter.Detach();
    weaponSoundEmitter.Detach();
    soundEmitter.Detach();
    delete mind;
    mind = nullptr;
    Untrack(&lookEntity);
    // Every other tracked reference goes too, so that no entity later clears a pointer inside a freed slot.
    Untrack(&groundEntity);
    Untrack(&contactEntity);
    UntrackRef(secondVehicleLink);
    Untrack(&target);
    Untrack(&secondTarget);
    Untrack(&lastDamageSource);
}

// The constructor copies relation words from the tables set up here, so this has to run before the
// first ped is made.
void CPedEntity::InitialisePedData()
{
    CPedTypeRelations::Init();
    CInteriorAnimOffsets::Measure();
}

// Without a clump the stats, money and animation group are still set; only the steps that work on
// bones and clips are skipped.
void CPedEntity::SetModel(int32_t index)
{
    m_flags |= ENTITY_FLAG_VISIBLE;
    CWorldEntity::SetModel(index);
    SgClump* clump = GetClump();
    if (clump) {
        AnimClumpInitialise(clump);
        AnimClumpGetPedBoneSlots(clump, bodyPartFrames, kBodyPartFrames);
    }

    CModelDef* def = GetModel();
    pedStats = StatsOf(def);
    turnRate = pedStats->value2;

    // Must follow the assignment of pedStats: for an ordinary ped the table number comes from
    // those stats, and an earlier call would use the previous model's.
    ReapplyDecisionTable();

    // With a non-negative draw this gives 20 to 69 for models in rows 1 and 6, and 0 to 24 for the
    // rest.
    if (CPedSpawner::IsModelInRow(index, 1) || CPedSpawner::IsModelInRow(index, 6))
        money = static_cast<uint16_t>(GameRandom() % 50 + 20);
    else
        money = static_cast<uint16_t>(GameRandom() % 25);
    // Replaces the amount for about 3 peds in 100: a draw of 1966 scales to 2.9999, is cut to 2
    // and passes, while 1967 scales to 3.001 and does not.
    if (static_cast<int32_t>(static_cast<float>(GameRandom() & 0xffff) / 65536.0f * 100.0f) <= 2)
        money = 400;

    CPedModelDef* pedDef = def && def->GetModelType() == MODEL_TYPE_PED ? static_cast<CPedModelDef*>(def) : nullptr;
    animGroup = pedDef ? static_cast<int32_t>(pedDef->animGroup) : 0;
    CAnimLibrary::CheckGroupClips(animGroup);
    if (clump)
        AnimClumpAddAssociation(clump, animGroup, kIdleAnim);

    if (pedState == PED_DRIVING || pedState == PED_DRAGGED_FROM_CAR || HasPedFlag(PED_FLAG_CROUCHING))
        bodyPose.state |= kPoseFlagSeated;

    if (clump) {
        // The animation state keeps an address inside this ped, so it must not be used once the
        // ped is gone.
        if (CClumpAnimState* state = AnimClumpGetState(clump))
            state->rootMotion = &rootMotion.x;
        // The spheres belong to the model definition, so the first ped with a model builds them
        // and later ones find them there.
        if (pedDef && !pedDef->hitSpheres)
            pedDef->BuildBoneSpheres(clump);
        UpdateSkeleton();
    }
}

void CPedEntity::DestroyDrawable() { CWorldEntity::DestroyDrawable(); }

// Lists the states that refuse, so a newly added state counts as interruptible.
// IsInActionableState works the other way round: PED_DRIVING can be interrupted but is not
// actionable.
bool CPedEntity::CanBeInterrupted() const
{
    switch (pedState) {
    case PED_DIE:
    case PED_DEAD:
    case PED_CARJACK:
    case PED_ENTER_CAR:
    case PED_STEAL_CAR:
    case PED_ARRESTED:
        return false;
    default:
        return true;
    }
}

bool CPedEntity::IsInActionableState() const
{
    switch (pedState) {
    case PED_NONE:
    case PED_IDLE:
    case PED_FLEE_POSITION:
    case PED_FLEE_ENTITY:
    case PED_ATTACK:
    case PED_FIGHT:
    case PED_AIMGUN:
    case PED_ANSWER_MOBILE:
    case PED_JUMP:
        return true;
    default:
        return false;
    }
}

bool CPedEntity::IsTargetable() const
{
    if (HasPedFlag(PED_FLAG_UNTARGETABLE_A) || HasPedFlag(PED_FLAG_UNTARGETABLE_B))
        return false;
    return pedState != PED_DIE && pedState != PED_DEAD && pedState != PED_ARRESTED;
}

// Riding in a vehicle or belonging to the current player's squad rules a ped out first; for the
// rest, ownership decides.
bool CPedEntity::IsDisposable() const
{
    if (IsInVehicle())
        return false;
    if (const CPedSquad* squad = FindSquadOfPed(CurrentPlayerPed()); squad && squad->Contains(this))
        return false;
    return IsUnowned();
}

void CPedEntity::SetCreatorKind(uint8_t kind)
{
    // Stored before the table is reapplied, because ReapplyDecisionTable reads it.
    creatorKind = kind;
    ReapplyDecisionTable();
    if (kind == PED_CREATOR_MISSION && mind) {
        mind->perceptionRange = kMissionPerception;
        mind->sightRange = kMissionPerception;
        if (!IsPlayerType()) {
            mind->informCount = 0;
            mind->informRadius = 0.0f;
        }
    }
}

// The player test comes first, so a player created by a mission still gets -2. Other peds use a
// signed byte of their stats, where all bits set reads as -1; before SetModel the unknown row
// stands in. The number is returned even when there is no mind to receive it.
int32_t CPedEntity::ReapplyDecisionTable()
{
    int32_t table;
    if (IsPlayerType())
        table = -2;
    else if (creatorKind == PED_CREATOR_MISSION)
        table = -1;
    else
        table = static_cast<int8_t>((pedStats ? pedStats : &CPedStats::ms_stats[CPedStats::kUnknownIndex])->byte5);
    if (mind)
        mind->SetDecisionTable(table);
    return table;
}

// Entering either death state gives up the cover point and the radar blips; other states are just
// stored. Writing pedState directly skips this cleanup.
void CPedEntity::ChangeState(int32_t state)
{
    if (state == PED_DIE || state == PED_DEAD) {
        ReleaseCoverPoint();
        if (HasPedFlag(PED_FLAG2_HAS_BLIPS))
            CRadarMap::RemoveBlipsForEntity(kBlipKindPed, CEntityPools::PedHandle(this));
    }
    pedState = state;
}

const char* CPedEntity::StateName(int32_t state)
{
    return state >= 0 && state < PED_STATE_COUNT ? kStateNames[state] : "UNKNOWN STATE";
}

void CPedEntity::ResetStateForDeath()
{
    // PED_DEAD passes both branches and PED_DIE neither. A state such as PED_IDLE is reset only
    // when both untargetable flags are clear.
    if (HasPedFlag(PED_FLAG_UNTARGETABLE_A) || HasPedFlag(PED_FLAG_UNTARGETABLE_B)) {
        if (pedState != PED_DEAD)
            return;
    } else if (pedState == PED_DIE || pedState == PED_ARRESTED) {
        return;
    }
    pedState = PED_NONE;
    requestedMoveState = 0;
    SetPedFlag(PED_FLAG_DEATH_CLEARED_A, false);
    SetPedFlag(PED_FLAG_DEATH_CLEARED_B, false);
    SetPedFlag(PED_FLAG_DRAWN_IN_VEHICLE, true);
    Untrack(&m_damageEntity);
}

// Clearing the pointer makes a second call do nothing, so a ped that released its cover on dying
// can come through here again in the destructor.
void CPedEntity::ReleaseCoverPoint()
{
    if (!coverPoint)
        return;
    CCoverPoints::ReleaseUser(coverPoint, this);
    coverPoint = nullptr;
}

// The old entity is let go first, or it would keep the address of a field that now points
// elsewhere. The slot's address is what gets registered, so the field must stay in place while
// tracked.
void CPedEntity::Track(CWorldEntity** slot, CWorldEntity* entity)
{
    Untrack(slot);
    *slot = entity ? entity->TrackPointer(slot) : nullptr;
}

void CPedEntity::Untrack(CWorldEntity** slot)
{
    if (*slot)
        (*slot)->UntrackPointer(slot);
    *slot = nullptr;
}

void CPedEntity::SetVehicle(CVehicleEntity* v)
{
    // A vehicle is a world entity at the same address; the tracking record holds the field as an entity pointer.
    Track(reinterpret_cast<CWorldEntity**>(&vehicle), reinterpret_cast<CWorldEntity*>(v));
}

// Returns null for a missing render object and for one of another type; the type is read from the
// object's first byte.
SgClump* CPedEntity::GetClump() const
{
    // Object type 2 is a clump.
    if (!m_renderObject || *reinterpret_cast<const uint8_t*>(m_renderObject) != 2)
        return nullptr;
    return reinterpret_cast<SgClump*>(m_renderObject);
}

void CPedEntity::GiveHoldStillOrder()
{
    if (!mind)
        return;
    if (CTask* hold = new CTaskSimpleHoldStill(0, 1, 0, 8.0f))
        mind->eventQueue.Post(CEventScriptOrder(3, hold, 0), 0);
}

CControlPad* CPedEntity::GetControlPad() const
{
    if (!IsPlayerType())
        return nullptr;
    // For player types the ped type doubles as the player number.
    return CControlPad::ForPlayer(pedType);
}

// The weapon type is kept in one byte, so 256 would be stored as 0, while the bleeding test uses
// the full value. Each further blade hit sets the countdown back to 200.
void CPedEntity::NoteDamage(CWorldEntity* source, int32_t weaponType, uint32_t time)
{
    lastDamageWeaponType = static_cast<uint8_t>(weaponType);
    Track(&lastDamageSource, source);
    lastDamageTime = static_cast<int32_t>(time);
    // Blades and the chainsaw leave a non-player bleeding.
    if (!IsPlayerType() && (weaponType == 4 || weaponType == 8 || weaponType == 9))
        bleedCountdown = 200;
}


// The casts rest on the type number alone, so each case must name the class that really carries
// that number; 700 and 701 share one. A type without a case gives null even when such a task is
// running.
CWorldEntity* CPedEntity::TaskTarget(int32_t type) const
{
    const CTask* task = mind ? mind->taskManager.FindCurrentTaskOfType(type) : nullptr;
    if (!task)
        return nullptr;
    switch (type) {
    case 1000: return static_cast<const CTaskComplexAttackPed*>(task)->target;
    case 1003: return static_cast<const CTaskComplexAttackVehicle*>(task)->vehicle;
    case 1004: return static_cast<const CTaskComplexAttackVehicleMelee*>(task)->vehicle;
    case 700:
    case 701: return static_cast<const CTaskComplexCarEntry*>(task)->vehicle;
    default: return nullptr;
    }
}
