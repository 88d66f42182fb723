/*
 * Gives physical entities their motion, their contact records and their place in the sector grid.
 * Impulses and springs change the speeds at once, while friction gathers in separate corrections
 * that ControlStep folds in before it adds gravity and air resistance; ApplySpeed carries the
 * matrix along. The shared CFrameClock::timeStep drives this, and ApplySpeed shortens it for
 * partial steps and puts it back. For the grid, an entity's own link list mirrors its nodes in the
 * cell lists, so both must change together; big entities use the CWorldEntity routines instead.
 */
#include "Code/Core/AttributeZones.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/PhysicalEntity.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneLights.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/RealTimeShadows.h"

// Multiplies the drag of vehicle kinds 0 and 9 in ApplyAirResistance while the player's zone flags
// contain 0x4000.
float CPhysicalEntity::ms_zoneAirResistanceFactor = 2.5f;
float CPhysicalEntity::ms_lightMixWeight = 0.5f;
float CPhysicalEntity::ms_separationDamping = 0.707f;
float CPhysicalEntity::ms_substepElasticityFactor = 2.0f;
float CPhysicalEntity::ms_restingUpZ = 0.3f;
float CPhysicalEntity::ms_restingMoveSq = 0.02f;
float CPhysicalEntity::ms_restingTurnSq = 0.01f;
float CPhysicalEntity::ms_vehicleFrictionFactor = 150.0f;
float CPhysicalEntity::ms_pairFrictionFactor = 1.0f;
float CPhysicalEntity::ms_softDepthCap = 0.5f;
float CPhysicalEntity::ms_softStiffness = 2.0f;
float CPhysicalEntity::ms_softDamping = 0.95f;
float CPhysicalEntity::ms_softDampingUpright = 1.05f;
float CPhysicalEntity::ms_wheelDamping = 0.4f;
int32_t CPhysicalEntity::ms_cueBallModel = -1;
int32_t CPhysicalEntity::ms_fireHydrantModel = -1;
int32_t CPhysicalEntity::ms_parkingMeterModel = -1;
int32_t CPhysicalEntity::ms_parkingMeterGModel = -1;

namespace {

// Downward speed gained per unit of time step.
constexpr float kGravity = 0.008f;
// Largest swing to either side of the rest heading, in radians: 0.6 pi, or 108 degrees.
constexpr float kSwingLimit = 1.8849558f;

float Step() { return CFrameClock::timeStep; }
// The floor keeps the step positive, so a partial step that comes out as zero or negative still
// runs as a tiny one.
void SetStep(float s) { CFrameClock::timeStep = std::max(s, 0.00001f); }

// 1 / x, or 0 for a term that is not positive (an immovable entity receives nothing).
float SafeInverse(float x) { return x > 0.0f ? 1.0f / x : 0.0f; }

// A base below zero has no real power; it damps to a standstill instead of producing NaN.
float DampPower(float base, float step) { return std::pow(std::max(base, 0.0f), step); }

// Angle about the vertical axis, 0 when forward is +y and pi / 2 when it is -x. It jumps between
// pi and -pi, so callers must unwrap it before they compare headings.
float Heading(const CPlacementMatrix& m) { return std::atan2(-m.forward.x, m.forward.y); }

// Other types have no list here and get null, on which the callers stop linking.
CEntityDListNode** ListOfCell(CRepeatSector* cell, uint8_t type)
{
    switch (type) {
    case ENTITY_TYPE_VEHICLE: return &cell->vehicles;
    case ENTITY_TYPE_PED: return &cell->peds;
    case ENTITY_TYPE_OBJECT: return &cell->objects;
    default: return nullptr;
    }
}

// Puts the entity at the head of one cell's list and its link record at the head of the entity's own links; false
// when either node cannot be had.
bool LinkIntoCell(CSectorLinkNode*& links, CRepeatSector* cell, CEntityDListNode** list, CWorldEntity* entity)
{
    CSectorLinkNode* link = new CSectorLinkNode;
    if (!link)
        return false;
    // The node is pushed before the link is filled in; if that fails the link is freed, so a link
    // without a node cannot remain.
    if (!PushEntityDoubleList(*list, entity)) {
        delete link;
        return false;
    }
    // The address of the cell's head pointer is stored, not the head itself, because unlinking the
    // first node has to change that pointer. The push has just put the new node at the head, which
    // is why *list is the node to remember.
    link->listHead = list;
    link->node = *list;
    link->cell = cell;
    link->prev = nullptr;
    link->next = links;
    if (links)
        links->prev = link;
    links = link;
    return true;
}

// Footprints wider than this many cells per side are refused: a sane entity covers a handful.
constexpr int32_t kMaxLinkCellsPerSide = 16;

} // namespace

CPhysicalEntity::CPhysicalEntity()
{
    // The physics code below dereferences m_matrix directly, so the matrix is made at construction
    // and not on demand.
    EnsurePermanentMatrix();
    if (m_matrix)
        m_matrix->MakeIdentity();
    m_flags |= ENTITY_FLAG_USES_COLLISION;
}

CPhysicalEntity::~CPhysicalEntity()
{
    m_groundSpot = nullptr;
    CRealTimeShadowManager::ReleaseEntity(this);
    // Links left behind would leave nodes pointing at freed storage in the cell lists.
    if (m_sectorLinks && !HasFlag(ENTITY_FLAG_BIG))
        CPhysicalEntity::RemoveFromWorld();
    FreeSectorLinkList(m_sectorLinks);
    // The address of this member was registered with the other entity and stops being valid when
    // this object goes, so it is withdrawn first. The same holds for attachedTo.
    if (m_damageEntity)
        m_damageEntity->UntrackPointer(&m_damageEntity);
    if (attachedTo)
        attachedTo->UntrackPointer(&attachedTo);
}

// Without a collision shape the radius is 0, which shrinks the footprint to a point.
float CPhysicalEntity::BoundingRadius() const
{
    CCollisionShape* shape = GetCollisionShape();
    return shape ? shape->sphere.radius : 0.0f;
}

// The result is rotated into world axes but is relative to the entity's position. With
// zeroForPivoted a pivoted entity answers zero, so lever arms are measured from its origin, the
// point it turns about, and not from its centre of mass.
CVec3 CPhysicalEntity::CentreOfMassOffset(bool zeroForPivoted) const
{
    if (zeroForPivoted && HasPhys(PHYS_PIVOTED))
        return CVec3(0, 0, 0);
    return MultiplyDirection(*m_matrix, m_centreOfMass);
}

// Tells how much mass the entity seems to have when pushed at offset r along the unit direction d:
// 1 / (arm² / turn mass + 1 / mass). With mass 100, turn mass 200 and an arm of 2 that is 1 /
// (0.02 + 0.01), about 33. A mass that is not positive adds no term, and with no terms left the
// result is 0.
float CPhysicalEntity::EffectiveMass(const CVec3& r, const CVec3& d, float factor, bool zeroForPivoted,
                                     bool withTranslation) const
{
    CVec3 arm = CVec3::Cross(r - CentreOfMassOffset(zeroForPivoted), d);
    float inv = arm.LengthSquared() * SafeInverse(factor * m_turnMass);
    if (withTranslation)
        inv += SafeInverse(factor * m_mass);
    return SafeInverse(inv);
}

// ---- Impulses ----

void CPhysicalEntity::ApplyMoveImpulse(const CVec3& j)
{
    // An entity held by an axis or a pivot can only turn, so the linear part is dropped.
    if (HasPhys(PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED))
        return;
    float inv = SafeInverse(m_mass);
    moveSpeed.x += j.x * inv;
    moveSpeed.y += j.y * inv;
    if (!HasPhys(PHYS_NO_VERTICAL_IMPULSE))
        moveSpeed.z += j.z * inv;
}

// Changes the turn speed only. Unlike ApplyImpulse it uses the plain turn mass, without the extra
// share for pivoted entities.
void CPhysicalEntity::ApplyImpulseAtPoint(CVec3 j, CVec3 point)
{
    if (HasPhys(PHYS_NO_TURN_RESPONSE))
        return;
    CVec3 c = CentreOfMassOffset(true);
    // Taking the height out of both impulse and point leaves a turn about z alone when the centre
    // of mass offset has no height either.
    if (HasPhys(PHYS_VERTICAL_AXIS_ONLY)) {
        j.z = 0.0f;
        point.z = 0.0f;
    }
    turnSpeed += CVec3::Cross(point - c, j) * SafeInverse(m_turnMass);
}

void CPhysicalEntity::ApplyImpulse(bool applyTurn, CVec3 j, CVec3 point)
{
    ApplyMoveImpulse(j);
    if (HasPhys(PHYS_NO_TURN_RESPONSE) || !applyTurn)
        return;
    float inertia = m_turnMass;
    // A pivoted entity turns about its origin, so its offset mass adds to the inertia: mass 100
    // with the centre 2 above the pivot adds 0.5 * 100 * 4 = 200.
    if (HasPhys(PHYS_PIVOTED))
        inertia += 0.5f * m_mass * m_centreOfMass.z * m_centreOfMass.z;
    CVec3 c = CentreOfMassOffset(true);
    if (HasPhys(PHYS_VERTICAL_AXIS_ONLY)) {
        j.z = 0.0f;
        point.z = 0.0f;
    }
    turnSpeed += CVec3::Cross(point - c, j) * SafeInverse(inertia);
}

// Follows the same rules as ApplyImpulse but writes to the corrections, which reach the real
// speeds in ApplyCorrections. GetSpeedAtPoint already counts them, so a later contact in the same
// step sees the friction of an earlier one.
void CPhysicalEntity::ApplyFrictionImpulse(CVec3 j, CVec3 point)
{
    if (!HasPhys(PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED)) {
        float inv = SafeInverse(m_mass);
        m_moveCorrection.x += j.x * inv;
        m_moveCorrection.y += j.y * inv;
        if (!HasPhys(PHYS_NO_VERTICAL_IMPULSE))
            m_moveCorrection.z += j.z * inv;
    }
    if (HasPhys(PHYS_NO_TURN_RESPONSE))
        return;
    float inertia = m_turnMass;
    if (HasPhys(PHYS_PIVOTED))
        inertia += 0.5f * m_mass * m_centreOfMass.z * m_centreOfMass.z;
    CVec3 c = CentreOfMassOffset(true);
    if (HasPhys(PHYS_VERTICAL_AXIS_ONLY)) {
        j.z = 0.0f;
        point.z = 0.0f;
    }
    m_turnCorrection += CVec3::Cross(point - c, j) * SafeInverse(inertia);
}

int32_t CPhysicalEntity::ApplySpringForce(const CVec3& n, const CVec3& point, float* amount, float strength,
                                          float compression, float factor)
{
    // A compression of 1 or more means the spring is not pressed; nothing is applied and *amount
    // keeps what the caller put there.
    if (1.0f - compression <= 0.0f)
        return 1;
    // With step 1, mass 1000, strength 1, factor 1 and compression 0.5 this is 0.5 * (1000 * 0.008
    // * 2) = 8, exactly the pull of gravity on that mass in the step. So at strength 1 a
    // half-pressed spring holds the full weight. The cap of 3 limits the kick after a long frame.
    float a = std::min(Step(), 3.0f) * (1.0f - compression) * (m_mass * kGravity * 2.0f * strength) * factor;
    if (amount)
        *amount = a;
    // The push goes against n, so n is the direction in which the spring extends.
    ApplyImpulse(true, n * -a, point);
    return 1;
}

int32_t CPhysicalEntity::ApplySpringForceOpposing(const CVec3& d, const CVec3& point, CVec3& n, float* amount,
                                                  float strength, float compression, float factor)
{
    if (1.0f - compression <= 0.0f)
        return 1;
    // Turns n to face against d. The caller's vector is changed, so it also sees the direction in
    // which the force was applied.
    if (CVec3::Dot(d, n) > 0.0f)
        n = -n;
    float a = std::min(Step(), 3.0f) * (1.0f - compression) * (m_mass * kGravity * 2.0f * strength) * factor;
    if (HasPhys(PHYS_HEAVY_IN_COLLISIONS))
        a *= 0.75f;
    if (amount)
        *amount = a;
    ApplyImpulse(true, n * a, point);
    return 1;
}

// Slows the movement of a point along n by a share of the reference speed, without driving the
// point past a standstill.
int32_t CPhysicalEntity::ApplySpringDamping(const CVec3& n, const CVec3& point, const CVec3& reference, float s,
                                            float limit)
{
    float c0 = CVec3::Dot(reference, n);
    float l = CVec3::Dot(GetSpeedAtPoint(point), n);
    float r = std::min(Step(), 3.0f) * s;
    if (HasPhys(PHYS_HEAVY_IN_COLLISIONS))
        r *= 2.0f;
    // Limits the change to a quarter of the reference speed, however long the step or strong the
    // damping.
    r = std::clamp(r, -0.25f, 0.25f);
    float c = c0 * r;
    // d is the speed that would remain. With c0 = -0.4 and r = 0.25, c is -0.1: a point moving at
    // -0.3 gets +0.1, but one at -0.06 would overshoot to +0.04, so it gets only +0.06 and stops.
    // A point already moving the other way gets nothing.
    float d = l - c;
    float v;
    if (c < 0.0f && d > 0.0f)
        v = l < 0.0f ? -l : 0.0f;
    else if (c <= 0.0f)
        v = -c;
    else if (d >= 0.0f)
        v = -c;
    else
        v = l > 0.0f ? -l : 0.0f;
    // Turns the wanted change of speed at the point into the impulse that produces it.
    v *= EffectiveMass(point, n, 1.0f, false, true);
    float impulse = std::min(v, std::fabs(limit) * 0.999f);
    ApplyImpulse(true, n * impulse, point);
    return 1;
}

// ---- Queries ----

CVec3 CPhysicalEntity::GetSpeedAtPoint(const CVec3& point) const
{
    // The point is an offset from the entity's position in world axes, not a world position.
    // Pending corrections are included, so the answer is the speed as it will be once they are
    // folded in.
    CVec3 c = CentreOfMassOffset(true);
    return (moveSpeed + m_moveCorrection) + CVec3::Cross(turnSpeed + m_turnCorrection, point - c);
}

float CPhysicalEntity::ComputeLightLevel(uint32_t noCycle) const
{
    float level = m_lightLevel + (CEnvironmentCycle::QueryLightRed() + CEnvironmentCycle::QueryLightGreen() +
                                  CEnvironmentCycle::QueryLightBlue()) *
                                     0.333333f;
    // Only bit 0 counts; it returns the plain level without the colour filter mix.
    if (noCycle & 1)
        return level;
    float w = ms_lightMixWeight;
    const float* f1 = CEnvironmentCycle::current.colourFilter1;
    const float* f2 = CEnvironmentCycle::current.colourFilter2;
    // 765 is three channels of 255, so a full filter counts as 1. A full first filter leaves the
    // level as it is, and the second one adds up to w on top.
    return level * (1.0f - w + w * (f1[0] + f1[1] + f1[2]) / 765.0f) + w * (f2[0] + f2[1] + f2[2]) / 765.0f;
}

bool CPhysicalEntity::ApplyMovingEntityLighting()
{
    SetDirectionalOn();
    SetLightMultiplier(1.0f);
    // A dark entity gets a fixed grey and no dynamic lights, and the false result tells the caller
    // so.
    if (IsDark()) {
        SetAmbientGrey(0.18f);
        return false;
    }
    ApplyDynamicLighting();
    return true;
}

void CPhysicalEntity::ResetMovingEntityLighting()
{
    // Mirrors ApplyMovingEntityLighting, which adds lights only to an entity that is not dark. The
    // two calls pair up only if IsDark gives the same answer both times.
    if (!IsDark())
        CDynamicLights::RemoveFromEntity();
    SetAmbientFrame();
    SetDirectionalOff();
}

void CPhysicalEntity::ApplyDynamicLighting()
{
    m_extraLight = 0.0f;
    const float darkness = CDynamicLights::ApplyToEntity(GetPosition(), &m_extraLight, this);
    // The 0.05 keeps a little light: a level of 0 still gives 5 percent of the darkness factor.
    // The mix with the colour filters is left out here by the argument 1.
    const float level = darkness * (ComputeLightLevel(1) * 0.95f + 0.05f);
    SetLightMultiplier(level);
    SetEntityBrightness(level);
}

float CPhysicalEntity::ComputeLightLevelWithExtra() const
{
    // The filter mix is skipped in an area other than 0, and also for a player ped under one of
    // the two lighting switches below.
    bool skipMix = m_area != 0;
    if (IsPed()) {
        const CPedEntity* p = AsPed(this);
        if (p->playerData && (CPedEntity::GlobalLightingSwitch() || p->playerData->lightingFlag))
            skipMix = true;
    }
    return ComputeLightLevel(skipMix ? 1 : 0) + m_extraLight;
}

int32_t CPhysicalEntity::CanBeDamagedBy(int32_t w, int32_t* counts) const
{
    // Cleared before the test, so a refused hit reports 0. It becomes 1 only for a hit that gets
    // through and belongs to one of the counting groups.
    if (counts)
        *counts = 0;
    uint32_t immuneWhen = 0;
    bool countIt = false;
    if (w >= 0 && w <= 15) {
        immuneWhen = PHYS_IMMUNE_TO_MELEE;
    } else if (w == 16 || w == 19 || w == 20 || w == 21 || w == 35 || w == 36 || w == 39 || w == 40 || w == 51) {
        immuneWhen = PHYS_IMMUNE_TO_EXPLOSIONS;
        countIt = true;
    } else if (w == 18) {
        // One of the two immunities is enough to refuse this one, because the test below asks
        // whether the flags overlap.
        immuneWhen = PHYS_IMMUNE_TO_FIRE | PHYS_IMMUNE_TO_EXPLOSIONS;
        countIt = true;
    } else if ((w >= 22 && w <= 34) || w == 38 || w == 52) {
        immuneWhen = PHYS_IMMUNE_TO_BULLETS;
        countIt = true;
    } else if (w == 37) {
        immuneWhen = PHYS_IMMUNE_TO_FIRE;
    } else if (w == 49 || w == 50 || w == 54) {
        immuneWhen = PHYS_IMMUNE_TO_IMPACTS;
    }
    // A number outside the groups above has no flags to test, so it does damage but is not
    // counted.
    if (m_physicalFlags & immuneWhen)
        return 0;
    if (countIt && counts)
        *counts = 1;
    return 1;
}

// ---- Steps ----

void CPhysicalEntity::ApplyMoveSpeed()
{
    // The speed is cleared and not just ignored, so none is stored up for the time when the flag
    // goes away.
    if (HasPhys(PHYS_VERTICAL_AXIS_ONLY | PHYS_FROZEN))
        moveSpeed = CVec3(0, 0, 0);
    else
        m_matrix->position += moveSpeed * Step();
}

void CPhysicalEntity::MoveByStep() { ApplyMoveSpeed(); }

void CPhysicalEntity::ApplyTurnSpeed()
{
    if (HasPhys(PHYS_FROZEN)) {
        turnSpeed = CVec3(0, 0, 0);
        return;
    }
    // Adds the cross product to the axes, which is accurate for small angles only: a turn of 0.1
    // radians also stretches an axis by about half a percent.
    CVec3 w = turnSpeed * Step();
    CPlacementMatrix& m = *m_matrix;
    m.right += CVec3::Cross(w, m.right);
    m.forward += CVec3::Cross(w, m.forward);
    m.up += CVec3::Cross(w, m.up);
    // Turning the axes alone would spin the entity about its origin. Shifting the origin the
    // opposite way keeps the centre of mass nearly in place; an entity with a fixed axis or pivot
    // must keep its origin, so it is left out.
    if (!HasPhys(PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED))
        m.position += CVec3::Cross(w, -CentreOfMassOffset(true));
}

// Moves and turns the entity for one step, split in two where it meets a limit on the way: up to
// the limit, a change of speed, then the rest. The time step is shared, so a path that shortens it
// has to restore dt before it returns.
void CPhysicalEntity::ApplySpeed()
{
    const float dt = Step();
    CPlacementMatrix& m = *m_matrix;

    if (HasPhys(PHYS_NO_VERTICAL_IMPULSE)) {
        const CVec3& bmin = CWorldGrid::confinementMin;
        const CVec3& bmax = CWorldGrid::confinementMax;
        // Once gravity acts, the walls are no longer tested; the entity falls until it reaches the
        // floor of the box and stops dead there.
        if (HasPhys(PHYS_AFFECTED_BY_GRAVITY)) {
            if (m.position.z + dt * moveSpeed.z < bmin.z) {
                m.position.z = bmin.z;
                moveSpeed = CVec3(0, 0, 0);
                turnSpeed = CVec3(0, 0, 0);
            }
        } else {
            // Time until the coordinate meets a wall, with 1000 for no hit in this step. From 0.9
            // at speed 0.5 towards a wall at 1.0 with dt = 1, the position would be 1.4, so the
            // time is 0.1 / 0.5 = 0.2.
            auto wallTime = [dt](float p, float v, float lo, float hi) {
                if (v > 0.0f && p + dt * v > hi)
                    return (hi - p) / v;
                if (v < 0.0f && p + dt * v < lo)
                    return (lo - p) / v;
                return 1000.0f;
            };
            float tx = wallTime(m.position.x, moveSpeed.x, bmin.x, bmax.x);
            float ty = wallTime(m.position.y, moveSpeed.y, bmin.y, bmax.y);
            if (tx < 1000.0f || ty < 1000.0f) {
                // The nearer wall is handled and a tie goes to y. Only one wall is treated in a
                // step.
                bool xWall = tx < 1000.0f && tx < ty;
                float t = xWall ? tx : ty;
                float v = xWall ? moveSpeed.x : moveSpeed.y;
                // Goes exactly as far as the wall; the remaining dt - t is covered by the common
                // code at the end, with the changed speed.
                SetStep(t);
                MoveByStep();
                ApplyTurnSpeed();
                CVec3 normal = xWall ? CVec3(v > 0.0f ? -1.0f : 1.0f, 0, 0) : CVec3(0, v > 0.0f ? -1.0f : 1.0f, 0);
                const float margin = 0.06f;
                // Near a corner, or near the middle of one of the longer sides, the entity drops
                // instead of bouncing. The margin is 0.06 to either side.
                bool longInY = (bmax.y - bmin.y) > (bmax.x - bmin.x);
                bool drops;
                if (xWall) {
                    float y = m.position.y, mid = 0.5f * (bmin.y + bmax.y);
                    drops = y > bmax.y - margin || y < bmin.y + margin || (longInY && std::fabs(y - mid) < margin);
                } else {
                    float x = m.position.x, mid = 0.5f * (bmin.x + bmax.x);
                    drops = x > bmax.x - margin || x < bmin.x + margin || (!longInY && std::fabs(x - mid) < margin);
                }
                float& comp = xWall ? moveSpeed.x : moveSpeed.y;
                if (drops) {
                    // From the next step on this flag leads into the falling branch above. The
                    // speed into the wall is cut to 0.03 per step so that the entity does not
                    // shoot far past the edge first.
                    m_physicalFlags |= PHYS_AFFECTED_BY_GRAVITY;
                    if (std::fabs(comp * dt) > 0.03f)
                        comp = (comp > 0.0f ? 0.03f : -0.03f) / dt;
                } else {
                    comp = -comp;
                }
                SetStep(dt - t);
                if (std::fabs(v) > 0.0f) {
                    CCollisionContact wall{};
                    // The normal points back into the box, so going one radius against it gives
                    // the point that touches the wall.
                    wall.point = m.position - normal * BoundingRadius();
                    wall.normal = normal;
                    ApplyFriction(wall, 10.0f * std::fabs(v));
                    if (IsObject()) {
                        CAudioSystem::ReportMissionSoundOnEntity(1016, this);
                        uint8_t& marker = static_cast<CObjectEntity*>(this)->collisionMarker;
                        marker = marker == 255 ? 54 : 50;
                    }
                }
            }
        }
    } else if (IsObject() && HasPhys(PHYS_VERTICAL_AXIS_ONLY) && static_cast<CObjectEntity*>(this)->restHeading > -1000.0f) {
        // Swings an object about its vertical axis around restHeading; the branch condition leaves
        // out headings of -1000 or less.
        const CObjectEntity& o = *static_cast<CObjectEntity*>(this);
        float h0 = o.restHeading;
        float h = Heading(m);
        // Brings the heading within pi of the rest heading, so that their difference is the true
        // swing. With a rest heading of 3.0, a heading of -3.1 becomes about 3.18.
        if (h > h0 + kPi)
            h -= 2.0f * kPi;
        else if (h < h0 - kPi)
            h += 2.0f * kPi;
        float w = turnSpeed.z;
        // -1000 means that the limit is not reached. For h0 = 0, h = 1.8, w = 0.2 and dt = 1 the
        // swing would end at 2.0, past 1.885, so t is about 0.42.
        float t = -1000.0f;
        if (w > 0.0f && h + dt * w > h0 + kSwingLimit)
            t = (h0 + kSwingLimit - h) / w;
        else if (w < 0.0f && h + dt * w < h0 - kSwingLimit)
            t = (h0 - kSwingLimit - h) / w;
        // A slightly negative t, when the object is already just past its limit, is accepted too;
        // SetStep then makes it a tiny step.
        if (t >= -dt) {
            SetStep(t);
            ApplyTurnSpeed();
            // Swings back with a fifth of the speed, and the rest of the step runs in the new
            // direction.
            turnSpeed.z *= -0.2f;
            SetStep(dt - t);
            m_physicalFlags |= PHYS_HIT_SWING_LIMIT;
        }
        MoveByStep();
        ApplyTurnSpeed();
        SetStep(dt);
        if (o.objectFlags & CObjectEntity::kLockingHinge) {
            float h1 = Heading(m);
            if (h1 > h0 + kPi)
                h1 -= 2.0f * kPi;
            else if (h1 < h0 - kPi)
                h1 += 2.0f * kPi;
            // Opposite signs mean that the object passed its rest heading in this step, and a
            // locking hinge then stops. Differences below 0.001 count as zero, so an object that
            // starts at rest can still be pushed open.
            float d0 = h - h0, d1 = h1 - h0;
            if (std::fabs(d0) < 0.001f)
                d0 = 0.0f;
            if (std::fabs(d1) < 0.001f)
                d1 = 0.0f;
            if (d0 * d1 < 0.0f)
                turnSpeed.z = 0.0f;
        }
        return;
    }

    // Covers the whole step, or what is left of it after a wall was hit, after which the full step
    // is restored.
    MoveByStep();
    ApplyTurnSpeed();
    SetStep(dt);
}

void CPhysicalEntity::ApplyCorrections()
{
    // These entities get a light friction as if they lay on a flat surface one radius below, and
    // their spin about z fades by 2 percent per unit of time.
    if (HasPhys(PHYS_NO_VERTICAL_IMPULSE)) {
        CCollisionContact under{};
        under.point = m_matrix->position - CVec3(0, 0, BoundingRadius());
        under.normal = CVec3(0, 0, 1);
        ApplyFriction(under, 0.001f * Step());
        turnSpeed.z *= std::pow(0.98f, Step());
    }
    moveSpeed += m_moveCorrection;
    turnSpeed += m_turnCorrection;
    // Cleared once they are added, or the same friction would act again in the next step.
    m_moveCorrection = CVec3(0, 0, 0);
    m_turnCorrection = CVec3(0, 0, 0);

    // Settles a class 9 vehicle that is tipped by more than 45 degrees and is nearly still, with
    // speeds below 0.05 and 0.01. Its move speed halves per unit of time, so it comes to rest
    // instead of creeping.
    if (IsVehicle() && static_cast<const CVehicleEntity*>(this)->physicsClass == 9 && GetStatus() == 4 &&
        !HasPhys(PHYS_NO_REST_DAMPING) && std::fabs(m_matrix->up.z) < 0.707f &&
        moveSpeed.LengthSquared() < 0.0025f && turnSpeed.LengthSquared() < 0.0001f)
        moveSpeed *= std::pow(0.5f, Step());
}

void CPhysicalEntity::ApplyAirResistance()
{
    float a = m_airResistance;
    // For non-vehicles a value above 0.1 is the share of speed kept per unit of time: 0.99 over a
    // step of 2 keeps 0.9801.
    if (a > 0.1f && !IsVehicle()) {
        float f = std::pow(a, Step());
        moveSpeed *= f;
        turnSpeed *= f;
        return;
    }
    // Otherwise the value is a drag coefficient and the loss grows with speed: 0.01 at speed 0.5
    // gives k = 0.005, so 99.5 percent is kept per unit of time.
    float k = a * moveSpeed.Length();
    if ((CAttributeZones::playerZoneFlags & 0x4000) && IsVehicle()) {
        int32_t kind = static_cast<const CVehicleEntity*>(this)->vehicleKind;
        if (kind == 0 || kind == 9)
            k *= ms_zoneAirResistanceFactor;
    }
    // At very high speed k can exceed 1; DampPower then treats the base as 0.
    moveSpeed *= DampPower(1.0f - k, Step());
    turnSpeed *= 0.99f;
}

// Resets the contact results without moving on in time. It throws the pending corrections away,
// where ControlStep applies them, and it keeps the swing limit flag.
void CPhysicalEntity::ClearCollisionState()
{
    if (!IsVehicle() && !IsPed())
        m_physicalFlags &= ~PHYS_IN_WATER;
    m_flags &= ~ENTITY_FLAG_STEP_RESET_MASK;
    if (GetStatus() == 2)
        return;
    m_touchedCount = 0;
    m_physicalFlags &= ~PHYS_COLLIDED_THIS_STEP;
    m_damagePiece = m_damagePieceSpare = 0;
    m_damageImpulse = 0.0f;
    if (m_damageEntity) {
        // The tracking is withdrawn before the pointer is cleared, so the other entity does not
        // keep the address of a member that is no longer in use.
        m_damageEntity->UntrackPointer(&m_damageEntity);
        m_damageEntity = nullptr;
    }
    m_moveCorrection = CVec3(0, 0, 0);
    m_turnCorrection = CVec3(0, 0, 0);
}

void CPhysicalEntity::ControlStep()
{
    if (!IsPed())
        m_physicalFlags &= ~PHYS_IN_WATER;
    m_flags &= ~ENTITY_FLAG_STEP_RESET_MASK;
    // An entity with status 2 gets only the flag resets above; its contacts, speeds and
    // corrections stay as they are.
    if (GetStatus() == 2)
        return;
    m_touchedCount = 0;
    m_physicalFlags &= ~(PHYS_COLLIDED_THIS_STEP | PHYS_HIT_SWING_LIMIT);
    m_damagePiece = m_damagePieceSpare = 0;
    m_damageImpulse = 0.0f;
    if (m_damageEntity) {
        m_damageEntity->UntrackPointer(&m_damageEntity);
        m_damageEntity = nullptr;
    }
    // Comes before gravity and drag, so the friction of the last contacts is part of the speed
    // they work on.
    ApplyCorrections();
    // An attached entity gets no gravity or drag of its own unless it is pivoted and can swing.
    if (attachedTo && !HasPhys(PHYS_PIVOTED))
        return;
    if ((m_physicalFlags & (PHYS_AFFECTED_BY_GRAVITY | PHYS_VERTICAL_AXIS_ONLY)) == PHYS_AFFECTED_BY_GRAVITY) {
        // Gravity is applied at the real centre of mass here. The linear part is dropped for a
        // pivoted entity, so only the torque remains and makes it hang down and swing.
        if (HasPhys(PHYS_PIVOTED))
            ApplyImpulse(true, CVec3(0, 0, -kGravity * Step() * m_mass), CentreOfMassOffset(false));
        else if (HasFlag(ENTITY_FLAG_USES_COLLISION))
            moveSpeed.z -= kGravity * Step();
    }
    ApplyAirResistance();
}

// ---- World links ----

CRectF CPhysicalEntity::GetFootprintRect() const
{
    // Top is the larger y and bottom the smaller, so the row range runs from bottom to top.
    CVec3 c = const_cast<CPhysicalEntity*>(this)->GetBoundingSphereCentre();
    float r = BoundingRadius();
    return CRectF{c.x - r, c.y + r, c.x + r, c.y - r};
}

void CPhysicalEntity::AddToWorld()
{
    if (HasFlag(ENTITY_FLAG_BIG)) {
        CWorldEntity::AddToWorld();
        return;
    }
    CRectF r = GetFootprintRect();
    int32_t minCol = CWorldGrid::SectorColumn(r.left), maxCol = CWorldGrid::SectorColumn(r.right);
    int32_t minRow = CWorldGrid::SectorRow(r.bottom), maxRow = CWorldGrid::SectorRow(r.top);
    // Refuses a footprint outside the grid indices, in which case the entity ends up with no links
    // at all.
    auto inRange = [](int32_t i) { return i >= -120 && i <= 120; };
    if (!inRange(minCol) || !inRange(maxCol) || !inRange(minRow) || !inRange(maxRow) || maxRow < minRow ||
        maxCol < minCol)
        return;
    if (maxRow - minRow >= kMaxLinkCellsPerSide || maxCol - minCol >= kMaxLinkCellsPerSide)
        return;
    for (int32_t row = minRow; row <= maxRow; ++row) {
        for (int32_t col = minCol; col <= maxCol; ++col) {
            CRepeatSector* cell = CWorldGrid::GetRepeatSector(col, row);
            CEntityDListNode** list = ListOfCell(cell, GetType());
            // The list depends only on the type, so an unsupported type stops at the first cell,
            // before anything is linked.
            if (!list)
                return;
            if (!LinkIntoCell(m_sectorLinks, cell, list, this))
                return;
        }
    }
}

void CPhysicalEntity::RemoveFromWorld()
{
    if (HasFlag(ENTITY_FLAG_BIG)) {
        CWorldEntity::RemoveFromWorld();
        return;
    }
    while (m_sectorLinks) {
        CSectorLinkNode* link = m_sectorLinks;
        // The order matters: the node leaves the cell list before it is freed, and the next link
        // is read before this one is deleted.
        UnlinkEntityDoubleNode(*link->listHead, link->node);
        delete link->node;
        m_sectorLinks = link->next;
        if (m_sectorLinks)
            m_sectorLinks->prev = nullptr;
        delete link;
    }
}

// Moves the entity to the cells it covers now and reuses its nodes and links, so ordinary movement
// needs little allocation. Going from four cells to two moves the first two links and frees the
// other two.
void CPhysicalEntity::UpdateSectorLinks()
{
    if (HasFlag(ENTITY_FLAG_BIG)) {
        CWorldEntity::RemoveFromWorld();
        CWorldEntity::AddToWorld();
        return;
    }
    CRectF r = GetFootprintRect();
    // NaN cannot be converted to a meaningful cell index, so the old links are kept.
    if (std::isnan(r.left) || std::isnan(r.right) || std::isnan(r.top) || std::isnan(r.bottom))
        return;
    int32_t minCol = CWorldGrid::SectorColumn(r.left), maxCol = CWorldGrid::SectorColumn(r.right);
    int32_t minRow = CWorldGrid::SectorRow(r.bottom), maxRow = CWorldGrid::SectorRow(r.top);
    // An absurd footprint (a huge radius, a position far outside the world) would walk millions of cells; the
    // links stay as they are instead.
    if (maxCol - minCol >= kMaxLinkCellsPerSide || maxRow - minRow >= kMaxLinkCellsPerSide)
        return;

    CSectorLinkNode* cursor = m_sectorLinks;
    for (int32_t row = minRow; row <= maxRow; ++row) {
        for (int32_t col = minCol; col <= maxCol; ++col) {
            CRepeatSector* cell = CWorldGrid::GetRepeatSector(col, row);
            CEntityDListNode** list = ListOfCell(cell, GetType());
            if (!list)
                return;
            if (cursor) {
                CEntityDListNode* node = cursor->node;
                UnlinkEntityDoubleNode(*cursor->listHead, node);
                // The node is reset by hand and put at the head of the new list, the same place
                // LinkIntoCell uses.
                node->prev = nullptr;
                node->next = *list;
                if (*list)
                    (*list)->prev = node;
                *list = node;
                cursor->listHead = list;
                cursor->cell = cell;
                cursor = cursor->next;
                continue;
            }
            // Reached only when the old links are used up. New links go to the front of the
            // entity's list, behind the cursor, so the clean-up below does not free them.
            LinkIntoCell(m_sectorLinks, cell, list, this);
        }
    }
    while (cursor) {
        CSectorLinkNode* next = cursor->next;
        UnlinkEntityDoubleNode(*cursor->listHead, cursor->node);
        delete cursor->node;
        // The surplus link may follow links that stay in use, so both neighbours are joined, or
        // the head is moved when there is none before it.
        if (cursor->prev)
            cursor->prev->next = cursor->next;
        else
            m_sectorLinks = cursor->next;
        if (cursor->next)
            cursor->next->prev = cursor->prev;
        delete cursor;
        cursor = next;
    }
}

void CPhysicalEntity::JoinMovingList()
{
    // The stored node doubles as the sign of membership, so a second call does not enter the
    // entity twice.
    if (m_movingListNode || (m_flags & ENTITY_FLAG_AT_REST_HARD))
        return;
    if (PushEntityDoubleList(CWorldGrid::movingList, this))
        m_movingListNode = CWorldGrid::movingList;
}

void CPhysicalEntity::LeaveMovingList()
{
    if (!m_movingListNode)
        return;
    UnlinkEntityDoubleNode(CWorldGrid::movingList, m_movingListNode);
    delete m_movingListNode;
    m_movingListNode = nullptr;
}

// ---- Contacts ----

int32_t CPhysicalEntity::CollideWith(CWorldEntity* other, CCollisionContact* contacts)
{
    // Returns the number of contacts found, and 0 when a shape or this entity's matrix is missing.
    CCollisionShape* mine = GetCollisionShape();
    CCollisionShape* theirs = other->GetCollisionShape();
    if (!mine || !theirs || !m_matrix)
        return 0;
    if (!other->m_matrix) {
        // The compact placement is copied before EnsureMatrix runs, and the new matrix is then
        // built from that copy.
        CSimplePlacement simple = other->m_placement;
        other->EnsureMatrix();
        simple.BuildMatrix(*other->m_matrix);
    }
    // These buffers are static and shared by the calls, so two calls must not overlap.
    static CCollisionContact lineContacts[256];
    static float lineValues[256];
    int32_t lines = mine->data ? mine->data->numLines : 0;
    for (int32_t i = 0; i < lines && i < 256; ++i)
        lineValues[i] = 1.0f;
    int32_t n = CCollisionTests::ShapeVsShape(*m_matrix, *mine, *other->m_matrix, *theirs, contacts, lineContacts,
                                              lineValues, false);
    if (n <= 0)
        return n;
    RecordContactOneSide(other);
    // The contact is noted on both sides, except that a building keeps no record.
    if (!other->IsBuilding()) {
        if (CPhysicalEntity* p = AsPhysical(other))
            p->RecordContactOneSide(this);
    }
    // Tells the later steps that this entity leans on something that does not move or is at rest.
    if (other->IsBuilding() || (other->m_flags & ENTITY_FLAG_AT_REST_MASK))
        m_flags |= ENTITY_FLAG_TOUCHING_FIXED;
    return n;
}

void CPhysicalEntity::RecordContactOneSide(CWorldEntity* other)
{
    m_lastCollisionTime = CFrameClock::gameTimeMs;
    m_physicalFlags |= PHYS_COLLIDED_THIS_STEP;
    if (IsVehicle() && other->GetType() == ENTITY_TYPE_VEHICLE) {
        // An armed alarm goes off at the bump.
        for (CWorldEntity* e : {static_cast<CWorldEntity*>(this), other}) {
            uint16_t& alarm = static_cast<CVehicleEntity*>(e)->hornTimer;
            if (alarm == 0xFFFF)
                alarm = 15000;
        }
    }
    // The list holds at most six different entities; further ones are not noted, though the
    // collision flag and time are still set.
    if (HasPhys(PHYS_KEEP_TOUCHED_LIST) && !HasTouched(other) && m_touchedCount < 6)
        m_touched[m_touchedCount++] = other;
}

void CPhysicalEntity::NoteContactWith(CWorldEntity* other) { RecordContactOneSide(other); }

bool CPhysicalEntity::HasTouched(const CWorldEntity* other) const
{
    // Without the flag no list is kept, so false does not mean that there was no contact.
    if (!HasPhys(PHYS_KEEP_TOUCHED_LIST))
        return false;
    for (uint8_t i = 0; i < m_touchedCount && i < 6; ++i)
        if (m_touched[i] == other)
            return true;
    return false;
}

void CPhysicalEntity::RemoveFromTouched(const CWorldEntity* other)
{
    // Closes the gaps and keeps the order: A, B, C without B becomes A, C with a count of 2. The
    // free slots are set to null so that no old pointer stays behind.
    uint8_t kept = 0;
    for (uint8_t i = 0; i < m_touchedCount && i < 6; ++i)
        if (m_touched[i] != other)
            m_touched[kept++] = m_touched[i];
    for (uint8_t i = kept; i < 6; ++i)
        m_touched[i] = nullptr;
    m_touchedCount = kept;
}
