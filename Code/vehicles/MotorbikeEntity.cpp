// The motorbike's record: construction, part frames, wheel probe lines, placing and settling on the ground.
#include "Code/vehicles/MotorbikeEntity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/EntityClump.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/worldfx/FxCore.h"

namespace {

// The start height that marks a model's probe lines as not built.
constexpr float kLinesNotBuilt = 99999.99f;
// These ids are used both as node ids in the model's own clump and as indexes into partFrames, so
// the two numberings must stay the same.
constexpr int32_t kForksFront = 2;
constexpr int32_t kForksRear = 3;
constexpr int32_t kWheelFront = 4;
constexpr int32_t kWheelRear = 5;
constexpr uint32_t kHandlingLiftSpheres = 1u << 30;

CVehicleModelDef* BikeModel(int32_t index)
{
    CModelDef* def = CModelDefStore::Get(index);
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def) : nullptr;
}

// The model-space position of a frame of the model's own clump, combined with every parent when asked.
bool ModelFramePosition(CVehicleModelDef* def, int32_t id, bool withParents, CVec3* out)
{
    // On a missing model, clump or frame, out is left untouched, so callers set a default
    // beforehand or test the result.
    SgClump* clump = def ? def->GetClump() : nullptr;
    SgFrame* frame = clump ? FindFrameByNodeId(clump, id) : nullptr;
    if (!frame)
        return false;
    SgMatrix m = *SgFrameGetMatrix(frame);
    if (withParents) {
        // The clump's root frame places the whole model; it is not part of the model's space.
        for (SgFrame* f = SgFrameGetParent(frame); f && SgFrameGetParent(f); f = SgFrameGetParent(f)) {
            SgMatrix combined;
            SgMatrixMultiply(&combined, &m, SgFrameGetMatrix(f));
            m = combined;
        }
    }
    *out = CVec3(m.pos.x, m.pos.y, m.pos.z);
    return true;
}

} // namespace

// Gives -1 when the model or its animation block is missing; the constructor turns that into group
// 2.
int32_t CMotorbikeEntity::RiderGroupOfModel(int32_t modelIndex)
{
    const CModelDef* def = CModelDefStore::Get(modelIndex);
    const CAnimBlock* block = def ? CAnimLibrary::GetBlock(def->GetAnimFileIndex()) : nullptr;
    return block ? block->groupIndex : -1;
}

// The steps depend on each other: SetModel precedes the use of the collision shape, the handling
// record must be set before BuildWheelProbeLines, which returns early without it, and the lines
// must exist and be marked before that call too. An unknown model falls back to handling index 0.
CMotorbikeEntity::CMotorbikeEntity(int32_t modelIndex, uint8_t source) : CVehicleEntity(source)
{
    leanMatrix.Detach();
    riderState = CBikeRiderState();

    CVehicleModelDef* def = BikeModel(modelIndex);
    const int32_t handlingIndex = def ? def->handlingIndex : 0;
    CHandlingData& store = CHandlingData::Store();
    if (def && def->vehicleType == 9) {
        const int32_t group = RiderGroupOfModel(modelIndex);
        // Groups 2 to 6 are accepted; anything else, such as 7 or the -1 of a missing block,
        // becomes 2.
        riderState.animGroup = group >= 2 && group <= 6 ? group : 2;
    }

    physicsClass = 9;
    vehicleKind = 9;
    burnTimer = 0.0f;
    burnout = 0;
    bikeFlags = 0;

    SetModel(modelIndex);

    handling = store.CarHandlingFor(handlingIndex);
    bikeHandling = store.BikeHandlingFor(handlingIndex);
    handlingFlags = handling->handlingFlags;
    specialHandling = store.FlyingHandlingFor(handlingIndex);

    if (def)
        def->ChooseColours(&colours[0], &colours[1], &colours[2], &colours[3], 1);
    swingArmLength = 0.0f;
    forkPivot[0] = forkPivot[1] = 0.0f;
    // Degrees to radians, then the tangent: a rake of 30 gives 0.577, the distance along for each
    // unit of height.
    forkRakeTangent = def ? std::tan(def->bikeSteering * kPi / 180.0f) : 0.0f;
    gripHands[0] = gripHands[1] = 0;

    m_mass = handling->mass;
    m_turnMass = handling->value2;
    m_centreOfMass = CVec3(handling->value4, handling->value5, 0.1f);
    const float drag = handling->value3;
    // Values above 0.01 are scaled down, so 4 becomes 0.002. Smaller ones are used as they stand.
    m_airResistance = drag > 0.01f ? drag * 0.5f / 1000.0f : drag;
    m_elasticity = 0.05f;
    buoyancyValue = handling->buoyancy;

    steerAngle = 0.0f;
    gasPedal = 0.0f;
    brakePedal = 0.0f;
    Track(fireCulprit, static_cast<CWorldEntity*>(nullptr));
    rearGrip = 1.0f;
    looseGripTimer = 0.0f;
    for (int32_t i = 0; i < 2; ++i) {
        tyreState[i] = 0;
        wheelState[i] = 0;
        wheelSkidKind[i] = 0;
        wheelFlags[i] = 0;
        wheelOnSoftGround[i] = 0;
        wheelRotation[i] = 0.0f;
        wheelSpinRate[i] = 0.0f;
    }
    for (int32_t i = 0; i < 4; ++i) {
        // 1 means that the probe touches nothing, the same value that ControlStep puts back at the
        // end of its bookkeeping.
        wheelCompression[i] = 1.0f;
        prevWheelCompression[i] = 1.0f;
        wheelContactTimer[i] = 0.0f;
        wheelGroundEntity[i] = nullptr;
        wheelGroundOffset[i] = CVec3(0.0f, 0.0f, 0.0f);
    }
    wheelsOnGround = drivenWheelsOnGround = prevDrivenWheelsOnGround = 0;
    rideHeight = 0.0f;
    tractionScale = 1.0f;

    // The lines live in the model's shared collision data; a model without lines gets four.
    if (CCollisionShape* shape = GetCollisionShape()) {
        if (!shape->data)
            shape->CreateEmptyData();
        CCollisionShapeData* d = shape->data;
        bool fresh = false;
        if (d && !d->lines) {
            // Called before the new line array is attached, and d must be read again afterwards
            // because shape->data may have changed.
            shape->SeparateData();
            d = shape->data;
            d->lines = std::calloc(4, sizeof(CCollisionLine));
            if (d->lines) {
                d->numLines = 4;
                d->dataFlags = static_cast<uint8_t>(d->dataFlags & ~COLDATA_DISCS);
                fresh = true;
            }
        }
        if (d && d->lines && !d->HasDiscs() && d->numLines >= 4) {
            // Set for every new bike, even when the shared lines were built for an earlier one.
            // Building from scratch is what fills this bike's own wheelPartHeight, swingArmLength
            // and forkPivot; without the mark they would keep whatever they held.
            d->Lines()[0].start.z = kLinesNotBuilt;
            if (fresh)
                d->Lines()[1].start.z = kLinesNotBuilt;
        }
    }
    BuildWheelProbeLines();

    creationTime = CFrameClock::gameTimeMs;
    SetStatus(VEHICLE_STATUS_TRAFFIC);
    vehicleFlags &= ~(0xFull << 8);
    leanApplied = 0;
    leanMatrix = GetFullMatrix();
    prevMoveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    soundEmitter.Initialise(this);
}

// Tracking null lets go of the ground entities and the fire culprit, so no link to this bike's
// fields outlives it.
CMotorbikeEntity::~CMotorbikeEntity()
{
    if (fireFx) {
        gFxCore.DestroyEffect(fireFx);
        fireFx = nullptr;
    }
    soundEmitter.Terminate();
    for (CWorldEntity*& e : wheelGroundEntity)
        Track(e, static_cast<CWorldEntity*>(nullptr));
    Track(fireCulprit, static_cast<CWorldEntity*>(nullptr));
}

// The base call comes first because the frames are collected from the clump it sets up. Clearing
// partFrames beforehand leaves null for parts the new model lacks, and their rest position becomes
// zero.
void CMotorbikeEntity::SetModel(int32_t index)
{
    CVehicleEntity::SetModel(index);
    for (SgFrame*& f : partFrames)
        f = nullptr;
    // Frame ids outside 1..9 are no bike parts and are skipped.
    if (SgClump* clump = ClumpOf(this))
        CollectFramesByNodeId(clump, partFrames, kPartCount);
    for (int32_t i = 0; i < kPartCount; ++i) {
        const SgV3d* p = partFrames[i] ? &SgFrameGetMatrix(partFrames[i])->pos : nullptr;
        partRestPositions[i] = p ? CVec3(p->x, p->y, p->z) : CVec3(0.0f, 0.0f, 0.0f);
    }
}

// Leaves out unchanged when the part is missing, so the caller has to give it a value first.
void CMotorbikeEntity::PartPosition(int32_t partId, CVec3& out)
{
    if (!HasPart(partId))
        return;
    const SgMatrix* m = SgFrameGetWorldMatrix(partFrames[partId]);
    out = CVec3(m->pos.x, m->pos.y, m->pos.z);
}

bool CMotorbikeEntity::HasPart(int32_t partId)
{
    return partId >= 0 && partId < kPartCount && partFrames[partId] != nullptr;
}

// Searches the four ground slots only; a fireCulprit pointing at the same entity is not cleared
// here.
void CMotorbikeEntity::ForgetEntity(CWorldEntity* entity)
{
    for (CWorldEntity*& e : wheelGroundEntity)
        if (e == entity)
            Track(e, static_cast<CWorldEntity*>(nullptr));
}

void CMotorbikeEntity::Repair()
{
    vehicleFlags &= ~VehicleFlag::showsPartDamage;
    bikeFlags = static_cast<uint8_t>(bikeFlags & ~kFireCulpritKept);
    tyreState[0] = tyreState[1] = 0;
}

// Runs in two modes. While the first line carries the mark, the wheel positions are read from the
// model; later calls keep each line's x and y and renew just the heights, the travel and the
// bounds from the handling values. Writing the lines also removes the mark.
void CMotorbikeEntity::BuildWheelProbeLines()
{
    CCollisionShape* shape = GetCollisionShape();
    CCollisionShapeData* d = shape ? shape->data : nullptr;
    if (!d || !d->lines || d->HasDiscs() || d->numLines < 4 || !handling)
        return;
    CCollisionLine* lines = d->Lines();
    CVehicleModelDef* def = BikeModel(m_modelIndex);
    const float sizes[2] = {def ? def->frontWheelScale : 1.0f, def ? def->rearWheelScale : 1.0f};
    const float upper = handling->value21to27[3];
    const float lower = handling->value21to27[4];
    const bool buildNow = lines[0].start.z == kLinesNotBuilt;

    CVec3 wheels[2] = {CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f)};
    if (buildNow) {
        for (int32_t w = 0; w < 2; ++w) {
            ModelFramePosition(def, w == 0 ? kWheelFront : kWheelRear, false, &wheels[w]);
            wheelPartHeight[w] = wheels[w].z;
        }
        CVec3 fork;
        swingArmLength = 0.0f;
        if (ModelFramePosition(def, kForksRear, false, &fork)) {
            const float dy = wheels[1].y - fork.y, dz = wheels[1].z - fork.z;
            // The distance in the side view only, from the rear fork's frame to the rear wheel's;
            // x is ignored.
            swingArmLength = std::sqrt(dy * dy + dz * dz);
        }
    }
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t w = i / 2;
        const float size = sizes[w];
        float x, y;
        if (buildNow) {
            x = wheels[w].x;
            // Each wheel has two probes, the even one a quarter of the wheel size ahead of the hub
            // and the odd one the same distance behind. A size of 0.6 puts them at plus and minus
            // 0.15.
            y = wheels[w].y + ((i & 1) ? -0.25f : 0.25f) * size;
        } else {
            x = lines[i].start.x;
            y = lines[i].start.y;
        }
        const float z = wheelPartHeight[w];
        // The line runs past the lower stop by half the wheel size to reach the ground under the
        // tyre. A part height of -0.1, upper 0.1, lower -0.15 and size 0.6 give a line from 0 to
        // -0.55: travel 0.25, length 0.55. ProcessWheels relies on both figures to rescale the
        // compression.
        lines[i].Set(CVec3(x, y, z + upper), CVec3(x, y, z + lower - size * 0.5f));
        suspensionTravel[i] = upper - lower;
        probeLineLength[i] = lines[i].start.z - lines[i].end.z;
    }
    if (buildNow) {
        CVec3 pivot;
        if (ModelFramePosition(def, kForksFront, true, &pivot)) {
            forkPivot[0] = pivot.y;
            forkPivot[1] = pivot.z;
        }
    }

    // A suspension force of 0 leaves the settling term out rather than dividing by zero.
    const float k = handling->value21to27[0];
    const float settle = k != 0.0f ? 1.0f - 1.0f / (4.0f * k) : 0.0f;
    // With a spring force of 1 the settling term is 0.75. Size 0.6, travel 0.25 and a line start
    // of 0 then give 0.3 + 0.1875 = 0.4875 as the height of the bike's origin over the ground, and
    // a hub height of -0.1875.
    rideHeight = sizes[0] * 0.5f + suspensionTravel[0] * settle - lines[0].start.z;
    wheelHubHeight[0] = sizes[0] * 0.5f - rideHeight;
    wheelHubHeight[1] = sizes[1] * 0.5f - rideHeight;

    // The bounds only grow here. They have to take in the probe lines, or a test against the box
    // or sphere could rule out ground that the lines still reach.
    if (lines[0].end.z < shape->box.min.z)
        shape->box.min.z = lines[0].end.z;
    const float reach = std::max(shape->box.min.Length(), shape->box.max.Length());
    if (reach > shape->sphere.radius)
        shape->sphere.radius = reach;

    if (buildNow && (handlingFlags & kHandlingLiftSpheres)) {
        // Raises spheres that hang below a level 0.25 above the ground. With a ride height of
        // 0.4875 the floor is -0.2375: a sphere at height 0 with radius 0.5 shrinks to 0.4 and
        // moves up to 0.1625, so that its underside meets the floor.
        const float floor = 0.25f - rideHeight;
        for (int32_t i = 0; i < d->numSpheres; ++i) {
            CCollisionSphere& s = d->spheres[i];
            if (s.centre.z - s.radius >= floor)
                continue;
            if (s.radius > 0.4f)
                s.radius = std::max(s.centre.z - floor, 0.4f);
            s.centre.z = floor + s.radius;
        }
    }
}

// The bike leaves the world before its position changes and returns afterwards, so it is not left
// registered at the old place. Unless upright is set it keeps its present orientation. Speeds,
// contact timers and compressions are cleared so that nothing carries over from the old spot.
void CMotorbikeEntity::PlaceAt(bool upright, float x, float y, float z)
{
    RemoveFromWorld();
    GetFullMatrix();   // a matrix that keeps the bike's turn
    m_matrix->position = CVec3(x, y, z);
    if (upright) {
        m_matrix->right = CVec3(1.0f, 0.0f, 0.0f);
        m_matrix->forward = CVec3(0.0f, 1.0f, 0.0f);
        m_matrix->up = CVec3(0.0f, 0.0f, 1.0f);
    }
    for (int32_t i = 0; i < 2; ++i) {
        wheelRotation[i] = 0.0f;
        wheelState[i] = 0;
    }
    moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < 4; ++i) {
        wheelContactTimer[i] = 0.0f;
        wheelCompression[i] = 1.0f;
    }
    AddToWorld();
}

void CMotorbikeEntity::ResolveCollisions(bool applySpeed)
{
    ResolveWheelCollisions(applySpeed, wheelCompression);
}

bool CMotorbikeEntity::SetupCollisionModel(CCollisionShape& target)
{
    // Existing data with room for two spheres is reused. If there is still none after the
    // allocation, the method reports false and leaves the target's bounds unset.
    if (!target.data || target.data->numSpheres < 2)
        target.AllocateData(2, 0, 0, 0, 0, false);
    if (!target.data)
        return false;
    if (const CCollisionShape* own = GetCollisionShape()) {
        target.box = own->box;
        target.sphere = own->sphere;
    }
    CVehicleModelDef* def = BikeModel(m_modelIndex);
    const float sizes[2] = {def ? def->frontWheelScale : 1.0f, def ? def->rearWheelScale : 1.0f};
    for (int32_t w = 0; w < 2; ++w) {
        CVec3 at(0.0f, 0.0f, 0.0f);
        // Uses the wheel frame's present local position rather than the stored rest position, so
        // the sphere follows a wheel that has moved. A missing frame puts the sphere at the
        // origin.
        if (SgFrame* f = partFrames[w == 0 ? kWheelFront : kWheelRear]) {
            const SgV3d& p = SgFrameGetMatrix(f)->pos;
            at = CVec3(p.x, p.y, p.z);
        }
        target.data->spheres[w].Set(at, sizes[w] * 0.5f, 67, static_cast<uint8_t>(w == 0 ? 13 : 15), 255);
    }
    target.data->numSpheres = 2;
    return true;
}

// Traces the ground under both ends of the collision box and lays the bike across the two heights,
// with no roll. Without a shape or a positive length it does nothing, which also protects the
// divisions by span.
void CMotorbikeEntity::SettleOnGround()
{
    const CCollisionShape* shape = GetCollisionShape();
    if (!shape)
        return;
    const float a = shape->box.max.y;
    const float b = shape->box.min.y;
    const float span = a - b;
    if (!(span > 0.0f))
        return;
    CPlacementMatrix& m = GetFullMatrix();
    const CVec3 pos = m.position;
    const CVec3 front = pos + m.forward * a;
    const CVec3 rear = pos - m.forward * std::fabs(b);
    auto groundUnder = [&](const CVec3& p, uint8_t& light) {
        CCollisionContact contact{};
        CWorldEntity* hit = nullptr;
        // Searches from 5 units above the bike to 5 below. A miss counts as ground at the bike's
        // own height and leaves the light and groundEntity as they were. The rear trace runs
        // second, so its hit is the one that stays in groundEntity.
        if (!CWorldGrid::TraceVertical(CVec3(p.x, p.y, pos.z + 5.0f), contact, hit, true, false, false, false, false,
                                       pos.z - 5.0f))
            return pos.z;
        light = contact.lightingB;
        groundEntity = hit;
        return contact.point.z;
    };
    const float g = groundUnder(front, groundLightFront);
    const float h = groundUnder(rear, groundLightRear);
    // Heights of 1.2 in front and 1.0 at the rear over a span of 2 give atan(0.1), a pitch of
    // about 5.7 degrees, and an origin at 1.1 plus the ride height.
    const float pitch = std::atan((g - h) / span);
    const CVec3 right((front.y - rear.y) / span, -(front.x - rear.x) / span, 0.0f);
    const CVec3 forward(-std::cos(pitch) * right.y, std::cos(pitch) * right.x, std::sin(pitch));
    m.right = right;
    m.forward = forward;
    m.up = CVec3::Cross(right, forward);
    m.position = CVec3((front.x + rear.x) * 0.5f, (front.y + rear.y) * 0.5f, (g + h) * 0.5f + RideHeight());
}

// Stores the object when it is drawn (flag bit 2).
SgObject* CMotorbikeEntity::StoreDrawnObject(SgObject* object, void* out)
{
    // Later drawn objects overwrite earlier ones, so out ends up with the last of them and stays
    // unchanged when none is drawn. The caller should set it to null first.
    if (object && (object->flags & 4u))
        *static_cast<SgObject**>(out) = object;
    return object;
}
