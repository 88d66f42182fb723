// The script spheres, searchlights, vehicle watches and model lists.
#include <cmath>
#include <cstring>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/PoliceHeliManager.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Markers.h"

namespace {

constexpr uint64_t kWarpRequestedFlag = 1ull << 40;   // bit 8 of the second flag word

// Vehicles of other physics classes report no wheels down, so in IsVehicleUpsideDown a lean below
// 0.3 is enough for them.
int32_t WheelsDown(CVehicleEntity* vehicle)
{
    return vehicle->physicsClass == 0 || vehicle->physicsClass == 9 ? vehicle->WheelsOnGround() : 0;
}

void ForgetEntity(CWorldEntity*& ref) { UntrackRef(ref); }

// The searchlight's target moves by speed towards the goal; true on arrival (the target then sits on it).
bool MoveTowards(CScriptSearchlight& light, const CVec3& goal)
{
    CVec3 d = goal - light.target;
    // A last step shorter than the speed snaps to the goal rather than overshooting: with speed
    // 0.5, a goal 0.3 away is reached at once. The speed counts per call, without regard to frame
    // time.
    if (d.Length() <= light.speed) {
        light.target = goal;
        return true;
    }
    d.MakeUnit();
    light.target = light.target + d * light.speed;
    return false;
}

// Turns an object to the heading and pitch, its position kept.
void TurnTo(CWorldEntity* entity, float pitch, float heading)
{
    CPlacementMatrix& m = entity->GetFullMatrix();
    const CVec3 position = m.position;
    m.MakeRotationXYZ(pitch, 0.0f, heading);
    m.position = position;
    entity->SyncRenderFrame();
}

} // namespace

void CScriptEngine::ClearVehicleWatches()
{
    for (CScriptUpsideDownWatch& w : upsideDownWatches)
        w = {};
    for (CScriptVehicleWatch& w : vehicleWatches)
        w = {};
}

// Takes the first free entry. When none is left the request is dropped without notice, and a
// handle passed twice takes two entries.
void CScriptEngine::WatchUpsideDownCar(int32_t handle)
{
    for (CScriptUpsideDownWatch& w : upsideDownWatches) {
        if (w.vehicle < 0) {
            w.vehicle = handle;
            w.time = 0;
            return;
        }
    }
}

void CScriptEngine::UnwatchUpsideDownCar(int32_t handle)
{
    for (CScriptUpsideDownWatch& w : upsideDownWatches)
        if (w.vehicle == handle)
            w = {};
}

void CScriptEngine::ClearStuckFlag(int32_t handle)
{
    for (CScriptVehicleWatch& w : vehicleWatches)
        if (w.vehicle == handle)
            w.stuck = 0;
}

// Starts watching in the first free entry; a handle with no vehicle or a full table changes
// nothing. Position and time are taken now, so the first stuck verdict comes only after a full
// interval. UpdateStuckCars does the work from then on.
void CScriptEngine::AddVehicleWatch(int32_t handle, uint32_t interval, bool warpEnabled, bool warpIfStuck,
                                    bool warpIfUpsideDown, bool warpIfFlagged, int8_t warpNodes, float radius)
{
    const CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(handle);
    if (!vehicle)
        return;
    for (CScriptVehicleWatch& w : vehicleWatches) {
        if (w.vehicle >= 0)
            continue;
        const CVec3 position = vehicle->GetPosition();
        w.vehicle = handle;
        w.lastPosition[0] = position.x;
        w.lastPosition[1] = position.y;
        w.lastPosition[2] = position.z;
        w.lastCheckTime = CFrameClock::gameTimeMs;
        w.radius = radius;
        w.interval = interval;
        w.stuck = 0;
        w.warpEnabled = warpEnabled ? 1 : 0;
        w.warpIfStuck = warpIfStuck ? 1 : 0;
        w.warpIfUpsideDown = warpIfUpsideDown ? 1 : 0;
        w.warpIfFlagged = warpIfFlagged ? 1 : 0;
        w.warpNodes = warpNodes;
        return;
    }
}

void CScriptEngine::RemoveVehicleWatch(int32_t handle)
{
    for (CScriptVehicleWatch& w : vehicleWatches)
        if (w.vehicle == handle)
            w = CScriptVehicleWatch{};
}

bool CScriptEngine::IsVehicleWatchStuck(int32_t handle)
{
    // A free watch (-1) names no vehicle.
    if (handle < 0)
        return false;
    // The first entry with this handle decides, even if a later one holds a different verdict.
    for (const CScriptVehicleWatch& w : vehicleWatches)
        if (w.vehicle == handle)
            return w.stuck != 0;
    return false;
}

bool CScriptEngine::IsVehicleWatched(int32_t handle)
{
    // A free watch (-1) names no vehicle.
    if (handle < 0)
        return false;
    for (const CScriptVehicleWatch& w : vehicleWatches)
        if (w.vehicle == handle)
            return true;
    return false;
}

bool CScriptEngine::IsVehicleUpsideDown(CVehicleEntity* vehicle)
{
    if (!vehicle)
        return false;
    const float upZ = vehicle->GetFullMatrix().up.z;
    // An up axis pointing below the horizon counts by itself; a steep lean counts only with fewer
    // than four wheels down. At upZ 0.2, three wheels down counts and four do not. IsOverturned
    // must then agree.
    const bool over = upZ < 0.0f || (upZ < 0.3f && WheelsDown(vehicle) < 4);
    return over && vehicle->IsOverturned();
}

void CScriptEngine::UpdateUpsideDownCars()
{
    const float step = CFrameClock::timeStepRaw < 3.0f ? CFrameClock::timeStepRaw : 3.0f;
    // Fifty steps make a second, so a step of 1 adds about 20 ms. The cap of 3 limits one update
    // to about 60 ms, so a single long frame can't fill the count.
    const uint32_t elapsed = CFrameClock::WholeMs(step / 50.0f * 1000.0f);
    for (CScriptUpsideDownWatch& w : upsideDownWatches) {
        CVehicleEntity* vehicle = w.vehicle >= 0 ? CEntityPools::VehicleFromHandle(w.vehicle) : nullptr;
        if (!vehicle) {
            w.vehicle = -1;
            continue;
        }
        // One upright update restarts the count, so only unbroken time adds up.
        w.time = IsVehicleUpsideDown(vehicle) ? w.time + elapsed : 0;
    }
}

bool CScriptEngine::HasCarBeenUpsideDown(int32_t handle)
{
    // A freed watch (-1) may still hold the time it had counted.
    if (handle < 0)
        return false;
    for (const CScriptUpsideDownWatch& w : upsideDownWatches)
        if (w.vehicle == handle && w.time > 2000)
            return true;
    return false;
}

// Takes each watch through the same steps: release it if the vehicle is gone, judge at the end of
// each interval whether the vehicle has moved enough, then warp it if warping is enabled, a chosen
// reason applies and it is out of view.
void CScriptEngine::UpdateStuckCars()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    for (CScriptVehicleWatch& w : vehicleWatches) {
        if (w.vehicle < 0)
            continue;
        CVehicleEntity* vehicle = CEntityPools::VehicleFromHandle(w.vehicle);
        if (!vehicle) {
            w = CScriptVehicleWatch{};
            continue;
        }
        const CVec3 position = vehicle->GetPosition();
        const auto refresh = [&] {
            w.lastPosition[0] = position.x;
            w.lastPosition[1] = position.y;
            w.lastPosition[2] = position.z;
            w.lastCheckTime = now;
        };
        // Time without a driver must not count towards being stuck, so the reference position and
        // time follow the vehicle. The stuck mark itself keeps its last value.
        if (!vehicle->driver) {
            refresh();
            continue;
        }
        // With a last check at 10000 and an interval of 5000, the test first passes at 15001.
        // Having moved 1.5 with a radius of 2 marks the vehicle stuck; 2 or more clears the mark.
        // Only the straight distance between the two positions counts, so driving in a circle can
        // look stuck.
        if (w.lastCheckTime + w.interval < now) {
            const CVec3 last(w.lastPosition[0], w.lastPosition[1], w.lastPosition[2]);
            w.stuck = (position - last).Length() < w.radius ? 1 : 0;
            refresh();
        }
        if (!w.warpEnabled)
            continue;
        const bool wanted = (w.warpIfStuck && w.stuck) || (w.warpIfUpsideDown && IsVehicleUpsideDown(vehicle)) ||
                            (w.warpIfFlagged && vehicle->HasVehicleFlag(kWarpRequestedFlag));
        if (!wanted)
            continue;
        const CCollisionShape* shape = vehicle->GetCollisionShape();
        const float radius = shape ? shape->sphere.radius : 0.0f;
        // The vehicle stays put while it would be seen to vanish; the reasons are tested again at
        // the next update.
        if (CGameCamera::SphereInView(position, radius))
            continue;
        // A negative count uses the road link the vehicle is driving on, tried once. Zero tries
        // nothing, and 3 tries the nearest nodes numbered 0, 1 and 2, stopping at the first that
        // takes the vehicle.
        if (w.warpNodes < 0) {
            float heading = 0.0f;
            bool found = false;
            const CVec3 point = CRoadNetwork::RoadsidePointOfLink(vehicle->driveState.currentNode,
                                                                  vehicle->driveState.nextNode, &heading, &found);
            if (found)
                WarpCarToPoint(vehicle, point, heading);
        } else {
            for (int32_t tries = 0; tries < w.warpNodes; ++tries) {
                const CNodeAddress node = CRoadNetwork::FindNthNearestNode(0, false, tries, false, false, nullptr,
                                                                           position.x, position.y, position.z,
                                                                           999999.88f);
                bool loaded = false;
                const CVec3 point = CRoadNetwork::RoadsidePoint(node, &loaded);
                if (loaded && WarpCarToPoint(vehicle, point, CRoadNetwork::NodeTrafficHeading(node)))
                    break;
            }
        }
    }
}

// Moves the vehicle only to a spot that is out of view and unoccupied. False means nothing was
// changed, so the caller can go on to another point. The heading comes in degrees.
bool CScriptEngine::WarpCarToPoint(CVehicleEntity* vehicle, const CVec3& point, float heading)
{
    if (CGameCamera::SphereInView(point, 4.0f))
        return false;
    int16_t count = 0;
    CWorldEntity* found[2] = {};
    // Searches a box 8 units on a side around the point; a single hit is enough to refuse it.
    CWorldGrid::GatherInBox(point - CVec3(4.0f, 4.0f, 4.0f), point + CVec3(4.0f, 4.0f, 4.0f), &count, 2, found,
                            false, true, true, true, false);
    if (count != 0)
        return false;
    CTrafficControl::TeleportVehicle(vehicle, 1, true, point.x, point.y, point.z);
    // Set after the teleport so that this heading is the one that stays; 90 degrees becomes about
    // 1.571.
    const float radians = heading * kPi / 180.0f;
    if (vehicle->m_matrix)
        vehicle->m_matrix->SetHeadingRotation(radians);
    else
        vehicle->m_placement.heading = radians;
    return true;
}

void CScriptEngine::DrawSpheres()
{
    for (int32_t i = 0; i < 16; ++i)
        if (sphereSlots[i].inUse)
            CWorldMarkers::RequestSimpleMarker(spheres[i].markerId, 1, spheres[i].position, 255, 0, 0, 228, 2048,
                                               spheres[i].radius, 0.1f);
}

// When the handle resolves to no sphere the outputs are left untouched, so check the result before
// using them.
bool CScriptEngine::GetSphere(int32_t handle, CVec3* centre, float* radius)
{
    const int32_t index = HandleToIndex(handle, 0);
    if (index < 0)
        return false;
    *centre = spheres[index].position;
    *radius = spheres[index].radius;
    return true;
}

// Frees the slot and lets go of the five entity references. The 2 passed to HandleToIndex selects
// searchlights, where GetSphere passes 0 for spheres.
void CScriptEngine::RemoveSearchlight(int32_t handle)
{
    const int32_t index = HandleToIndex(handle, 2);
    if (index < 0)
        return;
    CScriptSearchlight& light = searchlights[index];
    searchlightSlots[index].inUse = 0;
    light.style[0] = 0;
    light.style[1] = 1;
    light.moveState = 0;
    light.source = light.target = CVec3(0.0f, 0.0f, 0.0f);
    light.speed = 0.0f;
    ForgetEntity(light.mountedOn);
    ForgetEntity(light.follow);
    ForgetEntity(light.further);
    ForgetEntity(light.head);
    ForgetEntity(light.base);
    if (searchlightCount > 0)
        --searchlightCount;
}

void CScriptEngine::UpdateSearchlights()
{
    for (int32_t i = 0; i < 8; ++i) {
        CScriptSearchlight& light = searchlights[i];
        // Bit 0x80 of moveState marks a light that is being driven, and the low seven bits hold
        // the mode. 0x80 | 2 is stored as -126 in a signed byte, and masking with 0x7F still gives
        // 2.
        if (!searchlightSlots[i].inUse || (light.moveState & 0x80) == 0)
            continue;
        switch (light.moveState & 0x7F) {
        // Modes 1 and 2 hand over to each other on arrival, so the light sweeps between pointA and
        // pointB until something else changes the mode.
        case 1:
            if (MoveTowards(light, light.pointA))
                light.moveState = static_cast<int8_t>(0x80 | 2);
            break;
        case 2:
            if (MoveTowards(light, light.pointB))
                light.moveState = static_cast<int8_t>(0x80 | 1);
            break;
        case 3:
            if (light.follow)
                MoveTowards(light, light.follow->GetPosition());
            break;
        case 4:
            if (MoveTowards(light, light.pointA)) {
                // Keeps 0x80 but drops the mode: the target rests at the goal while the base below
                // goes on being aimed at it.
                light.moveState = static_cast<int8_t>(0x80);
                light.pointA = CVec3(0.0f, 0.0f, 0.0f);
                light.speed = 0.0f;
            }
            break;
        default:
            break;
        }
        if (!light.base)
            continue;
        // Done after the target has moved, so the base faces this update's target. Along +y the
        // heading is 0, along +x it is -pi/2; a target 10 away and 10 lower gives a pitch of
        // -pi/4.
        const CVec3 d = light.target - light.base->GetPosition();
        const float heading = std::atan2(-d.x, d.y);
        const float pitch = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
        TurnTo(light.base, pitch, heading);
        if (light.head)
            TurnTo(light.head, pitch, heading);
    }
}

void CScriptEngine::RenderSearchlights()
{
    for (int32_t i = 0; i < 8; ++i) {
        CScriptSearchlight& light = searchlights[i];
        if (!searchlightSlots[i].inUse)
            continue;
        // With a mount, source is an offset in the mount's own axes and turns with it; without one
        // it is a world position. mountedOn takes precedence over base.
        CWorldEntity* mount = light.mountedOn ? light.mountedOn : light.base;
        const CVec3 source = mount ? MultiplyDirection(mount->GetFullMatrix(), light.source) + mount->GetPosition()
                                   : light.source;
        CPoliceHeliManager::DrawSearchLight(static_cast<uint32_t>(534 + i), light.style[1] != 0, &light.cache[0],
                                            &light.cache[1], &light.cache[2], source, light.target, light.beam[0],
                                            light.beam[1], 0.05f);
    }
}

void CScriptEngine::ClearSuppressedModels()
{
    for (int32_t& m : suppressedModels)
        m = -1;
}

bool CScriptEngine::IsModelSuppressed(int32_t model)
{
    for (int32_t m : suppressedModels)
        if (m == model)
            return true;
    return false;
}

void CScriptEngine::ClearSuppressedModels2()
{
    // This list is separate from suppressedModels: clearing one leaves the other alone.
    for (int32_t& m : suppressedModels2)
        m = -1;
}

bool CScriptEngine::IsModelSuppressed2(int32_t model)
{
    for (int32_t m : suppressedModels2)
        if (m == model)
            return true;
    return false;
}

void CScriptEngine::ClearObjectPairs()
{
    for (int32_t& h : objectPairs)
        h = -1;
}

// Pairs lie flat in one array, object then parent, so pair 3 is elements 6 and 7. A pair already
// held is not stored twice, and a new one is dropped when the table is full.
void CScriptEngine::RecordObjectPair(int32_t object, int32_t parent)
{
    constexpr int32_t kPairs = sizeof(objectPairs) / sizeof(objectPairs[0]) / 2;
    int32_t free = -1;
    for (int32_t i = 0; i < kPairs; ++i) {
        if (objectPairs[2 * i] == object && objectPairs[2 * i + 1] == parent)
            return;
        // The scan goes on past a free pair because a duplicate may still follow, so the last free
        // pair is the one used.
        if (objectPairs[2 * i] == -1)
            free = i;
    }
    if (free < 0)
        return;
    objectPairs[2 * free] = object;
    objectPairs[2 * free + 1] = parent;
}

// Makes the parent the object's m_lod reference and turns the parent's collision off. Each refusal
// comes before the first change, so false means nothing was touched.
bool CScriptEngine::AttachObjectToObject(int32_t objectHandle, int32_t parentHandle)
{
    CObjectEntity* object = CEntityPools::ObjectFromHandle(objectHandle);
    CObjectEntity* parent = CEntityPools::ObjectFromHandle(parentHandle);
    if (!object || !parent)
        return false;
    // A chain of references that leads back to the object would never end for whoever walks it.
    for (const CWorldEntity* e = parent; e; e = e->m_lod)
        if (e == object)
            return false;
    // The user counts change only when the parent does, so repeating the call does not count the
    // object twice.
    if (object->m_lod != parent) {
        if (object->m_lod && object->m_lod->m_lodUsers > 0)
            --object->m_lod->m_lodUsers;
        RetargetRef(object->m_lod, parent);
        ++parent->m_lodUsers;
    }
    // The parent is out of the grid while its collision state changes, so the grid takes it back
    // in under the new state.
    CWorldGrid::RemoveEntity(parent);
    parent->SetNonColliding();
    CWorldGrid::AddEntity(parent);
    return true;
}

void CScriptEngine::ClearModelAnimOverrides()
{
    for (CScriptAnimOverride& o : animOverrides)
        o = CScriptAnimOverride{};
}

// True means the file was changed; false covers a missing model, a null name and a file already in
// use. Nothing is recorded in animOverrides here.
bool CScriptEngine::SetModelAnimFile(int32_t model, const char* name)
{
    CModelDef* def = CModelDefStore::Get(model);
    if (!def || !name)
        return false;
    if (def->GetAnimFileIndex() == CAnimLibrary::GetBlockIndex(name))
        return false;
    def->SetAnimFile(name);
    def->ConvertAnimFile();
    return true;
}

// Each entry is cleared once its building has its earlier model back, so a second call does
// nothing.
void CScriptEngine::UndoModelSwaps()
{
    for (CScriptModelSwap& swap : modelSwaps) {
        if (swap.building)
            SwapBuildingModel(swap.building, swap.earlierModel);
        swap = CScriptModelSwap{};
    }
}

// The building is out of the grid while its model changes, and is added again with the new one.
// The cast is unchecked, so the entity has to be a CBuildingEntity.
void CScriptEngine::SwapBuildingModel(CWorldEntity* building, int32_t model)
{
    CWorldGrid::RemoveEntity(building);
    static_cast<CBuildingEntity*>(building)->ReplaceModel(model);
    CWorldGrid::AddEntity(building);
}

void CScriptEngine::RestoreHiddenBuildings()
{
    for (CWorldEntity*& building : hiddenBuildings) {
        if (building)
            building->m_flags |= ENTITY_FLAG_VISIBLE | ENTITY_FLAG_USES_COLLISION;
        building = nullptr;
    }
}

// Resets the tables without acting on the world: swapped models and hidden buildings are merely
// forgotten, so UndoModelSwaps and RestoreHiddenBuildings must run first if they are to be put
// back. The vehicle watches are not touched; ClearVehicleWatches resets those.
void CScriptEngine::InitWorldAids()
{
    for (int32_t i = 0; i < 16; ++i) {
        sphereSlots[i] = CScriptHandleSlot{0, 0, 1};
        spheres[i] = CScriptSphere{};
    }
    for (int32_t i = 0; i < 8; ++i) {
        CScriptSearchlight& light = searchlights[i];
        // The references are released before the struct is overwritten, since the assignment below
        // would lose the pointers.
        UntrackRef(light.mountedOn);
        UntrackRef(light.follow);
        UntrackRef(light.further);
        UntrackRef(light.head);
        UntrackRef(light.base);
        light = CScriptSearchlight{};
        searchlightSlots[i] = CScriptHandleSlot{0, 0, 1};
    }
    searchlightCount = 0;
    ClearSuppressedModels();
    ClearSuppressedModels2();
    ClearObjectPairs();
    ClearModelAnimOverrides();
    for (CScriptModelSwap& swap : modelSwaps)
        swap = CScriptModelSwap{};
    for (CWorldEntity*& building : hiddenBuildings)
        building = nullptr;
}

void CScriptEngine::SetDriveMission(CVehicleEntity* vehicle, int32_t mission)
{
    // A vehicle already in either falling spin keeps it; any other mission is replaced.
    const int8_t now = vehicle->driveState.driveMission;
    if (now != DriveMission::FallingSpinA && now != DriveMission::FallingSpinB)
        vehicle->driveState.driveMission = static_cast<int8_t>(mission);
}

void CScriptEngine::DrivingOrderStatus(CVehicleEntity* vehicle)
{
    // This also turns the engine flag off when the engine is locked off.
    vehicle->SetVehicleFlag(VehicleFlag::engineOn, !vehicle->HasVehicleFlag(VehicleFlag::engineLockedOff));
    vehicle->driveState.lastUnblockedTime = CFrameClock::gameTimeMs;
}

void CScriptEngine::DrivingOrderTail(CVehicleEntity* vehicle)
{
    // Zero and negative speeds become 1, and 2 upwards is kept, so the vehicle is not left with an
    // order and no speed.
    if (vehicle->driveState.cruiseSpeed < 2)
        vehicle->driveState.cruiseSpeed = 1;
    DrivingOrderStatus(vehicle);
}

bool CScriptEngine::RouteVehicleTo(CVehicleEntity* vehicle, float x, float y, float z)
{
    // A height of -100 or lower asks for the ground height at x, y. The vehicle's base height is
    // added in either case: ground at 12 and a base height of 0.6 give 12.6.
    if (z <= -100.0f)
        z = CWorldGrid::GroundHeightAt(x, y);
    // A route of fewer than two nodes sends the vehicle straight at the point.
    return CTrafficControl::SetVehicleDestination(vehicle, CVec3(x, y, z + vehicle->GetBaseHeight()), false) != 0;
}
