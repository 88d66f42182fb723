/*
 * Decides when vehicles leave the world, remembers two of them, and creates cars that drive to a
 * point. ProcessVehicles walks the vehicle pool and hands each used slot to ConsiderRemoval, which
 * may delete the vehicle, while ReclaimVehicleSlot deletes one more when the pool is nearly full.
 * Both spare a remembered vehicle from the ordinary distance culling, which is why the two
 * remembered slots are shared state here. CreateCarDrivingTo builds on CreateCarOnRoadNear, then
 * gives the new car its target and mission.
 */
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/TrafficLights.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/RoadBlocks.h"
#include "Code/paths/TrafficControl.h"
#include "Code/paths/TrafficShared.h"
#include "Code/render/GamePlugins.h"
#include "Code/vehicles/CarEntity.h"
#include "Code/vehicles/VehicleEntity.h"

using namespace traffic;

namespace {

constexpr uint64_t kVehicleFlagBit25 = 1ull << 25;
constexpr int8_t kMissionKeep = 59;
constexpr int8_t kManoeuvreHeld = 12;

SgClump* VehicleClump(const CVehicleEntity* vehicle)
{
    // Object type 2 is a clump.
    if (!vehicle->m_renderObject || *reinterpret_cast<const uint8_t*>(vehicle->m_renderObject) != 2)
        return nullptr;
    return reinterpret_cast<SgClump*>(vehicle->m_renderObject);
}

// The vehicle leaves the world grid before its memory goes, so the grid is not left with a
// dangling entry. The pointer is dead afterwards, so callers must not touch it again.
void Remove(CVehicleEntity* vehicle)
{
    CWorldGrid::RemoveEntity(vehicle);
    delete vehicle;
}

// The debug-message routine: the text is dropped.
void DebugMessage(const char*) {}

// For a unit view direction, -0.9 means within about 26 degrees of vertical.
bool LooksStraightDown() { return CGameCamera::GetViewDirection().z < -0.9f; }

} // namespace

int32_t traffic::VehicleAlpha(CVehicleEntity* vehicle)
{
    SgClump* clump = VehicleClump(vehicle);
    return clump ? GetClumpAlpha(clump) : 0;
}

void traffic::SetVehicleAlpha(CVehicleEntity* vehicle, int32_t alpha)
{
    if (SgClump* clump = VehicleClump(vehicle))
        SetClumpAlpha(clump, alpha);
}

void CTrafficControl::ProcessVehicles()
{
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    if (!pool)
        return;
    const CVec3& focus = CPlayerRecord::GetFocusPosition(-1);
    // ConsiderRemoval may delete the vehicle in slot i, so the slot is tested again before v is
    // used for the road block crew.
    for (int32_t i = pool->m_count - 1; i >= 0; --i) {
        if (!pool->IsInUse(i))
            continue;
        CVehicleEntity* v = static_cast<CVehicleEntity*>(pool->Slot(i));
        ConsiderRemoval(v);
        if (!pool->IsInUse(i) || !v->HasVehicleFlag(VehicleFlag::roadBlockCrewPending))
            continue;
        // Clearing the pending flag right after CreateCrew makes this happen once per vehicle, the
        // first time the focus is within 75.5 units.
        if (Dist2D(v->GetPosition(), focus) < 75.5f) {
            CRoadBlocks::CreateCrew(v, v->roadBlockSide, v->IsPoliceModel() ? 6 : 7);
            v->SetVehicleFlag(VehicleFlag::roadBlockCrewPending, false);
        }
    }
}

// The tests run from cheap exemptions to distance, stuck and wreck rules, and a vehicle is deleted
// by at most one of them. After a Remove, v, pos and ds all refer to freed memory, hence the
// immediate returns.
void CTrafficControl::ConsiderRemoval(CVehicleEntity* v)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const CVec3& focus = CPlayerRecord::GetFocusPosition(-1);
    const CVec3& pos = v->GetPosition();
    const float d = Dist2D(pos, focus);
    const float scale = CGameCamera::lodScale;
    const CVehicleDriveState& ds = v->driveState;
    const uint8_t status = v->GetStatus();

    if (v->pedsAtDoors != 0)
        return;
    if (v->HasVehicleFlag(VehicleFlag::convoyFollower) && ds.targetEntity)
        return;

    const bool removable = v->OccupantsAreRemovable();
    const bool placed = v->HasVehicleFlag(VehicleFlag::placedVehicle);
    const bool inView = v->IsBoundingSphereInView();
    const bool remembered = IsRememberedVehicle(v);
    if (!placed && removable) {
        // The flag is set further down on an earlier pass. This test precedes the distance test,
        // so a vehicle that has faded out goes even if the focus has come back in range. One
        // without a clump reads alpha 0 and goes at once.
        if (v->HasVehicleFlag(VehicleFlag::fadeOutForRemoval) && VehicleAlpha(v) == 0) {
            Remove(v);
            return;
        }
        const int32_t model = v->m_modelIndex;
        const bool shortRadius = !inView && !CGameCamera::ActiveViewLooksAway() &&
                                 CGameCamera::GetCurrentLookSide() != 0 && v->creationSource != 3 && model != 407 &&
                                 model != 416 && !v->HasVehicleFlag(VehicleFlag::countedAsPolice) &&
                                 !v->HasVehicleFlag(kVehicleFlagBit25) &&
                                 !v->HasVehicleFlag(VehicleFlag::chasingCop) && now >= v->lastDrawTime;
        // The short radius applies only out of view during a sideways look, and only to ordinary
        // vehicles. Looking straight down replaces either value with 70.
        float radius = shortRadius ? 45.0f : 170.0f * scale;
        if (LooksStraightDown())
            radius = 70.0f;
        // The ratio never drops below 1, so cullDistance can only widen the radius: 340 doubles 45
        // to 90, while 100 leaves it at 45.
        radius *= static_cast<float>(v->cullDistance > 170 ? v->cullDistance : 170) / 170.0f;

        // Beyond the radius a remembered vehicle is kept, a visible one starts to fade and an
        // unseen one goes now. All three outcomes end the pass, so the stuck and wreck tests are
        // not reached.
        if (d > radius && ds.driveMission != kMissionKeep && !CGarageManager::IsPointInStorageGarage(pos)) {
            if (remembered) {
                v->m_counterByte = 10;
            } else if (inView) {
                v->SetVehicleFlag(VehicleFlag::fadeOutForRemoval, true);
            } else {
                Remove(v);
            }
            return;
        }
        if ((status == VEHICLE_STATUS_WRECKED || status == VEHICLE_STATUS_PHYSICS) && v->Flies() &&
            v->HasFlag(ENTITY_FLAG_AT_REST)) {
            DebugMessage("Removed random plane/heli that was stuck in map\n");
            Remove(v);
            return;
        }
        // An up.z below 0.74 means the car's up axis leans more than about 42 degrees from the
        // vertical.
        if (status == VEHICLE_STATUS_TRAFFIC && std::fabs(v->GetFullMatrix().up.z) < 0.74f) {
            Remove(v);
            return;
        }
    }

    // Stuck.
    if (!v->Flies() && ds.manoeuvre != kManoeuvreHeld &&
        (status == VEHICLE_STATUS_TRAFFIC ||
         (status == VEHICLE_STATUS_PHYSICS &&
          (ds.driveStyle == DriveStyle::Cautious || ds.driveStyle == DriveStyle::CautiousNoSignals))) &&
        now - ds.lastMovingTime > 5000 && v->lastDrawTime == 0 && now > 0 && !inView && d > 22.0f && !remembered &&
        !placed && removable && !CTrafficLights::ShouldStop(v, true) &&
        !CTrafficLights::IsEnteringLightJunction(v) && !CGarageManager::IsPointInStorageGarage(pos)) {
        // Only a vehicle with no good reason to stand still gets here: it has not moved for over
        // 5000 ms, is not held by a light, and is out of view more than 22 units away.
        Remove(v);
        return;
    }

    // Wreck.
    if (status == VEHICLE_STATUS_WRECKED && v->wreckTime != 0 && now > v->wreckTime + 60000 && now > v->lastDrawTime &&
        !inView) {
        // Height counts here, unlike in the 2D distance above. 42.25 is 6.5 squared, so a wreck 6
        // units away (36) stays even after its 60 seconds are over.
        const CVec3 off = pos - focus;
        if (off.x * off.x + off.y * off.y + off.z * off.z > 42.25f && !CGarageManager::IsPointInStorageGarage(pos))
            Remove(v);
    }
}

// A vehicle already held only has its time refreshed, so it never takes both slots. With both
// taken by others, the older entry is replaced: times 5000 and 3000 give slot 1, and equal times
// give slot 0.
void CTrafficControl::RememberVehicle(CVehicleEntity* vehicle)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    int32_t slot;
    if (rememberedVehicles[0] == vehicle)
        slot = 0;
    else if (rememberedVehicles[1] == vehicle)
        slot = 1;
    else if (!rememberedVehicles[0])
        slot = 0;
    else if (!rememberedVehicles[1])
        slot = 1;
    else
        slot = rememberedTimes[1] < rememberedTimes[0] ? 1 : 0;
    rememberedVehicles[slot] = vehicle;
    rememberedTimes[slot] = now;
}

bool CTrafficControl::IsRememberedVehicle(const CVehicleEntity* vehicle)
{
    return vehicle && (rememberedVehicles[0] == vehicle || rememberedVehicles[1] == vehicle);
}

// The slots hold raw pointers compared by address, so a deleted vehicle left in one could match a
// new vehicle at the same address. The times need no reset, since they are read only for filled
// slots.
void CTrafficControl::ForgetVehicle(const CVehicleEntity* vehicle)
{
    for (CVehicleEntity*& v : rememberedVehicles)
        if (v == vehicle)
            v = nullptr;
}

void CTrafficControl::ForgetAllVehicles() { rememberedVehicles[0] = rememberedVehicles[1] = nullptr; }

void CTrafficControl::ExpireRememberedVehicles()
{
    // Passes on one frame in 64, such as 19, 83 and 147.
    if ((CFrameClock::frameCounter & 63) != 19)
        return;
    if (CPlayerRecord::GetPosition(-1).z >= 950.0f)
        return;
    const uint32_t now = CFrameClock::gameTimeMs;
    for (int32_t i = 0; i < 2; ++i)
        if (rememberedVehicles[i] && now - rememberedTimes[i] > 180000)
            rememberedVehicles[i] = nullptr;
}

void CTrafficControl::ReclaimVehicleSlot()
{
    if ((CFrameClock::frameCounter & 7) != 3)
        return;
    CEntityPool* pool = CEntityPools::ms_vehiclePool;
    // Goes on only with fewer than 8 free slots: 110 slots with 103 in use leave 7, so one vehicle
    // may be given up.
    if (!pool || pool->m_count == 0 || pool->m_count - pool->CountInUse() >= 8)
        return;
    const CVec3& camera = CGameCamera::GetPosition();
    CVehicleEntity* nearest = nullptr;
    float best = 10000000.0f;
    for (int32_t i = pool->m_count - 1; i >= 0; --i) {
        if (!pool->IsInUse(i))
            continue;
        CVehicleEntity* v = static_cast<CVehicleEntity*>(pool->Slot(i));
        if (IsRememberedVehicle(v) || v->HasVehicleFlag(VehicleFlag::placedVehicle) || !v->OccupantsAreRemovable())
            continue;
        const CVec3 off = v->GetPosition() - camera;
        const float dist = std::sqrt(off.x * off.x + off.y * off.y + off.z * off.z);
        if (dist < best) {
            best = dist;
            nearest = v;
        }
    }
    if (nearest)
        Remove(nearest);
}

// The place is searched for around the player's focus; x and y only decide which way the car
// faces. The result is null when no clear road or no ground is found.
CVehicleEntity* CTrafficControl::CreateCarOnRoadNear(int32_t model, float x, float y)
{
    const CVec3 focus = CPlayerRecord::GetFocusPosition(-1);
    CVec3 p;
    CNodeAddress a, b;
    float f = 0.0f;
    bool found = false;
    // A try counts only if node a is loaded, is not a water node and nothing stands within 10
    // units of p. After four failures no car is made.
    for (int32_t tries = 0; tries < 4 && !found; ++tries) {
        if (!FindSpawnPoint(true, &p, &a, &b, &f, true, true, focus.x, focus.y, focus.z, 0.707f, 0.707f, -1.0f,
                            160.0f, 160.0f))
            continue;
        // The road itself is a building: only vehicles, peds and objects count as in the way.
        const CRoadNode* na = CRoadNetwork::NodeAt(a);
        found = na && !na->IsWaterNode() && !AnythingWithin(p, 10.0f);
    }
    if (!found)
        return nullptr;

    CCarEntity* car = new CCarEntity(model, 1, 1);
    if (!car)
        return nullptr;
    car->EnsureMatrix();
    CPlacementMatrix& m = *car->m_matrix;
    float fx = x - p.x, fy = y - p.y;
    const float len = std::sqrt(fx * fx + fy * fy);
    // The car at (0, 0) with a target at (3, 4) gets forward (0.6, 0.8) and right (0.8, -0.6). A
    // target exactly at p has no direction, so +x stands in and the division by zero is avoided.
    if (len > 0.0f) {
        fx /= len;
        fy /= len;
    } else {
        fx = 1.0f;
        fy = 0.0f;
    }
    m.forward = CVec3(fx, fy, 0.0f);
    m.right = CVec3(fy, -fx, 0.0f);
    m.up = CVec3(0.0f, 0.0f, 1.0f);

    // The road height is interpolated between the two nodes: f 0.25 with heights 10 and 14 gives
    // 11. GroundNear needs it to pick the right surface where several lie above each other.
    const float road = (1.0f - f) * CRoadNetwork::NodePosition(a).z + f * CRoadNetwork::NodePosition(b).z;
    float ground = 0.0f;
    if (!GroundNear(p.x, p.y, road, &ground)) {
        // The car is not in the world grid yet, so a plain delete is enough here.
        delete car;
        return nullptr;
    }
    car->SetPosition(CVec3(p.x, p.y, ground + car->GetBaseHeight()));
    car->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    car->SettleOnGround();
    CWorldGrid::AddEntity(car);

    bool siren = true;
    if (model == 407) {
        car->SetVehicleFlag(VehicleFlag::countedAsFirefighter, true);
        ++firefighterVehicleCount;
        AddFireCrew(car);
    } else if (model == 416) {
        car->SetVehicleFlag(VehicleFlag::countedAsMedic, true);
        ++medicVehicleCount;
        AddAmbulanceCrew(car);
    } else if (model == 427 || model == 523 || (model >= 596 && model <= 599)) {
        AddPoliceOccupants(car, false);
    } else {
        siren = false;
    }
    if (siren)
        car->SetVehicleFlag(VehicleFlag::sirenOn, true);
    return car;
}

int32_t CTrafficControl::CreateCarDrivingTo(int32_t model, float x, float y, float z)
{
    if (!ModelLoaded(model))
        return 0;
    CVehicleEntity* car = CreateCarOnRoadNear(model, x, y);
    if (!car)
        return 0;
    car->driveState.targetPoint = CVec3(x, y, z);
    // A result of 1 from SetVehicleDestination selects driving straight to the point; any other
    // result keeps the car on the roads.
    car->driveState.driveMission = SetVehicleDestination(car, CVec3(x, y, z), false) == 1
                                       ? DriveMission::GotoPoint
                                       : DriveMission::GotoPointOnRoads;
    return 1;
}
