/*
 * Turns water heights under an entity into a floating state, an upward impulse and the point where
 * it acts. Process and ProcessWithForces both begin with Start, which samples the water at the
 * entity's position, fits the box and clears the running totals in ms_buoyancy; AddSample then
 * folds the wet grid points into those totals, so Start has to come first. Process leaves applying
 * the impulse to its caller, while ProcessWithForces can push the entity itself at each wet point.
 * Process also draws splashes where the waterline cuts the hull or a ped.
 */
#include "Code/vehicles/Buoyancy.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

bool SurfaceHeight(float x, float y, float z, bool deep, float* height)
{
    return CWaterSurface::SampleHeight(x, y, z, height, deep ? CWaterSurface::kAnyDepth : 0u);
}

// The normal is preset to straight up, so the caller has a usable direction even if the sampler
// does not write one.
bool SurfaceHeightAndNormal(float x, float y, float z, bool deep, float* height, CVec3* normal)
{
    *normal = CVec3(0.0f, 0.0f, 1.0f);
    return CWaterSurface::SampleHeight(x, y, z, height, deep ? CWaterSurface::kAnyDepth : 0u, normal);
}

// The entity's flag that it may lie deep below the flat surface: the water steps found water under it last time.
bool MayBeDeep(const CPhysicalEntity* entity) { return (entity->m_physicalFlags & PHYS_TOUCHING_WATER) != 0; }

// Each table is read as [3 * j + i]: i runs across the box from boxMin.x, j along it from
// boxMin.y, so the first three weights belong to the rear row and the last three to the front row.
const float kWeightsA[9] = {0.7f, 0.9f, 0.7f, 0.95f, 1.0f, 0.95f, 0.6f, 0.7f, 0.6f};
const float kWeightsB[9] = {0.65f, 0.85f, 0.65f, 0.85f, 1.1f, 0.85f, 0.65f, 0.95f, 0.65f};
const float kWeightsC[9] = {0.55f, 0.95f, 0.55f, 0.75f, 1.1f, 0.75f, 0.3f, 0.8f, 0.3f};
const float kWeightsOther[9] = {0.75f, 0.9f, 0.75f, 0.95f, 1.0f, 0.95f, 0.4f, 0.7f, 0.4f};

const float* WeightsOf(int32_t model)
{
    switch (model) {
    case 446: case 452: case 493: case 595: return kWeightsA;
    case 472: case 473: return kWeightsB;
    case 484: return kWeightsC;
    default: return kWeightsOther;
    }
}

const CVehicleEntity* AsVehicle(const CPhysicalEntity* e)
{
    return e->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<const CVehicleEntity*>(e) : nullptr;
}

// The depth of a grid point clamped into the box; false when the point is dry.
bool ClampDepth(float& depth, float minZ, float maxZ)
{
    if (depth > maxZ) {
        depth = maxZ;
        return true;
    }
    // A depth exactly at the bottom still counts as wet. The callers mark a missing surface with
    // boxMin.z - 1, which ends up here and returns false.
    if (depth < minZ) {
        depth = minZ;
        return false;
    }
    return true;
}

} // namespace

CBuoyancyWater CBuoyancyWater::Defaults() { return {SurfaceHeight, SurfaceHeightAndNormal}; }

CBuoyancy CBuoyancy::ms_buoyancy;
CBuoyancyWater CBuoyancy::ms_water = CBuoyancyWater::Defaults();

// Without water at the entity's own position this returns before writing anything, so ms_buoyancy
// still holds the previous entity's values. The grid points are not tried in that case.
bool CBuoyancy::Start(CPhysicalEntity* entity, float constant)
{
    const CVec3& at = entity->GetPosition();
    float level = 0.0f;
    if (!ms_water.sampleHeight(at.x, at.y, at.z, MayBeDeep(entity), &level))
        return false;
    waterLevel = level;
    matrix = entity->GetFullMatrix();
    SetUpBox(entity);
    position = at;
    baseHeight = at.z;
    buoyancyConstant = constant;
    return true;
}

void CBuoyancy::SetUpBox(CPhysicalEntity* entity)
{
    const CVehicleEntity* v = AsVehicle(entity);
    isBoat = v && v->physicsClass == 5;
    const CCollisionShape* shape = entity->GetCollisionShape();
    CVec3 mx = shape ? shape->box.max : CVec3(0.0f, 0.0f, 0.0f);
    CVec3 mn = shape ? shape->box.min : CVec3(0.0f, 0.0f, 0.0f);
    const int32_t model = entity->m_modelIndex;
    if (isBoat) {
        switch (model) {
        case 446: mx.y *= 0.9f; mn.y *= 0.9f; break;
        case 452: mx.y *= 1.25f; mn.y *= 0.83f; break;
        case 453: case 493: mn.y *= 0.9f; break;
        case 454: mx.y *= 1.3f; mn.y *= 0.82f; mn.z -= 0.2f; break;
        case 472: mx.y *= 1.1f; mn.y *= 0.9f; mn.z -= 0.3f; break;
        case 473: mx.y *= 1.3f; mn.y *= 0.9f; mn.z -= 0.2f; break;
        case 484: mx.y *= 1.1f; mn.y *= 0.9f; break;
        case 595: mx.y *= 1.25f; mn.y *= 0.8f; mn.z -= 0.1f; break;
        default: mx.y *= 1.05f; mn.y *= 0.9f; break;
        }
    } else if (model == 460) {
        // The new rear end is taken from the unscaled front, so this line must stay ahead of the
        // 1.4 scaling: a front of 5 gives a rear of -3 and then a front of 7.
        mn.y = -0.6f * mx.y;
        mx.y *= 1.4f;
        mn.z -= 0.1f;
        mx.x *= 0.3f;
        mn.x *= 0.3f;
    } else if (model == 417) {
        mx.y *= 1.15f;
        mn.y *= 0.4f;
    } else if (v && v->vehicleKind == 3) {
        // Both new heights derive from the original bottom, hence the copy: a bottom of -1 becomes
        // -0.85 and the top becomes 1.1.
        const float unadjustedMinZ = mn.z;
        mn.y = -mx.y;
        mn.z *= 0.85f;
        mx.z = -1.1f * unadjustedMinZ;
    }
    boxMax = mx;
    boxMin = mn;
    // Half the size is also the spacing of the sample grid: steps 0, 1 and 2 from the minimum
    // reach one side, the middle and the other side.
    halfExtent[0] = (mx.x - mn.x) / 2.0f;
    halfExtent[1] = (mx.y - mn.y) / 2.0f;
    halfExtent[2] = (mx.z - mn.z) / 2.0f;
    const float x = halfExtent[0], y = halfExtent[1], z = halfExtent[2];
    // A strictly longest axis gets scale 1 and the others their share of it: half extents 1, 2,
    // 0.5 give 0.5, 1, 0.25. AddSample multiplies sample positions by these, which shortens the
    // lever arms across the narrow axes.
    if (z > x && z > y) {
        axisScale[0] = x / z;
        axisScale[1] = y / z;
        axisScale[2] = 1.0f;
    } else if (y > x && y > z) {
        axisScale[0] = x / y;
        axisScale[1] = 1.0f;
        axisScale[2] = z / y;
    } else if (x > 0.0f) {
        axisScale[0] = 1.0f;
        axisScale[1] = y / x;
        axisScale[2] = z / x;
    } else {   // a box without extent
        axisScale[0] = axisScale[1] = axisScale[2] = 1.0f;
    }
    floating = 0;
    // The count starts at 1 because AddSample divides by it before raising it; it is always one
    // ahead of the samples taken.
    sampleCount = 1.0f;
    submersion = 0.0f;
    centre = CVec3(0.0f, 0.0f, 0.0f);
}

// The weight cuts the wet height by 1 - weight before anything is counted. With weight 0.7 a point
// 0.5 deep keeps 0.2, and one only 0.2 deep falls below zero and adds nothing, not even the
// floating mark.
float CBuoyancy::AddSample(float x, float y, float depth, float weight)
{
    const float d = std::fabs(depth - boxMin.z) - (1.0f - weight);
    if (d < 0.0f)
        return 0.0f;
    // Boats square the weighted depth, so shallow points lift far less than deep ones: 0.2 at
    // weight 0.7 becomes 0.0196.
    const float c = isBoat ? (weight * d) * (weight * d) : d;
    submersion += c;
    const CVec3 p(x * axisScale[0], y * axisScale[1], (boxMin.z + depth) / 2.0f * axisScale[2]);
    const float n = sampleCount;
    // Running mean of position times contribution. The first sample has n = 1 and replaces the
    // centre; the second halves the old value and adds half of its own.
    centre = centre * (1.0f - 1.0f / n) + p * (c / n);
    sampleCount += 1.0f;
    floating = 1;
    return c;
}

void CBuoyancy::SampleGrid(CPhysicalEntity* entity)
{
    const bool deep = MayBeDeep(entity);
    float depths[3][3];
    CVec3 points[3][3];
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            const float x = boxMin.x + static_cast<float>(i) * halfExtent[0];
            const float y = boxMin.y + static_cast<float>(j) * halfExtent[1];
            const CVec3 offset = MultiplyDirection(matrix, CVec3(x, y, 0.0f));
            const CVec3 world = position + offset;
            float height = 0.0f;
            float depth = ms_water.sampleHeight(world.x, world.y, world.z, deep, &height)
                              ? height - (baseHeight + offset.z)
                              : boxMin.z - 1.0f;   // no water there: dry
            if (ClampDepth(depth, boxMin.z, boxMax.z))
                AddSample(x, y, depth, 1.0f);
            depths[i][j] = depth;
            points[i][j] = CVec3(world.x, world.y, baseHeight + offset.z + depth);
        }
    }
    const float height = boxMax.z - boxMin.z;
    // Nine points at full height add up to nine heights, so this brings a plain box to 1 when
    // covered; a height of 2 with all points 1 deep gives 9 / 18 = 0.5. A flat box skips the
    // division.
    if (height > 0.0f)
        submersion /= height * 9.0f;

    const float mid = boxMin.z + height / 2.0f;
    // Only points with the waterline in the upper half of the box count, and the top itself is
    // excluded, so a fully covered corner makes no splash. An edge needs both of its ends to pass.
    auto wet = [&](int32_t i, int32_t j) { return depths[i][j] > mid && depths[i][j] < boxMax.z; };
    struct Edge {
        int32_t i0, j0, i1, j1;
        float nx, ny;
    };
    static const Edge kEdges[8] = {
        {0, 0, 1, 0, 0, -1}, {1, 0, 2, 0, 0, -1}, {0, 2, 1, 2, 0, 1},  {1, 2, 2, 2, 0, 1},
        {0, 0, 0, 1, -1, 0}, {0, 1, 0, 2, -1, 0}, {2, 0, 2, 1, 1, 0},  {2, 1, 2, 2, 1, 0},
    };
    for (const Edge& e : kEdges)
        if (wet(e.i0, e.j0) && wet(e.i1, e.j1))
            SpawnSplashes(entity, false, points[e.i0][e.j0], points[e.i1][e.j1], CVec3(e.nx, e.ny, 0.0f));
}

bool CBuoyancy::Process(CPhysicalEntity* entity, CVec3& point, CVec3& impulse, float constant)
{
    CBuoyancy& b = ms_buoyancy;
    if (!b.Start(entity, constant))
        return false;
    if (entity->IsPed()) {
        b.floating = 1;
        // A ped has no grid: water level with its position gives 1 / 1.9 = 0.53, and water 0.9
        // above it gives 1. Water more than 1 below it gives a negative share, which is reset to
        // not floating.
        b.submersion = std::fmin((b.waterLevel - entity->GetPosition().z + 1.0f) / 1.9f, 1.0f);
        if (b.submersion < 0.0f) {
            b.submersion = 0.0f;
            b.floating = 0;
        }
        b.centre = CVec3(0.0f, 0.0f, 0.0f);
        if (b.submersion > 0.0f && b.submersion < 1.0f) {
            const CVec3 at(b.position.x, b.position.y, b.waterLevel);
            b.SpawnSplashes(entity, true, at, at, b.matrix.forward * -1.0f);
        }
    } else {
        b.SampleGrid(entity);
    }
    if (b.floating) {
        point = MultiplyDirection(b.matrix, b.centre);
        impulse = CVec3(0.0f, 0.0f, b.submersion * b.buoyancyConstant * CFrameClock::timeStep);
        // An entity already rising with over four times this impulse gets no further lift: impulse
        // 10 against momentum 50 gives max(-40, 0) = 0.
        const float momentum = entity->moveSpeed.z * entity->m_mass;
        if (momentum > 4.0f * impulse.z)
            impulse.z = std::fmax(impulse.z - momentum, 0.0f);
    }
    // A boat returns true even when no point was wet; point and impulse then keep what the caller
    // put in, so they need to be initialised.
    return b.floating || b.isBoat;
}

bool CBuoyancy::ProcessWithForces(CPhysicalEntity* entity, CVec3& point, CVec3& impulse, uint32_t noTurn,
                                  float constant)
{
    CBuoyancy& b = ms_buoyancy;
    if (!b.Start(entity, constant))
        return false;
    const float height = b.boxMax.z - b.boxMin.z;
    const float k = height > 0.0f ? 1.0f / (height * 9.0f) : 0.0f;
    const float* weights = WeightsOf(entity->m_modelIndex);
    const CVehicleEntity* v = AsVehicle(entity);
    const float h = v && v->handling ? v->handling->value21to27[1] : 0.0f;   // value 22
    const float step = CFrameClock::timeStep;
    const bool deep = MayBeDeep(entity);
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            const float x = b.boxMin.x + static_cast<float>(i) * b.halfExtent[0];
            const float y = b.boxMin.y + static_cast<float>(j) * b.halfExtent[1];
            const CVec3 offset = MultiplyDirection(b.matrix, CVec3(x, y, 0.0f));
            const CVec3 world = b.position + offset;
            float water = 0.0f;
            CVec3 n(0.0f, 0.0f, 1.0f);
            float depth = b.ms_water.sampleHeightAndNormal(world.x, world.y, world.z, deep, &water, &n)
                              ? water - (b.baseHeight + offset.z)
                              : b.boxMin.z - 1.0f;
            if (!ClampDepth(depth, b.boxMin.z, b.boxMax.z))
                continue;
            const float c = b.AddSample(x, y, depth, weights[3 * j + i]);
            // One third surface normal and two thirds straight up, which softens the sideways push
            // of a slope: (0.6, 0, 0.8) becomes (0.2, 0, 0.93).
            const CVec3 blend(n.x / 3.0f, n.y / 3.0f, (n.z + 2.0f) / 3.0f);
            const CVec3 at = MultiplyDirection(b.matrix, CVec3(x, y, depth));
            const float along = CVec3::Dot(entity->GetSpeedAtPoint(at), blend);
            // A point moving up along the blended normal gets less lift and a sinking one more,
            // which damps bobbing. The floor at 0 keeps a fast rising point from being pulled
            // down.
            const float f = c * k * b.buoyancyConstant * step * std::fmax(1.0f - h * along, 0.0f);
            // The shares are summed onto the caller's value, so impulse.z has to be zero on entry
            // to yield the total of this call.
            impulse.z += f;
            if (!(noTurn & 1u))
                entity->ApplyImpulseAtPoint(blend * f, at);
        }
    }
    b.submersion *= k;
    point = MultiplyDirection(b.matrix, b.centre);
    return b.isBoat ? true : b.floating != 0;
}

void CBuoyancy::SpawnSplashes(CPhysicalEntity* entity, bool isPed, const CVec3& start, const CVec3& end,
                              const CVec3& outward)
{
    CVec3 speed = entity->moveSpeed;
    float s = speed.Length();
    if (!(s > 0.05f))
        return;
    // The whole vector is shortened with the length, so the vertical splash speed below is limited
    // as well.
    if (s > 0.1f) {
        speed = speed * (0.1f / s);
        s = 0.1f;
    }
    // Two particles per unit of length and at least one. A ped passes the same point twice, so its
    // length is 0 and it gets exactly one.
    const float length = (end - start).Length();
    int32_t count = static_cast<int32_t>(2.0f * length);
    if (count < 1)
        count = 1;
    const float size = isPed ? 0.5f : 1.0f;
    for (int32_t i = 0; i < count; ++i) {
        CVec3 p = start + (end - start) * (static_cast<float>(i) / static_cast<float>(count));
        CVec3 dir = outward;
        if (!isPed) {
            dir = CVec3(p.x - position.x, p.y - position.y, 0.0f);
            const float l = dir.Length();
            dir = l > 0.0f ? dir * (1.0f / l) : CVec3(0.0f, 0.0f, 0.0f);
        }
        p += dir * (GameRandomUnit() * 0.5f);
        const CVec3 velocity(dir.x * s * 60.0f, dir.y * s * 60.0f, -speed.z * 120.0f);
        if (CFxEffectInstance* splash = CFxSystem::PreCreated(CFxSystem::FX_WATERSPLASH))
            splash->EmitParticle(p, velocity, CFxParticleParams(1.0f, 1.0f, 1.0f, 1.0f, size, size, 1.0f), 0, 0.0f,
                                 -1.0f, 1.2f, 0.6f);
    }
    if (isPed) {
        CPedEntity* ped = static_cast<CPedEntity*>(entity);
        if (!(ped->mind && ped->mind->SwimTask())) {
            const CVec3 ahead = start + ped->GetFullMatrix().forward * 0.4f;
            // The heading turned by half a circle, in degrees from 0 to 360.
            float angle = ped->GetHeading() * (180.0f / 3.1415927f) + 180.0f;
            // fmod keeps the sign of its input, hence the correction after it: a heading of -4
            // radians gives about -49 degrees, then 311.
            angle = std::fmod(angle, 360.0f);
            if (angle < 0.0f)
                angle += 360.0f;
            if (CFxEffectInstance* wake = CFxSystem::PreCreated(CFxSystem::FX_WAKE))
                wake->EmitParticle(ahead, CVec3(0.0f, 0.0f, 0.0f),
                                   CFxParticleParams(1.0f, 1.0f, 1.0f, 1.0f, 0.4f, 0.0f, 0.5f), 0, 0.0f, angle, 1.2f,
                                   0.6f);
            ped->soundEmitter.OnEvent(76, nullptr, 0, 0, 0, 0.0f, 1.0f);
        }
    }
    CAudioSystem::ReportSplash(entity, false, -100.0f);
}
