/*
 * Keeps the camera out of walls and chooses the near clip distance. SelectCollisionRecord picks a
 * tuning record, PullInObstructed sweeps a sphere from the target towards the wanted camera
 * position and shortens that line, and AdjustNearClip then fits the near clip to what is close.
 * AdjustNearClip reads obstructionPullIn and cameraCollisionRadius as the last PullInObstructed
 * left them, so it has to run second. The entities to be ignored are set by the caller beforehand
 * in the collision system's static fields.
 */
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/SwimTasks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

constexpr CameraCollisionParams kOnFoot0 = {1.0f, 3.0f, 0.1f, 0.75f, 0.04f, 0.2f};
constexpr CameraCollisionParams kOnFootA = {0.65f, 3.0f, 0.1f, 0.3f, 0.05f, 0.2f};
constexpr CameraCollisionParams kOnFootB = {0.65f, 3.0f, 0.1f, 0.5f, 0.05f, 0.2f};
constexpr CameraCollisionParams kOnFootC = {0.65f, 3.0f, 0.05f, 0.3f, 0.05f, 0.2f};
constexpr CameraCollisionParams kVehicle = {0.65f, 0.65f, 0.1f, 0.1f, 0.05f, 0.1f};
constexpr CameraCollisionParams kVehicle13 = {0.65f, 0.65f, 0.07f, 0.3f, 0.05f, 0.1f};
constexpr CameraCollisionParams kVehicle14 = {0.65f, 0.65f, 0.05f, 0.3f, 0.05f, 0.1f};
constexpr CameraCollisionParams kVehicle15 = {0.65f, 0.65f, 0.02f, 0.3f, 0.05f, 0.1f};
constexpr CameraCollisionParams kVehicleTall = {0.65f, 3.0f, 0.1f, 0.1f, 0.05f, 0.1f};
constexpr CameraCollisionParams kVehicle22 = {0.65f, 0.25f, 0.1f, 0.1f, 0.05f, 0.1f};

void SetNearClip(float value)
{
    if (CGameCamera::sceneCamera)
        SgCameraSetNearClip(CGameCamera::sceneCamera, value);
}

float NearClip() { return SgCameraGetNearClip(CGameCamera::sceneCamera); }

// Never lowers the near clip. The comparison reads the current value, so a scene camera must
// exist.
void RaiseNearClip(float value)
{
    if (value > NearClip())
        SetNearClip(value);
}

// The lowest point of a model's collision spheres, kept per model.
constexpr int32_t kLowestCacheSize = 32;
struct LowestEntry {
    int32_t model;
    float lowest;
};
LowestEntry g_lowest[kLowestCacheSize];
int32_t g_lowestCount = 0;

// The result is in the model's own space, and is 100 when there are no spheres. The first 32
// models asked for are remembered by index; later ones are worked out again on each call.
float LowestSpherePoint(const CWorldEntity* e)
{
    for (int32_t i = 0; i < g_lowestCount; ++i)
        if (g_lowest[i].model == e->m_modelIndex)
            return g_lowest[i].lowest;
    float lowest = 100.0f;
    const CCollisionShape* shape = e->GetCollisionShape();
    if (shape && shape->data)
        for (int32_t i = 0; i < shape->data->numSpheres; ++i)
            lowest = std::fmin(lowest, shape->data->spheres[i].centre.z - shape->data->spheres[i].radius);
    if (g_lowestCount < kLowestCacheSize)
        g_lowest[g_lowestCount++] = {e->m_modelIndex, lowest};
    return lowest;
}

} // namespace

// The position in the table matters: PullInObstructed treats indices below 10 as on foot and the
// rest as vehicle records, and SelectCollisionRecord adds offsets into it.
const CameraCollisionParams CGameCamera::cameraCollisionTable[kCollisionRecordCount] = {
    kOnFoot0,    kOnFootA,    kOnFootA,    kOnFootA,     kOnFootB,     kOnFootA,     kOnFootC,
    kOnFootB,    kOnFootA,    kOnFootC,    kVehicle,     kVehicle,     kVehicle,     kVehicle13,
    kVehicle14,  kVehicle15,  kVehicleTall, kVehicleTall, kVehicleTall, kVehicleTall, kVehicleTall,
    kVehicleTall, kVehicle22, kVehicle,    kVehicle,     kVehicle,     kVehicle,     kVehicle,
};

void CGameCamera::SelectCollisionIndex(int32_t index)
{
    if (index < 0 || index >= kCollisionRecordCount)
        return;
    if (index != cameraCollisionIndex) {
        // A new record starts without any pull-in from the old one. Selecting the same index again
        // changes nothing, so a repeated call does not disturb the smoothing.
        obstructionPullIn = 1.0f;
        cameraCollisionIndex = static_cast<uint8_t>(index);
    }
}

void CGameCamera::SelectCollisionRecord(int32_t kind, int32_t distanceSetting)
{
    // Distance settings 1 to 3 select three neighbouring records per kind. Kind 1 gives 13, 14 and
    // 15, and kind 6 gives 25, 26 and 27. An unknown kind keeps the current record.
    int32_t base;
    switch (kind) {
    case 0: case 4: base = 9; break;
    case 1: base = 12; break;
    case 2: base = 15; break;
    case 3: base = 18; break;
    case 5: base = 21; break;
    case 6: base = 24; break;
    default: return;
    }
    SelectCollisionIndex(distanceSetting + base);
}

bool CGameCamera::SweepSphere(const CVec3& source, const CVec3& target, CVec3& point, float& fraction,
                              float radius, float minFraction)
{
    // Without a distance there is nothing to sweep, and the line counts as clear.
    if (source == target) {
        point = source;
        fraction = 1.0f;
        return false;
    }
    CCollisionSphere start{};
    // The sphere starts at the target and travels to the source, so the fraction is measured from
    // the target. For points 10 units apart, a hit at 0.4 gives a point 4 units from the target.
    start.Set(target, radius, 0, 0, 0);
    float f = 1.0f;
    if (CCollisionTests::SweepCameraSphere(start, source, f, minFraction)) {
        fraction = f;
        point = target + (source - target) * f;
        return true;
    }
    point = source;
    fraction = 1.0f;
    return false;
}

// Changes source in place. The result tells whether this sweep hit something; after a false,
// source can still be pulled in while the fraction recovers.
bool CGameCamera::PullInObstructed(CVec3& source, const CVec3& target)
{
    const CameraCollisionParams& p = CollisionRecord();
    const CVec3 v = source - target;
    const float d = v.Length();
    float r = p.radiusScale * cameraCollisionFactor * d;
    CWorldEntity* e = CCollisionTests::sweepIgnoredEntity;
    bool twoWheeler = false;
    if (cameraCollisionIndex >= 10 && e) {
        const CCollisionShape* shape = e->GetCollisionShape();
        if (e->GetType() == ENTITY_TYPE_VEHICLE && static_cast<CVehicleEntity*>(e)->vehicleKind == 0) {
            const float lowest = LowestSpherePoint(e);
            // Height of the target above the vehicle's lowest sphere, measured along its up axis.
            // A target 0.9 above the origin with a lowest point of -0.6 gives 1.5, and a larger
            // sphere would reach below the vehicle.
            const float h = std::fmax(CVec3::Dot(target - e->GetPosition(), e->GetFullMatrix().up) - lowest, 0.2f);
            r = std::fmin(std::fmin(r, h), p.maxRadius);
        } else if (shape) {
            const CVec3 half = (shape->box.max - shape->box.min) * 0.5f;
            // Half the smallest side of the box limits the radius for other entities.
            const float m = std::fmin(std::fmin(half.x, half.y), half.z);
            r = std::fmin(std::fmin(r, m), p.maxRadius);
        }
    }
    // The lower bound is applied last, so 0.65 wins over the shape limits and the record's
    // maximum.
    r = std::fmax(std::fmin(r, p.maxRadius), 0.65f);
    cameraCollisionRadius = r;

    float q;
    if (cameraCollisionIndex < 10) {
        // On foot the minimum fraction stands for a fixed distance of 0.18 or 0.3 units: index 2
        // at 3 units gives 0.06.
        q = d > 0.0f ? (cameraCollisionIndex < 4 ? 0.18f : 0.3f) / d : 1.0f;
    } else {
        q = p.minFraction;
        if (e && e->GetType() == ENTITY_TYPE_VEHICLE && static_cast<CVehicleEntity*>(e)->physicsClass == 9) {
            q = 0.05f;
            twoWheeler = true;
        }
    }

    CVec3 point;
    float f = 1.0f;
    const bool hit = SweepSphere(source, target, point, f, r, q);
    if (hit && f <= p.nearClipThreshold)
        SetNearClip(p.nearClipValue);

    // An obstruction pulls the camera in at once, while release is gradual and at most 0.05 per
    // call. From 0.4 towards 1.0, with a rate times timeStep of 0.1, the step of 0.06 is cut to
    // 0.05 and gives 0.45.
    if (f < obstructionPullIn) {
        obstructionPullIn = f;
    } else if ((source - lastPullSource).LengthSquared() > 0.0001f) {
        obstructionPullIn += std::fmin(p.pullOutRate * CFrameClock::timeStep * (f - obstructionPullIn), 0.05f);
        lastPullSource = source;
    }
    obstructionPullIn = std::fmin(obstructionPullIn, 1.0f);
    source = target + v * obstructionPullIn;

    if (twoWheeler && obstructionPullIn < 0.5f)
        SetNearClip(0.05f);
    return hit;
}

// The result comes from HidePedsNearCamera and says nothing about the near clip.
bool CGameCamera::AdjustNearClip(CWorldEntity* vehicle, CWorldEntity* ped, const CVec3& source, const CVec3& target)
{
    const float distance = (source - target).Length();
    if (distance > 10.0f)
        RaiseNearClip(obstructionPullIn);

    if (vehicle && vehicle->GetType() == ENTITY_TYPE_VEHICLE) {
        const int32_t kind = static_cast<CVehicleEntity*>(vehicle)->vehicleKind;
        if (kind == 3 || kind == 4) {
            if (obstructionPullIn > 0.3f) {
                // Ten units above the ground little is close to the camera, so the near clip can
                // grow: distance 30 and a pull-in of 1 give min(3, 5) = 3.
                if (ActiveView().source.z > GetTargetGroundLevel(0) + 10.0f)
                    RaiseNearClip(std::fmin(distance * 0.1f, obstructionPullIn * 5.0f));
            } else if (kind == 3) {
                SetNearClip(0.1f);
            }
        }
    } else if (ped && ped->GetType() == ENTITY_TYPE_PED) {
        CPedEntity* p = static_cast<CPedEntity*>(ped);
        if (p->IsInVehicle()) {
            const CVec3& front = ActiveView().front;
            // Stays at this huge value when there are no spheres, which makes the choice below
            // fall to l.
            float w = 1e30f;
            const CCollisionShape* shape = p->GetCollisionShape();
            if (shape && shape->data) {
                const CPlacementMatrix& m = p->GetFullMatrix();
                const int32_t count = shape->data->numSpheres < 12 ? shape->data->numSpheres : 12;
                for (int32_t i = 0; i < count; ++i) {
                    const CCollisionSphere& s = shape->data->spheres[i];
                    const CVec3 centre = MultiplyPoint(m, s.centre);
                    const float radius = s.surface == 9 ? 2.0f * s.radius : s.radius;
                    // Gap along the view direction between the camera and the near side of the
                    // sphere. The smallest gap over at most 12 spheres is kept, and it is negative
                    // when a sphere reaches behind the camera.
                    w = std::fmin(w, CVec3::Dot(front, centre) - CVec3::Dot(front, source) - radius);
                }
            }
            const float halfFov = ActiveView().fov * 0.5f * 3.14159265f / 180.0f;
            const float l = cameraCollisionRadius * std::cos(halfFov);
            // The gap is used when it is no larger than l, but not below 0.02. The result is
            // capped at 0.3 and cut to hundredths: a gap of 0.257 with l = 0.5 gives 0.25.
            const float n = w > l ? l : std::fmax(w, 0.02f);
            SetNearClip(static_cast<float>(static_cast<int32_t>(std::fmin(n, 0.3f) * 100.0f)) / 100.0f);
        } else if (const CTask* swim = p->mind ? p->mind->SwimTask() : nullptr) {
            float level = 0.0f;
            // The camera counts as at the surface within 0.3 units above or below the water level.
            const bool atSurface =
                CWaterSurface::SampleHeight(source.x, source.y, source.z, &level, CWaterSurface::kAnyDepth) &&
                                   std::fabs(level - source.z) <= 0.3f;
            const bool closeUnderWater = static_cast<const CTaskSimpleSwim*>(swim)->state ==
                                             CTaskSimpleSwim::SWIM_UNDER_WATER &&
                                         pedZoomLevel == 1;
            if (atSurface || closeUnderWater)
                SetNearClip(0.1f);
        } else if (p->mind && (p->mind->JetpackTask() || p->mind->IsUsingParachute())) {
            if (source.z > GetTargetGroundLevel(0) + 10.0f)
                RaiseNearClip(std::fmin(distance * 0.3f, obstructionPullIn * 2.0f));
        }
    }

    return CCollisionTests::HidePedsNearCamera(source, ActiveView().front);
}
