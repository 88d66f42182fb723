#include <cmath>

#include "Code/Core/WorldGrid.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/vehicles/VehicleWeapons.h"

namespace {

constexpr int16_t kAimCandidates = 16;

float DistanceFromSegment(const CVec3& p, const CVec3& a, const CVec3& b)
{
    const CVec3 ab = b - a;
    const float lengthSq = ab.LengthSquared();
    float t = lengthSq > 0.0f ? CVec3::Dot(p - a, ab) / lengthSq : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return (p - (a + ab * t)).Length();
}

} // namespace

void CWeaponInstance::VehicleAimAssist(CPedEntity* shooter, CVehicleEntity* vehicle, const CVec3& start, CVec3& end,
                                       bool includeVehicles)
{
    if (!shooter)
        return;
    const float reach = (end - start).Length();
    CWorldEntity* peds[kAimCandidates];
    CWorldEntity* vehicles[kAimCandidates];
    int16_t pedCount = 0;
    int16_t vehicleCount = 0;
    CWorldGrid::GatherInRadius(start, reach, false, &pedCount, kAimCandidates, peds, false, false, true, false, false);
    if (includeVehicles)
        CWorldGrid::GatherInRadius(start, reach, false, &vehicleCount, kAimCandidates, vehicles, false, true, false,
                                   false, false);

    const bool flying = vehicle->Flies();
    const CVec3 line = end - start;
    const CWorldEntity* best = nullptr;
    float bestScore = 10000.0f;
    auto consider = [&](const CWorldEntity* candidate) {
        const CVec3 at = candidate->GetPosition();
        float score = DistanceFromSegment(at, start, end);
        if (!flying)
            score += 0.15f * (at - shooter->GetPosition()).Length();
        else
            score /= std::fmax((at - vehicle->GetPosition()).Length(), 5.0f);
        if (CVec3::Dot(line, at - start) > 0.0f && score < bestScore) {
            bestScore = score;
            best = candidate;
        }
    };
    for (int16_t i = 0; i < pedCount; ++i) {
        const CPedEntity* ped = static_cast<const CPedEntity*>(peds[i]);
        if (ped == shooter || !ped->IsLiving() || ped->attachedTo == vehicle)
            continue;
        consider(ped);
    }
    for (int16_t i = 0; i < vehicleCount; ++i)
        consider(vehicles[i]);

    const float angle = CVehicleWeapons::WeaponTargetingValue(vehicle);
    const float threshold = angle > 0.5f ? std::tan(angle * 3.14159265f / 180.0f) : 2.5f;
    if (!best || bestScore >= threshold)
        return;
    const CVec3 toward = best->GetPosition() - start;
    end = start + toward * (reach / toward.Length());
}
