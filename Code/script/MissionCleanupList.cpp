/*
 * Tracks what a mission script has created, as pairs of type and handle in a fixed array, and
 * gives it back when the mission is cleaned up. Add takes the first free entry and Remove empties
 * the matching ones; the overloads taking a pointer first turn it into a pool handle and then call
 * the handle versions. UpdateFrozen lets tracked entities move again once the world around them is
 * loaded. Process resets the settings a mission may have changed, releases what each entry refers
 * to and then takes mission ped types out of the relation tables. Entities are held by handle, so
 * one deleted in the meantime resolves to null and its release is skipped.
 */
#include "Code/script/MissionCleanupList.h"

#include <cstring>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarPopulation.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/RoadBlocks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/tasks/PhoneAndGogglesTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/ScriptEffectTable.h"

namespace {

// Marks a tracked entity that is held still. UpdateFrozen and Remove test it, and both clear it
// through Unfreeze.
constexpr uint64_t kFrozenFlag = ENTITY_FLAG_AT_REST_HARD;   // entity flag bit 18
constexpr int32_t kPlayerSquadAllocator = 5;   // the allocator a player's squad starts with
// Must stay the type id of CTaskComplexUseMobilePhone, because the task found under this number is
// cast to that class without another check.
constexpr int32_t kPhoneTaskType = 1600;

// The live entity of an entity entry; null for other types and stale handles.
CPhysicalEntity* EntityOf(uint8_t type, int32_t handle)
{
    switch (type) {
    case CMissionCleanupList::kVehicle:
        return CEntityPools::VehicleFromHandle(handle);
    case CMissionCleanupList::kPed:
        return CEntityPools::PedFromHandle(handle);
    case CMissionCleanupList::kObject:
        return CEntityPools::ObjectFromHandle(handle);
    // Entries of the other types hold handles that do not belong to these three pools, so they
    // must not be looked up there.
    default:
        return nullptr;
    }
}

// The reverse of EntityOf. The cast from void is unchecked, so the type must agree with the class
// the pointer really has. A null pointer or a type without a pool gives -1, which the pointer
// overloads of Add and Remove take as nothing to do.
int32_t HandleOfEntity(const void* entity, int32_t type)
{
    if (!entity)
        return -1;
    switch (type) {
    case CMissionCleanupList::kVehicle:
        return CEntityPools::VehicleHandle(static_cast<const CVehicleEntity*>(entity));
    case CMissionCleanupList::kPed:
        return CEntityPools::PedHandle(static_cast<const CPedEntity*>(entity));
    case CMissionCleanupList::kObject:
        return CEntityPools::ObjectHandle(static_cast<const CObjectEntity*>(entity));
    default:
        return -1;
    }
}

// Clears the hard rest flag first, then puts the entity on the moving list unless the ordinary
// rest flag is still set. An entity at rest in that sense stays off the list.
void Unfreeze(CPhysicalEntity* entity)
{
    entity->m_flags &= ~kFrozenFlag;
    if (!entity->HasFlag(ENTITY_FLAG_AT_REST))
        entity->JoinMovingList();
}

// The settings a mission may have changed in other systems, back to their defaults; the releases come after.
void ResetMissionSettings()
{
    // Vehicles: the two remote-control locks and the light hold.
    CScriptEngine::remoteDetonatorDisabled = 0;
    CScriptEngine::remoteRunOverDisabled = 0;
    CScriptEngine::vehicleLightHold = 0;
    CScriptEngine::missionCleanupSwitch = 0;
    CFrontEndOptions::scriptOptionByte = 0;
    // Traffic and population.
    CCarPopulation::densityMultiplier = 1.0f;
    CPedSpawner::densityMultiplier = 1.0f;
    CTrafficControl::forcedTrafficModel = -1;
    CScriptEngine::shotHearingRange = -1.0f;
    CAttributeZones::restrictedAreaOff = 0;
    // The territory colours are updated only when the mode was really on, and after it has been
    // switched off, so the update works with the cleared value.
    if (CGangWarManager::singleZoneMode) {
        CGangWarManager::singleZoneMode = 0;
        CZoneMap::UpdateTerritoryColours(false);
    }
    CGangWarManager::allowedZoneCount = 0;
    CGangWarManager::ignoreMissions = 0;
    CGarageManager::SetAllResprayStates(1);
    CGarageManager::respraysDisabled = 0;
    if (CWantedState* wanted = CPlayerRecord::GetWanted(CPlayerRecord::currentPlayer))
        wanted->sensitivity = 1.0f;
    CPickupManager::RemoveDroppedWeapons();
    // Traffic: the road-block slots, the road network's script switches and the recordings no playback uses.
    CRoadBlocks::ClearSlots();
    CRoadNetwork::TrimSwitchBoxes();
    CRoadNetwork::ClearCarNodeMarks();
    CRoadNetwork::ClearLoadBox();
    CCarRecordings::ReleaseUnused();
    // The camera: scripted moves, the refocus switch, the fixed view's obstacle test and the aim request.
    CGameCamera::ResetScriptedMoves();
    CGameCamera::inCinematicSequence = false;
    CGameCamera::scriptSwitchByte = 0;
    CGameCamera::scriptSwitchValue = 0;
    scriptFixedViewAvoidance = false;
    CObjectEntity::westMissileSitesHeld = 1;
    scriptAimHeading = 0.0f;
    scriptAimTurnRate = 0.0f;
    CPostProcessing::Reset();
    CWorldMarkers::SetShowFarMarkers(0);
    CEnvironmentCycle::ClearExtraColours(0);
    for (int32_t slot = 0; slot < 4; ++slot)
        CAudioSystem::ClearMissionAudio(slot);
    CAudioSystem::Update();
    CFireRegistry::spreadLimit = 99999;
    CRopeManager::craneLowerOn = 1;
    CRopeManager::craneRaiseOn = 1;
    CRopeManager::craneDropOn = 1;
    // Slots 0 to 9 are released whether or not this mission filled them.
    for (int32_t slot = 0; slot < 10; ++slot)
        CResourceStreamer::ReleaseSpecialModel(slot);
    CScriptEngine::ClearSuppressedModels();
    // The HUD's script settings: the mission timer, the name displays, the radar and map, the crosshair and the
    // message lines.
    COnscreenCounters::timer.variable = 0;
    COnscreenCounters::frozen = 0;
    CHudDisplay::flashingItem = -1;
    CHudDisplay::radarHidden = 0;
    CHudDisplay::vehicleNameHidden = 0;
    CHudDisplay::zoneNameHidden = 0;
    CHudDisplay::keepTimersWithStyle4 = 0;
    CScriptEngine::displayHud = 1;
    CScriptEngine::mapPlayerHidden = 0;
    CScriptEngine::crosshairMode = 0;
    CScriptEngine::briefPass = 1;
    CScriptEngine::bigMessage4Pass = 1;

    CPlayerRecord& player = CPlayerRecord::Get(CPlayerRecord::currentPlayer);
    // The index is checked against both ends of the table before use. A player whose squad index
    // is negative or too large has no allocator reset.
    if (const int32_t squad = player.playerData.squadIndex; squad >= 0 && squad < CPedSquad::kSquads)
        CPedSquad::squadTable[squad].SetDefaultTaskAllocator(kPlayerSquadAllocator);
    player.weaponsInVehicles = 1;
    if (CControlPad* pad = CControlPad::ForPlayer(0)) {
        pad->scriptValue = 0;
        std::memset(pad->scriptLocks, 0, sizeof pad->scriptLocks);
    }
    CPedEntity* playerPed = CPlayerRecord::GetPed(CPlayerRecord::currentPlayer);
    // The player ped's script settings: the squad order locks, the squad's targetability and the ambient mute.
    if (playerPed && playerPed->IsPlayerType()) {
        // The cast relies on the IsPlayerType test just above; the current player's ped is skipped
        // here when it is missing or of another type.
        auto* playerEntity = static_cast<CPlayerPedEntity*>(playerPed);
        playerEntity->SetSquadFollowLocked(false);
        playerEntity->SetSquadHoldLocked(false);
        playerEntity->RestoreSquadTargetable();
        playerEntity->UnmuteAmbientSpeech();
    }
    // A phone call still running is ended through the task's own HangUp. A ped without a mind has
    // no task chains to search.
    if (playerPed && playerPed->mind)
        if (CTask* phone = playerPed->mind->FindTaskInPrimaryChains(kPhoneTaskType))
            static_cast<CTaskComplexUseMobilePhone*>(phone)->HangUp(playerPed);
    CScriptEngine::policeResponseOn = 1;
    CTripSkip::Cancel(1);
    // The search point override survives a player who is dying or dead, and restart states 1 and
    // 2. For example, with pedState PED_DEAD playerDown is true and the cancel below is skipped,
    // even when restartState is 0.
    const bool playerDown = playerPed && (playerPed->pedState == PED_DIE || playerPed->pedState == PED_DEAD);
    if (CTwoPlayerGame::restartState != 1 && CTwoPlayerGame::restartState != 2 && !playerDown)
        CRespawnPoints::CancelSearchPointOverride();
    CFireRegistry::ClearScriptFlags();
    CScriptEngine::playerVehicleHandle = -1;
    CScriptEngine::playerVehicleFlag = 1;
    CScriptEngine::ClearVehicleWatches();
    CStatTracker::messagesOn = 1;
    CTwoPlayerGame::scriptSwitch = 0;
    // With a non-zero replay word the camera, the player's safe state and the help text are left
    // as they are. While remote control is active only the camera step is left out.
    if (CSaveGame::missionReplayWord == 0) {
        if (!player.IsRemoteControlActive())
            CGameCamera::RestoreToPlayer();
        CPlayerRecord::SetSafeState(CPlayerRecord::currentPlayer, false, 10000.0f);
        CHudDisplay::ShowHelp(nullptr, nullptr);
    }
}

} // namespace

// Empties the entries without releasing or unfreezing anything they refer to. Process is the call
// that gives things back.
void CMissionCleanupList::Init()
{
    for (CMissionCleanupEntry& e : entries)
        e = {kFree, 0};
    count = 0;
    missionFade = 0;
}

// Duplicates are not looked for, so adding the same handle twice takes two entries and raises the
// count by two. When no entry is free, nothing is stored and the count stays. The type is narrowed
// to one byte.
void CMissionCleanupList::Add(int32_t handle, int32_t type)
{
    for (CMissionCleanupEntry& e : entries) {
        if (e.type == kFree) {
            e.type = static_cast<uint8_t>(type);
            e.handle = handle;
            ++count;
            return;
        }
    }
}

// Stores the pool handle rather than the pointer, so the entry stays harmless after the entity is
// gone. Only vehicles, peds and objects can be added this way.
void CMissionCleanupList::Add(const void* entity, int32_t type)
{
    const int32_t handle = HandleOfEntity(entity, type);
    if (handle >= 0)
        Add(handle, type);
}

// Runs through the whole array instead of stopping at the first match, so duplicates go together:
// with a count of 5 and the same pair stored twice, both entries are emptied and the count ends at
// 3.
void CMissionCleanupList::Remove(int32_t handle, int32_t type)
{
    for (CMissionCleanupEntry& e : entries) {
        if (e.type != type || e.handle != handle)
            continue;
        // Has to come before the entry is emptied, since UpdateFrozen only visits listed entities
        // and would never release this one afterwards. For types without a pool and for stale
        // handles EntityOf gives null and the step is skipped.
        if (CPhysicalEntity* entity = EntityOf(e.type, e.handle); entity && entity->HasFlag(kFrozenFlag))
            Unfreeze(entity);
        e = {kFree, 0};
        if (count > 0)
            --count;
    }
}

void CMissionCleanupList::Remove(const void* entity, int32_t type)
{
    const int32_t handle = HandleOfEntity(entity, type);
    if (handle >= 0)
        Remove(handle, type);
}

// Meant to be called repeatedly: an entity whose surroundings are not ready keeps its flag and is
// tested again on the next call. Entries stay in the list after their entity is released from the
// freeze.
void CMissionCleanupList::UpdateFrozen()
{
    for (const CMissionCleanupEntry& e : entries) {
        CPhysicalEntity* entity = EntityOf(e.type, e.handle);
        if (!entity || !entity->HasFlag(kFrozenFlag))
            continue;
        const CVec3 at = entity->GetPosition();
        // Collision and wanted placements must both be loaded at the entity's position and for its
        // area. Unfreezing on one alone would let it move while part of its surroundings is still
        // absent.
        if (!CCollisionFiles::IsLoadedAt(at, entity->m_area) || !CPlacementFiles::AreWantedLoadedAt(at, entity->m_area))
            continue;
        Unfreeze(entity);
        if (e.type != kVehicle)
            continue;
        auto* vehicle = static_cast<CVehicleEntity*>(entity);
        // The physics class decides which cast is valid: 0 and 11 are handled as CCarEntity, 9 as
        // CMotorbikeEntity. Vehicles of other classes are unfrozen without being settled.
        if (vehicle->physicsClass == 0 || vehicle->physicsClass == 11)
            static_cast<CCarEntity*>(vehicle)->SettleOnGround();
        else if (vehicle->physicsClass == 9)
            static_cast<CMotorbikeEntity*>(vehicle)->SettleOnGround();
    }
}

// The settings are reset while the mission's peds, vehicles and squads still exist; the entries
// are released next, and the ped type relations are cleared last.
void CMissionCleanupList::Process()
{
    if (missionFade) {
        // Cleared before the death test, so a pending fade is used up even when the player's death
        // state stops it from starting.
        missionFade = 0;
        if (CPlayerRecord::Get(0).deathState == 0) {
            CGameCamera::StartFade(1, 0.5f);
            // Clears bit 5 alone and keeps the other reasons for disabled controls: the mask is
            // 0xFFDF, so flags of 0x0021 become 0x0001.
            if (CControlPad* pad = CControlPad::ForPlayer(0))
                pad->disableFlags &= static_cast<uint16_t>(~(1u << 5));
        }
    }

    ResetMissionSettings();

    for (CMissionCleanupEntry& e : entries) {
        const int32_t handle = e.handle;
        switch (e.type) {
        case kFree:
            continue;
        case kVehicle:
            if (CVehicleEntity* v = CEntityPools::VehicleFromHandle(handle))
                CScriptEngine::ReleaseMissionVehicle(v);
            break;
        case kPed:
            if (CPedEntity* p = CEntityPools::PedFromHandle(handle))
                CScriptEngine::ReleaseMissionPed(p);
            break;
        case kObject:
            if (CObjectEntity* o = CEntityPools::ObjectFromHandle(handle))
                CScriptEngine::ReleaseMissionObject(o);
            break;
        case kEffect:
            // The second argument of HandleToIndex differs for each kind of script handle (1 here,
            // 8 for squads, 6, 4 and 7 below) and must match the table that is indexed afterwards.
            // A negative index means there is nothing to release. The instance is marked before
            // its slot is removed, while the slot still supplies the pointer.
            if (const int32_t i = CScriptEngine::HandleToIndex(handle, 1); i >= 0 && CScriptEngine::effectInstances[i]) {
                CScriptEngine::effectInstances[i]->MarkForDestruction();
                CScriptEngine::RemoveEffectSlot(handle);
            }
            break;
        case kSquad:
            if (const int32_t i = CScriptEngine::HandleToIndex(handle, 8); i >= 0)
                CPedSquad::Disband(i);
            break;
        case kEffect2d:
            if (const int32_t i = CScriptEngine::HandleToIndex(handle, 6); i >= 0) {
                CScriptEngine::effect2dSlots[i].inUse = 0;
                CScriptEffectTable::Free(i);
            }
            break;
        case kTaskSequence:
            // Both halves are needed: the task list itself is cleared, and the script's slot is
            // marked free for another sequence.
            if (const int32_t i = CScriptEngine::HandleToIndex(handle, 4); i >= 0) {
                CScriptTaskListTable::ClearEntry(i);
                CScriptEngine::taskSequenceSlots[i].inUse = 0;
            }
            break;
        case kDecisionTable:
            if (const int32_t i = CScriptEngine::HandleToIndex(handle, 7); i >= 0)
                CDecisionTableStore::Release(i);
            break;
        case kSearchlight:
            CScriptEngine::RemoveSearchlight(handle);
            break;
        case kCheckpoint:
            CScriptEngine::RemoveCheckpointSlot(handle);
            break;
        // No handle is passed on, so one entry of this type stands for the script textures as a
        // whole.
        case kScriptTextures:
            CScriptEngine::ReleaseScriptTextures();
            break;
        default:
            break;
        }
        // Reached even when the handle was stale, so dead entries do not pile up. Duplicates are
        // emptied in the same call and are skipped as free when the loop gets to them, which keeps
        // a thing from being released twice.
        Remove(handle, e.type);
    }

    // Mission ped types 24..31 keep no relation to anyone, nor anyone to them.
    constexpr uint32_t kMissionTypes = 0xFF000000u;
    // Bit n of the mask stands for ped type n: type 24 is 0x01000000 and type 31 is 0x80000000.
    // Types 0 to 23 lose only these eight bits in each relation word and keep their relations
    // among themselves.
    for (int32_t type = 0; type < 24; ++type)
        for (int32_t word = 0; word < CPedTypeRelations::kWords; ++word)
            CPedTypeRelations::RemoveTypeRelation(word, type, kMissionTypes);
    // The mission types' own words are cleared whole, so the next mission starts these types
    // without relations left from this one.
    for (int32_t type = 24; type < 32; ++type)
        for (int32_t word = 0; word < CPedTypeRelations::kWords; ++word)
            CPedTypeRelations::ClearTypeWord(word, type);
}
