/*
 * Finds where a ped touches another entity, settles its height on the ground and turns the
 * contacts into a form collision response can use. CollideWith works from both the collision
 * spheres and a foot line cast downwards, and on a first touch of ground it passes the closing
 * speed to LandingDamage. ClassifyContact and CountCollisionSubsteps supply the decisions around
 * such a test: how a pair is treated and how finely a move is cut. The placement methods try
 * positions by moving the ped there and probing, and the last group answers questions about sight
 * and heading. State is shared through the ped's flags, its matrix and its collision shape, which
 * is edited for a test and then put back.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GeneralMaths.h"
#include "Code/Core/MathConstants.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PlacementQueries.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/StartupSteps.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kRestBoxTop = 0.95f;
constexpr float kRestBoxBottom = -1.0f;
constexpr float kRestRadius = 1.0f;
constexpr float kNoLineHeadHeight = 0.94f;
constexpr int32_t kPedShapeLines = 2;
constexpr int32_t kFallAnim = 120;
constexpr int32_t kFallWeapon = 54;
constexpr int32_t kTorso = 3;
constexpr float kSideClearance = 0.355f;
constexpr int32_t kBoatClass = 5;
constexpr int32_t kTwoWheelerClass = 9;
constexpr int32_t kCarClass = 0;

CVehicleEntity* AsVehicle(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(e) : nullptr;
}

// False for null and for entities that are not vehicles, so callers can pass whatever was hit.
bool IsBoat(CWorldEntity* e)
{
    const CVehicleEntity* v = AsVehicle(e);
    return v && v->physicsClass == kBoatClass;
}

bool IsSlippery(int32_t surface) { return CSurfaceTable::ms_table.GetFlagBit18(surface) != 0; }

// Heading 0 looks along +y and grows counter-clockwise: a forward of (-1, 0) gives a quarter turn,
// +90 degrees.
float HeadingOf(const CPlacementMatrix& m) { return std::atan2(-m.forward.x, m.forward.y); }

// Quarter turn 0..3 of an angle, 0 covering -45..45 degrees.
int32_t QuarterOf(float a)
{
    // The shift by 45 degrees centres each quarter on its direction: -50 degrees becomes -5, wraps
    // to 355 and gives 3. The mask folds angles above a full turn back into 0..3.
    a += kPi / 4.0f;
    while (a < 0.0f)
        a += kTwoPi;
    return static_cast<int32_t>(std::floor(a / kHalfPi)) & 3;
}

// The ped's collision shape in its resting form.
void RestoreShape(CCollisionShape& shape, int32_t lineCount, const CCollisionLine* lines)
{
    // A line count of zero switches the lines off while their saved end points are still written
    // back. The sphere tests that follow rely on this.
    shape.data->numLines = 0;
    for (int32_t i = 0; i < lineCount; ++i)
        static_cast<CCollisionLine*>(shape.data->lines)[i] = lines[i];
    shape.sphere.radius = kRestRadius;
    shape.box.max.z = kRestBoxTop;
    shape.box.min.z = kRestBoxBottom;
}

} // namespace

// Fills contacts and returns how many are valid. The call also changes the ped itself: height,
// vertical speed, ground and ceiling data, light level and contact flags may all differ
// afterwards.
int32_t CPedEntity::CollideWith(CWorldEntity* other, CCollisionContact* contacts)
{
    // A ped with collision switched off is still tested while PHYS_PROBE_ONLY is set;
    // PlaceOutsideVehicle depends on that.
    if (!HasFlag(ENTITY_FLAG_USES_COLLISION) && !HasPhys(PHYS_PROBE_ONLY))
        return 0;
    // The detail shape is used only when collision is really on, so a probing ped with its
    // collision flag cleared keeps its ordinary shape even if it is marked as aiming.
    const bool aiming = HasPedFlag(PED_FLAG2_AIM_MARK) && HasFlag(ENTITY_FLAG_USES_COLLISION);
    CCollisionShape* shape = aiming ? &StaticCollisionShape(STATIC_SHAPE_PED_DETAIL) : GetCollisionShape();
    CCollisionShape* theirs = other->GetCollisionShape();
    if (!shape || !shape->data || !theirs || !m_matrix)
        return 0;
    CCollisionShapeData& data = *shape->data;

    // An aiming player faces the camera for the test.
    CPlacementMatrix turnedFrom;
    bool turned = false;
    if (aiming && IsPlayerType() && CGameCamera::GetActiveMode() == 53 && mind &&
        CTaskSimpleUseGun::TargetsWithFlag1(mind->UseGunTask())) {
        // The whole matrix is kept because the turn is meant for this one test. Position is
        // written back separately after the heading changes, so only the orientation differs.
        turnedFrom = *m_matrix;
        const CVec3 front = CGameCamera::GetViewDirection();
        const CVec3 p = m_matrix->position;
        m_matrix->SetHeadingRotation(std::atan2(-front.x, front.y));
        m_matrix->position = p;
        turned = true;
    }

    // Shape set-up: the foot line, and the head line while the ceiling is watched.
    // The ped shapes carry the foot and head lines; between tests none of them is active.
    const int32_t lineCount = data.lines && !data.HasDiscs() ? kPedShapeLines : 0;
    CCollisionLine savedLines[2];
    for (int32_t i = 0; i < lineCount; ++i)
        savedLines[i] = data.Lines()[i];
    // Without lines there is no foot hit, so such a test neither lifts the ped to the ground nor
    // lands it.
    const bool noLines = HasPhys(PHYS_PED_CONTACT_FLAG | PHYS_SEPARATING | PHYS_PROBE_ONLY) || (other->GetType() == ENTITY_TYPE_PED) ||
                         attachedTo != nullptr || lineCount == 0;
    float headHeight = kNoLineHeadHeight;
    bool footLine = false, headLine = false;
    if (noLines) {
        data.numLines = 0;
        shape->sphere.radius = kRestRadius;
        shape->box.max.z = kRestBoxTop;
        shape->box.min.z = kRestBoxBottom;
    } else {
        m_flags |= ENTITY_FLAG_BIT1;
        // The third sphere's top is the head; shapes with fewer spheres keep the fixed height.
        if (data.numSpheres > 2)
            headHeight = data.spheres[2].centre.z + data.spheres[2].radius;
        // The ped's origin sits 1 unit above its feet. A ped that was on the ground gets a longer
        // line, 1.15 at a time step of 1, so it keeps touching ground that falls away as it walks.
        float footEnd = -1.0f;
        if (HasPedFlag(PED_FLAG_WAS_ON_GROUND))
            footEnd -= CFrameClock::timeStep * 0.15f;
        data.Lines()[0].Set(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, footEnd));
        footLine = true;
        if (HasPedFlag(PED_FLAG2_CHECK_CEILING) && lineCount > 1 && data.numSpheres > 0) {
            // From the lowest sphere's bottom + 1 below the head to as far above it.
            const float reach = headHeight - (data.spheres[0].centre.z - data.spheres[0].radius + 1.0f);
            data.Lines()[1].Set(CVec3(0.0f, 0.0f, headHeight - reach), CVec3(0.0f, 0.0f, headHeight + reach));
            headLine = true;
            data.numLines = 2;
            // The bounding sphere and box must enclose the lines as well, or a broad check on them
            // could discard a hit near a line's end.
            shape->sphere.radius = std::max(-footEnd, headHeight + reach);
            shape->box.max.z = headHeight + reach;
            shape->box.min.z = footEnd;
        } else {
            data.numLines = 1;
            shape->sphere.radius = -footEnd;
            shape->box.max.z = kRestBoxTop;
            shape->box.min.z = footEnd;
        }
    }

    const bool topFaces =
        HasPedFlag(PED_FLAG_TOP_FACES_ONLY) && (other->IsBuilding() || other->HasFlag(ENTITY_FLAG_AT_REST));
    CCollisionContact lineHits[2] = {};
    // A value of 1 means the line reached its end without a hit; a smaller value marks a hit along
    // it.
    float lineValues[2] = {1.0f, 1.0f};
    const CVec3 before = GetPosition();
    int32_t n = CCollisionTests::ShapeVsShape(*m_matrix, *shape, other->GetFullMatrix(), *theirs, contacts, lineHits,
                                              lineValues, topFaces);
    // Must come straight after the test, since the shape was edited in place and the method has
    // several ways out below.
    RestoreShape(*shape, lineCount, savedLines);
    if (turned) {
        // Only the orientation from before the camera turn returns; the current position is kept.
        const CVec3 p = m_matrix->position;
        *m_matrix = turnedFrom;
        m_matrix->position = p;
    }

    // Lowers the ceiling only for a hit below the present one, and only from something that does
    // not move as a free physical body.
    auto headHitLowersCeiling = [&]() {
        if (!headLine || !(lineValues[1] < 1.0f) || !(lineHits[1].point.z < ceilingHeight))
            return false;
        const CPhysicalEntity* po = AsPhysical(other);
        return !po || po->HasPhys(PHYS_COLLIDES_AS_FIXED);
    };

    // A normal with z below -0.867 points down within about 30 degrees of the vertical. One such
    // contact is enough to stop the plain height snap further down.
    bool steep = false;
    for (int32_t i = 0; i < n; ++i)
        steep |= contacts[i].normal.z < -0.867f;

    CVec3 pushOut(0.0f, 0.0f, 1.0f);
    bool footHit = footLine && lineValues[0] < 1.0f;
    if (footHit) {
        const CCollisionContact& hit = lineHits[0];
        const float above = before.z - hit.point.z;
        // A standing ped ignores a surface 1 unit or more below its origin, so the extended line
        // cannot pull it down by itself. A boat's surface counts up to 3 units below.
        footHit = !IsStanding() || above < 1.0f || (IsBoat(other) && above < 3.0f);
    }
    if (footHit) {
        const CCollisionContact& hit = lineHits[0];
        // Light from the hit's day and night levels.
        const float day = static_cast<float>(hit.lightingB >> 4) * 0.5f / 15.0f;
        // The high four bits hold the day level and the low four the night level, each scaled to
        // 0..0.5. A byte of 0xF0 gives 0.5 at full day and 0 at full night.
        const float night = static_cast<float>(hit.lightingB & 15) * 0.5f / 15.0f;
        const float balance = gDayNightFactor;
        const float light = day * balance + night * (1.0f - balance);
        if (IsPlayerType()) {
            // Eases the player's light towards the new value instead of jumping: at a time step of
            // 1, a tenth of the gap closes, so 0 moves to 0.05 when the target is 0.5.
            const float k = CFrameClock::timeStep * 0.1f;
            m_lightLevel = (1.0f - k) * m_lightLevel + k * light;
        } else {
            m_lightLevel = light;
        }

        CVehicleEntity* otherVehicle = AsVehicle(other);
        if (IsStanding() || !((other->GetType() == ENTITY_TYPE_OBJECT) || otherVehicle)) {
            SetContactEntity(other);
            SetPedFlag(PED_FLAG_ON_BOAT, false);
            SetPedFlag(39, false);
        } else {
            // Objects and vehicles can carry the ped, so the hit is remembered as an offset from
            // the carrier's position, in world axes.
            SetGroundEntity(other);
            groundOffset = hit.point - other->GetPosition();
            SetContactEntity(other);
            SetPedFlag(PED_FLAG_ON_BOAT, IsBoat(other));
            if (otherVehicle)
                m_lightLevel = otherVehicle->m_lightLevel;
        }

        // Runs before the height is chosen, because the ceiling limits that height.
        if (headHitLowersCeiling())
            ceilingHeight = lineHits[1].point.z;

        // Once a push direction is chosen, the ped is not set onto the hit. The steep case comes
        // second and overrides what the pushed-out case picked.
        bool pushChosen = false;
        if (HasPedFlag(PED_FLAG_PUSHED_OUT) && before.z - hit.point.z <= 1.0f) {
            pushChosen = true;
            if (other->IsBuilding()) {
                if (!steep && CVec3::Dot(moveSpeed, hit.normal) <= 0.0f)
                    pushOut = hit.normal;
            } else if (otherVehicle) {
                pushOut = CVec3(0.0f, 0.0f, 1.0f);
            }
        }
        if (steep) {
            pushChosen = true;
            pushOut = HasPedFlag(PED_FLAG_PUSHED_OUT) && !otherVehicle ? hit.normal : CVec3(0.0f, 0.0f, 1.0f);
        }
        if (!pushChosen) {
            // Ground at 10 puts the origin at 11. With a ceiling at 11.8 and a head height of 0.94
            // the limit is 10.86, and the lower value wins so the head stays under the ceiling.
            float z = hit.point.z + 1.0f;
            if (ceilingHeight != kNoCeiling)
                z = std::min(z, ceilingHeight - headHeight);
            else
                SetPedFlag(PED_FLAG_PUSHED_OUT, false);
            m_matrix->position.z = z;
        }

        // Stored before the landing check, since LandingDamage reads this byte to tell soft ground
        // from hard.
        m_spareByte = hit.surfaceB;
        groundNormal = hit.normal;
        if (IsSlippery(hit.surfaceB))
            SetPedFlag(PED_FLAG_SLIPPERY_CONTACT, true);

        if (!HasPedFlag(PED_FLAG_WAS_ON_GROUND)) {
            // Speed is taken relative to what was hit, so dropping onto a body that sinks at the
            // same rate is no hard landing. It has to be read before the vertical speed is cleared
            // below.
            CVec3 relative = moveSpeed;
            if (const CPhysicalEntity* po = AsPhysical(other))
                relative -= po->moveSpeed;
            LandingDamage(other, relative);
        }
        moveSpeed.z = 0.0f;
        SetPedFlag(PED_FLAG_ON_GROUND, true);
        // A player lifted onto a step from the air is tested again at its new height, with its spheres alone.
        if (IsPlayerType() && m_matrix->position.z - before.z > 0.1f && !HasPedFlag(PED_FLAG_WAS_ON_GROUND)) {
            // The shape is already back at rest with no active lines. The new count and contacts
            // replace those found at the old height, and the line results go into throwaway
            // storage so the foot hit stays as it was.
            CCollisionContact unused[2];
            float values[2] = {1.0f, 1.0f};
            n = CCollisionTests::ShapeVsShape(*m_matrix, *shape, other->GetFullMatrix(), *theirs, contacts, unused,
                                              values, topFaces);
        }
    } else {
        if (headHitLowersCeiling())
            ceilingHeight = lineHits[1].point.z;
        // With no ground found, a standing ped is lowered until its head just meets the ceiling.
        if (IsStanding() && m_matrix->position.z + headHeight > ceilingHeight)
            m_matrix->position.z = ceilingHeight - headHeight;
        SetPedFlag(PED_FLAG_ON_BOAT, false);
    }

    // Contacts: the aiming shape's pieces become aim flags; trains pushing down are made horizontal.
    const CPedEntity* otherPed = AsPed(other);
    CVehicleEntity* otherVehicle = AsVehicle(other);
    int32_t kept = 0;
    // Compacts the list in place: kept never passes i, so no unread contact is overwritten.
    for (int32_t i = 0; i < n; ++i) {
        CCollisionContact c = contacts[i];
        // Pieces from 3 up only feel for obstacles while aiming. They set flags or are ignored,
        // and none of them stays in the list to push the ped.
        if (aiming && c.pieceA >= 3) {
            if (otherPed && otherPed->HasPedFlag(PED_FLAG2_LYING))
                continue;
            const bool crouchingPed = otherPed && otherPed->HasPedFlag(PED_FLAG_CROUCHING);
            if (c.pieceA == 6 && !crouchingPed)
                SetPedFlag(PED_FLAG2_AIM_CONTACT_FIRST, true);
            else if (c.pieceA == 5 && !crouchingPed)
                SetPedFlag(PED_FLAG2_AIM_CONTACT_FIRST + 1, true);
            else if (c.pieceA == 8)
                SetPedFlag(PED_FLAG2_AIM_CONTACT_FIRST + 2, true);
            else if (c.pieceA == 4 && !otherPed)
                SetPedFlag(PED_FLAG2_AIM_CONTACT_FIRST + 3, true);
            continue;
        }
        if (otherVehicle && otherVehicle->vehicleKind == 6 && otherVehicle->HasPhys(PHYS_FIXED) && c.normal.z < 0.0f) {
            // Flattening the normal leaves a sideways push, so the ped is not pressed into the
            // ground.
            c.normal.z = 0.0f;
            c.normal.MakeUnit();
        }
        contacts[kept++] = c;
    }
    n = kept;

    // Walking against buildings: sloped contacts act as walls.
    if ((other->IsBuilding() || (other->m_flags & ENTITY_FLAG_AT_REST_MASK)) && HasPedFlag(PED_FLAG_WAS_ON_GROUND)) {
        for (int32_t i = 0; i < n; ++i) {
            CCollisionContact& c = contacts[i];
            if (IsPlayerType() && c.normal.z < -0.99f && c.pieceA == 2) {
                CVec3 h(-moveSpeed.x, -moveSpeed.y, 0.0f);
                // The lower bound on the length avoids dividing by zero when the player has no
                // horizontal speed.
                const float len = std::max(std::sqrt(h.x * h.x + h.y * h.y), 0.001f);
                // A nearly vertical normal says nothing about a wall's direction, so the reverse
                // of the player's movement is used as its horizontal part.
                c.normal.x = h.x / len;
                c.normal.y = h.y / len;
                m_matrix->position.z -= 0.05f;
                SetPedFlag(PED_FLAG_SLIPPERY_CONTACT, true);
                SetPedFlag(PED_FLAG_PUSHED_OUT, true);
            } else {
                // Stretches the horizontal part to length 1 and keeps z, then the whole is made
                // unit length again: (0.3, 0, -0.954) ends near (0.72, 0, -0.69). An exactly
                // vertical normal has no horizontal part and is left alone.
                const float len = std::sqrt(c.normal.x * c.normal.x + c.normal.y * c.normal.y);
                if (len > 0.0f) {
                    c.normal.x /= len;
                    c.normal.y /= len;
                }
            }
            c.normal.MakeUnit();
            if (IsSlippery(c.surfaceB))
                SetPedFlag(PED_FLAG_SLIPPERY_CONTACT, true);
        }
    }

    // A push-out off the vertical becomes one more contact.
    if (footHit && pushOut.z < 1.0f && n < CCollisionTests::MAX_CONTACTS) {
        CVec3 normal(pushOut.x, pushOut.y, 0.0f);
        normal.MakeUnit();
        CCollisionContact c = lineHits[0];
        c.normal = normal;
        c.point = GetPosition() - normal * 0.35f;
        contacts[n++] = c;
        SetPedFlag(PED_FLAG_SLIPPERY_CONTACT, true);
    }

    // A foot hit alone still counts as touching: it is recorded below although the returned count
    // may be 0.
    if (n == 0 && !footHit)
        return 0;
    NoteContactWith(other);
    if (!other->IsBuilding())
        if (CPhysicalEntity* po = AsPhysical(other))
            po->NoteContactWith(this);
    if (other->IsBuilding() || (other->m_flags & ENTITY_FLAG_AT_REST_MASK))
        m_flags |= ENTITY_FLAG_TOUCHING_FIXED;
    return n;
}

// Works out the harm of hitting the ground at the given relative speed, then hurts the ped and
// tells its mind. The landing surface must already be stored on the ped.
void CPedEntity::LandingDamage(CWorldEntity* other, const CVec3& relative)
{
    // An idle ped tolerates more than one in another state: 0.375 instead of 0.25 downwards and
    // 0.66 instead of 0.33 sideways.
    const bool idle = pedState == PED_IDLE;
    const float horizontal = std::sqrt(relative.x * relative.x + relative.y * relative.y);
    const bool hard = relative.z < (idle ? -0.375f : -0.25f) ||
                      (!HasPedFlag(PED_FLAG_NO_SLIDE_LANDING) && horizontal > (idle ? 0.66f : 0.33f));
    // The entity that last damaged the ped and its own vehicle do not cause a hard landing.
    const bool exempt = other == m_damageEntity || other == static_cast<CWorldEntity*>(vehicle);
    int32_t quadrant = 2;
    float damage = 0.0f;
    if (hard && !exempt) {
        const bool soft = CSurfaceTable::ms_table.GetFlagBit11(m_spareByte) != 0;
        const float limit = soft ? 0.375f : 0.25f;
        // On hard ground a pure drop at -0.4 costs (0.4 - 0.25) * 400 = 60, and on soft ground
        // (0.4 - 0.375) * 400 = 10. Below -0.6 the surface no longer matters.
        damage = relative.z < -0.6f
                     ? 500.0f
                     : std::max(horizontal - limit, 0.0f) * 100.0f + std::max(-limit - relative.z, 0.0f) * 400.0f;
        // The quarter is that of the direction opposite to the movement, relative to the heading:
        // moving straight ahead gives 2, moving backwards 0. An almost vertical drop keeps the
        // default of 2.
        if (std::fabs(relative.x) > 0.01f || std::fabs(relative.y) > 0.01f)
            quadrant = QuarterOf(std::atan2(relative.x, -relative.y) - heading);
    } else {
        // A landing that was not hard, or was exempt, still costs a fixed 15 if the fall animation
        // is present and the ped is moving down, below -0.016 at a time step of 1.
        SgClump* clump = GetClump();
        const bool falling = clump && AnimClumpGetAssociation(clump, kFallAnim);
        if (!falling || !(relative.z < CFrameClock::timeStep * -0.016f) ||
            other == static_cast<CWorldEntity*>(vehicle))
            return;
        damage = 15.0f;
    }
    CEventHurt hurt(other, CFrameClock::gameTimeMs, kFallWeapon, kTorso, quadrant);
    if (!hurt.ConcernsPed(this))
        return;
    CPedDamageInfo(other, kFallWeapon, kTorso, 0, damage).ApplyToPed(this, hurt.result, true);
    // A ped without a mind still takes the damage; only the event is left out.
    if (mind)
        mind->eventQueue.Post(hurt, 0);
}

// Clears the four results, then lets the first matching rule decide, so at most one of them is
// set. The order of the rules therefore matters. Several rules also set PHYS_PED_CONTACT_FLAG,
// which CollideWith looks at when it decides on the foot line.
void CPedEntity::ClassifyContact(CWorldEntity* other, int32_t flag, uint8_t* skip, uint8_t* touchOnly, uint8_t* asFixed,
                                 uint8_t* special)
{
    *skip = *touchOnly = *asFixed = *special = 0;
    CPhysicalEntity* po = AsPhysical(other);
    const bool eitherUnresolved = HasFlag(ENTITY_FLAG_UNRESOLVED) || other->HasFlag(ENTITY_FLAG_UNRESOLVED);
    if (other->GetType() == ENTITY_TYPE_VEHICLE && other == static_cast<CWorldEntity*>(vehicle) && HasPedFlag(PED_FLAG_DEATH_CLEARED_B)) {
        *skip = 1;
    } else if (other == m_damageEntity || (po && po->m_damageEntity == this)) {
        *touchOnly = 1;
        if (!(HasPedFlag(PED_FLAG_THROWN_BY_VEHICLE) && !HasPedFlag(PED_FLAG_DEATH_CLEARED_B)))
            m_physicalFlags |= PHYS_PED_CONTACT_FLAG;
    } else if (other == attachedTo || (po && po->attachedTo == this) || (attachedTo && po && po->attachedTo)) {
        *skip = 1;
    } else if (po && po->HasPhys(PHYS_VERTICAL_AXIS_ONLY)) {
        // Being fixed or at the swing limit outranks the caller's flag, which in turn outranks an
        // unresolved overlap.
        if (po->HasPhys(PHYS_FIXED | PHYS_HIT_SWING_LIMIT))
            *asFixed = 1;
        else if (flag)
            *skip = 1;
        else if (eitherUnresolved)
            *special = 1;
        m_physicalFlags |= PHYS_PED_CONTACT_FLAG;
    } else if (po && po->HasPhys(PHYS_PIVOTED | PHYS_NO_VERTICAL_IMPULSE)) {
        if (flag)
            *touchOnly = 1;
        else if (eitherUnresolved)
            *special = 1;
        m_physicalFlags |= PHYS_PED_CONTACT_FLAG;
    } else if ((other->GetType() == ENTITY_TYPE_OBJECT)) {
        // An up.z below 0.66 means a tilt of more than about 49 degrees.
        const bool tipped =
            (static_cast<const CObjectEntity*>(other)->objectFlags & 1) && other->GetFullMatrix().up.z < 0.66f;
        const bool lowLying = other->m_modelIndex == 342 && other->GetPosition().z < GetPosition().z;
        const CVec3& s = po->moveSpeed;
        const bool still = std::fabs(s.x) < 0.001f && std::fabs(s.y) < 0.001f && std::fabs(s.z) < 0.001f;
        if (tipped || lowLying) {
            *touchOnly = 1;
            m_physicalFlags |= PHYS_PED_CONTACT_FLAG;
        } else if (((po->HasPhys(PHYS_FIXED) || po->m_counterByte > 0 /* frames kept still */) && still) ||
                   other->HasFlag(ENTITY_FLAG_UNRESOLVED)) {
            *asFixed = 1;
        }
    } else if (other->m_modelIndex == 441 || other->m_modelIndex == 564 || other->m_modelIndex == 594) {
        *touchOnly = 1;
        m_physicalFlags |= PHYS_PED_CONTACT_FLAG;
    } else if (other->HasFlag(ENTITY_FLAG_UNRESOLVED)) {
        *asFixed = 1;
    }
    // Applied after the rules, whichever of them matched.
    if (IsPlayerType() && mind) {
        const CTask* leaf = mind->taskManager.CurrentLeaf();
        if (leaf && leaf->GetTypeId() == 254)
            m_physicalFlags |= PHYS_PED_CONTACT_FLAG;
    }
}

// Cuts a move into steps, where s is the distance covered this frame. A player with s = 0.5 gets
// ceil(1.67) = 2 steps, or ceil(3.33) = 4 on a ground entity; another ped gets ceil(2.5) = 3. The
// call is not free of side effects: for fast non-players each call doubles the elasticity again.
int32_t CPedEntity::CountCollisionSubsteps(uint8_t*, uint8_t*)
{
    if (attachedTo)
        return 1;
    const float s = CFrameClock::timeStep * moveSpeed.Length();
    if (playerData) {
        if (groundEntity)
            return std::max(static_cast<int32_t>(std::ceil(s * 2.0f / 0.3f)), 4);
        return std::max(static_cast<int32_t>(std::ceil(s / 0.3f)), 2);
    }
    // Compares squares, so a non-player covering less than 0.3 units takes a single step.
    if (s * s < 0.09f)
        return 1;
    // Fast non-players bounce harder for this collision step; the step puts the elasticity back.
    m_elasticity *= 2.0f;
    return static_cast<int32_t>(std::ceil(s * 1.5f / 0.3f));
}

// Moves the ped to the point and leaves it there whatever the result, so a success needs no
// further placing and a failure needs another position from the caller.
bool CPedEntity::IsGoodPlacement(const CVec3& point, CVehicleEntity* v)
{
    GetFullMatrix().position = point;
    if (ProbeCollisions(false))
        return false;
    // The free line from the vehicle rules out spots that are clear in themselves but lie behind a
    // wall.
    return CWorldGrid::IsLineClear(v->GetPosition(), point, true, false, false, true, false);
}

// Tries the door's exit, then a list of spots around the vehicle, then optionally the nearest path
// node. Returns 1 when the ped is placed or was already marked as placed, and 0 otherwise; a
// failed search can leave it at the last spot tried.
int32_t CPedEntity::PlaceOutsideVehicle(int32_t door, CVehicleEntity* v, bool roadNodeFallback)
{
    if (!v)
        v = vehicle;
    if (!v)
        return 0;
    if (HasPedFlag(PED_FLAG2_PLACED_OUTSIDE_VEHICLE))
        return 1;

    const uint64_t savedFlags = m_flags;
    // The vehicle would otherwise block every sight line, as these start at its own position.
    CWorldGrid::lineTestIgnoredEntity = v;
    m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    // Lets CollideWith go on reporting contacts while the ped's normal collision is off.
    m_physicalFlags |= PHYS_PROBE_ONLY;
    // Restores only the collision bit, so other flags changed during the probes survive. Each path
    // that reaches the set-up must run it, or line tests would go on ignoring the vehicle.
    auto finish = [&]() {
        CWorldGrid::lineTestIgnoredEntity = nullptr;
        m_flags = (m_flags & ~ENTITY_FLAG_USES_COLLISION) | (savedFlags & ENTITY_FLAG_USES_COLLISION);
        m_physicalFlags &= ~PHYS_PROBE_ONLY;
    };

    const CPlacementMatrix& vm = v->GetFullMatrix();
    CBoundingBox box;
    if (const CCollisionShape* shape = v->GetCollisionShape())
        box = shape->box;
    else
        box.Set(CVec3(0.0f, 0.0f, 0.0f), CVec3(0.0f, 0.0f, 0.0f));
    const CVec3 vpos = vm.position;
    auto at = [&](float x, float y) { return MultiplyPoint(vm, CVec3(x, y, 0.0f)); };

    bool good = false;
    if (v->IsOverturned() && v->physicsClass != kTwoWheelerClass) {
        good = IsGoodPlacement(vpos + CVec3(0.0f, 0.0f, box.max.x + 1.0f), v);
    } else if (door > 0) {
        CVec3 exit;
        good = v->GetDoorExitPosition(door, exit) && IsGoodPlacement(exit, v);
        // On a two-wheeler, doors 10 and 11 fall back to the exits of doors 8 and 9.
        if (!good && v->physicsClass == kTwoWheelerClass && (door == 10 || door == 11))
            good = v->GetDoorExitPosition(door == 10 ? 8 : 9, exit) && IsGoodPlacement(exit, v);
    }

    if (!good) {
        // Doors 8 and 9 use the +x side, others the -x side. For a level vehicle whose box spans
        // -1..1 that gives 1.355 or -1.355.
        const float d = door == 8 || door == 9
                            ? box.max.x + kSideClearance
                            : box.min.x - kSideClearance + std::max(box.max.z, -box.min.z) * std::fabs(vm.right.z);
        // Beside the ped's own place first, then along the side, behind, ahead and along the far side.
        CVec3 own = MultiplyDirectionTransposed(GetPosition() - vpos, vm);
        own.x = d;
        // Exactly large enough: one own place, four along the side, four around and one on the
        // roof. Another candidate needs a larger array.
        CVec3 candidates[10];
        int32_t count = 0;
        candidates[count++] = MultiplyPoint(vm, own);
        // Splits the length in thirds: a box from -2.4 to 2.4 gives -2.4, -0.8, 0.8 and 2.4.
        for (int32_t k = 0; k < 4; ++k)
            candidates[count++] = at(d, box.min.y + static_cast<float>(k) * (box.max.y - box.min.y) / 3.0f);
        candidates[count++] = at(0.0f, box.min.y - kSideClearance);
        candidates[count++] = at(0.0f, box.max.y + kSideClearance);
        candidates[count++] = at(-d, box.min.y);
        candidates[count++] = at(-d, box.max.y);
        if (v->physicsClass == kCarClass)
            candidates[count++] = vpos + vm.up * box.max.z + CVec3(0.0f, 0.0f, 1.0f);
        // The first spot that passes wins, so the order of the list is the order of preference.
        for (int32_t i = 0; i < count && !good; ++i)
            good = IsGoodPlacement(candidates[i], v);
    }

    // Comes before the fallback, so the fallback's own returns need no clean-up.
    finish();
    if (!good) {
        if (!roadNodeFallback)
            return 0;
        const CNodeAddress car = CRoadNetwork::FindNearestNode(1, false, false, false, false, vpos.x, vpos.y, vpos.z,
                                                               999999.9f);
        const CNodeAddress foot = CRoadNetwork::FindNearestNode(0, false, false, false, false, vpos.x, vpos.y,
                                                                vpos.z, 999999.9f);
        if (car.IsNone() && foot.IsNone())
            return 0;
        // Without a road node the footpath node serves.
        CNodeAddress node = car;
        if (car.IsNone()) {
            node = foot;
        } else if (!foot.IsNone()) {
            const CVec3 a = CRoadNetwork::NodePosition(car) - vpos;
            const CVec3 b = CRoadNetwork::NodePosition(foot) - vpos;
            // Compares horizontal distance only, and the footpath node must be strictly nearer to
            // win.
            if (b.x * b.x + b.y * b.y < a.x * a.x + a.y * a.y)
                node = foot;
        }
        CVec3 p = CRoadNetwork::NodePosition(node);
        SnapPointToGround(p);
        // At a node the ped faces the way the vehicle does, and both headings are set so that it
        // does not start turning.
        heading = desiredHeading = HeadingOf(vm);
        CPlacementMatrix& m = GetFullMatrix();
        m.SetHeadingRotation(heading);
        m.position = p;
        SetPedFlag(PED_FLAG2_PLACED_OUTSIDE_VEHICLE, true);
        moveSpeed = turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        v->moveSpeed = CVec3(0.0f, 0.0f, 0.02f);
        v->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
        return 1;
    }

    SetPedFlag(PED_FLAG2_PLACED_OUTSIDE_VEHICLE, true);
    moveSpeed = turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    // A two-wheeler left without the node fallback allowed keeps its speed; other vehicles are
    // stopped and nudged downwards.
    if (!(v->physicsClass == kTwoWheelerClass && !roadNodeFallback)) {
        v->moveSpeed = CVec3(0.0f, 0.0f, -0.05f);
        v->turnSpeed = CVec3(0.0f, 0.0f, 0.0f);
    }
    return 1;
}

// Searches a 15 by 15 grid of half-unit steps, from -3.5 to +3.5 around the ped, for a spot where
// a sphere of radius 0.6 fits. Returns 0 and leaves the ped in place if nothing suits.
int32_t CPedEntity::FindFreeSpotNearby()
{
    const CVec3 origin = GetPosition();
    CVec3 freeSpot(0.0f, 0.0f, 0.0f), vehicleSpot(0.0f, 0.0f, 0.0f);
    float freeBound = 999.0f, vehicleBound = 999.0f;
    bool haveFree = false;
    CWorldEntity* spotVehicle = nullptr;
    for (int32_t i = 0; i < 15; ++i) {
        for (int32_t j = 0; j < 15; ++j) {
            CVec3 p(origin.x - 3.5f + 0.5f * static_cast<float>(j), origin.y - 3.5f + 0.5f * static_cast<float>(i),
                    origin.z);
            SnapPointToGround(p);
            if (CWorldGrid::FindSphereContact(nullptr, true, false, false, true, false, false, p.x, p.y, p.z, 0.6f))
                continue;
            CWorldEntity* v = CWorldGrid::FindSphereContact(nullptr, false, true, false, false, false, false, p.x, p.y,
                                                            p.z, 0.6f);
            const float d2 = (p - origin).LengthSquared();
            // Free spots and spots touching a vehicle are ranked apart, through one reference to
            // the matching bound.
            float& bound = v ? vehicleBound : freeBound;
            // The bound is cut to a whole number first: after a spot at 2.5, one at 2.25 is
            // refused and one at 1.25 is taken.
            if (!(d2 < std::trunc(bound)))
                continue;
            bound = d2;
            if (v) {
                vehicleSpot = p;
                spotVehicle = v;
            } else {
                freeSpot = p;
                haveFree = true;
            }
        }
    }
    // A free spot wins even when a vehicle spot lies closer.
    if (haveFree) {
        GetFullMatrix().position = freeSpot;
        return 1;
    }
    if (!spotVehicle)
        return 0;
    // Raised onto the vehicle that touches the kept spot.
    const CCollisionShape* shape = spotVehicle->GetCollisionShape();
    GetFullMatrix().position = vehicleSpot + CVec3(0.0f, 0.0f, shape ? shape->box.max.z : 0.0f);
    return 1;
}

// Unless any direction is allowed, the target must be in the front half plane and within 40 units,
// both measured horizontally. Then the line from 1 unit above the ped must be unobstructed.
bool CPedEntity::CanSeeEntity(CWorldEntity* entity, bool anyDirection)
{
    const CVec3 from = GetPosition();
    const CVec3 to = entity->GetPosition();
    if (!anyDirection) {
        const CVec3 d(to.x - from.x, to.y - from.y, 0.0f);
        if (CVec3::Dot(d, GetFullMatrix().forward) < 0.0f || d.LengthSquared() > 40.0f * 40.0f)
            return false;
    }
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    // Another ped is looked at 1 unit above its origin, other entities at their origin.
    const CVec3 end = to + CVec3(0.0f, 0.0f, entity->GetType() == ENTITY_TYPE_PED ? 1.0f : 0.0f);
    return !CWorldGrid::TraceLine(from + CVec3(0.0f, 0.0f, 1.0f), end, hit, hitEntity, true, false, false,
                                  anyDirection, false, false, false, anyDirection);
}

// A null ped gives false. With sightOnly set, neither direction nor range matters, just the line
// between the two raised points.
bool CPedEntity::IsFacingPed(CPedEntity* other, bool sightOnly)
{
    if (!other)
        return false;
    if (!sightOnly)
        return CanSeeEntity(other, false);
    const CVec3 eye(0.0f, 0.0f, 1.0f);
    return CWorldGrid::IsLineClear(GetPosition() + eye, other->GetPosition() + eye, true, false, false, false, false);
}

// The tolerance is in radians and applies to both sides of the heading.
bool CPedEntity::IsHeadingTowards(CWorldEntity* entity, float tolerance) const
{
    const CVec3 from = GetPosition();
    const CVec3 to = entity->GetPosition();
    auto norm = [](float a) {
        // fmod keeps the sign of its input, so negative angles need a full turn added to land in
        // 0..2 pi.
        a = std::fmod(a, kTwoPi);
        return a < 0.0f ? a + kTwoPi : a;
    };
    // The direction angle measured back from the entity is the heading that looks from the ped at it.
    const float d = std::fabs(norm(DirectionAngleDegrees(to.x, to.y, from.x, from.y) * kPi / 180.0f) - norm(heading));
    // The second test covers the wrap at a full turn: 359 and 1 degrees differ by 358, which
    // passes a tolerance of 5 because it exceeds 355.
    return d < tolerance || d > kTwoPi - tolerance;
}

// Returns 0 for ahead, 1 for left, 2 for behind and 3 for right of the ped's heading; z is
// ignored. At heading 0 a direction of (-1, 0) gives 90 + 45 = 135 degrees, hence 1.
int32_t CPedEntity::GetSideOfDirection(const CVec3& direction) const
{
    float a = std::atan2(-direction.x, direction.y) - heading + kPi / 4.0f;
    while (a < 0.0f)
        a += kTwoPi;
    // The remainder matters when the difference passes a full turn: 360 + 45 degrees gives 4,
    // which becomes 0.
    return static_cast<int32_t>(std::floor(a / kHalfPi)) % 4;
}
