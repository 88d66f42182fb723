/*
 * Finds ledges a ped can grab and carries the ped up onto them or over them. The search tests sets
 * of spheres, placed in the ped's frame, against the buildings, objects and vehicles of nearby
 * sectors, and returns a grab point and heading, kept in the entity's space if it is a vehicle,
 * ped or object. Each Perform turns these back into world space, steers the ped to the offset of
 * its current stage and moves targetStage on as the anims end; currentStage catches up once the
 * next anim is fully blended in. The probe shapes are static, built by the first probe and
 * released by Shutdown.
 */
#include "Code/tasks/ClimbTasks.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PedMind.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HelpWidget.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/TaskSaveRecord.h"
#include "Code/vehicles/VehicleEntity.h"

CCollisionShape CTaskSimpleClimb::ms_ledgeProbe;
CCollisionShape CTaskSimpleClimb::ms_headShape;
CCollisionShape CTaskSimpleClimb::ms_feetShape;
CCollisionShape CTaskSimpleClimb::ms_grabCheck;

namespace {

constexpr int32_t kClimbJump = 128;       // "CLIMB_jump"
constexpr int32_t kClimbIdle = 129;       // "CLIMB_idle"
constexpr int32_t kClimbPull = 130;       // "CLIMB_Pull"
constexpr int32_t kClimbStand = 131;      // "CLIMB_Stand"
constexpr int32_t kClimbStandFinish = 132;   // "CLIMB_Stand_finish"
constexpr int32_t kClimbJumpB = 133;      // "CLIMB_jump_B"
constexpr int32_t kClimbJump2Fall = 134;  // "CLIMB_jump2fall"
constexpr int32_t kIdleAnim = 3;
// Perform waits for a blend amount of exactly 1 before it changes stage, so most stage anims are
// blended in at this very high rate.
constexpr float kAtOnce = 1000.0f;
constexpr uint32_t kClimbHelp = 1024;
constexpr int32_t kTrainKind = 6;
constexpr int32_t kBoatKind = 5;
constexpr float kStillSpeed = 0.1f;
constexpr uint32_t kFixedObjectFlags = 0x40004;
constexpr uint32_t kStaticPhysical = 4;
constexpr uint32_t kExcludedPhysical = 0x40;
constexpr float kFacingLedge = 0.3f;
constexpr float kHorizontal = 0.05f;
constexpr int32_t kAbortPriorityLimit = 70;

struct StageOffset {
    // Distance along the ledge heading: negative is on the near side of the edge, positive is
    // beyond it.
    float back;
    // Height above the grab point; -1.1 in stages 1 and 2 leaves the ped hanging below it.
    float up;
};
// Stages 0..6; stage 0 is never a position.
constexpr StageOffset kStageOffsets[7] = {
    {0.0f, 0.0f}, {-0.4f, -1.1f}, {-0.4f, -1.1f}, {-0.4f, 0.0f}, {0.15f, 1.0f}, {-0.4f, 0.0f}, {0.5f, 0.0f},
};

// Sphere centres (y, z) of the probe shapes; x is 0 for all.
struct ProbeSphere {
    float y;
    float z;
};
// Rows 0.5 apart with spheres of radius 0.4 overlap, so no height between 0 and 3.3 is missed. The
// row order fixes the sphere numbers that JudgeLedgeContact reads.
constexpr float kLedgeHeights[6] = {2.9f, 2.4f, 1.9f, 1.4f, 0.9f, 0.4f};
// The lower spheres follow the body and the upper ones lean 0.6 forward, so the space over the
// edge is tested too.
constexpr ProbeSphere kHeadSpheres[7] = {{0.6f, 1.75f}, {0.6f, 1.3f}, {0.6f, 0.85f}, {0.3f, 0.65f},
                                         {0.0f, 0.5f},  {0.0f, 0.1f}, {0.0f, -0.3f}};
constexpr ProbeSphere kFeetSpheres[6] = {{1.1f, -0.2f}, {1.1f, 0.2f}, {1.1f, 0.6f},
                                         {0.7f, 0.6f},  {0.35f, 0.6f}, {0.0f, 0.6f}};
constexpr float kGrabColumns[4] = {-0.5f, -0.3f, -0.1f, 0.1f};
constexpr float kGrabRows[4] = {0.5f, 0.3f, 0.1f, -0.1f};

bool shapesBuilt = false;

void SetSphere(CCollisionShape& shape, int32_t i, float y, float z, float radius)
{
    // The sphere's own number is stored in place of a surface, so a contact's surfaceA tells which
    // sphere touched.
    const auto index = static_cast<uint8_t>(i);
    shape.data->spheres[i].Set(CVec3(0.0f, y, z), radius, index, index, 0);
}

void Bound(CCollisionShape& shape, const CVec3& centre, float radius, const CVec3& min, const CVec3& max)
{
    // These bounds are written by hand and must enclose the spheres, because TestEntity drops
    // entities by the bounding sphere before any sphere is tested. A larger or moved sphere needs
    // new bounds.
    shape.sphere.Set(centre, radius);
    shape.box.Set(min, max);
    shape.flags |= COLSHAPE_NOT_EMPTY;
}

// The time step counts fiftieths of a second: 1.0 gives 20 ms.
float FrameMsF() { return CFrameClock::timeStep / 50.0f * 1000.0f; }
// Heading 0 faces +y and a quarter turn of +pi/2 faces -x; FacesLedge uses the inverse.
CVec3 Forward(float heading) { return CVec3(-std::sin(heading), std::cos(heading), 0.0f); }
bool UsesEntityFrame(const CWorldEntity* e)
{
    // These kinds can move, so their grab point is stored in their own space and follows them. For
    // the rest it stays in world space.
    const uint8_t t = e->GetType();
    return t == ENTITY_TYPE_VEHICLE || t == ENTITY_TYPE_PED || t == ENTITY_TYPE_OBJECT;
}
float ClipLength(const CAnimBlendAssociation* a) { return a->clip ? a->clip->length : 0.0f; }
bool Playing(const CAnimBlendAssociation* a) { return (a->flags & ANIM_ASSOC_PLAYING) != 0; }
bool EndReachedThisStep(const CAnimBlendAssociation* a)
{
    // Catches the step that crosses the end: with length 0.80, time 0.81 and a step of 0.02, the
    // time before was 0.79, so the answer is true.
    const float length = ClipLength(a);
    return a->currentTime >= length && a->currentTime - a->timeStep < length;
}
float SpeedOf(const CPhysicalEntity* e) { return e->moveSpeed.Length(); }
bool IsStillTrain(const CVehicleEntity* v) { return v->vehicleKind == kTrainKind && SpeedOf(v) < kStillSpeed; }
bool IsFixedObject(const CWorldEntity* e)
{
    // The cast needs a physical entity, so callers check for the object type first.
    const auto* o = static_cast<const CPhysicalEntity*>(e);
    return (e->m_flags & kFixedObjectFlags) != 0 || (o->m_physicalFlags & kStaticPhysical) != 0;
}
bool IsSwimming(const CPedEntity* ped) { return ped->mind && ped->mind->SwimTask(); }

// The search state of one probe.
struct ProbeSearch {
    CPedEntity* ped;
    CCollisionShape* shape;
    // Together with the player's ability this decides whether the higher rows of spheres count.
    bool nearSearch;
    bool anyTest;   // head or feet: the first entity touched answers
    // Tells a probe stopped by an obstacle from one that stopped because it found its answer.
    bool blocked = false;
    uint16_t mark;
    CVec3 point;
    float heading;
    uint8_t surface = 0;
    // The latest accepted entity; a better contact on a later one replaces it.
    CWorldEntity* result = nullptr;
};

// A horizontal contact normal turned away from the ped; true when it then faces along the ped's forward axis.
bool FacesLedge(const CPedEntity* ped, const CCollisionContact& c, bool& horizontal, float& outHeading)
{
    CVec3 n = c.normal;
    // Reported separately so that the caller can tell a flat top, which it may accept, from a wall
    // that faces the wrong way.
    horizontal = n.x > kHorizontal || n.x < -kHorizontal || n.y > kHorizontal || n.y < -kHorizontal;
    if (!horizontal)
        return false;
    const CVec3 away = c.point - ped->GetPosition();
    // For a ped at the origin facing +y and a wall at y = 1 with normal (0, -1, 0), the dot
    // product is -1, so the normal becomes (0, 1, 0) and the heading comes out as 0.
    if (n.x * away.x + n.y * away.y < 0.0f)
        n = n * -1.0f;
    const CPlacementMatrix& m = const_cast<CPedEntity*>(ped)->GetFullMatrix();
    // For unit vectors 0.3 allows about 72 degrees between the ped's facing and the ledge.
    if (CVec3::Dot(n, m.forward) <= kFacingLedge)
        return false;
    outHeading = std::atan2(-n.x, n.y);
    return true;
}

bool EntityCollides(const ProbeSearch& s, CWorldEntity* e)
{
    switch (e->GetType()) {
    case ENTITY_TYPE_BUILDING:
        return true;
    case ENTITY_TYPE_OBJECT:
        // A loose object would give way under the ped, so only a fixed one can hold or block it.
        return IsFixedObject(e) && !(static_cast<CPhysicalEntity*>(e)->m_physicalFlags & kExcludedPhysical);
    case ENTITY_TYPE_VEHICLE: {
        // For head and feet a vehicle of any kind counts as an obstacle or a floor; the ledge
        // search below takes only still trains, and boats for swimmers.
        if (s.anyTest)
            return true;
        const auto* v = static_cast<const CVehicleEntity*>(e);
        return IsStillTrain(v) || (v->vehicleKind == kBoatKind && IsSwimming(s.ped));
    }
    default:
        return false;
    }
}

// Judges the ledge probe's first contact; false when the probe is blocked.
bool JudgeLedgeContact(ProbeSearch& s, CWorldEntity* e, const CCollisionContact& c)
{
    // Spheres 0 to 3 are the column above the ped. Then come three columns of six, top row first,
    // starting at 4, 10 and 16.
    const int32_t u = c.surfaceA;
    // Contact right above the ped, or in the top row of the two nearer columns, means there is no
    // free way up, so the whole probe fails.
    if (u <= 4 || u == 10)
        return false;
    // The top sphere of the farthest column neither blocks nor offers a ledge.
    if (u == 16)
        return true;
    const CPlacementMatrix& m = s.ped->GetFullMatrix();
    // A contact replaces the point found so far only when it is higher or nearer along the ped's
    // forward axis. Returning true keeps the search going without taking it.
    if (!(c.point.z > s.point.z) && !(CVec3::Dot(c.point - s.point, m.forward) < 0.0f))
        return true;
    if (!CSurfaceTable::ms_table.GetFlagBit41(c.surfaceB))
        return true;
    int32_t k = 0;
    // Other peds and swimmers keep k at 0.
    if (s.ped->IsPlayerType() && !IsSwimming(s.ped))
        k = static_cast<int32_t>(CStatTracker::GetAbilityModifier(0));
    // The row at 2.4 counts only in a near search with k below 1: sphere 5 passes with k = 0 and
    // is skipped with k = 1.
    if ((u == 5 || u == 11 || u == 17) && !(k < 1 && s.nearSearch))
        return true;
    // The row at 1.9 is open to k = 0 in both searches, to k = 1 only in a near one, and to no
    // higher k.
    if ((u == 6 || u == 12 || u == 18) && !(k < 1 || (k == 1 && s.nearSearch)))
        return true;

    bool horizontal = false;
    float h = 0.0f;
    if (FacesLedge(s.ped, c, horizontal, h)) {
        s.point = c.point;
        s.heading = h;
        s.surface = c.surfaceB;
        s.result = e;
    } else if (!horizontal) {
        // A flat top has no wall direction, so the ped's own heading stands in for the ledge
        // heading.
        s.point = c.point;
        s.heading = s.ped->heading;
        s.surface = c.surfaceB;
        s.result = e;
    }

    // Grab check: where on this entity the hands go.
    CCollisionShape* theirs = e->GetCollisionShape();
    CPlacementMatrix at;
    // The small grab shape takes the ped's rotation but sits at the contact, so it samples the
    // entity around the point where the ledge was touched.
    at.CopyRows(m);
    at.position = c.point;
    // A second static array is needed because c refers to the one in TestEntity. Being static,
    // neither can serve two probes at once.
    static CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
    CCollisionContact lines[2];
    float values[2] = {1.0f, 1.0f};
    if (theirs &&
        CCollisionTests::ShapeVsShape(at, CTaskSimpleClimb::ms_grabCheck, e->GetFullMatrix(), *theirs, contacts, lines,
                                      values, false) > 0) {
        const CCollisionContact& g = contacts[0];
        if (FacesLedge(s.ped, g, horizontal, h)) {
            s.point = g.point;
            s.heading = h;
            s.surface = g.surfaceB;
            s.result = e;
        } else if (!horizontal) {
            // A flat grab contact refines point and surface; heading and entity stay as judged
            // above.
            s.point = g.point;
            s.surface = g.surfaceB;
        }
    }
    return true;
}

// False when the probe is over: blocked, or a head or feet test touched something.
bool TestEntity(ProbeSearch& s, CWorldEntity* e)
{
    // An entity can be listed in several sectors. The mark lets each probe test it once, and it is
    // set before the filters so that rejected entities are not looked at again either.
    if (e->m_scanMark == s.mark)
        return true;
    e->m_scanMark = s.mark;
    if (!EntityCollides(s, e))
        return true;
    CCollisionShape* theirs = e->GetCollisionShape();
    if (!theirs)
        return true;
    // TestProbe may have moved this matrix to another placement, so the position must be read from
    // here and not taken from elsewhere.
    CPlacementMatrix& pedMatrix = s.ped->GetFullMatrix();
    const CVec3 probeCentre = MultiplyPoint(pedMatrix, s.shape->sphere.centre);
    const CVec3 theirCentre = e->GetBoundingSphereCentre();
    const float reach = s.shape->sphere.radius + theirs->sphere.radius;
    // Compares squared distances, to spare far entities the full sphere test.
    if ((theirCentre - probeCentre).LengthSquared() > reach * reach)
        return true;

    // A boat's spheres are left out of the test.
    int16_t keptSpheres = 0;
    const bool boat = e->GetType() == ENTITY_TYPE_VEHICLE &&
                      static_cast<CVehicleEntity*>(e)->vehicleKind == kBoatKind && theirs->data;
    if (boat) {
        // The count is changed in place on the entity's shape, so it has to be put back before any
        // path leaves this function.
        keptSpheres = theirs->data->numSpheres;
        theirs->data->numSpheres = 0;
    }
    static CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
    CCollisionContact lines[2];
    float values[2] = {1.0f, 1.0f};
    const int32_t n =
        CCollisionTests::ShapeVsShape(pedMatrix, *s.shape, e->GetFullMatrix(), *theirs, contacts, lines, values, false);
    if (boat)
        theirs->data->numSpheres = keptSpheres;
    if (n <= 0)
        return true;
    // Head and feet tests ask only whether something is there, so the first touch ends the probe.
    if (s.anyTest) {
        s.result = e;
        return false;
    }
    // Just the first contact of each entity is judged.
    if (!JudgeLedgeContact(s, e, contacts[0])) {
        s.blocked = true;
        return false;
    }
    return true;
}

bool TestEntityList(ProbeSearch& s, CEntityListNode* list)
{
    // A false from TestEntity is passed up, which ends the sector loops in TestProbe as well.
    for (CEntityListNode* n = list; n; n = n->next)
        if (!TestEntity(s, static_cast<CWorldEntity*>(n->item)))
            return false;
    return true;
}

bool TestEntityList(ProbeSearch& s, CEntityDListNode* list)
{
    for (CEntityDListNode* n = list; n; n = n->next)
        if (!TestEntity(s, static_cast<CWorldEntity*>(n->item)))
            return false;
    return true;
}

} // namespace

// ---- Probe shapes ----

void CTaskSimpleClimb::BuildProbeShapes()
{
    if (shapesBuilt)
        return;
    shapesBuilt = true;

    // 4 spheres above the ped plus 3 columns of 6.
    ms_ledgeProbe.AllocateData(22, 0, 0, 0, 0, false);
    const float nearHeights[4] = {1.2f, 1.7f, 2.2f, 2.5f};
    for (int32_t i = 0; i < 4; ++i)
        SetSphere(ms_ledgeProbe, i, -0.06f, nearHeights[i], 0.4f);
    const float columns[3] = {0.5f, 1.0f, 1.5f};
    // Column 0 gets numbers 4 to 9, column 1 gets 10 to 15 and column 2 gets 16 to 21.
    // JudgeLedgeContact depends on this numbering, so a change here needs one there.
    for (int32_t c = 0; c < 3; ++c)
        for (int32_t r = 0; r < 6; ++r)
            SetSphere(ms_ledgeProbe, 4 + 6 * c + r, columns[c], kLedgeHeights[r], 0.4f);
    Bound(ms_ledgeProbe, CVec3(0.0f, 0.75f, 1.65f), 2.02f, CVec3(-0.4f, -0.46f, 0.0f), CVec3(0.4f, 1.9f, 3.3f));

    ms_headShape.AllocateData(7, 0, 0, 0, 0, false);
    for (int32_t i = 0; i < 7; ++i)
        SetSphere(ms_headShape, i, kHeadSpheres[i].y, kHeadSpheres[i].z, 0.35f);
    Bound(ms_headShape, CVec3(0.0f, 0.3f, 0.7f), 1.5f, CVec3(-0.35f, -0.35f, -0.65f), CVec3(0.35f, 0.95f, 2.1f));

    ms_feetShape.AllocateData(6, 0, 0, 0, 0, false);
    for (int32_t i = 0; i < 6; ++i)
        SetSphere(ms_feetShape, i, kFeetSpheres[i].y, kFeetSpheres[i].z, 0.3f);
    Bound(ms_feetShape, CVec3(0.0f, 0.5f, 0.1f), 1.15f, CVec3(-0.35f, -0.35f, -0.6f), CVec3(0.35f, 1.3f, 0.85f));

    ms_grabCheck.AllocateData(16, 0, 0, 0, 0, false);
    for (int32_t c = 0; c < 4; ++c)
        for (int32_t r = 0; r < 4; ++r)
            SetSphere(ms_grabCheck, 4 * c + r, kGrabColumns[c], kGrabRows[r], 0.3f);
    Bound(ms_grabCheck, CVec3(0.0f, -0.2f, 0.2f), 0.9f, CVec3(-0.3f, -0.8f, -0.4f), CVec3(0.3f, 0.4f, 0.8f));
}

void CTaskSimpleClimb::Shutdown()
{
    // Does nothing when no probe has run. A later probe builds the shapes again.
    if (!shapesBuilt)
        return;
    for (CCollisionShape* shape : {&ms_ledgeProbe, &ms_headShape, &ms_feetShape, &ms_grabCheck})
        shape->RemoveData();
    shapesBuilt = false;
}

// ---- Ledge search ----

CWorldEntity* CTaskSimpleClimb::TestProbe(CPedEntity* ped, CVec3& point, float& ledgeHeading, uint8_t& surfaceKind,
                                          bool nearSearch, bool headTest, bool feetTest, const CVec3* placement)
{
    BuildProbeShapes();
    CPlacementMatrix& m = ped->GetFullMatrix();
    // The ped's real matrix is moved for the length of the test, so the old position has to be
    // restored before every return; there is no exit between here and that step.
    const CVec3 kept = m.position;
    if (placement)
        m.position = *placement;

    ProbeSearch s{};
    s.ped = ped;
    // The head shape wins if both tests are asked for.
    s.shape = headTest ? &ms_headShape : (feetTest ? &ms_feetShape : &ms_ledgeProbe);
    s.nearSearch = nearSearch;
    s.anyTest = headTest || feetTest;
    // A fresh value, so that marks left by earlier scans do not hide entities from this one.
    s.mark = CWorldGrid::ClaimScanValue();
    // Starts 10 ahead of the ped, so that a first contact within the probe's reach counts as
    // nearer.
    s.point = m.position + m.forward * 10.0f;
    s.heading = ledgeHeading;
    s.surface = surfaceKind;

    // The ledge probe's sphere picks the sectors for all three shapes; seen from above it encloses
    // the other two.
    const CVec3 centre = MultiplyPoint(m, ms_ledgeProbe.sphere.centre);
    const float r = ms_ledgeProbe.sphere.radius;
    const int32_t x0 = CWorldGrid::ClampSector(CWorldGrid::SectorColumn(centre.x - r));
    const int32_t x1 = CWorldGrid::ClampSector(CWorldGrid::SectorColumn(centre.x + r));
    const int32_t y0 = CWorldGrid::ClampSector(CWorldGrid::SectorRow(centre.y - r));
    const int32_t y1 = CWorldGrid::ClampSector(CWorldGrid::SectorRow(centre.y + r));
    bool going = true;
    for (int32_t y = y0; going && y <= y1; ++y) {
        for (int32_t x = x0; going && x <= x1; ++x) {
            going = TestEntityList(s, CWorldGrid::GetSector(x, y)->buildings);
            CRepeatSector* repeat = CWorldGrid::GetRepeatSector(x, y);
            if (going)
                going = TestEntityList(s, repeat->objects);
            // Vehicles are tried only while no building or object has been found.
            if (going && !s.result)
                going = TestEntityList(s, repeat->vehicles);
        }
    }
    m.position = kept;
    // A blocked probe leaves the caller's point, heading and surface as they were.
    if (s.blocked)
        return nullptr;

    point = s.point;
    ledgeHeading = s.heading;
    surfaceKind = s.surface;
    // Head and feet probes keep world values. A ledge on a movable entity is stored relative to
    // it, which WorldGrabPoint later undoes.
    if (s.result && !s.anyTest && UsesEntityFrame(s.result)) {
        CPlacementMatrix& em = s.result->GetFullMatrix();
        point = MultiplyDirectionTransposed(point - em.position, em);
        ledgeHeading -= s.result->GetHeading();
    }
    return s.result;
}

CWorldEntity* CTaskSimpleClimb::FindClimbableEntity(CPedEntity* ped, CVec3& point, float& ledgeHeading,
                                                    uint8_t& surfaceKind, bool nearSearch)
{
    CWorldEntity* found = TestProbe(ped, point, ledgeHeading, surfaceKind, nearSearch, false, false, nullptr);
    if (!found)
        return nullptr;
    CVec3 world = point;
    float worldHeading = ledgeHeading;
    if (UsesEntityFrame(found)) {
        // Back to world space, since the placement for the head test is a world position.
        world = MultiplyPoint(found->GetFullMatrix(), point);
        worldHeading += found->GetHeading();
    }
    // The same place as stage 3, 0.4 short of the edge at ledge height, where the ped will be when
    // it starts to stand up.
    const CVec3 stand = world - Forward(worldHeading) * 0.4f;
    CVec3 scratchPoint;
    float scratchHeading = 0.0f;
    uint8_t scratchSurface = 0;
    if (TestProbe(ped, scratchPoint, scratchHeading, scratchSurface, nearSearch, true, false, &stand)) {
        // This special heading tells the caller that a ledge was found but has no room above it,
        // unlike a plain miss.
        ledgeHeading = kNoHeadRoom;
        return nullptr;
    }
    return found;
}

// ---- The climb step ----

CTaskSimpleClimb::CTaskSimpleClimb(CWorldEntity* climbed, const CVec3& point, uint8_t surfaceKind, int8_t heightClass,
                                   bool isForced, float ledgeHeading)
    : forced(isForced), targetStage(heightClass), surface(surfaceKind), heading(ledgeHeading), grabPoint(point)
{
    // Tracking registers the address of this member, so the destructor has to unregister it before
    // the memory goes.
    if (climbed)
        entity = climbed->TrackPointer(&entity);
    CHelpWidget::NotifyAction(kClimbHelp);
}

CTaskSimpleClimb::~CTaskSimpleClimb()
{
    if (entity)
        entity->UntrackPointer(&entity);
    // The anim can outlive the task, and its callback still holds the task's pointer.
    if (anim)
        anim->SetDeleteCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
}

CTask* CTaskSimpleClimb::Duplicate() const
{
    // The stage reached so far becomes the copy's height class, but the anim is not shared.
    return new CTaskSimpleClimb(entity, grabPoint, surface, targetStage, forced, heading);
}

void CTaskSimpleClimb::WriteSave() const
{
    CTaskSaveRecord::WriteTypeId(*this);
    if (!CTaskSaveRecord::MatchesType(*this, 254))
        return;
    // The order and width of these fields are the save format, so a reader must follow them
    // exactly.
    CTaskSaveRecord::WriteEntityRef(entity, CTaskSaveRecord::KINDS_VEHICLE_PED_OBJECT);
    CTaskSaveRecord::WriteVec3(grabPoint);
    CTaskSaveRecord::WriteF32(heading);
    CTaskSaveRecord::WriteU8(surface);
    CTaskSaveRecord::WriteU8(static_cast<uint8_t>(targetStage));
    CTaskSaveRecord::WriteU8(forced ? 1 : 0);
}

void CTaskSimpleClimb::OnAnimDeleted(CAnimBlendAssociation*, void* task)
{
    // Without this the task would keep a dead pointer. With the anim null, the next Perform starts
    // the stage anim again.
    static_cast<CTaskSimpleClimb*>(task)->anim = nullptr;
}

CVec3 CTaskSimpleClimb::StageOffsetPoint(const CVec3& point, float h, float back, float up)
{
    // With heading 0, back 0.15 and up 1.0 (stage 4), the result lies 0.15 further along +y and
    // 1.0 higher.
    return point + Forward(h) * back + CVec3(0.0f, 0.0f, up);
}

CVec3 CTaskSimpleClimb::WorldGrabPoint(float& worldHeading) const
{
    worldHeading = heading;
    if (entity && UsesEntityFrame(entity)) {
        // Worked out anew on each call, so the ped keeps to a ledge that moves or turns.
        worldHeading += entity->GetHeading();
        return MultiplyPoint(entity->GetFullMatrix(), grabPoint);
    }
    return grabPoint;
}

void CTaskSimpleClimb::DropAnim(float blendSpeed)
{
    if (!anim)
        return;
    // A negative rate fades the anim out. The callback is removed because the task may end before
    // the fade does.
    anim->blendDelta = blendSpeed;
    anim->SetDeleteCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
}

void CTaskSimpleClimb::ClearExempt(CPedEntity* ped) const
{
    // Another entity the ped may be ignoring is left alone.
    if (entity && ped->ignoredEntity == entity)
        ped->ignoredEntity = nullptr;
}

bool CTaskSimpleClimb::EntityServes() const
{
    // The pointer is tracked, so a null here also covers an entity removed during the climb.
    if (!entity)
        return false;
    if (entity->GetType() == ENTITY_TYPE_VEHICLE) {
        const auto* v = static_cast<const CVehicleEntity*>(entity);
        // Trains can be climbed while nearly still; one that moves off sheds the ped.
        return !(v->vehicleKind == kTrainKind && SpeedOf(v) > kStillSpeed);
    }
    if (entity->GetType() == ENTITY_TYPE_OBJECT)
        return IsFixedObject(entity);
    return true;
}

bool CTaskSimpleClimb::FeetFindFloor(CPedEntity* ped, const CVec3& at) const
{
    CVec3 p;
    float h = 0.0f;
    uint8_t s = 0;
    return TestProbe(ped, p, h, s, false, false, true, &at) != nullptr;
}

bool CTaskSimpleClimb::HeadTouches(CPedEntity* ped, const CVec3& at) const
{
    CVec3 p;
    float h = 0.0f;
    uint8_t s = 0;
    return TestProbe(ped, p, h, s, false, true, false, &at) != nullptr;
}

void CTaskSimpleClimb::LetGo(CPedEntity* ped) { RequestAbort(ped, ABORT_URGENCY_URGENT, nullptr); }

bool CTaskSimpleClimb::RequestAbort(CPedEntity* ped, AbortUrgency, const CEvent* event)
{
    // An event of priority 70 or less is refused while the ped has health; one of 71 is accepted.
    // Without an event the climb ends whatever the urgency, which is what LetGo relies on.
    if (event && event->PriorityLevel() <= kAbortPriorityLimit && ped->health > 0.0f)
        return false;
    DropAnim(-4.0f);
    ped->moveSpeed = CVec3(0.0f, 0.0f, -0.05f);
    // The next Perform sees this and ends the task.
    done = true;
    return true;
}

void CTaskSimpleClimb::StartStageAnim(CPedEntity* ped)
{
    SgClump* clump = ped->GetClump();
    // Both are noted before the pointer is dropped, because they choose the next anim and its
    // blend rate.
    const bool hadAnim = anim != nullptr;
    const int32_t previousId = anim ? anim->animId : -1;
    if (anim)
        anim->SetDeleteCallback(CDefaultAnimCallback::DefaultAnimCB, nullptr);
    anim = nullptr;
    restartAnim = false;
    if (!clump)
        return;

    switch (targetStage) {
    case 1:
        // The first start jumps for the ledge; a restart in the same stage means the jump is over
        // and the ped hangs.
        anim = hadAnim ? AnimClumpBlendAnimation(clump, 0, kClimbIdle, 4.0f)
                       : AnimClumpBlendAnimation(clump, 0, kClimbJump, 8.0f);
        currentStage = 1;
        break;
    case 2:
        // Entered at stage 2 without hanging first, the climb skips the pull. The stand anim is
        // loaded but paused, and Perform lets it run once the ped has reached the ledge.
        if (currentStage == 0) {
            anim = AnimClumpBlendAnimation(clump, 0, kClimbStand, 4.0f);
            if (anim)
                anim->flags &= static_cast<uint16_t>(~ANIM_ASSOC_PLAYING);
            targetStage = 3;
            currentStage = 3;
        } else {
            anim = AnimClumpBlendAnimation(clump, 0, kClimbPull, kAtOnce);
            // The pull starts from the same offset as hanging, so the stage can change without
            // waiting for the blend.
            currentStage = 2;
        }
        break;
    case 3:
        anim = AnimClumpBlendAnimation(clump, 0, kClimbStand, kAtOnce);
        // The ped still stands at the old stage's offset, so currentStage must wait until the new
        // anim has full weight.
        advancePending = true;
        break;
    case 5:
        anim = AnimClumpBlendAnimation(clump, 0, kClimbJumpB, previousId == kClimbStand ? 16.0f : kAtOnce);
        advancePending = true;
        break;
    case 4:
    case 6:
        // The idle goes in first so that the ped has a pose to return to when the climb anim
        // fades, and the move state is reset to match it.
        AnimClumpBlendAnimation(clump, ped->animGroup, kIdleAnim, kAtOnce);
        ped->currentMoveState = 1;
        ped->RequestMoveState(1);
        ped->UpdateMoveAnim();
        if (ped->playerData)
            ped->playerData->moveBlend = 0.0f;
        anim = AnimClumpBlendAnimation(clump, 0, targetStage == 4 ? kClimbStandFinish : kClimbJump2Fall, kAtOnce);
        advancePending = true;
        break;
    default:
        break;
    }
    if (!anim)
        return;
    anim->SetDeleteCallback(OnAnimDeleted, this);
    // The player's ability sets the pace of the three effort anims. A stand anim that starts
    // paused does not get it.
    if (ped->IsPlayerType() && Playing(anim) &&
        (anim->animId == kClimbPull || anim->animId == kClimbStand || anim->animId == kClimbJumpB))
        anim->speed = CStatTracker::GetAbilityModifier(1);
}

bool CTaskSimpleClimb::Perform(CPedEntity* ped)
{
    if (done) {
        ClearExempt(ped);
        return true;
    }
    if (!EntityServes()) {
        LetGo(ped);
        return true;
    }
    // The ped hangs against the vehicle's body, so the two must not push each other apart.
    if (entity->GetType() == ENTITY_TYPE_VEHICLE)
        ped->ignoredEntity = entity;

    // Covers the first call, a change of stage and an anim deleted from outside.
    if (!anim || restartAnim) {
        StartStageAnim(ped);
        if (ped->IsPlayerType()) {
            if (targetStage == 2)
                ped->Speak(354);
            else if (targetStage == 3)
                ped->Speak(355);
        }
    }

    float worldHeading = 0.0f;
    const CVec3 grab = WorldGrabPoint(worldHeading);
    bool snap = false;
    // Up to now the anim carried the body while the ped's position stayed behind. With the next
    // anim at full weight the position jumps to the new offset in the same step, so the body seems
    // not to move.
    if (advancePending && anim && anim->blendAmount == 1.0f) {
        advancePending = false;
        currentStage = targetStage;
        snap = true;
    }

    // Keeps the table index in range.
    const int32_t stage = std::clamp<int32_t>(currentStage, 0, 6);
    const CVec3 target = StageOffsetPoint(grab, worldHeading, kStageOffsets[stage].back, kStageOffsets[stage].up);
    const bool movable = entity->IsPhysical();
    // The entity's speed at the target is added to the ped's own, so it rides along.
    const CVec3 entitySpeed = movable ? static_cast<CPhysicalEntity*>(entity)->GetSpeedAtPoint(target)
                                      : CVec3(0.0f, 0.0f, 0.0f);
    CPlacementMatrix& m = ped->GetFullMatrix();

    if (!snap) {
        ped->SetPedFlag(PED_FLAG_ON_GROUND, false);
        const CVec3 toTarget = target - m.position;
        // A zero step would divide by zero below.
        const float step = CFrameClock::timeStep > 0.0f ? CFrameClock::timeStep : 1.0f;
        // Squared, so close means within about 0.32. The whole gap is then covered in one step.
        if (toTarget.LengthSquared() < 0.1f) {
            ped->moveSpeed = toTarget * (1.0f / step) + entitySpeed;
            if (anim && !Playing(anim) && targetStage == 3) {
                // A vehicle is taken to have a floor; elsewhere the feet must find one. If not,
                // the ped vaults over with stage 5 instead of standing up.
                if (entity->GetType() == ENTITY_TYPE_VEHICLE ||
                    FeetFindFloor(ped, StageOffsetPoint(grab, worldHeading, kStageOffsets[3].back,
                                                        kStageOffsets[3].up))) {
                    anim->flags |= ANIM_ASSOC_PLAYING;
                } else {
                    targetStage = 5;
                    restartAnim = true;
                }
            }
        } else {
            // Farther out, the ped covers a quarter of the gap, at most 0.2 per unit of time step:
            // a gap of 2 at step 1 gives 0.5, cut to 0.2.
            CVec3 move = toTarget * 0.25f;
            const float limit = 0.2f * step;
            const float length = move.Length();
            if (length > limit)
                move = move * (limit / length);
            ped->moveSpeed = move * (1.0f / step) + entitySpeed;
            if (!anim || !Playing(anim) || anim->animId == kClimbIdle) {
                // Counts time spent away from the target without a working climb anim, and stops
                // at 65535 so that it cannot wrap.
                hangTimer = static_cast<uint16_t>(std::min(65535.0f, hangTimer + FrameMsF()));
                // A hanging ped gives up after 500 ms out of place, one still on its way after
                // 1000 ms.
                const uint16_t limitMs = anim && anim->animId == kClimbIdle ? 500 : 1000;
                if (hangTimer > limitMs) {
                    gaveUp = true;
                    LetGo(ped);
                    // A push away from the wall, scaled by mass so that heavy and light peds gain
                    // the same speed.
                    ped->ApplyMoveImpulse(m.forward * (ped->m_mass * -0.1f));
                    return true;
                }
            }
        }
    } else {
        m.position = target;
        ped->moveSpeed = entitySpeed;
        // Stages 4 and 6 are the two ends of a climb: on top of the ledge, or past it and falling.
        if (currentStage == 4 || currentStage == 6) {
            done = true;
            ped->SetPedFlag(PED_FLAG_FALLING, false);
            ped->SetPedFlag(PED_FLAG_LANDING, false);
            if (currentStage == 4) {
                ped->moveSpeed = m.forward * 0.05f + CVec3(0.0f, 0.0f, -0.01f);
                // Only the ped on top is on the ground; after a vault it must drop first.
                ped->SetPedFlag(PED_FLAG_ON_GROUND, true);
            } else {
                ped->moveSpeed = m.forward * 0.02f + CVec3(0.0f, 0.0f, -0.05f);
            }
            ped->SetPedFlag(PED_FLAG_WAS_ON_GROUND, true);
            if (ped->IsPlayerType())
                CGlobalEventQueue::Instance()->Post(CEventNoise(ped, 50.0f), 0);
            DropAnim(-8.0f);
            ClearExempt(ped);
            return true;
        }
    }

    // Stage advance once the anim is fully in.
    if (anim && anim->blendAmount == 1.0f) {
        // Other peds have no pad, so they go on from jump and idle only when the climb is forced.
        CControlPad* pad = ped->IsPlayerType() ? ped->GetControlPad() : nullptr;
        const auto jumpTapped = [&] { return pad && pad->IsJumpTapped(); };
        const auto forward = [&] { return pad && pad->IsMoveForwardPressed(); };
        const float length = ClipLength(anim);
        bool advance = false;
        switch (anim->animId) {
        case kClimbJump:
            if (EndReachedThisStep(anim)) {
                advance = forced || jumpTapped() || forward();
                // Restarts either way: with no advance stage 1 goes over to hanging, with one the
                // pull follows.
                restartAnim = true;
            }
            break;
        case kClimbIdle:
            advance = forced || jumpTapped() || forward();
            break;
        case kClimbPull:
        case kClimbStand:
            // An exact comparison, which depends on the time being held at the clip's length when
            // it ends.
            advance = anim->currentTime == length;
            break;
        case kClimbJumpB:
            advance = EndReachedThisStep(anim);
            break;
        default:
            advance = anim->currentTime == length && ((pad && pad->IsJumpPressed()) || forced);
            break;
        }
        if (advance) {
            // Stages go up by one: 1, 2, 3, 4 for standing up, and 5, 6 for a vault, which is
            // entered by setting 5 directly.
            ++targetStage;
            restartAnim = true;
        }
    }

    // Letting go.
    const CVec3 standPoint = StageOffsetPoint(grab, worldHeading, kStageOffsets[3].back, kStageOffsets[3].up);
    CControlPad* pad = ped->IsPlayerType() ? ped->GetControlPad() : nullptr;
    if (pad && pad->IsMoveBackPressed()) {
        // This sets done but does not return, so the task ends on the next call.
        LetGo(ped);
    } else if ((currentStage == 3 || currentStage == 5) && anim && Playing(anim)) {
        // Checked while the body rises, because something may have moved over the ledge since the
        // search.
        if (HeadTouches(ped, standPoint))
            LetGo(ped);
    } else if (currentStage <= 2 && targetStage == 3 && entity->GetType() != ENTITY_TYPE_VEHICLE) {
        // Checked before the stand anim starts, so a ledge too thin to stand on turns into a vault
        // without a false start.
        if (!FeetFindFloor(ped, standPoint))
            targetStage = 5;
    }

    ped->heading = worldHeading;
    ped->desiredHeading = worldHeading;
    // Saved and written back around the rebuild, so that only the rotation changes.
    const CVec3 position = m.position;
    m.SetHeadingRotation(worldHeading);
    m.position = position;
    return false;
}

void CTaskSimpleClimb::GetCameraTarget(CPedEntity* ped, CVec3& out) const
{
    // Stays the answer for hanging, jumping and anims without a path below.
    out = ped->GetPosition();
    if (!anim || anim->animId < 121 || anim->animId > kClimbJump2Fall)
        return;
    const float length = ClipLength(anim);
    // The ped's position stands still during a stage anim while the body moves, so the camera
    // follows a point between two stage offsets. Halfway through the pull, p = 0.5 puts it at
    // -0.55 up.
    const float p = length > 0.0f ? anim->currentTime / length : 0.0f;
    StageOffset from{};
    StageOffset to{};
    switch (anim->animId) {
    case 121:
    case kClimbJump2Fall:
        from = to = {0.5f, 0.0f};
        break;
    case kClimbPull:
        from = {-0.4f, -1.1f};
        to = {-0.4f, 0.0f};
        break;
    case kClimbStand:
        from = {-0.4f, 0.0f};
        to = {0.15f, 1.0f};
        break;
    case kClimbStandFinish:
        from = to = {0.15f, 1.0f};
        break;
    case kClimbJumpB:
        from = {-0.4f, 0.0f};
        to = {0.5f, 0.0f};
        break;
    default:
        return;
    }
    float worldHeading = 0.0f;
    const CVec3 grab = WorldGrabPoint(worldHeading);
    out = StageOffsetPoint(grab, worldHeading, from.back + (to.back - from.back) * p, from.up + (to.up - from.up) * p);
}

void CTaskSimpleClimb::AdjustCamera(CPedEntity* ped, float pitch, float cameraHeading, float& pitchChange,
                                    float& turnRate)
{
    constexpr float kPi = 3.14159265f;
    constexpr float kQuarter = kPi / 2.0f;
    if (!anim)
        return;
    if (anim->animId == kClimbIdle) {
        // The angle between the camera and the line a quarter turn from the ped's heading, brought
        // into -pi to pi so that the comparisons below hold.
        float d = ped->heading - kQuarter - cameraHeading;
        while (d > kPi)
            d -= 2.0f * kPi;
        while (d < -kPi)
            d += 2.0f * kPi;
        // More than 0.2 past a quarter turn, the camera is turned back at 0.02. Inside that margin
        // only a turn further out is stopped, which avoids jitter at the limit.
        if (d > kQuarter + 0.2f)
            turnRate = 0.02f;
        else if (d > kQuarter && turnRate < 0.0f)
            turnRate = 0.0f;
        else if (d < -(kQuarter + 0.2f))
            turnRate = -0.02f;
        else if (d < -kQuarter && turnRate > 0.0f)
            turnRate = 0.0f;
    } else if (anim->animId == kClimbJumpB) {
        // Negative means not measured yet, so the ground is traced once and the result kept.
        if (dropHeight < 0) {
            float worldHeading = 0.0f;
            const CVec3 grab = WorldGrabPoint(worldHeading);
            const CVec3 landing = StageOffsetPoint(grab, worldHeading, kStageOffsets[6].back, kStageOffsets[6].up);
            CCollisionContact ground{};
            CWorldEntity* hit = nullptr;
            // Looks down to 3 below the landing point.
            if (CWorldGrid::TraceVertical(landing, ground, hit, true, true, false, true, false, landing.z - 3.0f)) {
                // Tenths beyond the first unit of drop: ground 2.0 below gives 10, ground 0.5
                // below gives -5, raised to 0. No ground counts as the full 20.
                const float tenths = (landing.z - ground.point.z - 1.0f) * 10.0f;
                dropHeight = static_cast<int8_t>(std::clamp(tenths, 0.0f, 20.0f));
            } else {
                dropHeight = 20;
            }
        }
        // From a drop of about 1.9 the camera tips down to -0.6 to show the fall; for less it goes
        // to -0.1.
        const float limit = dropHeight > 8 ? -0.6f : -0.1f;
        // Takes off 5 percent of the excess per call, at most 0.05: pitch -0.2 against limit -0.6
        // gives -0.02.
        if (pitch > limit)
            pitchChange = std::max(-0.05f, (pitch - limit) * -0.05f);
    }
}
