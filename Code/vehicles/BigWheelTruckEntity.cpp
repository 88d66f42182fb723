// The big-wheel truck: wheel discs, climbing onto and crushing other vehicles, and the long suspension travel.
#include "Code/vehicles/BigWheelTruckEntity.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"

namespace {

// Drives the big-wheel truck, whose wheels are collision discs instead of probe lines.
// BuildWheelProbeLines places the discs and the limits of hub travel; CollideWith then raises a
// hub to the height its disc reports and marks the wheel as touching. ResolveCollisions and
// ControlStep turn hub heights into compression, where 1 means no contact, and ProcessWheels makes
// spring, damping and crushing forces of it. RelaxWheels lowers the hubs again between contacts,
// so each contact has to be found anew.
constexpr uint32_t kPhysNoWheelLines = (1u << 12) | (1u << 15);
constexpr uint8_t kWheelPieces[4] = {13, 15, 14, 16};
// Below any resting height a disc can report.
constexpr float kNoDepth = -1.0e8f;

// Null for an unknown model and for one of another type; the type test is what makes the cast
// valid.
CVehicleModelDef* VehicleModel(int32_t model)
{
    CModelDef* def = CModelDefStore::Get(model);
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def) : nullptr;
}

// Wheels 0 and 1 are front and rear on the negative x side, 2 and 3 front and rear on the other.
bool IsFront(int32_t wheel) { return wheel == 0 || wheel == 2; }

} // namespace

CBigWheelTruckEntity::CBigWheelTruckEntity(int32_t model, uint8_t creationSource)
    : CCarEntity(model, creationSource, false)
{
    std::fill(std::begin(diskContactRatios), std::end(diskContactRatios), 1.0f);
    // A base constructor cannot reach a version of a method in a derived class, so the discs are
    // built here, once the car part exists.
    BuildWheelProbeLines();
    vehicleKind = 1;
    carFlags |= kCarFlagRawProbeFractions;
}

void CBigWheelTruckEntity::BuildWheelProbeLines()
{
    CVehicleModelDef* model = VehicleModel(m_modelIndex);
    const float wheelSize = model ? model->frontWheelScale : 1.0f;
    wheelRadius = wheelSize * 0.5f;
    CCollisionShape* shape = GetCollisionShape();
    if (!shape || !handling || !TakeOwnedLines(*shape, 4, true))
        return;
    CCollisionDisc* discs = shape->data->Discs();
    const float upper = CarHandling::SuspensionUpperLimit(*handling);
    const float lower = CarHandling::SuspensionLowerLimit(*handling);
    for (int32_t j = 0; j < 4; ++j) {
        CVec3 p(0.0f, 0.0f, 0.0f);
        if (model)
            model->GetWheelPosition(j, &p, 0);
        const CVec3 axis(j < 2 ? -1.0f : 1.0f, 0.0f, 0.0f);
        discs[j].Set(p, wheelRadius, kDiscSurface, kWheelPieces[j], 255, p + axis, 0.6f * wheelRadius);
        // The limits are hub heights in model space: the wheel's place in the model plus the
        // suspension limits from the handling data.
        upperLimit[j] = p.z + upper;
        lowerLimit[j] = p.z + lower;
    }
    const float u = upperLimit[0], l = lowerLimit[0];
    const float b = CarHandling::SuspensionBias(*handling);
    // Chosen so that wheelRadius minus ride is the resting hub height. Limits of 0.2 and -0.2 with
    // a bias of 0.5 give a factor of 0.5 and a hub at 0, halfway through the travel. A bias of
    // zero rests the hub on the lower limit. Wheel 0's limits serve for all four.
    const float ride = wheelRadius + (u - l) * (b != 0.0f ? 1.0f + 1.0f / (-4.0f * b) : 1.0f) - u;
    rideHeightFront = rideHeightRear = ride;
    for (int32_t j = 0; j < 4; ++j) {
        wheelHubHeight[j] = wheelSize * 0.5f - ride;
        wheelCompression[j] = 1.0f;
    }
    if (shape->box.min.z > ride - wheelRadius)
        shape->box.min.z = ride - wheelRadius;
    // Computed after the box may have grown downwards, so that the sphere reaches both of its
    // extreme corners.
    shape->sphere.radius = std::max(shape->box.min.Length(), shape->box.max.Length());
}

void CBigWheelTruckEntity::ClearWheelContacts()
{
    CCarEntity::ClearWheelContacts();
    for (int32_t j = 0; j < 4; ++j) {
        wheelHubHeight[j] = lowerLimit[j];
        diskContactRatios[j] = 1.0f;
    }
}

float CBigWheelTruckEntity::CompressionOfHeight(int32_t wheel) const
{
    const float travel = upperLimit[wheel] - lowerLimit[wheel];
    // With limits of 0.2 and -0.2, a hub at -0.2 gives 1, at 0 gives 0.5 and at 0.2 gives 0. A hub
    // above the upper limit gives a negative value, which callers clamp where it matters.
    return travel != 0.0f ? (upperLimit[wheel] - wheelHubHeight[wheel]) / travel : 0.0f;
}

void CBigWheelTruckEntity::RelaxWheels()
{
    // A free hub sinks by a tenth of the wheel radius per unit of timeStep until it rests on the
    // lower limit.
    const float drop = 0.1f * wheelRadius * CFrameClock::timeStep;
    for (int32_t j = 0; j < 4; ++j) {
        wheelCompression[j] = 1.0f;
        wheelHubHeight[j] = std::clamp(wheelHubHeight[j] - drop, lowerLimit[j], std::max(lowerLimit[j], upperLimit[j]));
    }
}

void CBigWheelTruckEntity::ControlStep()
{
    // Touching wheels get their compression from the present hub height before the car's step;
    // free ones stay at exactly 1.
    for (int32_t j = 0; j < 4; ++j)
        wheelCompression[j] = wheelCompression[j] < 1.0f ? std::max(0.0f, CompressionOfHeight(j)) : 1.0f;
    CCarEntity::ControlStep();
    const bool still = moveSpeed == CVec3(0.0f, 0.0f, 0.0f) && turnSpeed == CVec3(0.0f, 0.0f, 0.0f);
    // A truck at complete rest keeps its hubs and contacts, as does one whose step is deferred.
    if (!(m_flags & ENTITY_FLAG_BIT6) && !still)
        RelaxWheels();
}

void CBigWheelTruckEntity::ResolveCollisions(bool pass)
{
    // The hubs sink first, so that only wheels that meet something in this pass are raised again.
    // CollideWith leaves 0 as a mark of contact, and the loop after the car's pass replaces it
    // with the true ratio.
    RelaxWheels();
    CCarEntity::ResolveCollisions(pass);
    for (int32_t j = 0; j < 4; ++j)
        wheelCompression[j] = wheelCompression[j] < 1.0f ? CompressionOfHeight(j) : 1.0f;
}

int32_t CBigWheelTruckEntity::CollideWith(CWorldEntity* other, CCollisionContact* contacts)
{
    if (GetStatus() != VEHICLE_STATUS_TRAFFIC)
        vehicleFlags |= 1ull << 24;
    CCollisionShape* mine = GetCollisionShape();
    CCollisionShape* theirs = other->GetCollisionShape();
    if (!mine || !mine->data || !theirs || !m_matrix)
        return 0;
    CCollisionShapeData* myData = mine->data;
    // numLines also holds the number of discs. It is set to zero to leave the wheels out of one
    // test and must be put back afterwards, or the truck would lose them for good.
    const uint8_t savedDiscs = myData->numLines;
    // Peds meet the body only.
    if (HasPhys(kPhysNoWheelLines) || other->GetType() == ENTITY_TYPE_PED)
        myData->numLines = 0;
    const int32_t discs = std::min<int32_t>(myData->numLines, 4);
    CCollisionContact discContacts[CCollisionTests::MAX_LINES_A];
    float depths[CCollisionTests::MAX_LINES_A];
    // Each disc starts from its wheel's height: a rise of more than 0.35 radius is a step, met by the body too.
    std::fill(std::begin(depths), std::end(depths), kNoDepth);
    for (int32_t j = 0; j < discs; ++j)
        depths[j] = wheelHubHeight[j];
    const int32_t n = CCollisionTests::ShapeVsShape(*m_matrix, *mine, other->GetFullMatrix(), *theirs, contacts,
                                                    discContacts, depths, false);
    myData->numLines = savedDiscs;

    CVehicleEntity* otherVehicle =
        other->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(other) : nullptr;
    bool wheelHit = false;
    // When the body is hit but the truck does not use collision, the wheel results are dropped
    // too.
    if (!(n > 0 && !(m_flags & ENTITY_FLAG_USES_COLLISION))) {
        for (int32_t j = 0; j < discs && myData->HasDiscs(); ++j) {
            // A contact counts only if it lifts the hub above where it already is, so among
            // several things under one wheel the highest decides.
            if (!(depths[j] > wheelHubHeight[j]))
                continue;
            wheelHit = true;
            wheelCompression[j] = 0.0f;
            wheelHubHeight[j] = depths[j];
            wheelContacts[j] = discContacts[j];
            wheelLightLevels[j] = discContacts[j].lightingB;
            if (otherVehicle || other->GetType() == ENTITY_TYPE_OBJECT) {
                Track(wheelGroundEntity[j], other);
                // Kept relative to the other entity, so that ProcessWheels can ask for the speed
                // of the ground at this very point.
                wheelGroundOffset[j] = discContacts[j].point - other->GetPosition();
                if (otherVehicle)
                    wheelLightLevels[j] = otherVehicle->wheelLightLevels[j];
            }
            lastSurface = discContacts[j].surfaceB;
            if (other->IsBuilding()) {
                Track(buildingUnder, other);
                constexpr uint64_t kCopied = (1ull << 30) | (1ull << 31);
                m_flags = (m_flags & ~kCopied) | (other->m_flags & kCopied);
            }
        }
    }
    if (n > 0 || wheelHit) {
        NoteContactWith(other);
        if (!other->IsBuilding())
            if (CPhysicalEntity* p = AsPhysical(other))
                p->NoteContactWith(this);
        const CPhysicalEntity* po = AsPhysical(other);
        // Only a hit of the body marks the truck as touching something fixed; wheels resting on a
        // building do not.
        if (n > 0 && (other->IsBuilding() ||
                      (other->GetType() == ENTITY_TYPE_OBJECT && po && (po->m_physicalFlags & PHYS_FIXED))))
            m_flags |= ENTITY_FLAG_TOUCHING_FIXED;
    }
    // Wheel contacts are not counted in the result, since the springs answer them in
    // ProcessWheels.
    return n;
}

void CBigWheelTruckEntity::ProcessWheels()
{
    if (!handling || !m_matrix)
        return;
    const CCarHandling& h = *handling;
    const CPlacementMatrix& m = *m_matrix;
    const float bias = CarHandling::SuspensionBias(h);
    CVec3 offsets[4];
    CVec3 speeds[4];
    float amounts[4] = {};
    for (int32_t j = 0; j < 4; ++j) {
        if (!(wheelCompression[j] < 1.0f))
            continue;
        offsets[j] = wheelContacts[j].point - m.position;
        speeds[j] = GetSpeedAtPoint(offsets[j]);
        // On a moving vehicle or object only the speed relative to it is damped, so the truck can
        // ride along.
        if (const CPhysicalEntity* ground = wheelGroundEntity[j] ? AsPhysical(wheelGroundEntity[j]) : nullptr)
            speeds[j] -= ground->GetSpeedAtPoint(wheelGroundOffset[j]);
        // The bias splits the spring force between the axles: 0.6 gives the front wheels 0.6 and
        // the rear ones 0.4. The resulting amount is kept for the damping pass.
        ApplySpringForce(-m.up, offsets[j], &amounts[j], CarHandling::SuspensionForceLevel(h), wheelCompression[j],
                         IsFront(j) ? bias : 1.0f - bias);
    }
    for (int32_t j = 0; j < 4; ++j) {
        if (!(wheelCompression[j] < 1.0f))
            continue;
        const CVec3& n = wheelContacts[j].normal;
        // Damping follows the ground's normal up to a slope of about 70 degrees; on anything
        // steeper it acts along the truck's own down direction.
        const CVec3 dir = n.z > 0.35f ? -n : -m.up;
        ApplySpringDamping(dir, offsets[j], speeds[j], CarHandling::SuspensionDampingLevel(h), amounts[j]);
    }
    // A wheel sunk onto another vehicle crushes it and presses it down.
    for (int32_t j = 0; j < 4; ++j) {
        const float c = wheelCompression[j];
        CWorldEntity* ground = wheelGroundEntity[j];
        // Crushing starts only when the suspension is pressed in by more than half.
        if (!(c < 1.0f) || !ground || ground->GetType() != ENTITY_TYPE_VEHICLE || !(c < 0.5f))
            continue;
        auto* victim = static_cast<CVehicleEntity*>(ground);
        const CCollisionContact& contact = wheelContacts[j];
        // A compression of 0.2 does damage of 0.04 times the truck's mass, and a fully pressed
        // wheel 0.05 times.
        victim->ApplyImpactDamage(contact.pieceB, this, contact.point, contact.normal, kCrushDamageType,
                                  (1.0f - c) * 0.05f * m_mass);
        if (contact.normal.z > 0.5f) {
            // The negative factor turns the normal around, so the victim is pressed down. The
            // sideways parts count only a quarter, which keeps it from being shoved away.
            const float k = -0.05f * (1.0f - c) * victim->m_mass;
            const CVec3 impulse(contact.normal.x * 0.25f * k, contact.normal.y * 0.25f * k, contact.normal.z * k);
            victim->ApplyImpulse(true, impulse, contact.point - victim->GetPosition());
        }
    }
    // The ground entities are let go after use; CollideWith sets them again for wheels that still
    // stand on something.
    for (CWorldEntity*& ground : wheelGroundEntity)
        Track(ground, static_cast<CWorldEntity*>(nullptr));
}

void CBigWheelTruckEntity::PrepareDraw()
{
    // The cap comes before the front axle below reads this height.
    wheelHubHeight[0] = std::min(wheelHubHeight[0], upperLimit[0]);
    for (int32_t j = 1; j < 4; ++j)
        PlaceWheel(j, 0);
    CCarEntity::PrepareDraw();
    CVehicleModelDef* model = VehicleModel(m_modelIndex);
    CVec3 front(0.0f, 0.0f, 0.0f), rear(0.0f, 0.0f, 0.0f);
    if (model) {
        model->GetWheelPosition(0, &front, 0);
        model->GetWheelPosition(1, &rear, 0);
    }
    // Each axle is aimed between the hubs at its two ends and so tilts when one wheel stands
    // higher than the other.
    AimFrameBetween(partFrames[kFrontAxlePart], false, wheelHubHeight[0], wheelHubHeight[2], front.x, front.y,
                    front.z);
    AimFrameBetween(partFrames[kRearAxlePart], false, wheelHubHeight[1], wheelHubHeight[3], rear.x, rear.y, rear.z);
    // For this model a partAngle of 2500 turns the part by 0.5.
    if (m_modelIndex == 406)
        SetFrameRotation(partFrames[kTippingBodyPart], 0, true, 0.0002f * static_cast<float>(partAngle));
}
