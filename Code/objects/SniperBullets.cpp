/*
 * Carries sniper shots as bullets that travel over several frames instead of hitting at once.
 * AddBullet takes a free slot, and Update moves each active bullet by tracing the line from its
 * last position to its next, so consecutive segments join without gaps. The first thing struck
 * takes the damage and effects for its kind and ends the bullet; otherwise it flies on until its
 * lifetime or the world edge stops it. Step sets the shared line test options of CWorldGrid and
 * must restore them before it returns.
 */
#include "Code/objects/SniperBullets.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ShotObjects.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ObjectTuning.h"
#include "Code/vehicles/PoliceHeliManager.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Glass.h"

namespace {

constexpr int32_t kHeavySniper = 34;
constexpr int32_t kFireRifle = 37;
constexpr int32_t kCrimeHitCop = 5;
constexpr int32_t kCrimeHitPed = 4;
constexpr int32_t kPedTypeCop = 6;

void AddImpact(const CCollisionContact& hit)
{
    // Impacts out of the camera's view get no particles, with a margin of one unit around the
    // point.
    if (!CGameCamera::SphereInView(hit.point, 1.0f))
        return;
    CFxSystem::AddBulletImpact(hit.point, hit.normal, hit.surfaceB, 8, ShotImpactBrightness(hit.lightingB));
}

// The owner is a ped riding on (attached to) the entity.
bool RidesOn(const CWorldEntity* owner, const CWorldEntity* entity)
{
    const CPedEntity* ped = AsPed(owner);
    return ped && ped->attachedTo == entity;
}

} // namespace

CSniperBullets::Bullet CSniperBullets::ms_bullets[CSniperBullets::kCount];

void CSniperBullets::Init()
{
    for (Bullet& b : ms_bullets)
        b = Bullet{};
}

bool CSniperBullets::AddBullet(CWorldEntity* owner, int32_t weaponType, const CVec3& position, const CVec3& velocity)
{
    for (Bullet& b : ms_bullets) {
        if (b.active)
            continue;
        b.owner = owner;
        b.weaponType = weaponType;
        b.position = position;
        b.velocity = velocity;
        // The damage is fixed at launch, so the hit does not look it up again.
        b.damage = CWeaponData::Get(weaponType, 1).damage;
        b.expiry = static_cast<float>(CFrameClock::gameTimeMs + kLifetimeMs);
        b.active = 1;
        return true;
    }
    return false;
}

void CSniperBullets::Update()
{
    for (Bullet& b : ms_bullets) {
        const CEntityPool* peds = CEntityPools::ms_pedPool;
        // A ped owner whose slot was freed is dropped before Step, which hands the owner to the
        // damage, fire and crime calls and reads its fields.
        const int32_t index = peds && b.owner ? peds->IndexOf(b.owner) : -1;
        if (index >= 0 && !peds->IsInUse(index))
            b.owner = nullptr;
        if (b.active)
            Step(b);
    }
}

void CSniperBullets::Step(Bullet& b)
{
    // Only noted here: the expired bullet still traces this last segment and can hit before it is
    // switched off at the end.
    bool stop = static_cast<float>(CFrameClock::gameTimeMs) > b.expiry;
    const CVec3 from = b.position;
    // Velocity counts per two time-step units: 100 with a time step of 1.5 moves the bullet 75.
    CVec3 to = from + b.velocity * (CFrameClock::timeStep * 0.5f);
    // Leaves before the line test options are touched, so there is nothing to restore on this
    // path.
    if (to.x <= -kWorldEdge || to.x >= kWorldEdge || to.y <= -kWorldEdge || to.y >= kWorldEdge) {
        b.active = 0;
        return;
    }

    // Like the camera's shots: dead peds, the peds marked for players' shots and the wheels are hit too.
    CWorldGrid::lineTestIgnoredEntity = b.owner;
    CWorldGrid::includeDeadPeds = 1;
    CWorldGrid::includeFlaggedPeds = 1;
    CWorldGrid::useVehicleLineShape = 1;
    CCollisionContact hit{};
    CWorldEntity* entity = nullptr;
    // A miss forces the entity to null, as everything below takes a non-null entity to mean a hit.
    if (!CWorldGrid::TraceLine(from, to, hit, entity, true, true, true, true, true, false, false, true))
        entity = nullptr;
    CWeaponInstance::RefineVehicleHit(entity, hit, from, to);

    if (entity) {
        stop = true;
        const float damage = b.damage;
        if (entity->GetType() == ENTITY_TYPE_VEHICLE) {
            auto* vehicle = static_cast<CVehicleEntity*>(entity);
            // A ped attached to the vehicle cannot damage it or burst its tyres, though the bullet
            // still ends there.
            if (!RidesOn(b.owner, vehicle)) {
                if (!IsTyrePiece(hit.pieceB)) {
                    vehicle->TakeWeaponDamage(b.owner, b.weaponType, damage, hit.point);
                    // The fire type ignites the vehicle in place of showing an impact.
                    if (b.weaponType == kFireRifle)
                        CFireRegistry::SetEntityOnFire(vehicle, b.owner, 7000, 100);
                    else
                        AddImpact(hit);
                } else {
                    vehicle->PunctureTyre(hit.pieceB, true);
                    CFxSystem::AddTyreBurstSmoke(hit.point, CVec3(0.0f, 0.0f, 0.0f));
                }
            }
        } else if (CPedEntity* ped = AsPed(entity)) {
            // A dying or dead ped takes no damage event and no crime is reported, but it still
            // bleeds below, and a dead one twitches.
            if (ped->pedState != PED_DIE && ped->pedState != PED_DEAD && ped != b.owner) {
                // The side is the one facing the start of this segment, that is, where the shot
                // came from.
                const int32_t side = ped->GetSideOfDirection(from - ped->GetPosition());
                CWeaponInstance::RaiseDamageEvent(ped, b.owner, b.weaponType, damage, hit.pieceB, side);
                CCrimeReporter::Report(ped->pedType == kPedTypeCop ? kCrimeHitCop : kCrimeHitPed, ped, b.owner);
            }
            if (CContentOptions::AllowsBlood()) {
                CFxSystem::EmitBlood(hit.point, hit.normal, 8, ped->m_lightLevel);
                if (ped->pedState == PED_DEAD)
                    CWeaponInstance::TwitchDeadPed(ped);
            }
            // Cuts the segment at the ped, so the stored position and the pilot test below do not
            // reach past it.
            to = hit.point;
        } else {
            AddImpact(hit);
            if (!RidesOn(b.owner, entity)) {
                if (entity->GetType() == ENTITY_TYPE_BUILDING) {
                    if (const CPedEntity* owner = AsPed(b.owner); owner && owner->playerData)
                        owner->playerData->lastShotBuilding = entity->m_modelIndex;
                } else if (entity->GetType() == ENTITY_TYPE_OBJECT) {
                    auto* object = static_cast<CObjectEntity*>(entity);
                    const CObjectTuning& tuning = object->Tuning();
                    // These objects take a first blow ahead of the common 50 below, and are not
                    // pushed. With value16 at 2 and value11 at 2 the blow is 302; with value16 at
                    // 1 it is 151.
                    if (object->breakKind >= 200) {
                        if (tuning.value16 == 2)
                            object->TakeDamage(&hit.point, hit.normal, b.owner, b.weaponType, tuning.value11 * 151.0f);
                        else if (tuning.value16 == 1)
                            object->TakeDamage(&hit.point, hit.normal, b.owner, b.weaponType, 151.0f);
                    } else if (WakeObjectForShot(object)) {
                        // Against the surface normal, so the object is pushed away from the shot.
                        // It is applied only once the object has been woken and can move.
                        object->ApplyMoveImpulse(hit.normal * -7.5f);
                    }
                    object->TakeDamage(&hit.point, hit.normal, b.owner, b.weaponType, 50.0f);
                }
            }
        }
        if (b.weaponType == kHeavySniper) {
            CVec3 d = to - from;
            d.MakeUnit();
            const float dot = CVec3::Dot(d, hit.normal);
            // Only a path running into the surface is reported. The angle is measured from the
            // surface in degrees: a dot of -0.5 gives 30, a head-on hit 90. The clamp keeps
            // rounding above 1 from making asin return NaN.
            if (dot < 0.0f)
                CAudioSystem::ReportBulletHit(entity, hit.surfaceB, hit.point,
                                              std::asin(std::min(-dot, 1.0f)) * 57.29578f);
        }
        CGlass::HitObjectAt(entity, hit.point.x, hit.point.y, hit.point.z);
    }

    // The options are shared by all line tests, so leaving them set would make later traces ignore
    // this owner and hit dead peds.
    CWorldGrid::ResetLineTestOptions();
    // Tested on each traced segment, whether or not something was hit.
    if (b.weaponType == kHeavySniper)
        CPoliceHeliManager::TestShotHitsPilot(from, to);
    b.position = to;
    if (stop)
        b.active = 0;
}
