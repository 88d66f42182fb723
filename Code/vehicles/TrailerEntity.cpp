// The trailer: legs, hitching, dollies and the tow links.
#include "Code/vehicles/TrailerEntity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Code/Core/FrameClock.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/WorldGrid.h"
#include "Code/paths/CarRecordings.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"

namespace {

// Extends the car with two front legs, hitching and the tow links. The legs are two extra
// collision lines behind the four wheel lines: ControlStep moves their extension and resets their
// compression, CollideWith records the nearest hits, ProcessWheels turns those into spring and
// friction forces, and PrepareDraw places the leg frame. A standing trailer looks for a tower in
// ProcessDriverControl, and attaching or detaching keeps the links on both vehicles and the status
// in step. Dollies have no legs and steer after their tower instead.
constexpr uint32_t kPhysNoWheelLines = (1u << 12) | (1u << 15);
constexpr int32_t kHitchDummy = 9;

CVehicleModelDef* VehicleModel(int32_t model)
{
    CModelDef* def = CModelDefStore::Get(model);
    return def && def->GetModelType() == MODEL_TYPE_VEHICLE ? static_cast<CVehicleModelDef*>(def) : nullptr;
}

} // namespace

// Legs start fully extended, and a dolly gets kNoLegs instead. The extension is set before the
// probe lines are built, as their layout depends on whether there are legs.
CTrailerEntity::CTrailerEntity(int32_t model, uint8_t creationSource) : CCarEntity(model, creationSource, false)
{
    vehicleKind = 11;
    legCompression[0] = legCompression[1] = 1.0f;
    legFrameRestHeight = 1.0f;
    legExtension = IsDolly(model) ? kNoLegs : 1.0f;
    legEffective = 1.0f;
    BuildWheelProbeLines();
    SetStatus(VEHICLE_STATUS_ABANDONED);
}

void CTrailerEntity::BuildWheelProbeLines()
{
    CCollisionShape* shape = GetCollisionShape();
    if (!HasLegs() || !shape || !handling) {
        CCarEntity::BuildWheelProbeLines();
        return;
    }
    // Room for six lines is made first: 0 to 3 for the wheels, 4 and 5 for the legs. Without it
    // the leg lines below would be written past the array.
    if (!TakeOwnedLines(*shape, 6, false))
        return;
    // The four wheel lines as the car makes them.
    CCarEntity::BuildWheelProbeLines();
    CCollisionShapeData* d = shape->data;
    CCollisionLine* lines = d->Lines();
    const CBoundingBox& box = shape->box;
    // The legs stand at the front corners of the box, left then right, and reach from its top to
    // its bottom until the end heights are worked out below.
    lines[4].Set(CVec3(-box.max.x, box.max.y, box.max.z), CVec3(-box.max.x, box.max.y, box.min.z));
    lines[5].Set(CVec3(box.max.x, box.max.y, box.max.z), CVec3(box.max.x, box.max.y, box.min.z));

    CVehicleModelDef* model = VehicleModel(m_modelIndex);
    CVec3 legFrame;
    if (model && model->GetFramePosition(&legFrame, kLegFramePart))
        legFrameRestHeight = legFrame.z;

    const float wheelHalf = (model ? model->frontWheelScale : 1.0f) * 0.5f;
    const float legY = std::fabs(lines[4].start.y);
    const float wheelY = std::fabs((lines[0].start.y + lines[1].start.y) * 0.5f);
    // Share of the weight on the wheels, by the lever rule around the origin: legs at 4 and wheels
    // at 3 on average give 4/7, leaving 3/7 for the legs. The test avoids dividing by zero.
    const float u = legY + wheelY > 0.0f ? legY / (legY + wheelY) : 0.0f;
    const float bias = CarHandling::SuspensionBias(*handling);
    const float settle = bias != 0.0f ? 1.0f - u / (4.0f * bias) : 1.0f;
    // The distance from the origin down to the ground with the suspension settled; it serves as
    // ride height for front and rear.
    const float v = wheelHalf + suspensionTravel[0] * settle - lines[0].start.z;
    rideHeightFront = rideHeightRear = v;
    // Stretches each leg line below the ground, so that the settled leg is already a little
    // compressed and carries its share. With u at 0.6 and a spring force of 2 the divisor is 0.9,
    // so the ground lies nine tenths down the line.
    for (int32_t k = 4; k < 6; ++k)
        lines[k].end.z = lines[k].start.z - (lines[k].start.z + v) / ((1.0f - u) / (kLegSpringForce * -2.0f) + 1.0f);
    for (float& h : wheelHubHeight)
        h = wheelHalf - v;
}

// Besides the wheels this frees the legs, 1 meaning no contact, and puts them straight into their
// end position: up when towed, down otherwise.
void CTrailerEntity::ClearWheelContacts()
{
    CCarEntity::ClearWheelContacts();
    legCompression[0] = legCompression[1] = 1.0f;
    if (HasLegs())
        legExtension = GetStatus() == VEHICLE_STATUS_TOWED ? 0.0f : 1.0f;
}

// Moves the legs a little each step and prepares the compression for the coming collision tests.
void CTrailerEntity::ControlStep()
{
    CCarEntity::ControlStep();
    if ((m_flags & ENTITY_FLAG_BIT6) || !HasLegs())
        return;
    const float dt = CFrameClock::timeStep;
    const bool towedNow = GetStatus() == VEHICLE_STATUS_TOWED;
    if (towedNow) {
        // Raising the legs fully takes 500 units of time step.
        legExtension = std::max(0.0f, legExtension - 0.002f * dt);
    } else {
        // The first tenth goes down slowly, in 200 units, and the remaining nine tenths take 450.
        if (legExtension < 0.1f)
            legExtension = std::min(0.1f, legExtension + 0.0005f * dt);
        else
            legExtension = std::min(1.0f, legExtension + 0.002f * dt);
        // PrepareDraw treats a motionless trailer as still only when this is nonzero, so zero
        // keeps the leg frame following the legs.
        m_counterByte = 0;
    }
    // A towed trailer keeps a minimum leg length for contact even when the legs are drawn up. The
    // compression starts at this length, so only ground within the leg's present reach counts as a
    // hit.
    legEffective = towedNow ? std::max(legExtension, kTowedLegMinimum) : legExtension;
    legCompression[0] = legCompression[1] = legEffective;
}

// After the car's control, a towed trailer with legs copies its tower's brake, and one without
// legs steers by the difference in heading.
int32_t CTrailerEntity::ProcessDriverControl(uint32_t* driveControlBits)
{
    const int32_t result = CCarEntity::ProcessDriverControl(driveControlBits);
    const uint8_t status = GetStatus();
    if (status == VEHICLE_STATUS_TOWED && tower) {
        if (HasLegs()) {
            brakePedal = tower->brakePedal;
        } else {
            float a = tower->GetHeading() - GetHeading();
            // Wraps the difference into half a turn either way, so the wheels take the short way
            // round: 6.0 becomes about -0.28.
            while (a > kPi)
                a -= 2.0f * kPi;
            while (a < -kPi)
                a += 2.0f * kPi;
            steerAngle = a;
        }
    } else if (status == VEHICLE_STATUS_ABANDONED && (!HasLegs() || legExtension > 0.5f)) {
        HitchAutomatically();
    }
    return result;
}

// Gives the world position of the trailer's front hitch. When it returns false, out is left
// untouched.
bool CTrailerEntity::TowHookPosition(CVec3& out, bool allowDefault, const CVehicleEntity* forTower)
{
    if (forTower && forTower->m_modelIndex == 525)
        return false;
    CVec3 hitch(0.0f, 0.0f, 0.0f);
    if (CVehicleModelDef* model = VehicleModel(m_modelIndex); model && model->structure)
        hitch = model->structure->dummies[kHitchDummy];
    // A hitch dummy at the origin counts as absent. The default point lies one unit ahead of the
    // box and 0.5 above the ground, and is used only if the caller allows it.
    if (hitch == CVec3(0.0f, 0.0f, 0.0f)) {
        if (!allowDefault)
            return false;
        const CCollisionShape* shape = GetCollisionShape();
        hitch = CVec3(0.0f, (shape ? shape->box.max.y : 0.0f) + 1.0f, 0.5f - RideHeight());
    }
    out = MultiplyPoint(GetFullMatrix(), hitch);
    return true;
}

bool CTrailerEntity::TowCouplingPosition(CVec3& out, bool allowDefault, CVehicleEntity*)
{
    // Only a dolly offers a rear coupling by itself; another trailer offers one only when defaults
    // are allowed, as in a snapped attachment.
    if (!allowDefault && !IsDolly(m_modelIndex))
        return false;
    const CCollisionShape* shape = GetCollisionShape();
    out = MultiplyPoint(GetFullMatrix(), CVec3(0.0f, (shape ? shape->box.min.y : 0.0f) + 0.05f, 0.5f - RideHeight()));
    return true;
}

void CTrailerEntity::HitchAutomatically()
{
    if (GetStatus() == VEHICLE_STATUS_TOWED || CCarRecordings::IsPlayingBack(this) || m_modelIndex == 610)
        return;
    CVec3 hitch;
    // Asked without a tower here, just to get the centre of the search; it is asked again for each
    // candidate, as the answer can depend on the tower's model.
    if (!TowHookPosition(hitch, false, nullptr))
        return;
    CWorldEntity* found[16];
    int16_t count = 0;
    CWorldGrid::GatherInRadius(hitch, 10.0f, true, &count, 16, found, false, true, false, false, false);
    for (int16_t i = 0; i < count; ++i) {
        auto* candidate = static_cast<CVehicleEntity*>(found[i]);
        if (candidate == this)
            continue;
        CVec3 coupling;
        if (!TowHookPosition(hitch, false, candidate) || !candidate->TowCouplingPosition(coupling, false, this))
            continue;
        const float dx = coupling.x - hitch.x, dy = coupling.y - hitch.y;
        // The horizontal distance is compared squared and the height on its own. The first vehicle
        // within both limits is taken, not the nearest.
        if (dx * dx + dy * dy < kHitchCaptureHorizontal * kHitchCaptureHorizontal &&
            std::fabs(coupling.z - hitch.z) < kHitchCaptureVertical) {
            AttachToTower(candidate, false);
            return;
        }
    }
}

// Links both vehicles, then either snaps the trailer onto the coupling or lets the tower pull it
// from where it stands. A missing tower or another status returns false before anything is
// changed.
bool CTrailerEntity::AttachToTower(CVehicleEntity* newTower, bool snap)
{
    const uint8_t status = GetStatus();
    if (!newTower || (status != VEHICLE_STATUS_PHYSICS && status != VEHICLE_STATUS_ABANDONED &&
                      status != VEHICLE_STATUS_TOWED))
        return false;
    SetStatus(VEHICLE_STATUS_TOWED);
    // Both directions are set together: the trailer's control reads tower, and collisions use both
    // links to recognise a tow partner.
    Track(tower, newTower);
    Track(newTower->towed, static_cast<CVehicleEntity*>(this));
    // Both leave and rejoin, the trailer first, so their relative order in the moving list follows
    // from this sequence and not from when they began to move.
    LeaveMovingList();
    JoinMovingList();
    newTower->LeaveMovingList();
    newTower->JoinMovingList();
    if (snap) {
        if (HasLegs())
            legExtension = 0.0f;
        CPlacementMatrix& m = GetFullMatrix();
        // The heading is set before the hook is measured, because turning the trailer moves its
        // hook; the shift then brings hook and coupling together.
        m.SetHeadingRotation(newTower->GetHeading());
        CVec3 hook, coupling;
        if (TowHookPosition(hook, true) && newTower->TowCouplingPosition(coupling, true, this))
            m.position += coupling - hook;
        moveSpeed = newTower->moveSpeed;
        SettleOnGround();
    } else {
        newTower->PullTowed(false, false);
    }
    newTower->soundEmitter.OnEvent(113, 0.0f);
    return true;
}

bool CTrailerEntity::DetachFromTower(bool)
{
    if (tower) {
        tower->soundEmitter.OnEvent(114, 0.0f);
        // The tower's link is cleared while the trailer still points to it; the other order would
        // lose the way to it.
        Track(tower->towed, static_cast<CVehicleEntity*>(nullptr));
        Track(tower, static_cast<CVehicleEntity*>(nullptr));
    }
    // The links are already cleared at this point, so false means only that the status wasn't
    // towed.
    if (GetStatus() != VEHICLE_STATUS_TOWED)
        return false;
    SetStatus(VEHICLE_STATUS_ABANDONED);
    return true;
}

// Runs the car's collision with two more lines. Line and sphere counts of the shapes are changed
// for the test and put back afterwards, so a new early return must not skip the restoring.
int32_t CTrailerEntity::CollideWith(CWorldEntity* other, CCollisionContact* contacts)
{
    if (!HasLegs())
        return CCarEntity::CollideWith(other, contacts);
    if (GetStatus() != VEHICLE_STATUS_TRAFFIC)
        vehicleFlags |= 1ull << 24;
    CCollisionShape* mine = GetCollisionShape();
    CCollisionShape* theirs = other->GetCollisionShape();
    if (!mine || !mine->data || !theirs || !m_matrix)
        return 0;
    CCollisionShapeData* myData = mine->data;
    const uint8_t savedLines = myData->numLines;
    // Without lines neither wheels nor legs can rest on a ped.
    if (HasPhys(kPhysNoWheelLines) || other->GetType() == ENTITY_TYPE_PED)
        myData->numLines = 0;
    const bool towPartner = other == tower || other == towed;
    const int16_t savedSpheres[2] = {myData->numSpheres, theirs->data ? theirs->data->numSpheres : int16_t(0)};
    // Coupled vehicles overlap at the hitch, so the spheres of both are left out of the test to
    // keep them from pushing each other apart.
    if (towPartner) {
        myData->numSpheres = 0;
        if (theirs->data)
            theirs->data->numSpheres = 0;
    }
    CCollisionContact lineContacts[CCollisionTests::MAX_LINES_A];
    float lineValues[CCollisionTests::MAX_LINES_A];
    const int32_t lines = std::min<int32_t>(myData->numLines, CCollisionTests::MAX_LINES_A);
    // A value of 1 means that the line hit nothing.
    std::fill(std::begin(lineValues), std::end(lineValues), 1.0f);
    const int32_t n = CCollisionTests::ShapeVsShape(*m_matrix, *mine, other->GetFullMatrix(), *theirs, contacts,
                                                    lineContacts, lineValues, false);
    if (towPartner) {
        myData->numSpheres = savedSpheres[0];
        if (theirs->data)
            theirs->data->numSpheres = savedSpheres[1];
    }
    bool hit = TakeWheelLineHits(other, lines, lineValues, lineContacts, wheelCompression,
                                 CWheelLines{wheelCompression, wheelContacts, wheelGroundEntity, wheelGroundOffset});
    for (int32_t k = 0; k < 2 && 4 + k < lines; ++k) {
        const float f = lineValues[4 + k];
        // Keeps the smallest value over all the entities tested in a step, which is the highest
        // ground under the leg. With a compression of 0.5 so far, a hit at 0.7 is ignored and one
        // at 0.4 is taken.
        if (f < 1.0f && f < legCompression[k]) {
            legCompression[k] = f;
            legContacts[k] = lineContacts[4 + k];
            hit = true;
        }
    }
    myData->numLines = savedLines;

    if (n > 0 || hit) {
        NoteContactWith(other);
        if (!other->IsBuilding())
            if (CPhysicalEntity* p = AsPhysical(other))
                p->NoteContactWith(this);
        const CPhysicalEntity* po = AsPhysical(other);
        if (n > 0 && (other->IsBuilding() ||
                      (other->GetType() == ENTITY_TYPE_OBJECT && po && (po->m_physicalFlags & PHYS_FIXED))))
            m_flags |= ENTITY_FLAG_TOUCHING_FIXED;
    }
    return n;
}

// Adds the legs' forces after the wheels': spring and damping for each touching leg, and friction
// only while the trailer isn't towed.
void CTrailerEntity::ProcessWheels()
{
    CCarEntity::ProcessWheels();
    if (!HasLegs() || !handling || !m_matrix)
        return;
    const CPlacementMatrix& m = *m_matrix;
    CVec3 offsets[2];
    bool touching[2] = {};
    for (int32_t k = 0; k < 2; ++k) {
        // A compression still at the effective length means no hit this step, and legs drawn in to
        // a tenth or less carry nothing.
        if (!(legCompression[k] < legEffective) || !(legEffective > 0.1f))
            continue;
        touching[k] = true;
        const CCollisionContact& c = legContacts[k];
        offsets[k] = c.point - m.position;
        // Pushes along the ground normal when the ground isn't too steep, otherwise along the
        // trailer's own up axis, so a wall doesn't shove it sideways.
        const CVec3 dir = c.normal.z > 0.35f ? -c.normal : -m.up;
        float amount = 0.0f;
        // Dividing by the effective length makes the value relative to the present leg: 0.4 on a
        // leg of 0.8 counts as 0.5. The amount filled in here feeds the damping.
        ApplySpringForce(dir, offsets[k], &amount, kLegSpringForce, legCompression[k] / legEffective, 1.0f);
        ApplySpringDamping(dir, offsets[k], GetSpeedAtPoint(offsets[k]), kLegDamping, amount);
    }
    if (GetStatus() == VEHICLE_STATUS_TOWED)
        return;
    // Standing legs hold the trailer like braked wheels.
    const int32_t kept[2] = {wheelState[0], wheelState[1]};
    const float grip = CarHandling::TractionMultiplier(*handling) * 0.004f * 0.25f;
    const float sharing = static_cast<float>(std::max(1, int32_t(touching[0]) + int32_t(touching[1])));
    for (int32_t k = 0; k < 2; ++k) {
        wheelState[k] = touching[k] ? 0 : 2;
        if (!touching[k])
            continue;
        const CVec3 n = legContacts[k].normal;
        // Forward and side are laid into the contact plane, so friction adds no force along the
        // normal.
        CVec3 fwd = m.forward - n * CVec3::Dot(m.forward, n);
        if (fwd.LengthSquared() > 0.0f)
            fwd.MakeUnit();
        CVec3 side = CVec3::Cross(fwd, n);
        if (side.LengthSquared() > 0.0f)
            side.MakeUnit();
        ApplyWheelFriction(fwd, side, GetSpeedAtPoint(offsets[k]), offsets[k], sharing, k, 0.0f, 1000.0f, grip,
                           wheelState[k], 0);
    }
    wheelState[0] = kept[0];
    wheelState[1] = kept[1];
}

void CTrailerEntity::PrepareDraw()
{
    CCarEntity::PrepareDraw();
    const CCollisionShape* shape = GetCollisionShape();
    SgFrame* leg = partFrames[kLegFramePart];
    const bool still = moveSpeed == CVec3(0.0f, 0.0f, 0.0f) && turnSpeed == CVec3(0.0f, 0.0f, 0.0f) &&
                       m_counterByte != 0;
    if (leg && shape && shape->data && shape->data->numLines >= 5 && !shape->data->HasDiscs() && !still) {
        const CCollisionLine& line = shape->data->Lines()[4];
        SgMatrix* fm = SgFrameGetMatrix(leg);
        if (line.start.y != 0.0f) {
            // The leg frame may stand behind the probe line, so its foot height is blended with
            // the ground height at the origin. Halfway along, with a line foot at -1.2 and a ride
            // height of 1.0, it becomes -1.1.
            const float r = fm->pos.y / line.start.y;
            const float reach = std::min(legExtension, (legCompression[0] + legCompression[1]) * 0.5f);
            const float h = r * (line.start.z + reach * (line.end.z - line.start.z)) - (1.0f - r) * RideHeight();
            fm->pos.z = std::min(h, legFrameRestHeight);
            SgFrameMarkDirty(leg);
        }
    }
    if (m_modelIndex == 610 && m_matrix) {
        // Only forward motion turns the spinner, at a rate capped at 0.1; the remainder keeps the
        // angle from growing without limit.
        const float turn = std::clamp(CVec3::Dot(moveSpeed, m_matrix->forward), 0.0f, 0.1f) * CFrameClock::timeStep;
        spinnerAngle = std::fmod(spinnerAngle - turn, 2.0f * kPi);
        SetFrameRotation(partFrames[kSpinnerFramePart], 0, true, spinnerAngle);
    }
}

float CCarEntity::TrailerPivot(const CVehicleEntity* vehicle)
{
    const auto* trailer = vehicle && vehicle->vehicleKind == 11 ? dynamic_cast<const CTrailerEntity*>(vehicle) : nullptr;
    return trailer ? trailer->legExtension : 0.0f;
}

// Makes sure that the shape has its own line array of the given count and kind. An array that
// already fits is kept with its contents; otherwise the new one is zeroed.
bool CCarEntity::TakeOwnedLines(CCollisionShape& shape, int32_t count, bool discs)
{
    if (!shape.data)
        shape.CreateEmptyData();
    if (!shape.data)
        return false;
    // In a one-block shape the lines lie inside the single allocation and can't be freed alone, so
    // SeparateData must run before the free.
    const bool owned = !(shape.flags & COLSHAPE_ONE_BLOCK);
    CCollisionShapeData* d = shape.data;
    if (owned && d->lines && d->numLines == count && d->HasDiscs() == discs)
        return true;
    shape.SeparateData();
    d = shape.data;
    std::free(d->lines);
    d->lines = std::calloc(static_cast<size_t>(count), discs ? sizeof(CCollisionDisc) : sizeof(CCollisionLine));
    // After a failed allocation the count is 0, so no reader walks a null array. The count is
    // stored in a byte and must stay below 256.
    d->numLines = d->lines ? static_cast<uint8_t>(count) : 0;
    d->dataFlags = static_cast<uint8_t>(discs ? (d->dataFlags | COLDATA_DISCS) : (d->dataFlags & ~COLDATA_DISCS));
    return d->lines != nullptr;
}
