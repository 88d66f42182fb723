/*
 * Applies effects to the entities around a place: blasts, fire, tear gas, spray tags, clearing and
 * holding traffic back at garage doors. BlastArea and HoldBackAtRectangle walk the grid's repeat
 * sectors, while the box and clearing functions run through the ped and vehicle pools. BlastArea
 * filters the entities and works out falloff and direction, then BlastObject, BlastPed or
 * BlastVehicle deals the damage and the push. Clearing destroys peds through CPedSpawner and
 * vehicles through RemoveVehicle, after tests that decide which ones are spared.
 */
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventThrownOffBike.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/PedDamageInfo.h"
#include "Code/ai/PedMind.h"
#include "Code/ai/PedSquad.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/WantedState.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/DriveMissions.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedSpawner.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Glass.h"
#include "Code/worldfx/ShadowStore.h"

namespace {

constexpr int32_t kExplosionWeapon = 51;
constexpr int32_t kTearGasWeapon = 17;
constexpr uint32_t kFireByPlayerOnly = 0x00400000;

CPedEntity* PlayerPed() { return CPlayerRecord::GetPed(-1); }

bool HasModelName(const CWorldEntity* e, const char* name)
{
    const CModelDef* m = e->GetModel();
    return m && m->nameKey == NameKeyUpperCase(name);
}

void Wake(CPhysicalEntity* e)
{
    e->SetAtRest(false);
    e->JoinMovingList();
}

// An object at rest is first freed, broken or just damaged; one that is moving, or was woken here,
// then gets a push and a spin. u points away from the centre, with z not below 0.
void BlastObject(CObjectEntity* o, const CVec3& centre, CWorldEntity* creator, float falloff, float force,
                 const CVec3& u)
{
    const CVec3 pos = o->GetPosition();
    if (o->m_flags & ENTITY_FLAG_AT_REST_MASK) {
        if (!o->HasPhys(PHYS_FIXED)) {
            if (o->UprootLimit() < force || HasModelName(o, "bar_barrier10") ||
                HasModelName(o, "bar_barrier12")) {
                const CModelDef* m = o->GetModel();
                const int32_t kind = m ? m->SpecialKind() : 0;
                if (kind == 4 || kind == 5)
                    CGlass::HitPaneWithExplosion(o, centre.x, centre.y, centre.z);
                else
                    Wake(o);
                if (HasModelName(o, "fire_hydrant") && !(o->objectFlags & CObjectEntity::kReactionUsed)) {
                    CFxSystem::CreateWaterHydrant(pos);
                    o->objectFlags |= CObjectEntity::kReactionUsed;
                } else if (o->Tuning().byte3 == 0) {
                    o->objectFlags |= CObjectEntity::kReactionUsed;
                }
            }
        }
        if (HasModelName(o, "KMB_ATM3") && creator && creator == PlayerPed())
            o->health -= 2.0f * falloff;
        // An object still at rest takes its damage here, because the check below returns before
        // the push and the second damage call while the flag is set.
        if (o->m_flags & ENTITY_FLAG_AT_REST_MASK)
            o->TakeDamage(&pos, -u, creator, kExplosionWeapon, falloff * 300.0f);
    }
    if (!o->HasFlag(ENTITY_FLAG_USES_COLLISION) || (o->m_flags & ENTITY_FLAG_AT_REST_MASK))
        return;
    if (o->HasPhys(PHYS_FIXED) || o->HasPhys(PHYS_NO_VERTICAL_IMPULSE))
        return;
    CVec3 dir = u;
    float c = falloff * force * o->m_mass / 1400.0f;
    if (dir.z < 0.1f)
        dir.z = 0.2f;
    // s is the momentum the object already has along the blast. Above four times c, c - s is
    // negative and fmax makes the push 0: c 50 with s 210 gives 0, with s 190 it stays 50.
    float s = o->m_mass * CVec3::Dot(dir, o->moveSpeed);
    if (s > 4.0f * c)
        c = std::fmax(c - s, 0.0f);
    o->ApplyMoveImpulse(dir * c);
    float g = o->m_mass > 0.0f ? std::fmin(o->m_turnMass / o->m_mass, 1.0f) : 1.0f;
    const CCollisionShape* shape = o->GetCollisionShape();
    // The second impulse acts above the origin, at half the bounding sphere's radius, and so turns
    // the object; a radius of 2 puts it 1 up.
    o->ApplyImpulseAtPoint(dir * (g * c), CVec3(0.0f, 0.0f, shape ? shape->sphere.radius * 0.5f : 0.0f));
    o->TakeDamage(&pos, -dir, creator, kExplosionWeapon, falloff * 300.0f);
}

// Push, injury and crime report are separate steps: a ped that is attached, at rest or without
// collision gets no push but still goes through the damage check and the report.
void BlastPed(CPedEntity* p, CWorldEntity* creator, float falloff, float force, const CVec3& u)
{
    if (p->HasFlag(ENTITY_FLAG_USES_COLLISION) && !(p->m_flags & ENTITY_FLAG_AT_REST_MASK) && !p->attachedTo) {
        float c = falloff * force * p->m_mass / 1400.0f;
        // The cap is a quarter of the mass, reached once falloff * force passes 350, as 350 / 1400
        // is 0.25. A ped of mass 70 gets at most 17.5.
        float o = std::fmin(c, 0.25f * p->m_mass);
        float s = p->m_mass * CVec3::Dot(u, p->moveSpeed);
        if (s > 2.0f * o)
            o = std::fmax(o - s, 0.0f);
        CVec3 j = u * o;
        if (p->IsStanding() && p->HasFlag(ENTITY_FLAG_USES_COLLISION)) {
            // A standing ped is taken off the ground and gets 4 extra units of upward impulse
            // whatever its mass; otherwise the extra is a small term scaled by mass and time step.
            p->SetPedFlag(PED_FLAG_ON_GROUND, false);
            j.z = o * u.z + 4.0f;
        } else {
            j.z = o * u.z + 0.008f * p->m_mass * CFrameClock::timeStep;
        }
        p->ApplyMoveImpulse(j);
    }
    bool onWreck = p->attachedTo && p->attachedTo->GetType() == ENTITY_TYPE_VEHICLE && p->attachedTo->GetStatus() == 5;
    // u points from the blast to the ped, so -u picks the side facing the blast.
    CEventHurt hurt(creator, static_cast<int32_t>(CFrameClock::gameTimeMs), kExplosionWeapon, 3, p->GetSideOfDirection(-u));
    if (hurt.ConcernsPed(p))
        CPedDamageInfo(creator, kExplosionWeapon, 3, 0, onWreck ? 1000.0f : falloff * 250.0f).ApplyToPed(p, hurt.result, true);
    if (p->mind)
        p->mind->eventQueue.Post(hurt, 0);
    if (creator && creator->GetType() == ENTITY_TYPE_PED)
        CCrimeReporter::Report(p->pedType == 6 ? 5 : 4, p, creator);
}

// The falloff passed in, measured to the vehicle's position, sets the damage; the push uses its
// own, measured to the contact point. The early returns come after the damage and leave out only
// the push.
void BlastVehicle(CVehicleEntity* v, const CVec3& centre, CWorldEntity* source, CWorldEntity* creator, bool flag,
                  float radius, float force, float scale, float falloff)
{
    // BlastArea skips peds inside vehicles, so the driver of a vehicle of kind 10 is thrown off
    // and damaged from here.
    if (v->vehicleKind == 10 && v->driver) {
        if (v->driver->mind)
            v->driver->mind->eventQueue.Post(CEventThrownOffBike(v, kExplosionWeapon), 0);
        CWeaponInstance::RaiseDamageEvent(v->driver, creator, kExplosionWeapon, falloff * 1100.0f * scale, 3, 0);
    }
    if (v->GetStatus() == 2)
        CTrafficControl::SwitchToPhysicalDriving(v);
    v->TakeWeaponDamage(creator, kExplosionWeapon, falloff * 1100.0f * scale, centre);
    // Cuts a running timer to about a tenth, so 5000 becomes 501. The added 1 keeps a short one
    // from dropping to 0, which counts as not running.
    if (flag && v->blowUpTimer > 0)
        v->blowUpTimer = static_cast<uint16_t>(v->blowUpTimer / 10 + 1);

    CCollisionShape* shape = v->GetCollisionShape();
    if (!shape || !v->HasFlag(ENTITY_FLAG_USES_COLLISION) || (v->m_flags & ENTITY_FLAG_AT_REST_MASK))
        return;
    const CVec3 pos = v->GetPosition();
    CCollisionLine line;
    // The line from the blast to the vehicle's position finds the point and normal that shape the
    // push. Without a hit the vehicle is not moved.
    line.Set(centre, pos);
    CCollisionContact hit{};
    float fraction = 1.0f;
    if (!CCollisionTests::ProcessLineOfSight(line, v->GetFullMatrix(), *shape, hit, fraction, false, false))
        return;
    CVec3 dir = -hit.normal;
    // The limit of -0.2 weakens the downward press of a blast from above, and a slight upward
    // slope is strengthened: 0.1 becomes 0.3, while exactly 0 stays.
    if (dir.z < -0.2f)
        dir.z = -0.2f;
    else if (dir.z > 0.0f && dir.z < 0.2f)
        dir.z += 0.2f;
    // With radius 10 and a contact 8 away from the centre this is 2 * 2 / 10 = 0.4. The vehicle
    // that is itself the source gets a fifth of that, 0.08.
    float o = std::fmin((radius - (hit.point - centre).Length()) * 2.0f / radius, 1.0f);
    if (v == source)
        o *= 0.2f;
    float p = std::fmin(v->m_mass / 3000.0f, 1.0f) * force * o;
    const CVec3 offset = hit.point - pos;
    float s = v->m_mass * CVec3::Dot(dir, v->GetSpeedAtPoint(offset));
    if (s > 3.0f * p)
        p = std::fmax(p - s, 0.0f);
    if (!v->HasPhys(PHYS_FIXED))
        v->ApplyImpulse(true, dir * p, offset);
}

} // namespace

void CWorldGrid::BlastArea(const CVec3& centre, CWorldEntity* source, CWorldEntity* creator, bool flag, float radius,
                           float force, float vehicleDamageScale)
{
    // The negated test refuses NaN as well as 0 and negative values; the falloff divides by
    // radius.
    if (!(radius > 0.0f))
        return;
    // No scan marks: an entity linked into several of the visited cells is treated once per link.
    const int32_t c0 = SectorColumn(centre.x - radius), c1 = SectorColumn(centre.x + radius);
    const int32_t r0 = SectorRow(centre.y - radius), r1 = SectorRow(centre.y + radius);
    for (int32_t row = r0; row <= r1; row = NextCellIndex(row, r0, r1))
        for (int32_t col = c0; col <= c1; col = NextCellIndex(col, c0, c1)) {
            CRepeatSector* cell = GetRepeatSector(col, row);
            for (CEntityDListNode* head : {cell->vehicles, cell->peds, cell->objects})
                for (CEntityDListNode* n = head; n;) {
                    CPhysicalEntity* e = static_cast<CPhysicalEntity*>(n->item);
                    // Step on before treating the entity, since the calls below may unlink it and
                    // free this node.
                    n = n->next;
                    const CVec3 pos = e->GetPosition();
                    const float l = (pos - centre).Length();
                    if (!(l < radius))
                        continue;
                    const uint8_t type = e->GetType();
                    // Explode comes before the immunity test, so an object immune to explosions
                    // still gets this call, but no damage or push from BlastObject.
                    if (type == ENTITY_TYPE_OBJECT)
                        static_cast<CObjectEntity*>(e)->Explode();
                    if (e->HasPhys(PHYS_IMMUNE_TO_EXPLOSIONS))
                        continue;
                    if (type == ENTITY_TYPE_PED && static_cast<CPedEntity*>(e)->IsInVehicle())
                        continue;
                    // Full strength holds in the inner half of the radius, then drops evenly to 0
                    // at the edge: radius 10 gives 1 at distance 5 and 0.5 at 7.5.
                    const float falloff = std::fmin((radius - l) * 2.0f / radius, 1.0f);
                    // The floor of 0.01 avoids a division by zero for an entity exactly on the
                    // centre, where u becomes (0, 0, 0).
                    CVec3 u = (pos - centre) / std::fmax(l, 0.01f);
                    if (u.z < 0.0f)
                        u.z = 0.0f;
                    if (type == ENTITY_TYPE_OBJECT) {
                        BlastObject(static_cast<CObjectEntity*>(e), centre, creator, falloff, force, u);
                        continue;
                    }
                    // BlastPed and BlastVehicle push nothing that is at rest, so resting entities
                    // must be woken first. BlastObject makes that choice itself.
                    if ((e->m_flags & ENTITY_FLAG_AT_REST_MASK) && e->HasFlag(ENTITY_FLAG_USES_COLLISION))
                        Wake(e);
                    if (type == ENTITY_TYPE_PED)
                        BlastPed(static_cast<CPedEntity*>(e), creator, falloff, force, u);
                    else if (type == ENTITY_TYPE_VEHICLE)
                        BlastVehicle(static_cast<CVehicleEntity*>(e), centre, source, creator, flag, radius, force,
                                     vehicleDamageScale, falloff);
                }
        }
}

// ---------------------------------------------------------------------------------------------------------------
// Fire, tear gas, spray tags and bombs

namespace {

// A missing pool counts as empty and free slots are skipped. Each slot is looked up just before
// its call and the entity is not touched after f returns, so f may destroy the ped it is given.
template <class F>
void ForEachPed(F&& f)
{
    const int32_t n = CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0;
    for (int32_t i = 0; i < n; ++i)
        if (CWorldEntity* e = CEntityPools::PedAt(i))
            f(static_cast<CPedEntity*>(e));
}

template <class F>
void ForEachVehicle(F&& f)
{
    const int32_t n = CEntityPools::ms_vehiclePool ? CEntityPools::ms_vehiclePool->m_count : 0;
    for (int32_t i = 0; i < n; ++i)
        if (CWorldEntity* e = CEntityPools::VehicleAt(i))
            f(static_cast<CVehicleEntity*>(e));
}

// d is half the side of the square, while the height limit stays at 5 whatever d is. With x 10 and
// d 3, 12.9 is inside and 13 is not.
bool InFlatBox(const CWorldEntity* e, float x, float y, float z, float d)
{
    const CVec3& p = e->GetPosition();
    return std::fabs(z - p.z) < 5.0f && std::fabs(x - p.x) < d && std::fabs(y - p.y) < d;
}

} // namespace

void CWorldGrid::SetPedsOnFireInBox(CWorldEntity* creator, float x, float y, float z, float d)
{
    const bool playerCreator = creator && creator->GetType() == ENTITY_TYPE_PED &&
                               static_cast<CPedEntity*>(creator)->IsPlayerType();
    ForEachPed([&](CPedEntity* p) {
        // The creator is tested against a box half as wide, so it can start fires close by without
        // catching fire: with d 4 it burns only within 2.
        if (!InFlatBox(p, x, y, z, p == creator ? d * 0.5f : d))
            return;
        if (!p->IsLiving() || p->IsInVehicle() || p->fire || p->HasPhys(PHYS_IMMUNE_TO_FIRE))
            return;
        if ((p->m_physicalFlags & kFireByPlayerOnly) && !playerCreator)
            return;
        CFireRegistry::SetEntityOnFire(p, creator, 7000, 2);
    });
}

void CWorldGrid::SetVehiclesOnFireInBox(CWorldEntity* creator, float x, float y, float z, float d)
{
    ForEachVehicle([&](CVehicleEntity* v) {
        if (v->GetStatus() == 5 || v->fire || v->HasPhys(PHYS_IMMUNE_TO_FIRE) || !InFlatBox(v, x, y, z, d))
            return;
        CFireRegistry::SetEntityOnFire(v, creator, 7000, 100);
    });
}

// Gives 0 when the sphere touches nothing or no fire could be started, the number of fires already
// burning within 2 units, or 1 for a new one. Three fires nearby give 3, and no fourth is added.
int32_t CWorldGrid::StartFireIfBurnable(float x, float y, float z, float radius)
{
    if (!FindSphereContact(nullptr, true, false, false, true, false, false, x, y, z, radius))
        return 0;
    int32_t burning = CFireRegistry::CountFiresNear(x, y, 2.0f);
    if (burning > 0)
        return burning;
    return CFireRegistry::StartFireAt(nullptr, 7000, 100, x, y, z) ? 1 : 0;
}

void CWorldGrid::TearGasInBox(CWorldEntity* attacker, float x, float y, float z, float d)
{
    ForEachPed([&](CPedEntity* p) {
        if (!p->IsLiving() || p->IsInVehicle() || p->fire || p->HasPhys(PHYS_IMMUNE_TO_FIRE) || p->creatorKind == PED_CREATOR_MISSION)
            return;
        if (!InFlatBox(p, x, y, z, d))
            return;
        CWeaponInstance::RaiseDamageEvent(p, attacker, kTearGasWeapon, 1.0f, 3,
                                          p->GetSideOfDirection(p->GetPosition() - CVec3(x, y, z)));
    });
}

// Gives 0 when no tag was found, 1 when tags were handled but none was completed, and 2 when at
// least one became full in this call. With several tags, outFacing ends up with the facing of the
// last.
int32_t CWorldGrid::SprayTagsInRadius(const CVec3& centre, CVec3* outFacing, bool spraying, float radius)
{
    CWorldEntity* found[15];
    int16_t n = 0;
    GatherInRadius(centre, radius, false, &n, 15, found, true, false, false, false, false);
    int32_t result = 0;
    for (int16_t i = 0; i < n; ++i) {
        CWorldEntity* tag = found[i];
        if (!CSprayTagRegistry::IsTagEntity(tag))
            continue;
        if (outFacing)
            *outFacing = tag->m_matrix ? tag->m_matrix->forward
                                       : CVec3(-std::sin(tag->m_placement.heading),
                                               std::cos(tag->m_placement.heading), 0.0f);
        const uint8_t before = CSprayTagRegistry::GetTagAlpha(tag);
        // The sum is held at 255 as an int, before the cast to uint8_t could wrap it: 250 becomes
        // 255, not 2. Without spraying the alpha is set to 0.
        const uint8_t after = spraying ? static_cast<uint8_t>(before + 8 > 255 ? 255 : before + 8) : 0;
        CSprayTagRegistry::SetTagAlpha(tag, after);
        if (after == 255 && before < 255)
            result = 2;
        else if (result == 0)
            result = 1;
    }
    return result;
}

void CWorldGrid::DetonateRemoteBombs(CPedEntity* ped)
{
    ForEachVehicle([&](CVehicleEntity* v) {
        // The low three bits of bombState are read as one value, and the others survive the
        // clearing below: 27 holds 3 there and becomes 24.
        if ((v->bombState & 7) != 3 || v->bombOwner != ped)
            return;
        v->bombState = static_cast<uint8_t>(v->bombState & ~7);
        v->blowUpTimer = 500;
        CVehicleEntity::Track(v->blowUpCulprit, static_cast<CWorldEntity*>(ped));
    });
    CProjectileManager::DetonateSatchels();
}

// ---------------------------------------------------------------------------------------------------------------
// Clearing

namespace {

// A null ped gives false, which lets ClearArea pass empty seats straight in; so does a player
// without a squad.
bool IsPlayerSquadFollower(const CPedEntity* p)
{
    const CPedSquad* squad = FindSquadOfPed(PlayerPed());
    return squad && p && squad->HasFollower(p);
}

// The vehicle the player ped is in contact with, when it is of class 5; no clear ever removes it.
const CVehicleEntity* ExceptedVehicle()
{
    const CPedEntity* player = PlayerPed();
    const CWorldEntity* contact = player ? player->contactEntity : nullptr;
    if (!contact || contact->GetType() != ENTITY_TYPE_VEHICLE)
        return nullptr;
    const CVehicleEntity* v = static_cast<const CVehicleEntity*>(contact);
    return v->physicsClass == 5 ? v : nullptr;
}

// The caller must not use v afterwards. Occupants go first, then the vehicle leaves the traffic
// records, the world and the moving list; the delete comes last so that these do not point at
// freed memory.
void RemoveVehicle(CVehicleEntity* v)
{
    if (CPedEntity* driver = v->driver) {
        v->SetDriver(nullptr);
        CPedSpawner::DestroyPed(driver);
    }
    for (CPedEntity*& seat : v->passengers) {
        // p keeps the pointer for DestroyPed, because DropPassenger may clear the seat.
        if (CPedEntity* p = seat) {
            v->DropPassenger(p);
            CPedSpawner::DestroyPed(p);
        }
    }
    if (v == CTrafficControl::rememberedVehicles[0] || v == CTrafficControl::rememberedVehicles[1])
        CGarageManager::ImpoundVehicle(v);
    CTrafficControl::ForgetVehicle(v);
    v->RemoveFromWorld();
    v->LeaveMovingList();
    delete v;
}

} // namespace

// Unlike ClearArea, this has no test of its own for passengers from the player's squad or for
// vehicles in a storage garage.
void CWorldGrid::ClearVehiclesInBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    const CVehicleEntity* excepted = ExceptedVehicle();
    ForEachVehicle([&](CVehicleEntity* v) {
        if (v == excepted || !v->IsWithinBox(minX, minY, minZ, maxX, maxY, maxZ))
            return;
        if ((v->vehicleFlags & 0x8) || !v->OccupantsAreRemovable())
            return;
        RemoveVehicle(v);
    });
}

void CWorldGrid::ClearPedsInBox(const CVec3& mn, const CVec3& mx)
{
    ForEachPed([&](CPedEntity* p) {
        if (!p->IsPlayerType() && p->IsDisposable() && p->IsWithinBox(mn.x, mn.y, mn.z, mx.x, mx.y, mx.z))
            CPedSpawner::DestroyPed(p);
    });
}

// Peds and vehicles are tested in x and y only, so they are cleared at any height, while the
// managers called further down are given z as well.
void CWorldGrid::ClearArea(const CVec3& centre, bool alsoProjectiles, float radius)
{
    const float rSq = radius * radius;
    auto within2D = [&](const CWorldEntity* e) {
        CVec3 d = e->GetPosition() - centre;
        return d.x * d.x + d.y * d.y < rSq;
    };
    ForEachPed([&](CPedEntity* p) {
        if (!p->IsPlayerType() && p->IsDisposable() && within2D(p) && !IsPlayerSquadFollower(p))
            CPedSpawner::DestroyPed(p);
    });
    const CVehicleEntity* excepted = ExceptedVehicle();
    ForEachVehicle([&](CVehicleEntity* v) {
        for (const CPedEntity* p : v->passengers)
            if (IsPlayerSquadFollower(p))
                return;
        if (v == excepted || !within2D(v) || (v->vehicleFlags & 0x8) || !v->OccupantsAreRemovable())
            return;
        if (CGarageManager::IsPointInStorageGarage(v->GetPosition()))
            return;
        RemoveVehicle(v);
    });
    CObjectEntity::RemoveTemporaryInSphere(centre.x, centre.y, centre.z, radius);
    CFireRegistry::ExtinguishInSphere(centre.x, centre.y, centre.z, radius);
    // This runs after the removals, so it reaches vehicles that were spared, such as the excepted
    // one, when they are inside the sphere.
    ResetVehiclesInSphere(centre.x, centre.y, centre.z, radius);
    CExplosionManager::ClearExplosionsInSphere(centre.x, centre.y, centre.z, radius);
    if (alsoProjectiles) {
        CProjectileManager::RemoveAll();
        CShadowStore::ClearPersistentDecals();
    }
    CPickupManager::RemoveDroppedInRadius(centre, radius);
}

void CWorldGrid::ResetVehiclesInSphere(float x, float y, float z, float radius)
{
    const CVec3 c(x, y, z);
    ForEachVehicle([&](CVehicleEntity* v) {
        if ((v->GetPosition() - c).LengthSquared() < radius * radius)
            v->ExtinguishAndRepair();
    });
}

// Changes the vehicles in the pool at the time of the call; those created later are not touched by
// it.
void CWorldGrid::SetVehicleFlag21ForAll(bool value)
{
    ForEachVehicle([&](CVehicleEntity* v) {
        if (value)
            v->vehicleFlags |= VehicleFlag::canBeDamaged;
        else
            v->vehicleFlags &= ~VehicleFlag::canBeDamaged;
    });
}

void CWorldGrid::StopFlaggedVehicles()
{
    ForEachVehicle([](CVehicleEntity* v) {
        if (v->vehicleFlags & 1)
            v->moveSpeed = CVec3(0.0f, 0.0f, 0.0f);
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Garage doors

void CWorldGrid::HoldBackAtRectangle(float x1, float y1, float x2, float y2)
{
    // An entity linked into several cells comes up once per cell; the mark makes sure it is
    // handled once per call.
    const uint16_t mark = ClaimScanValue();
    const CPedEntity* playerPed = PlayerPed();
    const CVehicleEntity* playerVehicle = CPlayerRecord::GetVehicle(-1, false);
    // Vehicles are told to wait from 10 units outside the rectangle, while peds are tested against
    // the rectangle itself. The corners must be in rising order, since with x1 above x2 no ped can
    // pass the test.
    const float ex1 = x1 - 10.0f, ey1 = y1 - 10.0f, ex2 = x2 + 10.0f, ey2 = y2 + 10.0f;
    const float midX = (x1 + x2) * 0.5f, midY = (y1 + y2) * 0.5f;
    const int32_t c0 = SectorColumn(ex1), c1 = SectorColumn(ex2);
    const int32_t r0 = SectorRow(ey1), r1 = SectorRow(ey2);
    for (int32_t row = r0; row <= r1; row = NextCellIndex(row, r0, r1))
        for (int32_t col = c0; col <= c1; col = NextCellIndex(col, c0, c1)) {
            CRepeatSector* cell = GetRepeatSector(col, row);
            for (CEntityDListNode* n = cell->vehicles; n; n = n->next) {
                CVehicleEntity* v = static_cast<CVehicleEntity*>(n->item);
                if (v->m_scanMark == mark)
                    continue;
                v->m_scanMark = mark;
                const CVec3& p = v->GetPosition();
                if (v == playerVehicle || !(p.x > ex1 && p.x < ex2 && p.y > ey1 && p.y < ey2))
                    continue;
                const int32_t m = v->driveState.driveMission;
                if (!(v->vehicleFlags & 1) || !(m == 2 || m == 3 || m == 4 || m == 5 || m == 60 || m == 61))
                    continue;
                // Each call renews the wait while the vehicle is near, so it runs until 2000 ms
                // after the last such call.
                v->driveState.manoeuvre = DriveManoeuvre::Wait;
                v->driveState.manoeuvreEndTime = CFrameClock::gameTimeMs + 2000;
                const CCollisionShape* shape = v->GetCollisionShape();
                if (!shape || !shape->data)
                    continue;
                const CPlacementMatrix& mat = v->GetFullMatrix();
                for (int32_t i = 0; i < shape->data->numSpheres; ++i) {
                    const CCollisionSphere& s = shape->data->spheres[i];
                    // Testing the collision spheres in world space catches a vehicle whose body
                    // reaches the rectangle while its origin is still outside.
                    CVec3 w = MultiplyPoint(mat, s.centre);
                    if (!(x1 < w.x + s.radius && w.x - s.radius < x2 && y1 < w.y + s.radius && w.y - s.radius < y2))
                        continue;
                    // Stops movement toward the middle, for each axis on its own. With midX 100
                    // and p.x 95, a speed of 0.3 becomes 0 and -0.3 is kept, so the vehicle can
                    // still back away.
                    if ((v->moveSpeed.x > 0.0f) == (midX > p.x) && v->moveSpeed.x != 0.0f)
                        v->moveSpeed.x = 0.0f;
                    if ((v->moveSpeed.y > 0.0f) == (midY > p.y) && v->moveSpeed.y != 0.0f)
                        v->moveSpeed.y = 0.0f;
                    break;
                }
            }
            for (CEntityDListNode* n = cell->peds; n; n = n->next) {
                CPedEntity* ped = static_cast<CPedEntity*>(n->item);
                if (ped->m_scanMark == mark)
                    continue;
                ped->m_scanMark = mark;
                const CVec3& p = ped->GetPosition();
                if (ped == playerPed || !(p.x > x1 && p.x < x2 && p.y > y1 && p.y < y2))
                    continue;
                const CPedSquad* squad = FindSquadOfPed(ped);
                if (squad && playerPed && squad->LeaderPed() == playerPed)
                    continue;
                // Only peds whose tasks aim at the player or the player's vehicle are held. The
                // null checks keep a missing player from matching a missing target.
                bool chasing = (playerPed && ped->TaskTarget(1000) == playerPed) ||
                               (playerVehicle && ped->TaskTarget(1003) == playerVehicle);
                if (!chasing || !ped->IsLiving())
                    continue;
                if (ped->pedType == 6 && playerPed && playerPed->playerData && playerPed->playerData->wanted)
                    playerPed->playerData->wanted->RemovePursuer(ped);
                ped->GiveHoldStillOrder();
            }
        }
}
