// Entity operations many script commands share: clearing a spot, placing a ped, giving a ped a task.
#include "Code/Core/EntityPools.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventScriptOrder.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedSpawner.h"
#include "Code/paths/TrafficControl.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/ScriptBrainTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Tests the two shapes at the entities' current matrices, so the entity must already stand where
// the test is meant. An entity without a collision shape never touches anything.
bool Touches(CWorldEntity* entity, CCollisionShape& shape, CWorldEntity* other)
{
    CCollisionShape* otherShape = other->GetCollisionShape();
    if (!otherShape)
        return false;
    CCollisionContact contacts[32];
    // The line count is set to zero for the length of the test, so the shape's lines play no part
    // in it. The shape data is changed in place, so the count must be put back before any return.
    const uint8_t lines = shape.data ? shape.data->numLines : 0;
    if (shape.data)
        shape.data->numLines = 0;
    const int32_t hits = CCollisionTests::ShapeVsShape(entity->GetFullMatrix(), shape, other->GetFullMatrix(),
                                                       *otherShape, contacts, nullptr, nullptr, false);
    if (shape.data)
        shape.data->numLines = lines;
    return hits > 0;
}

// Occupants go first, while the vehicle still exists to be detached from. The vehicle then leaves
// traffic control and the world grid, and is deleted last because both calls still take its
// pointer.
void DestroyVehicleWithOccupants(CVehicleEntity* vehicle)
{
    if (CPedEntity* driver = vehicle->driver) {
        // Cleared before the ped is destroyed, so the vehicle is not left pointing at a dead
        // driver.
        vehicle->driver = nullptr;
        CPedSpawner::DestroyPed(driver);
    }
    for (CPedEntity* passenger : vehicle->passengers) {
        if (!passenger)
            continue;
        vehicle->DropPassenger(passenger);
        CPedSpawner::DestroyPed(passenger);
    }
    CTrafficControl::ForgetVehicle(vehicle);
    CWorldGrid::RemoveEntity(vehicle);
    delete vehicle;
}

// Players stay where they are, in a vehicle as on foot.
bool CarriesPlayer(const CVehicleEntity* vehicle)
{
    if (vehicle->driver && vehicle->driver->IsPlayerType())
        return true;
    for (const CPedEntity* p : vehicle->passengers)
        if (p && p->IsPlayerType())
            return true;
    return false;
}

} // namespace

// The point and the shape's sphere radius only pick candidates; Touches then decides which of them
// block. A null entity, or one without a shape, clears nothing.
void CScriptEngine::RemoveBlockersAt(const CVec3& point, CWorldEntity* entity)
{
    CCollisionShape* shape = entity ? entity->GetCollisionShape() : nullptr;
    if (!shape)
        return;
    // The same 16 is passed as the limit, so one call deals with at most 16 candidates.
    CWorldEntity* found[16];
    int16_t count = 0;
    CWorldGrid::GatherOverlappingRadius(point, shape->sphere.radius, false, &count, 16, found, false, true, true,
                                        false, false);
    for (int32_t i = 0; i < count; ++i) {
        CWorldEntity* other = found[i];
        if (!other || other == entity)
            continue;
        // Seated peds are not judged alone; they go only when their vehicle goes.
        if (other->GetType() == ENTITY_TYPE_PED && static_cast<CPedEntity*>(other)->IsInVehicle())
            continue;
        if (!Touches(entity, *shape, other))
            continue;
        if (other->GetType() == ENTITY_TYPE_PED) {
            auto* ped = static_cast<CPedEntity*>(other);
            if (!ped->IsPlayerType() && ped->IsDisposable())
                CPedSpawner::DestroyPed(ped);
        } else if (other->GetType() == ENTITY_TYPE_VEHICLE) {
            auto* vehicle = static_cast<CVehicleEntity*>(other);
            // Placed vehicles, those carrying a player and those with an occupant who may not be
            // removed all stay, even when they block.
            if (!(vehicle->vehicleFlags & VehicleFlag::placedVehicle) && !CarriesPlayer(vehicle) &&
                vehicle->OccupantsAreRemovable())
                DestroyVehicleWithOccupants(vehicle);
        }
    }
}

void CScriptEngine::MoveEntityTo(CScriptThread* thread, CPedEntity* ped, bool moveSquad, bool addBaseHeight, float x,
                                 float y, float z)
{
    (void)thread;
    if (!ped)
        return;
    // A height of -100 or less asks for the ground height: -100 is replaced, -99 is kept.
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y);
    // A seated ped takes the vehicle along. The vehicle's base height is added whatever
    // addBaseHeight says, and moveSquad is ignored on this route.
    if (CVehicleEntity* vehicle = ped->IsInVehicle() ? ped->vehicle : nullptr) {
        z += vehicle->GetBaseHeight();
        vehicle->PlaceAt(x, y, z);
        RemoveBlockersAt(CVec3(x, y, z), vehicle);
        return;
    }
    if (addBaseHeight)
        z += ped->GetBaseHeight();
    RemoveBlockersAt(CVec3(x, y, z), ped);
    CPedSquad* squad = moveSquad ? FindSquadOfPed(ped) : nullptr;
    // The squad moves only when the ped leads it; any other member is moved alone.
    if (squad && squad->IsLedBy(ped))
        squad->TeleportTo(CVec3(x, y, z));
    else
        ped->PlaceAt(x, y, z);
}

// The caller gives up the task: it becomes a sequence step, goes to the ped by one of three
// routes, or is deleted. The routes are tried in order: brain task table, squad orders, event
// queue.
void CScriptThread::GivePedTask(int32_t handle, CTask* task, int32_t tag)
{
    if (!task)
        return;
    if (handle == -1) {
        // A step of the sequence being built; without an open sequence the task has nowhere to go. A full list
        // deletes the step itself.
        CTaskComplexTaskList* open = CScriptTaskListTable::Entry(CScriptTaskListTable::openIndex);
        if (open)
            open->AddStep(task);
        else
            delete task;
        return;
    }
    CPedEntity* ped = CEntityPools::PedFromHandle(handle);
    if (!ped) {
        delete task;
        return;
    }
    CPedSquad* squad = FindSquadOfPed(ped);
    // For these brain kinds the thread's first local holds the handle of its own ped.
    const bool pedBrain = brainKind == 0 || brainKind == 2 || brainKind == 3 || brainKind == 5;
    const CPedEntity* ownPed = pedBrain ? CEntityPools::PedFromHandle(locals[0]) : nullptr;

    // A ped running a brain takes tasks only from the thread that owns it. With no own ped, ownPed
    // is null and every such ped is refused.
    if (ped != ownPed && ped->HasPedFlag(PED_FLAG2_BRAIN_RUNNING)) {
        delete task;
        return;
    }
    if (brainKind == 5 && ownPed) {
        if (CTask* held = CScriptBrainTaskTable::Assign(ped, task)) {
            const int32_t entry = CScriptTaskStatusTable::FirstFree();
            // A negative entry means the status table is full. The task still stands, but its
            // progress is not recorded.
            if (entry >= 0)
                CScriptTaskStatusTable::entries[entry].SetRegisteredTask(ped, tag, held);
        }
        return;
    }
    // Players skip this route even when in a squad, and get their task through the event queue.
    if (squad && !ped->IsPlayerType()) {
        squad->orders.SetScriptTask(ped, task);
        const int32_t entry = CScriptTaskStatusTable::FirstFree();
        // The status entry must follow the squad's copy, because the task passed in is deleted
        // just below.
        if (CTask* copy = squad->orders.ScriptTaskFor(ped); copy && entry >= 0)
            CScriptTaskStatusTable::entries[entry].SetSquadTask(ped, tag, copy);
        delete task;
        return;
    }
    if (!ped->mind) {
        delete task;
        return;
    }
    const CEventScriptOrder order(3, task, 0);
    // The status entry keeps the event returned by the queue, not the local order, which ends with
    // this function.
    if (CEvent* posted = ped->mind->eventQueue.Post(order, 0)) {
        const int32_t entry = CScriptTaskStatusTable::FirstFree();
        if (entry >= 0)
            CScriptTaskStatusTable::entries[entry].SetWaitingOrder(ped, tag, static_cast<CEventScriptOrder*>(posted));
    }
}
