/*
 * Moves a physical entity through one time step and resolves its contacts with buildings,
 * vehicles, objects and peds in nearby grid cells. CollisionStep advances the entity and goes
 * through CheckCollisions to ProcessSectorLists, which turns contacts into impulses, friction,
 * damage and ped reactions. SeparateStep pushes overlapping entities apart through
 * SeparateInSector, then may run the same response. A blocked step puts the matrix back but keeps
 * the changed speeds. Scans share CWorldGrid::scanCounter, so ClaimScanValue must run before each
 * new pass, and they reuse file-level contact buffers.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/WorldGrid.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"

namespace {

// Shared contact buffers: the sector scans and the status-2 cell check.
CCollisionContact g_contacts[CCollisionTests::NUM_CONTACT_SLOTS];
// The response loops hold references into these arrays, so a contact is valid only until the next
// CollideWith into the same array. Nothing called from inside such a loop may start another scan
// on that buffer.
CCollisionContact g_partnerContacts[CCollisionTests::NUM_CONTACT_SLOTS];

// The limit compares the difference of inclusive indices: columns 10 to 25 differ by 15 and pass
// as 16 cells, while 10 to 26 differ by 16 and are refused.
constexpr int32_t kMaxCellsPerSide = 16;

// The lower bound keeps a zero or negative request from reaching code that reads the global step.
void SetStep(float s) { CFrameClock::timeStep = std::max(s, 0.00001f); }

bool IsWheelPiece(uint8_t piece) { return piece >= 13 && piece <= 16; }

// Cell range of a footprint; false for NaN or absurdly wide footprints, which cover no cells.
bool FootprintCells(const CRectF& r, int32_t& minCol, int32_t& maxCol, int32_t& minRow, int32_t& maxRow)
{
    if (std::isnan(r.left) || std::isnan(r.right) || std::isnan(r.top) || std::isnan(r.bottom))
        return false;
    minCol = CWorldGrid::SectorColumn(r.left);
    maxCol = CWorldGrid::SectorColumn(r.right);
    // The smaller row comes from bottom and the larger from top, so bottom must hold the lower y
    // value. Swapping them would give an empty range and no collision at all.
    minRow = CWorldGrid::SectorRow(r.bottom);
    maxRow = CWorldGrid::SectorRow(r.top);
    return maxCol - minCol < kMaxCellsPerSide && maxRow - minRow < kMaxCellsPerSide;
}

bool IsPlayerPed(const CWorldEntity* e)
{
    return static_cast<const void*>(CPlayerRecord::GetPed(-1)) == static_cast<const void*>(e);
}

// This cast and the one in PhysicsClass are unchecked, so callers must test IsVehicle() first.
int32_t VehicleKind(const CWorldEntity* e) { return static_cast<const CVehicleEntity*>(e)->vehicleKind; }
int32_t PhysicsClass(const CWorldEntity* e) { return static_cast<const CVehicleEntity*>(e)->physicsClass; }

bool IsMarkedBuilding(const CWorldEntity* j)
{
    // A building without a model counts as unmarked, so PHYS_SKIPS_MARKED_BUILDINGS does not
    // exempt it from collision.
    CModelDef* model = j->GetModel();
    if (!model)
        return false;
    int32_t kind = model->SpecialKind();
    return kind == 1 || kind == 2 || (model->flags & 0x400);
}

void HandOverIfStatus2(CWorldEntity* e)
{
    if (e->GetStatus() != 2)
        return;
    // Other statuses pass through untouched, so a second contact with the same entity does not
    // repeat the switch.
    e->SetStatus(3);
    if (e->GetType() == ENTITY_TYPE_VEHICLE)
        CTrafficControl::SwitchToPhysicalDriving(static_cast<CVehicleEntity*>(e));
}

// Saves and clears one side's friction state; restores it when no friction succeeded.
struct FrictionHold {
    CPhysicalEntity* e = nullptr;
    CVec3 move, turn;
    void Take(CPhysicalEntity* who)
    {
        e = who;
        move = who->m_moveCorrection;
        turn = who->m_turnCorrection;
        who->m_moveCorrection = CVec3(0, 0, 0);
        who->m_turnCorrection = CVec3(0, 0, 0);
        who->m_flags &= ~ENTITY_FLAG_FRICTION_DONE;
    }
    void Release()
    {
        // The flag was cleared in Take, so finding it set here means friction succeeded during the
        // loop; the new corrections then stand and the saved ones are dropped. A hold that was
        // never taken has a null e and does nothing.
        if (e && !e->HasFlag(ENTITY_FLAG_FRICTION_DONE)) {
            e->m_flags |= ENTITY_FLAG_FRICTION_DONE;
            e->m_moveCorrection = move;
            e->m_turnCorrection = turn;
        }
    }
};

// Object damage when a vehicle drives over it (the object's extent lies below the vehicle).
void DriveOverDamage(CPhysicalEntity* object, CPhysicalEntity* vehicle, float e, const CCollisionContact& first)
{
    CObjectEntity& o = *static_cast<CObjectEntity*>(object);
    // Hard hits damage any object with a nonzero breakKind, while softer ones go on only for
    // breakKind 20 and up. With e = 12, breakKind 5 takes nothing, but breakKind 25 reaches the
    // height test and can take a fixed 50.
    if (e > 20.0f && o.breakKind) {
        o.TakeDamage(&first.point, first.normal, vehicle, 50, e);
        return;
    }
    if (o.breakKind < 20)
        return;
    CCollisionShape* shape = object->GetCollisionShape();
    if (!shape)
        return;
    CVec3 extent = shape->box.max - shape->box.min;
    CVec3 top = MultiplyPoint(*object->m_matrix, extent);
    CPlacementMatrix inv;
    vehicle->m_matrix->InverseOrthonormalInto(inv);
    // Either test is enough: the vehicle's origin lies higher in the world, or the point lies
    // under the vehicle in its own space, which also covers a tilted vehicle.
    if (vehicle->GetPosition().z > top.z || MultiplyPoint(inv, top).z < 0.0f)
        o.TakeDamage(&first.point, first.normal, vehicle, 50, 50.0f);
}

} // namespace

// Returns true as soon as one cell reports a blocking contact and leaves the remaining cells
// unvisited. A footprint that FootprintCells rejects gives false, so the caller treats the move as
// free.
bool CPhysicalEntity::CheckCollisions()
{
    m_flags &= ~ENTITY_FLAG_BIT1;
    if (IsPed()) {
        CPedEntity* p = AsPed(this);
        // Ground state is cleared so that this pass can establish it afresh. Probe passes carry
        // PHYS_PROBE_ONLY and skip this, so asking whether a spot is free does not make a ped lose
        // its footing.
        if (!attachedTo && !HasPhys(PHYS_PROBE_ONLY | PHYS_PED_CONTACT_FLAG | PHYS_SEPARATING)) {
            p->SetGroundEntity(nullptr);
            if (p->IsStanding()) {
                p->SetPedFlag(PED_FLAG_ON_GROUND, false);
                p->SetPedFlag(PED_FLAG_WAS_ON_GROUND, true);
            }
        }
        // A ped without a mind gets -1, which matches none of the sub-states tested below.
        const int32_t climb = p->mind ? p->mind->ActiveTask254SubState() : -1;
        if (p->IsPlayerType() && (climb == 1 || climb == 2 || climb == 3 || climb == 5))
            m_physicalFlags |= PHYS_PED_CONTACT_FLAG;
    }
    // A fresh value makes the marks of earlier passes stale; without it, partners tested in the
    // previous pass would be skipped in this one.
    CWorldGrid::ClaimScanValue();
    int32_t minCol = 0, maxCol = -1, minRow = 0, maxRow = -1;
    if (!FootprintCells(GetFootprintRect(), minCol, maxCol, minRow, maxRow))
        return false;
    for (int32_t row = minRow; row <= maxRow; ++row)
        for (int32_t col = minCol; col <= maxCol; ++col)
            if (ProcessSectorLists(col, row))
                return true;
    return false;
}

// Tests this entity against one cell's partners and applies the response. When
// secondSeparationPass is 0, the first blocking partner ends the scan with true; otherwise the
// remaining partners are handled too and the result is reported at the end. Contacts handled
// purely as soft do not block.
bool CPhysicalEntity::ProcessSectorLists(int32_t column, int32_t row)
{
    const uint16_t scan = CWorldGrid::scanCounter;
    const CVec3 centre = GetBoundingSphereCentre();
    const float radius = BoundingRadius();
    bool responded = false;

    CWorldSector* sector = CWorldGrid::GetSector(column, row);
    CRepeatSector* repeat = CWorldGrid::GetRepeatSector(column, row);

    // Answers 1 to return true at once, 0 to go on.
    auto visit = [&](CWorldEntity* j) -> int32_t {
        // An entity can be listed in several cells. The scan mark keeps it from being answered
        // twice in one pass, which would double its impulses.
        if (j == this || !j->HasFlag(ENTITY_FLAG_USES_COLLISION) || j->m_scanMark == scan)
            return 0;
        CPhysicalEntity* pj = AsPhysical(j);
        if (!j->TouchesSphere(centre, radius)) {
            // ignoredEntity lasts only until the two spheres part, after which the pair can
            // collide again. An attached partner stays ignored. The check below does the same for
            // the partner's side.
            if (j == ignoredEntity && j != attachedTo)
                ignoredEntity = nullptr;
            if (pj && pj->ignoredEntity == this && pj->attachedTo != this)
                pj->ignoredEntity = nullptr;
            return 0;
        }
        uint8_t skip = 0, touchOnly = 0, treatAsFixed = 0, soft = 0;
        m_physicalFlags &= ~PHYS_PED_CONTACT_FLAG;
        if (j->IsBuilding()) {
            soft = HasPhys(PHYS_PIVOTED) && HasFlag(ENTITY_FLAG_UNRESOLVED);
            CPhysicalEntity* parent = AsPhysical(attachedTo);
            // A building is skipped if this entity is fixed (vehicles only when of kind 6), hangs
            // from a fixed parent, is ignoring that building, takes no vertical impulse and has no
            // gravity, or is exempt from marked buildings in a status other than 0 and 8.
            if ((HasPhys(PHYS_FIXED) && (!IsVehicle() || VehicleKind(this) == 6)) ||
                (parent && parent->HasPhys(PHYS_FIXED)) || j == ignoredEntity ||
                (HasPhys(PHYS_NO_VERTICAL_IMPULSE) && !HasPhys(PHYS_AFFECTED_BY_GRAVITY)) ||
                (HasPhys(PHYS_SKIPS_MARKED_BUILDINGS) && GetStatus() != 0 && GetStatus() != 8 && IsMarkedBuilding(j)))
                skip = 1;
        } else {
            ClassifyContact(j, 0, &skip, &touchOnly, &treatAsFixed, &soft);
        }

        // Contacts are gathered here without any impulse. A probe reaches this branch because its
        // caller clears ENTITY_FLAG_USES_COLLISION, and it stops at the first real contact;
        // touch-only partners do not count as hits.
        if (!HasFlag(ENTITY_FLAG_USES_COLLISION) || skip || touchOnly) {
            j->m_scanMark = scan;
            if (skip)
                return 0;
            int32_t n = CollideWith(j, g_contacts);
            if (HasPhys(PHYS_PROBE_ONLY) && n >= 1 && !touchOnly)
                return 1;
            // For the player this is finer than the sphere test above: the ignored partner is
            // released once the shapes stop touching, even while the spheres still overlap.
            if (n == 0 && j == ignoredEntity && IsPlayerPed(this))
                ignoredEntity = nullptr;
            return 0;
        }

        j->m_scanMark = scan;
        int32_t n = CollideWith(j, g_contacts);
        if (n < 1)
            return 0;

        // Partners that cannot or must not be moved go through this loop, where only this entity's
        // speeds change. The last test also covers partners that are not physical entities, so pj
        // is valid in the moving-pair loop.
        if (j->IsBuilding() || (pj && pj->HasPhys(PHYS_COLLIDES_AS_FIXED)) || treatAsFixed || !pj) {
            // Fixed-contact loop.
            int32_t k = 0;
            float biggest = 0.0f;
            CVec3 accMove(0, 0, 0), accTurn(0, 0, 0);
            // Sampled before the loop on purpose: friction set by the first contact must not stop
            // the other contacts of the same partner from adding theirs.
            const bool frictionDone = HasFlag(ENTITY_FLAG_FRICTION_DONE);
            for (int32_t i = 0; i < n; ++i) {
                const CCollisionContact& c = g_contacts[i];
                const bool isSoft = soft || IsWheelPiece(c.pieceA);
                float impulse = 0.0f;
                if (frictionDone) {
                    if (isSoft) {
                        ApplySoftCollision(j, c, impulse);
                    } else if (ApplyBuildingCollision(j, c, impulse, accMove, accTurn)) {
                        ++k;
                        biggest = std::max(biggest, impulse);
                        if (!(IsVehicle() && PhysicsClass(this) == 5 && c.surfaceB == 43))
                            RecordImpact(j, c, impulse, 1.0f);
                    }
                    continue;
                }
                float u;
                if (isSoft) {
                    // A soft contact uses the full adhesion, not a share of it, and a pair of
                    // surfaces 60 and 60 gets no friction. Soft contacts do not raise k, so they
                    // alone never make the step count as blocked.
                    if (!ApplySoftCollision(j, c, impulse) || (c.surfaceA == 60 && c.surfaceB == 60))
                        continue;
                    u = CSurfaceTable::ms_table.GetAdhesion(c);
                } else {
                    if (!ApplyBuildingCollision(j, c, impulse, accMove, accTurn))
                        continue;
                    ++k;
                    biggest = std::max(biggest, impulse);
                    // Friction is shared over the contacts: adhesion 0.8 with four contacts gives
                    // 0.2 each, so the total does not grow with the number of points found.
                    u = CSurfaceTable::ms_table.GetAdhesion(c) / n;
                    if (IsVehicle()) {
                        const CVehicleEntity& v = *static_cast<const CVehicleEntity*>(this);
                        if (v.physicsClass == 5 && c.surfaceB == 43) {
                            u = 0.0f;
                        } else {
                            RecordImpact(j, c, impulse, 1.0f);
                            // The order of these tests matters, since the first match decides:
                            // model 441 takes its own factor even when its physicsClass is 5.
                            if (m_modelIndex == 441) {
                                u *= 0.2f;
                            } else if (v.physicsClass == 5) {
                                // For this class, contacts on steep faces get no friction, while
                                // flatter ground of adhesion class 3 or 4 gets three times as
                                // much.
                                if (c.normal.z <= 0.6f)
                                    u = 0.0f;
                                else if (CSurfaceTable::ms_table.AdhesionClassOf(c.surfaceB) == 3 ||
                                         CSurfaceTable::ms_table.AdhesionClassOf(c.surfaceB) == 4)
                                    u *= 3.0f;
                            } else if (v.vehicleKind != 6) {
                                if (GetStatus() == 5)
                                    u *= 3.0f;
                                else if (m_matrix->up.z > ms_restingUpZ &&
                                         moveSpeed.LengthSquared() < ms_restingMoveSq &&
                                         turnSpeed.LengthSquared() < ms_restingTurnSq)
                                    u = 0.0f;
                                else if (GetStatus() == 4 || CVec3::Dot(c.normal, m_matrix->up) < 0.707f)
                                    u *= ms_vehicleFrictionFactor * impulse * (m_mass > 0.0f ? 1.0f / m_mass : 0.0f);
                            }
                            // Applied after the chain above, so it stacks with it: a kind 6
                            // vehicle of model 441 would end with 0.2 * 2 = 0.4 times its share.
                            if (v.vehicleKind == 6)
                                u *= 2.0f;
                        }
                    } else {
                        RecordImpact(j, c, impulse, 1.0f);
                        u = 150.0f * impulse * u;
                    }
                }
                if (ApplyFriction(c, u))
                    m_flags |= ENTITY_FLAG_FRICTION_DONE;
            }
            if (k > 0) {
                // The summed changes are averaged over the k contacts that responded. Four corners
                // that each ask for 0.1 upwards add up to 0.4 and yield 0.1, not a launch four
                // times too strong.
                moveSpeed += accMove / static_cast<float>(k);
                turnSpeed += accTurn / static_cast<float>(k);
                // These speed tests read moveSpeed after the averaged change has been added. The
                // correction opposes that change and divides by n, not k: accMove.x = 0.5 with
                // three contacts adds -0.05. The z part of the move is left alone.
                if (!CWorldGrid::firstCollisionPassDone && m_typeStatus == ENTITY_TYPE_VEHICLE &&
                    std::fabs(moveSpeed.x) > 0.2f && std::fabs(moveSpeed.y) > 0.2f &&
                    !HasPhys(PHYS_IN_WATER)) {
                    m_moveCorrection.x += accMove.x * -0.3f / n;
                    m_moveCorrection.y += accMove.y * -0.3f / n;
                    m_turnCorrection += accTurn * (-0.3f / n);
                }
                if (j->GetType() == ENTITY_TYPE_OBJECT && static_cast<CObjectEntity*>(j)->breakKind &&
                    biggest > 20.0f)
                    static_cast<CObjectEntity*>(j)->TakeDamage(&g_contacts[0].point, g_contacts[0].normal, this, 55,
                                                                biggest);
                // Returning at once lets the caller put the matrix back before other partners are
                // tested at a position that will be discarded.
                if (CWorldGrid::secondSeparationPass == 0)
                    return 1;
                responded = true;
            }
            return 0;
        }

        // Moving-pair loop.
        CPhysicalEntity* b = pj;
        // Both flags are read before the hold changes them. If both sides are done, friction is
        // skipped; if one is, its state is set aside so that the pair can try.
        const bool aFriction = HasFlag(ENTITY_FLAG_FRICTION_DONE);
        const bool bFriction = b->HasFlag(ENTITY_FLAG_FRICTION_DONE);
        const bool noFriction = aFriction && bFriction;
        FrictionHold hold;
        if (aFriction && !bFriction)
            hold.Take(this);
        else if (bFriction && !aFriction)
            hold.Take(b);
        float e = 0.0f, d = 0.0f;
        int32_t softCount = 0;
        for (int32_t i = 0; i < n; ++i) {
            const CCollisionContact& c = g_contacts[i];
            // A wheel piece on this side always makes the contact soft, while one on the partner's
            // side does so only when either entity had its friction done beforehand.
            bool isSoft = soft || IsWheelPiece(c.pieceA);
            if (aFriction || bFriction)
                isSoft = isSoft || IsWheelPiece(c.pieceB);
            float ia = 0.0f, ib = 0.0f;
            if (isSoft) {
                ApplySoftMovingCollision(b, c, ia, ib);
                ++softCount;
                if (IsWheelPiece(c.pieceB))
                    b->RecordImpact(this, c, ib, -1.0f);
                continue;
            }
            if (!ApplyMovingCollision(b, c, ia, ib))
                continue;
            RecordImpact(b, c, ia, 1.0f);
            b->RecordImpact(this, c, ib, -1.0f);
            e = std::max(e, ib);
            d = std::max(d, ia);
            if (noFriction)
                continue;
            float u = CSurfaceTable::ms_table.GetAdhesion(c) / n;
            // Between two vehicles, friction grows with the impulse once this one moves or turns
            // fast enough; the limits are squared, so 0.02 means a speed of about 0.14.
            if (IsVehicle() && b->IsVehicle() &&
                (moveSpeed.LengthSquared() > 0.02f || turnSpeed.LengthSquared() > 0.01f))
                u = u * ms_pairFrictionFactor * ia;
            // A partner at rest gets no friction of its own; only this entity is slowed and
            // flagged.
            if (b->m_flags & ENTITY_FLAG_AT_REST_MASK) {
                if (ApplyFriction(c, u))
                    m_flags |= ENTITY_FLAG_FRICTION_DONE;
            } else if (ApplyPairFriction(b, c, u)) {
                m_flags |= ENTITY_FLAG_FRICTION_DONE;
                b->m_flags |= ENTITY_FLAG_FRICTION_DONE;
            }
        }
        hold.Release();

        // At most one reaction runs per partner. A ped that is not a player type always reacts to
        // a vehicle, while a player type must also be touching something fixed and the vehicle
        // must exceed 0.05 in speed (0.0025 squared).
        if (b->IsPed() && IsVehicle() &&
            (!AsPed(b)->IsPlayerType() ||
             (b->HasFlag(ENTITY_FLAG_TOUCHING_FIXED) && moveSpeed.LengthSquared() > 0.0025f))) {
            CPedEntity::ReactToVehicleHit(b, this, 0, e);
        } else if (IsPed() && b->IsVehicle() && VehicleKind(b) == 6 &&
                   (CVec3::Dot(b->moveSpeed, m_damageNormal) > 0.2f ||
                    (AsPed(this)->HasPedFlag(PED_FLAG2_LYING) && b->moveSpeed.LengthSquared() > 0.0005f))) {
            CPedEntity::ReactToVehicleHit(this, b, 0, 2.0f * d);
        } else if (b->IsObject() && b->HasFlag(ENTITY_FLAG_USES_COLLISION) && IsVehicle()) {
            DriveOverDamage(b, this, e, g_contacts[0]);
        } else if (IsObject() && HasFlag(ENTITY_FLAG_USES_COLLISION) && b->IsVehicle()) {
            DriveOverDamage(this, b, e, g_contacts[0]);
        }
        HandOverIfStatus2(b);
        if (CWorldGrid::secondSeparationPass == 0) {
            // One contact that did not take the soft path is enough to block, even if
            // ApplyMovingCollision turned it down. With three contacts, three soft ones let the
            // scan go on, while two soft ones end it with true.
            if (softCount < n)
                return 1;
        } else {
            responded = true;
        }
        return 0;
    };

    for (CEntityListNode* node = sector->buildings; node;) {
        // The successor is read before the visit, so the walk still holds if the response removes
        // the visited entity from the list.
        CEntityListNode* next = node->next;
        if (visit(static_cast<CWorldEntity*>(node->item)))
            return true;
        node = next;
    }
    for (CEntityDListNode* head : {repeat->vehicles, repeat->objects, repeat->peds}) {
        for (CEntityDListNode* node = head; node;) {
            CEntityDListNode* next = node->next;
            if (visit(static_cast<CWorldEntity*>(node->item)))
                return true;
            node = next;
        }
    }
    return responded;
}

// Reduced check for status 2, run on cells the entity is already linked to. It looks at objects
// and vehicles only, has no soft path, and stops at the first partner with contacts, returning
// true even when no impulse resulted.
bool CPhysicalEntity::CheckCellPartners(CRepeatSector* cell)
{
    if (!HasFlag(ENTITY_FLAG_USES_COLLISION) || !cell)
        return false;
    const uint16_t scan = CWorldGrid::scanCounter;
    const CVec3 centre = GetBoundingSphereCentre();
    const float radius = BoundingRadius();
    for (CEntityDListNode* head : {cell->objects, cell->vehicles}) {
        for (CEntityDListNode* node = head; node; node = node->next) {
            CPhysicalEntity* j = AsPhysical(static_cast<CWorldEntity*>(node->item));
            if (!j)
                continue;
            if (j->IsObject() && (static_cast<CObjectEntity*>(j)->objectFlags & CObjectEntity::kLamp)) {
                // The tilt test below dereferences the matrix, which may not exist yet. With a
                // unit up axis, 0.66 lets a lamp lean about 49 degrees before it stops counting as
                // a partner.
                if (!j->m_matrix)
                    j->GetFullMatrix();
                if (j->m_matrix->up.z < 0.66f)
                    continue;
            }
            if (j == this || j->m_scanMark == scan || !j->HasFlag(ENTITY_FLAG_USES_COLLISION) ||
                !j->TouchesSphere(centre, radius))
                continue;
            j->m_scanMark = scan;
            int32_t n = CollideWith(j, g_partnerContacts);
            if (n <= 0)
                continue;
            const bool aFriction = HasFlag(ENTITY_FLAG_FRICTION_DONE);
            const bool bFriction = j->HasFlag(ENTITY_FLAG_FRICTION_DONE);
            FrictionHold hold;
            if (aFriction && !bFriction)
                hold.Take(this);
            else if (bFriction && !aFriction)
                hold.Take(j);
            for (int32_t i = 0; i < n; ++i) {
                const CCollisionContact& c = g_partnerContacts[i];
                float ia = 0.0f, ib = 0.0f;
                if (!ApplyMovingCollision(j, c, ia, ib))
                    continue;
                RecordImpact(j, c, ia, 1.0f);
                j->RecordImpact(this, c, ib, -1.0f);
                if (aFriction && bFriction)
                    continue;
                if (ApplyPairFriction(j, c, CSurfaceTable::ms_table.GetAdhesion(c) / n)) {
                    m_flags |= ENTITY_FLAG_FRICTION_DONE;
                    j->m_flags |= ENTITY_FLAG_FRICTION_DONE;
                }
            }
            hold.Release();
            HandOverIfStatus2(j);
            return true;
        }
    }
    return false;
}

// Tries to move by one time step. A free move ends with ENTITY_FLAG_COLLISION_DONE set and
// m_stepDistance measured; a blocked one returns without setting that flag, with the matrix back
// near its start and the response kept in the speeds, so a caller can tell the two apart.
void CPhysicalEntity::CollisionStep()
{
    const float dt = CFrameClock::timeStep;
    m_stepDistance = 0.0f;
    m_physicalFlags &= ~(PHYS_PED_CONTACT_FLAG | PHYS_SEPARATING);

    auto finish = [this]() {
        m_flags |= ENTITY_FLAG_COLLISION_DONE;
        m_flags &= ~ENTITY_FLAG_UNRESOLVED;
        UpdateSectorLinks();
    };

    if (HasPhys(PHYS_NO_COLLISION_STEP) || !HasFlag(ENTITY_FLAG_USES_COLLISION)) {
        finish();
        return;
    }

    // Status 12 vehicles run no collision test. They are set level on the road height, and wheel
    // contacts are written by hand to stand in for those a test would produce.
    if (GetStatus() == 12 && IsVehicle()) {
        CCollisionShape* shape = GetCollisionShape();
        CVehicleEntity* vehicle = static_cast<CVehicleEntity*>(this);
        const CVehicleEntity::CWheelLines wheels = vehicle->WheelLineArrays();
        const float h = CTrafficControl::RoadHeightAt(vehicle, GetPosition().x, GetPosition().y);
        if (shape && shape->data && !shape->data->HasDiscs() && wheels.compression && wheels.contacts) {
            int32_t lines = std::min<int32_t>(shape->data->numLines, 4);
            for (int32_t i = 0; i < lines; ++i) {
                const CCollisionLine& line = shape->data->Lines()[i];
                CVec3 start = MultiplyPoint(*m_matrix, line.start);
                CVec3 end = MultiplyPoint(*m_matrix, line.end);
                float f;
                // f is the fraction along the line at which it meets the road. With start.z = 1.0,
                // end.z = 0.2 and h = 0.4 it is 0.6 / 0.8 = 0.75, which puts the contact at z =
                // 0.4. A road above the start gives 0, and one at or below the end gives 1.
                if (h > start.z)
                    f = 0.0f;
                else if (h > end.z && start.z != end.z)
                    f = (start.z - h) / (start.z - end.z);
                else
                    f = 1.0f;
                CCollisionContact& c = wheels.contacts[i];
                c = CCollisionContact{};
                c.normal = CVec3(0, 0, 1);
                c.surfaceA = 60;
                c.surfaceB = 1;
                c.depth = 0.0f;
                c.point = start + (end - start) * f;
                wheels.compression[i] = f;
            }
        }
        m_flags |= ENTITY_FLAG_COLLISION_DONE;
        m_flags &= ~ENTITY_FLAG_UNRESOLVED;
        moveSpeed.z = 0.0f;
        turnSpeed.x = turnSpeed.y = 0.0f;
        m_matrix->SetUpAxis(CVec3(0, 0, 1));
        m_matrix->position.z = h + vehicle->RideHeight();
        ApplySpeed();
        // Only the up axis was replaced and ApplySpeed may have turned the matrix, so the axes are
        // made orthonormal again before the links are updated.
        m_matrix->Reorthonormalise();
        UpdateSectorLinks();
        vehicle->collisionFlagWord |= 0x1000000;
        return;
    }

    if (GetStatus() == 2) {
        m_flags &= ~ENTITY_FLAG_BIT1;
        CWorldGrid::ClaimScanValue();
        for (CSectorLinkNode* link = m_sectorLinks; link; link = link->next) {
            if (CheckCellPartners(link->cell)) {
                HandOverIfStatus2(this);
                break;
            }
        }
        finish();
        return;
    }

    const float savedElasticity = m_elasticity;
    const CVec3 savedSpeed = moveSpeed;
    CPlacementMatrix saved = *m_matrix;
    // Captures by reference, so a later change to saved also alters what is restored; the ped case
    // in the substep loop relies on this.
    auto restore = [&]() { *m_matrix = saved; };
    uint8_t fullStepFirst = 0, spare = 0;
    int32_t substeps = CountCollisionSubsteps(&fullStepFirst, &spare);

    if (fullStepFirst) {
        ApplySpeed();
        m_matrix->Reorthonormalise();
        // With this flag off, ProcessSectorLists only detects contacts and applies nothing. The
        // flag must go back on before the real passes below, or they would not respond either.
        m_flags &= ~ENTITY_FLAG_USES_COLLISION;
        m_physicalFlags &= ~(PHYS_PED_CONTACT_FLAG | PHYS_SEPARATING);
        m_physicalFlags |= PHYS_PROBE_ONLY;
        bool hit = CheckCollisions();
        m_flags |= ENTITY_FLAG_USES_COLLISION;
        m_physicalFlags &= ~PHYS_PROBE_ONLY;
        // A free full step is kept as it is, so the substeps are needed only when something lies
        // in the way.
        if (!hit) {
            if (IsVehicle())
                static_cast<CVehicleEntity*>(this)->collisionFlagWord |= 0x1000000;
            goto moved;
        }
        restore();
        moveSpeed = savedSpeed;
        // m_elasticity is changed only for this step; each exit below puts savedElasticity back.
        if (IsVehicle() && (static_cast<const CVehicleEntity*>(this)->collisionFlagWord & 1))
            m_elasticity *= ms_substepElasticityFactor;
    }

    // Each substep starts again from the saved matrix with a longer step: for dt = 1 and four
    // substeps it tries 0.25, 0.5 and 0.75, and the full step follows after the loop. The pose is
    // thrown away each time, so it is not reorthonormalised.
    for (int32_t i = 1; i < substeps; ++i) {
        SetStep(dt * i / substeps);
        ApplySpeed();
        bool hit = CheckCollisions();
        if (IsPed()) {
            const CPedEntity* p = AsPed(this);
            // A standing ped keeps the height found in this substep, because restore() would
            // otherwise drop it back to the old one.
            if (moveSpeed.z == 0.0f && p->IsStanding() && !p->HasPedFlag(PED_FLAG_WAS_ON_GROUND))
                saved.position.z = m_matrix->position.z;
        }
        restore();
        // The global step must be whole again before any return, since other code reads it too.
        SetStep(dt);
        if (hit) {
            m_elasticity = savedElasticity;
            return;
        }
    }
    if (substeps > 1 && IsVehicle()) {
        // Clears what the shortened steps left behind. A value of 1 is also what the status 12
        // branch writes for a line that does not reach the road.
        if (float* compression = static_cast<CVehicleEntity*>(this)->WheelLineArrays().compression)
            std::fill(compression, compression + 4, 1.0f);
    }

    ApplySpeed();
    m_matrix->Reorthonormalise();
    m_physicalFlags &= ~(PHYS_PED_CONTACT_FLAG | PHYS_SEPARATING);

    {
        // The enclosing block lets the earlier goto pass this initialised variable, which C++
        // would not allow in the same scope. An entity with exactly zero speeds skips the check,
        // except for players, peds not standing or carrying the aim mark, and vehicles with bit
        // 0x2 set.
        bool atRest = moveSpeed == CVec3(0, 0, 0) && turnSpeed == CVec3(0, 0, 0) && !HasPhys(PHYS_KEEP_CHECKING) &&
                      GetStatus() != 0;
        if (atRest) {
            bool stillCheck = false;
            if (IsPed()) {
                const CPedEntity* p = AsPed(this);
                stillCheck = p->IsPlayerType() || !p->IsStanding() || p->HasPedFlag(PED_FLAG2_AIM_MARK);
            } else if (IsVehicle()) {
                stillCheck = (static_cast<const CVehicleEntity*>(this)->collisionFlagByte & 0x2) != 0;
            }
            if (!stillCheck)
                goto moved;
        }
        if (IsVehicle())
            static_cast<CVehicleEntity*>(this)->collisionFlagWord |= 0x1000000;
        if (CheckCollisions()) {
            restore();
            m_elasticity = savedElasticity;
            return;
        }
    }

moved:
    m_flags |= ENTITY_FLAG_COLLISION_DONE;
    m_flags &= ~ENTITY_FLAG_UNRESOLVED;
    m_physicalFlags &= ~PHYS_KEEP_CHECKING;
    m_stepDistance = (m_matrix->position - saved.position).Length();
    m_physicalFlags &= ~PHYS_PED_CONTACT_FLAG;
    m_elasticity = savedElasticity;
    UpdateSectorLinks();
}

// Answers whether the entity touches anything, either where it stands or, with move set, where its
// speed would take it. The matrix and the changed flags are put back afterwards, and no impulse is
// applied.
bool CPhysicalEntity::ProbeCollisions(bool move)
{
    const CPlacementMatrix saved = *m_matrix;
    // Only the original bit is kept and later ORed back, so an entity that did not use collision
    // does not gain the flag.
    const uint64_t usesCollision = m_flags & ENTITY_FLAG_USES_COLLISION;
    m_flags &= ~ENTITY_FLAG_USES_COLLISION;
    m_physicalFlags |= PHYS_PROBE_ONLY | PHYS_PED_CONTACT_FLAG;
    bool aimMark = false;
    if (IsPed()) {
        aimMark = AsPed(this)->HasPedFlag(PED_FLAG2_AIM_MARK);
        AsPed(this)->SetPedFlag(PED_FLAG2_AIM_MARK, false);
    }
    if (move)
        ApplySpeed();
    bool result = CheckCollisions();
    m_flags |= usesCollision;
    m_physicalFlags &= ~(PHYS_PROBE_ONLY | PHYS_PED_CONTACT_FLAG);
    *m_matrix = saved;
    if (IsPed() && aimMark)
        AsPed(this)->SetPedFlag(PED_FLAG2_AIM_MARK, true);
    return result;
}

// Resolves overlaps: the entity advances, is pushed out of its partners, then is tested again at
// the new place. If that test still blocks, the matrix returns to where it was on entry, push
// included, and ENTITY_FLAG_COLLISION_DONE is not set.
void CPhysicalEntity::SeparateStep()
{
    // Taken before the move, so both scans below cover the cells of the starting position.
    const CRectF before = GetFootprintRect();
    m_stepDistance = 0.0f;
    auto finish = [this]() {
        m_flags |= ENTITY_FLAG_COLLISION_DONE;
        m_flags &= ~ENTITY_FLAG_UNRESOLVED;
        UpdateSectorLinks();
    };
    const uint32_t special = PHYS_VERTICAL_AXIS_ONLY | PHYS_PIVOTED | PHYS_NO_VERTICAL_IMPULSE;
    if (GetStatus() == 2 || HasPhys(special)) {
        if (HasPhys(special))
            turnSpeed = CVec3(0, 0, 0);
        finish();
        return;
    }
    if (HasFlag(ENTITY_FLAG_TOUCHING_FIXED)) {
        bool damp = CWorldGrid::secondSeparationPass == 1;
        // In the first pass only peds are damped, and only with no ground entity or with one that
        // is physical and either not fixed or colliding as fixed. Standing on a building leaves
        // the speeds alone.
        if (!damp && IsPed()) {
            CWorldEntity* raw = AsPed(this)->groundEntity;
            CPhysicalEntity* on = AsPhysical(raw);
            damp = !raw || (on && (!on->HasPhys(PHYS_FIXED) || on->HasPhys(PHYS_COLLIDES_AS_FIXED)));
        }
        if (damp) {
            // Raising the factor to the time step makes the damping follow elapsed time: a factor
            // of 0.9 over a step of 2 gives 0.81, the same as two steps of 1.
            float f = std::pow(ms_separationDamping, CFrameClock::timeStep);
            moveSpeed *= f;
            turnSpeed *= f;
        }
    }
    const CPlacementMatrix saved = *m_matrix;
    ApplySpeed();
    m_matrix->Reorthonormalise();
    CWorldGrid::ClaimScanValue();
    if (IsVehicle())
        m_physicalFlags |= PHYS_SEPARATING;
    int32_t minCol = 0, maxCol = -1, minRow = 0, maxRow = -1;
    bool cells = FootprintCells(before, minCol, maxCol, minRow, maxRow);
    bool pushed = false;
    if (cells)
        for (int32_t row = minRow; row <= maxRow; ++row)
            for (int32_t col = minCol; col <= maxCol; ++col)
                pushed |= SeparateInSector(col, row);
    m_physicalFlags &= ~PHYS_SEPARATING;
    // Vehicles are tested even without a push; other entities need one, and otherwise their move
    // is accepted.
    if (pushed || IsVehicle()) {
        // The push scan has marked its partners, so without a new value ProcessSectorLists would
        // pass over the very entities that were just overlapping.
        CWorldGrid::ClaimScanValue();
        bool any = false;
        if (cells) {
            for (int32_t row = minRow; row <= maxRow; ++row) {
                for (int32_t col = minCol; col <= maxCol; ++col) {
                    if (ProcessSectorLists(col, row)) {
                        if (CWorldGrid::secondSeparationPass == 0) {
                            *m_matrix = saved;
                            return;
                        }
                        any = true;
                    }
                }
            }
        }
        if (any) {
            *m_matrix = saved;
            return;
        }
    }
    m_flags |= ENTITY_FLAG_COLLISION_DONE;
    m_flags &= ~ENTITY_FLAG_UNRESOLVED;
    m_stepDistance = (m_matrix->position - saved.position).Length();
    UpdateSectorLinks();
}

// Sums the normals of penetrating contacts in one cell and shifts the entity along them by a
// multiple of the deepest overlap. The centre is read anew per call, so a later cell sees the
// shift made by an earlier one.
bool CPhysicalEntity::SeparateInSector(int32_t column, int32_t row)
{
    const uint16_t scan = CWorldGrid::scanCounter;
    const CVec3 centre = GetBoundingSphereCentre();
    const float radius = BoundingRadius();
    CWorldSector* sector = CWorldGrid::GetSector(column, row);
    CRepeatSector* repeat = CWorldGrid::GetRepeatSector(column, row);
    CVec3 sum(0, 0, 0);
    float deepest = 0.0f;
    int32_t counted = 0;

    auto visit = [&](CWorldEntity* j) {
        if (j == this || j->m_scanMark == scan || !j->HasFlag(ENTITY_FLAG_USES_COLLISION))
            return;
        CPhysicalEntity* pj = AsPhysical(j);
        bool fixedLike = j->IsBuilding() || (pj && pj->IsObject() && pj->HasPhys(PHYS_FIXED)) ||
                         (IsPed() && pj && pj->IsObject() && (pj->m_flags & ENTITY_FLAG_AT_REST_MASK) &&
                          !(static_cast<CObjectEntity*>(pj)->objectFlags & CObjectEntity::kReactionUsed));
        // Once in touch with something fixed, this entity is pushed only by fixed partners, so a
        // movable one cannot press it into a wall.
        if (HasFlag(ENTITY_FLAG_TOUCHING_FIXED) && !fixedLike)
            return;
        if (!j->TouchesSphere(centre, radius))
            return;
        uint8_t skip = 0, touchOnly = 0, treatAsFixed = 0, soft = 0;
        m_physicalFlags &= ~PHYS_PED_CONTACT_FLAG;
        if (j->IsBuilding()) {
            CPhysicalEntity* parent = AsPhysical(attachedTo);
            if ((HasPhys(PHYS_FIXED) && (!IsVehicle() || VehicleKind(this) == 6)) ||
                (parent && parent->HasPhys(PHYS_FIXED)) || j == ignoredEntity ||
                (HasPhys(PHYS_NO_VERTICAL_IMPULSE) && !HasPhys(PHYS_AFFECTED_BY_GRAVITY)) ||
                (HasPhys(PHYS_SKIPS_MARKED_BUILDINGS) && GetStatus() != 0 && GetStatus() != 8 && IsMarkedBuilding(j)))
                skip = 1;
        } else {
            ClassifyContact(j, 1, &skip, &touchOnly, &treatAsFixed, &soft);
        }
        if (IsPed())
            m_physicalFlags |= PHYS_PED_CONTACT_FLAG;
        if (skip || touchOnly)
            return;
        j->m_scanMark = scan;
        int32_t n = CollideWith(j, g_contacts);
        for (int32_t i = 0; i < n; ++i) {
            const CCollisionContact& c = g_contacts[i];
            // Written as a negated comparison, so a NaN depth is rejected along with zero and
            // negative ones.
            if (!(c.depth > 0.0f) || IsWheelPiece(c.pieceB))
                continue;
            ++counted;
            // Such a contact is counted but adds no push, so the method can return true without
            // having moved the ped, and the response scan still runs.
            if (IsPed() && pj && pj->IsObject() && pj->HasPhys(PHYS_VERTICAL_AXIS_ONLY) && std::fabs(c.normal.z) > 0.1f)
                continue;
            float z = c.normal.z;
            // A ped above must not press a vehicle into the ground.
            if (IsVehicle() && j->GetType() == ENTITY_TYPE_PED && z < 0.0f)
                z = 0.0f;
            sum += CVec3(c.normal.x, c.normal.y, z);
            deepest = std::max(deepest, c.depth);
        }
    };

    for (CEntityDListNode* head : {repeat->objects, repeat->peds, repeat->vehicles})
        for (CEntityDListNode* node = head; node; node = node->next)
            visit(static_cast<CWorldEntity*>(node->item));
    for (CEntityListNode* node = sector->buildings; node; node = node->next)
        visit(static_cast<CWorldEntity*>(node->item));

    if (counted == 0)
        return false;
    // Only sums longer than 1 are shortened. Normals (1,0,0) and (0,1,0) become about
    // (0.71,0.71,0), while opposite normals cancel and give no push.
    if (sum.LengthSquared() > 1.0f)
        sum.MakeUnit();
    CVec3 push;
    // The downward case comes first, so it is not clamped even for peds. Otherwise a depth of 0.4
    // gives a ped 0.6, cut to 0.3, and a depth of 0.001 is raised to 0.005; other entities move by
    // the plain 1.5 times.
    if (sum.z < -0.5f)
        push = sum * (deepest * 0.75f);
    else if (IsPed())
        push = sum * std::clamp(deepest * 1.5f, 0.005f, 0.3f);
    else
        push = sum * (deepest * 1.5f);
    m_matrix->position += push;
    if (IsVehicle())
        moveSpeed += CVec3(sum.x, sum.y, std::max(sum.z, 0.0f)) * (0.008f * CFrameClock::timeStep);
    return true;
}
