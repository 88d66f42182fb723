/*
 * Answers spatial questions for placing things in the world: whether a spot is free, which vehicle
 * a ped overlaps and where the ground lies under a point. The public functions do not depend on
 * each other; they get their results from CWorldGrid queries, and the vehicle search refines its
 * first hit with a shape test. That test writes to static buffers, so two calls of it must not
 * overlap.
 */
#include "Code/ai/PlacementQueries.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Code/Core/WorldGrid.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr float kPedProbeRadius = 0.25f;
constexpr uint64_t kVehicleFlagShapeTest = 1ull << 10;

float ProbeHeight(float x, float y, float z)
{
    // The trace starts half a unit above z, so that a point lying on the surface still finds it. A
    // miss gives -100, which SnapPointToGround recognises.
    CCollisionContact hit{};
    CWorldEntity* entity = nullptr;
    if (CWorldGrid::TraceVertical(CVec3(x, y, z + 0.5f), hit, entity, true, true, false, false, true, z - 100.0f))
        return hit.point.z;
    return -100.0f;
}

} // namespace

bool IsAreaClearOfEntities(const CVec3& point, int32_t maximum, CWorldEntity** found, bool vehicles, bool peds,
                           bool objects, float radius)
{
    // For both parameters -1 asks for the default: two entities at most, and a radius of 0.75.
    if (maximum == -1)
        maximum = 2;
    if (radius == -1.0f)
        radius = 0.75f;
    int16_t count = 0;
    if (maximum > 0) {
        // The grid counts in 16 bits, so a larger maximum is cut to 32767 first.
        const auto most = static_cast<int16_t>(std::min<int32_t>(maximum, INT16_MAX));
        CWorldGrid::GatherOverlappingRadius(point, radius, true, &count, most, found, false, vehicles, peds, objects,
                                            false);
    } else {
        // Nothing may be listed, but the area must still be looked at.
        CWorldEntity* first = nullptr;
        CWorldGrid::GatherOverlappingRadius(point, radius, true, &count, 1, &first, false, vehicles, peds, objects,
                                            false);
    }
    return count == 0;
}

CVehicleEntity* FindVehicleOverlappingPed(CPedEntity* ped)
{
    if (!ped)
        return nullptr;
    const CVec3& at = ped->GetPosition();
    CWorldEntity* hit = CWorldGrid::FindSphereContact(nullptr, false, true, false, false, false, false, at.x, at.y,
                                                      at.z, kPedProbeRadius);
    if (!hit || hit->GetType() != ENTITY_TYPE_VEHICLE)
        return nullptr;
    auto* vehicle = static_cast<CVehicleEntity*>(hit);
    // A vehicle of kind 0 without the flag counts on the sphere contact alone; the others must
    // also touch shape against shape.
    if (vehicle->vehicleKind == 0 && !vehicle->HasVehicleFlag(kVehicleFlagShapeTest))
        return vehicle;

    CCollisionShape* mine = ped->GetCollisionShape();
    CCollisionShape* theirs = hit->GetCollisionShape();
    if (!mine || !theirs)
        return nullptr;
    static CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
    // One per line of the ped's shape.
    static CCollisionContact lineContacts[256];
    static float lineValues[256];
    // The buffer is static and may hold the last call's values, so it is filled again each time.
    std::fill(std::begin(lineValues), std::end(lineValues), 1.0f);
    const int32_t n = CCollisionTests::ShapeVsShape(ped->GetFullMatrix(), *mine, hit->GetFullMatrix(), *theirs,
                                                    contacts, lineContacts, lineValues, false);
    return n > 0 ? vehicle : nullptr;
}

bool SnapPointToGround(CVec3& point)
{
    // The second probe is shifted by 0.1 on both axes, and the higher one wins: ground at 4.0 and
    // 4.2 puts the point at 5.2.
    const float h = std::max(ProbeHeight(point.x, point.y, point.z), ProbeHeight(point.x + 0.1f, point.y + 0.1f, point.z));
    if (h <= -99.0f)
        return false;
    point.z = h + 1.0f;
    return true;
}
