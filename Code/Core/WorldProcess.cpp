/*
 * Runs one simulation frame over the entities of the moving list. Events go out first, then come
 * animation, control, repeated collision passes, separation and attachment, and finally the
 * player, squad and cover updates. The passes share state through flag bits on the entities and
 * through static pass markers set around the loops. Control can unlink or delete the entity being
 * visited, so those loops fetch the next node before touching the current one. At intervals of
 * eight frames, peds and vehicles that have dropped below a height of -100 are put back or
 * destroyed.
 */
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/CoverPoints.h"
#include "Code/ai/DelayedEvents.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/PedIntelligence.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/PedIk.h"
#include "Code/vehicles/VehicleEntity.h"

// Fraction of the move speed kept per unit of timeStep in the second separation pass.
float CWorldGrid::dampingBase = 0.707f;

namespace {

constexpr uint64_t kFinalPass = 0x0010;
// Entities carrying this bit are skipped by the collision and separation loops, so one that is
// settled early drops out of the later passes.
constexpr uint64_t kCollisionDone = 0x0020;
constexpr uint64_t kSecondControl = 0x0040;
constexpr uint64_t kMarkedForRemoval = 0x0800;

CPhysicalEntity* Item(const CEntityDListNode* n) { return static_cast<CPhysicalEntity*>(n->item); }

void WriteAndSync(CWorldEntity* e)
{
    e->WritePlacementToRenderObject();
    e->SyncRenderFrame();
}

// The player type driving a vehicle, or -1.
int32_t PlayerDriverType(CWorldEntity* e)
{
    if (e->GetType() != ENTITY_TYPE_VEHICLE)
        return -1;
    const CPedEntity* driver = static_cast<CVehicleEntity*>(e)->driver;
    return driver && driver->IsPlayerType() ? driver->pedType : -1;
}

void ControlOne(CPhysicalEntity* e)
{
    // While ControlStep runs, the input slot is the driver's pedType, so input read through
    // currentSlot belongs to the player at the wheel. It must return to 0 afterwards, or the
    // entities controlled next would read that player's slot.
    const int32_t player = PlayerDriverType(e);
    if (player >= 0)
        CInputDevices::currentSlot = player;
    e->ControlStep();
    if (player >= 0)
        CInputDevices::currentSlot = 0;
    // An entity at rest leaves the list in the middle of the caller's walk, which is why both
    // control loops save the next node first.
    if (e->m_flags & ENTITY_FLAG_AT_REST_MASK)
        e->LeaveMovingList();
}

void CollisionPass(bool final)
{
    for (CEntityDListNode* n = CWorldGrid::movingList; n;) {
        CEntityDListNode* next = n->next;
        CPhysicalEntity* e = Item(n);
        if (!(e->m_flags & kCollisionDone)) {
            // Set before the step so that the step can see it is the last try, and set again below
            // if the entity is still unsettled, in case the step cleared it.
            if (final)
                e->m_flags |= kFinalPass;
            e->CollisionStep();
            WriteAndSync(e);
            if (final && !(e->m_flags & kCollisionDone))
                e->m_flags |= kFinalPass;
        }
        n = next;
    }
}

void ProcessCutsceneOnly()
{
    // Slots are handled one after another, each going through animation, control and collision at
    // once, unlike the list-wide phases of Process. A slot needs both an entity and an animation
    // record.
    for (int32_t i = 0; i < 50; ++i) {
        CWorldEntity* e = CCutscenePlayer::entities[i];
        if (!e || !CCutscenePlayer::animRecords[i])
            continue;
        e->UpdateAnimation();
        e->ControlStep();
        e->CollisionStep();
        WriteAndSync(e);
    }
}

} // namespace

// Unlinks the entity before freeing it, so neither the world nor the moving list keeps a dangling
// pointer. The ped returned by GetPed(-1) is unlinked but not destroyed. The caller must already
// hold the next list node, because the entity's own node may be gone on return.
void CWorldGrid::RemoveMarkedEntity(CWorldEntity* entity)
{
    if (entity->GetType() == ENTITY_TYPE_PED) {
        CPedEntity* ped = static_cast<CPedEntity*>(entity);
        if (ped != CPlayerRecord::GetPed(-1)) {
            CPedSpawner::DestroyPed(ped);
        } else {
            ped->RemoveFromWorld();
            ped->LeaveMovingList();
        }
        return;
    }
    entity->RemoveFromWorld();
    if (entity->IsPhysical())
        static_cast<CPhysicalEntity*>(entity)->LeaveMovingList();
    delete entity;
}

void CWorldGrid::Process()
{
    CGlobalEventQueue* queue = CGlobalEventQueue::Instance();
    // The next node is read after the delivery, so handling an event here must leave this ped in
    // the moving list.
    for (CEntityDListNode* n = movingList; n; n = n->next)
        if (Item(n)->GetType() == ENTITY_TYPE_PED)
            queue->DeliverToPed(static_cast<CPedEntity*>(Item(n)));
    for (CPedSquad& squad : CPedSquad::squadTable)
        if (squad.InUse())
            queue->DeliverToSquad(&squad);
    CDelayedEvents::ProcessPeds();
    CDelayedEvents::ProcessSquads();
    queue->FlushAll(false);

    // True on frames 0, 64, 128 and so on.
    if ((CFrameClock::frameCounter & 0x3F) == 0)
        CTrackedRefStore::PruneAll();

    // Events and pruning have already run at this point. The return skips everything else,
    // including player processing and the rescue of fallen entities.
    if (cutsceneOnlyUpdate && CCutscenePlayer::cutsceneRunning) {
        ProcessCutsceneOnly();
        return;
    }

    // Marked entities are left out because the control loop below is about to remove them.
    for (CEntityDListNode* n = movingList; n; n = n->next)
        if (!(Item(n)->m_flags & kMarkedForRemoval))
            Item(n)->UpdateAnimation();

    for (CEntityDListNode* n = movingList; n;) {
        CEntityDListNode* next = n->next;
        CPhysicalEntity* e = Item(n);
        if (e->m_flags & kMarkedForRemoval)
            RemoveMarkedEntity(e);
        else
            ControlOne(e);
        n = next;
    }

    // Lets ControlStep tell this run from the first. An entity marked during the first run is
    // removed here only if it also carries kSecondControl; otherwise it waits for a later control
    // loop.
    secondControlPass = 1;
    for (CEntityDListNode* n = movingList; n;) {
        CEntityDListNode* next = n->next;
        CPhysicalEntity* e = Item(n);
        if (e->m_flags & kSecondControl) {
            if (e->m_flags & kMarkedForRemoval)
                RemoveMarkedEntity(e);
            else
                ControlOne(e);
        }
        n = next;
    }
    secondControlPass = 0;

    for (CEntityDListNode* n = animatedObjectList; n; n = n->next)
        static_cast<CObjectEntity*>(n->item)->UpdateSpecialModel();

    CFrameStats::ms_stats.BeginSection(1);
    // Six passes in all: one with the marker at 0, four more with it at 1, then the final one.
    firstCollisionPassDone = 0;
    CollisionPass(false);
    firstCollisionPassDone = 1;
    for (int32_t pass = 2; pass <= 5; ++pass)
        CollisionPass(false);
    CollisionPass(true);

    // Entities that six collision passes could not settle get two tries at separation, told apart
    // by this marker.
    secondSeparationPass = 0;
    for (CEntityDListNode* n = movingList; n;) {
        CEntityDListNode* next = n->next;
        CPhysicalEntity* e = Item(n);
        if (!(e->m_flags & kCollisionDone)) {
            e->SeparateStep();
            WriteAndSync(e);
            if (!(e->m_flags & kCollisionDone))
                e->m_flags |= kFinalPass;
        }
        n = next;
    }
    secondSeparationPass = 1;
    for (CEntityDListNode* n = movingList; n;) {
        CEntityDListNode* next = n->next;
        CPhysicalEntity* e = Item(n);
        if (!(e->m_flags & kCollisionDone)) {
            e->SeparateStep();
            WriteAndSync(e);
            if (!(e->m_flags & kCollisionDone)) {
                e->m_flags |= kFinalPass;
                if (e->GetStatus() == 0) {
                    // Raising the base to timeStep makes the slowdown depend on elapsed time and
                    // not on the number of frames: 0.707 remains after a step of 1.0, about 0.5
                    // after a step of 2.0. The entity then moves at the reduced speed even though
                    // it is still unsettled.
                    e->moveSpeed *= std::pow(dampingBase, CFrameClock::timeStep);
                    e->ApplyMoveSpeed();
                    e->ApplyTurnSpeed();
                }
            }
        }
        n = next;
    }
    CFrameStats::ms_stats.EndSection(1);

    CCarRecordings::Update();
    PedIkRequests::Update(CFrameClock::timeStep / 50.0f);
    // Runs after physics so that attached vehicles and objects follow where their carriers ended
    // up. Attached peds come in the loop below, once those vehicles are in place.
    UpdateAttachedEntities();

    for (CEntityDListNode* n = movingList; n;) {
        CEntityDListNode* next = n->next;
        if (Item(n)->GetType() == ENTITY_TYPE_PED) {
            CPedEntity* ped = static_cast<CPedEntity*>(Item(n));
            if (ped->mind)
                ped->mind->AfterPhysics();
            if (ped->attachedTo) {
                ped->ignoredEntity = ped->attachedTo;
                ped->UpdateMountPosition();
                WriteAndSync(ped);
            }
        }
        n = next;
    }

    CScreenMessages::Process();
    for (int32_t i = 0; i < 2; ++i) {
        if (CPlayerRecord::ms_players[i].ped) {
            // Each player record is processed with its own input slot selected; the slot returns
            // to 0 after the loop.
            CInputDevices::currentSlot = i;
            CPlayerRecord::ms_players[i].Process(i);
        }
    }
    CInputDevices::currentSlot = 0;
    PedIntelligence::Update();
    CPedSquad::UpdateAll();
    CCoverPoints::Update();
    if (CPlayerSightings::IsEnabled())
        CPlayerSightings::Update();

    // Peds are checked on frames 1, 9, 17 and vehicles on 5, 13, 21, so the two pool scans do not
    // fall on the same frame.
    if (CFrameClock::frameCounter % 8 == 1)
        RescueFallenPeds();
    if (CFrameClock::frameCounter % 8 == 5)
        RescueFallenVehicles();
}

void CWorldGrid::ProcessPedMinds()
{
    if (CFrameClock::IsPaused() || CCutscenePlayer::cutsceneRunning)
        return;
    for (CEntityDListNode* n = movingList; n; n = n->next) {
        if (Item(n)->GetType() != ENTITY_TYPE_PED)
            continue;
        CPedEntity* ped = static_cast<CPedEntity*>(Item(n));
        if (ped->mind)
            ped->mind->AfterAnimation();
    }
}

void CWorldGrid::UpdateAttachedEntities()
{
    CEntityPool* vehicles = CEntityPools::ms_vehiclePool;
    // A missing pool gives a start index of -1, so the loop body does not run.
    for (int32_t i = vehicles ? vehicles->m_count - 1 : -1; i >= 0; --i) {
        CPhysicalEntity* v = static_cast<CPhysicalEntity*>(CEntityPools::VehicleAt(i));
        if (!v || !v->attachedTo)
            continue;
        v->ignoredEntity = v->attachedTo;
        v->UpdateAttachment();
        WriteAndSync(v);
    }
    CEntityPool* objects = CEntityPools::ms_objectPool;
    for (int32_t i = objects ? objects->m_count - 1 : -1; i >= 0; --i) {
        CPhysicalEntity* o = static_cast<CPhysicalEntity*>(CEntityPools::ObjectAt(i));
        if (!o || !o->attachedTo)
            continue;
        // The object is taken out of the world before it moves and linked again afterwards, since
        // its new position may belong to other cells. It rejoins the moving list only if it is not
        // a building, a dummy or at rest.
        o->RemoveFromWorld();
        o->LeaveMovingList();
        o->UpdateAttachment();
        WriteAndSync(o);
        WriteAndSync(o);
        o->AddToWorld();
        if (!o->IsBuilding() && !o->IsDummy() && !(o->m_flags & ENTITY_FLAG_AT_REST_MASK))
            o->JoinMovingList();
    }
}

void CWorldGrid::RescueFallenPeds()
{
    CEntityPool* pool = CEntityPools::ms_pedPool;
    for (int32_t i = pool ? pool->m_count - 1 : -1; i >= 0; --i) {
        CPedEntity* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
        // Written as a negated comparison, so a NaN height is skipped too.
        if (!ped || !(ped->GetPosition().z < -100.0f))
            continue;
        // Random peds are expendable and are destroyed; players and peds of other origins are
        // brought back to the road network.
        if (ped->creatorKind == PED_CREATOR_RANDOM && !ped->IsPlayerType()) {
            CPedSpawner::DestroyPed(ped);
            continue;
        }
        const CVec3 at = ped->GetPosition();
        const CNodeAddress node =
            CRoadNetwork::FindNearestNode(1, false, false, false, false, at.x, at.y, at.z, 999999.9f);
        if (node.IsValid()) {
            const CVec3 p = CRoadNetwork::NodePosition(node);
            ped->PlaceAt(p.x, p.y, p.z + 2.0f);
        } else {
            // Without a node the ped is lifted just above the -100 limit, so the next check leaves
            // it alone unless it falls again.
            ped->GetPosition().z = -95.0f;
        }
        ped->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    }
}

void CWorldGrid::RescueFallenVehicles()
{
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    for (int32_t i = pool ? pool->m_count - 1 : -1; i >= 0; --i) {
        CVehicleEntity* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i));
        if (!v || !(v->GetPosition().z < -100.0f))
            continue;
        // Vehicles worth keeping are put back 3 units above the nearest node, or at height 0 if
        // there is none. Of the rest, sources 1 and 3 are deleted, and others, such as source 2
        // with the tested bit set, stay where they are.
        const bool keep = (v->creationSource == 2 && !(v->m_physicalFlags & 0x20000000u)) ||
                          v == CPlayerRecord::GetVehicle(-1, false) || (v->driver && v->driver->IsPlayerType());
        if (keep) {
            const CVec3 at = v->GetPosition();
            const CNodeAddress node =
                CRoadNetwork::FindNearestNode(0, false, false, false, false, at.x, at.y, at.z, 999999.9f);
            if (node.IsValid()) {
                const CVec3 p = CRoadNetwork::NodePosition(node);
                v->PlaceAt(p.x, p.y, p.z + 3.0f);
            } else {
                const CVec3 p = v->GetPosition();
                v->PlaceAt(p.x, p.y, 0.0f);
            }
            v->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
        } else if (v->creationSource == 1 || v->creationSource == 3) {
            v->RemoveFromWorld();
            v->LeaveMovingList();
            delete v;
        }
    }
}
