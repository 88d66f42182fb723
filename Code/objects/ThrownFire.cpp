/*
 * Carries out weapon shots that launch something, take a picture or spray, as opposed to tracing a
 * bullet. FireProjectile settles a launch point and a short probe line, then launches, drops or
 * detonates the projectile depending on whether that line is clear. TakePhoto marks peds and
 * objects seen through the camera view and starts a screen flash held in static CWeaponData
 * fields, which CountDownCameraFlash later ends. FireAreaEffect works out a direction, adds a
 * particle and passes the direction to UpdateSprayEffect, which keeps one running effect in the
 * weapon instance.
 */
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenSprite.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/objects/ShotParticles.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgMatrix.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"

namespace {

constexpr int32_t kGrenadeType = 16;
constexpr int32_t kRocketType = 19;
constexpr int32_t kHomingRocketType = 20;
constexpr int32_t kSatchelType = 39;
constexpr int32_t kRocketLauncher = 35;
constexpr int32_t kHeatSeeker = 36;
// Compared with >=, so a lock held for 1500 ms is still too young and one held for 1501 ms counts.
constexpr uint32_t kLockConfirmedAfter = 1501;
constexpr int32_t kPhotoView = 46;
constexpr float kPhotoReach = 125.0f;
constexpr int32_t kPhotoBone = 5;
constexpr int32_t kPhotographedPedFlag = 50;
constexpr uint32_t kPhotographedObject = 0x1000;
constexpr int32_t kPhotoStat = 166;
constexpr int32_t kFlamethrower = 37;
constexpr int32_t kAreaTargetBone = 3;
constexpr float kFlameFireStrength = 2.3f;
constexpr int32_t kFireStat = 216;

// FireProjectile refuses a player's rocket launcher or heat seeker shot in any camera mode not
// listed here.
bool IsRocketView(int32_t mode)
{
    switch (mode) {
    case 7: case 8: case 34: case 39: case 40: case 42: case 51: case 52: return true;
    default: return false;
    }
}

// The line from start to end is clear of buildings, vehicles and objects other than the owner.
bool ClearOfOwner(const CVec3& start, const CVec3& end, CWorldEntity* owner, bool vehiclesAndObjects)
{
    // The ignored entity is shared static state, so the previous value is put back for whoever set
    // it before this call.
    CWorldEntity* const previous = CWorldGrid::lineTestIgnoredEntity;
    CWorldGrid::lineTestIgnoredEntity = owner;
    const bool clear =
        CWorldGrid::IsLineClear(start, end, true, vehiclesAndObjects, false, vehiclesAndObjects, false);
    CWorldGrid::lineTestIgnoredEntity = previous;
    return clear;
}

// Whether a world point shows in the middle 80 % of the screen and is seen from in front of the camera: the line
// from 2 units ahead of the camera to 1.5 units short of the point (toward the camera) hits nothing, or only `self`.
bool Photographed(const CVec3& point, const CWorldEntity* self)
{
    CVec3 screen;
    // The projection has to succeed before screen is read, since a failed one gives no usable
    // coordinates.
    if (!ProjectWorldToScreen(point, &screen, nullptr, nullptr, 1, 1))
        return false;
    const float w = static_cast<float>(renderWidth);
    const float h = static_cast<float>(renderHeight);
    // On a 640 by 480 screen this accepts x from 64 to 576 and y from 48 to 432.
    if (screen.x < w * 0.1f || screen.x > w * 0.9f || screen.y < h * 0.1f || screen.y > h * 0.9f)
        return false;
    const CVec3& camera = CGameCamera::GetPosition();
    CVec3 back = camera - point;
    back.MakeUnit();
    const CVec3 start = camera + CGameCamera::ActiveView().front * 2.0f;
    const CVec3 end = point + back * 1.5f;
    CCollisionContact hit{};
    CWorldEntity* entity = nullptr;
    if (!CWorldGrid::TraceLine(start, end, hit, entity, true, true, true, true, true, true, false, false))
        return true;
    return entity == self;
}

} // namespace

// Returns false when a rocket is refused, either by the camera mode or by an obstacle near a
// non-player shooter. Past those checks it returns true, even when the projectile blows up on the
// spot, and the crime report and shot event follow in both cases.
bool CWeaponInstance::FireProjectile(CWorldEntity* owner, const CVec3& sourcePoint, CWorldEntity* target,
                                     const CVec3* targetPoint, float strength)
{
    const int32_t type = static_cast<int32_t>(weaponType);
    CPedEntity* const ped = AsPed(owner);
    const bool playerType = ped && ped->IsPlayerType();
    const CVec3 o = owner->GetPosition();
    const CVec3 f = owner->GetFullMatrix().forward;
    CVec3 source = sourcePoint;
    CVec3 probeStart;
    CVec3 probeEnd;
    int32_t projectile = type;

    if (type != kRocketLauncher && type != kHeatSeeker) {
        // Measures how far the source lies ahead of the owner and pushes it out to at least 0.3.
        // With along at 0.1 the source moves 0.2 forward.
        float along = CVec3::Dot(source - o, f);
        if (along < 0.3f) {
            source += f * (0.3f - along);
            along = 0.3f;
        }
        probeEnd = source.z > o.z ? source + f * 0.6f : source;
        // Stepping back by along puts the probe's start level with the owner's origin, so a wall
        // between the body and the launch point is noticed.
        probeStart = source - f * along;
    } else {
        // The probe keeps the unmoved muzzle as its start, while source moves forward to become
        // the probe's end and the launch point.
        probeStart = source;
        if (playerType) {
            if (!IsRocketView(CGameCamera::GetActiveMode()))
                return false;
            source += CGameCamera::ActiveView().front;
        } else {
            source += f;
        }
        projectile = type == kHeatSeeker ? kHomingRocketType : kRocketType;
        if (playerType && type == kHeatSeeker) {
            const CPlayerRecord* player = CPlayerRecord::ForPed(ped);
            const CPlayerData* data = ped->playerData;
            const int32_t index = player == &CPlayerRecord::ms_players[1] ? 1 : 0;
            bool confirmed = false;
            CVehicleEntity* locked = data ? data->LockOnVehicle() : nullptr;
            if (data && data->scopeTimer != 0 && CLockOnReticles::GetLockLevel(index) != 0) {
                CVehicleEntity* found = FindHeatSeekTarget(owner, false, locked, o, f, 1.2f);
                // The search must return the very vehicle already locked, and the scope must have
                // been up long enough: with scopeTimer at 10000, the lock is confirmed from game
                // time 11501 on.
                confirmed = found && found == locked &&
                            CFrameClock::gameTimeMs - static_cast<uint32_t>(data->scopeTimer) >= kLockConfirmedAfter;
            }
            if (confirmed) {
                target = locked;
                CLockOnReticles::Reticle& reticle = CLockOnReticles::reticles[0];
                reticle.r = 255;
                reticle.g = 0;
                reticle.b = 0;
                reticle.lockLevel = 1.0f;
                reticle.expiry = 0;
            } else {
                // Without a confirmed lock the heat seeker fires an ordinary unguided rocket.
                projectile = kRocketType;
                target = nullptr;
            }
        } else if (playerType) {
            target = nullptr;
        } else if (ped && (target || targetPoint)) {
            // A non-player ped holds fire if a building blocks the first 8 units towards the
            // target, which keeps it from hitting a wall right in front of itself.
            CVec3 toward = (target ? target->GetPosition() : *targetPoint) - probeStart;
            toward.MakeUnit();
            if (!ClearOfOwner(probeStart, probeStart + toward * 8.0f, owner, false))
                return false;
        }
        probeEnd = source;
    }

    if (ClearOfOwner(probeStart, probeEnd, owner, true)) {
        CVec3 direction(0.0f, 0.0f, 0.0f);
        // An explicit direction is passed for plain rockets alone; homing rockets and thrown
        // weapons get null and rely on target, source and strength.
        const bool aimed = projectile == kRocketType && (target || targetPoint);
        if (aimed) {
            direction = (target ? target->GetPosition() : *targetPoint) - probeStart;
            direction.MakeUnit();
        }
        CProjectileManager::LaunchProjectile(owner, projectile, aimed ? &direction : nullptr, target, source,
                                             strength);
    } else if (projectile != kGrenadeType && projectile != kSatchelType) {
        // The way out is blocked, so anything but a grenade or satchel detonates at the launch
        // point at once.
        CProjectileManager::ExplodeAt(owner, projectile, source);
    } else if (ped) {
        // A blocked grenade or satchel is let go behind the ped with no strength, provided a 0.3
        // sphere fits there. A ped at (10, 5, 2) facing (0, 1, 0) drops it at (10, 4, 1.6); if
        // that spot is taken too, it explodes at the source.
        const CVec3 behind(o.x - f.x, o.y - f.y, o.z - f.z - 0.4f);
        if (!CWorldGrid::FindSphereContact(owner, true, true, true, true, true, false, behind.x, behind.y, behind.z,
                                           0.3f))
            CProjectileManager::LaunchProjectile(owner, projectile, nullptr, target, behind, 0.0f);
        else
            CProjectileManager::ExplodeAt(owner, projectile, source);
    }

    if (owner->GetType() == ENTITY_TYPE_VEHICLE) {
        auto* vehicle = static_cast<CVehicleEntity*>(owner);
        // The driver takes the blame for a vehicle's shot, so an empty vehicle reports no crime.
        if (vehicle->driver) {
            CCrimeReporter::Report(1, vehicle, vehicle->driver);
            CPlayerSightings::Offer(22, vehicle->driver);
        }
    } else if (ped) {
        CCrimeReporter::Report(17, ped, ped);
        CPlayerSightings::Offer(22, ped);
    }
    const bool silent = type == 17 || type == 23;
    // The event needs an aim point: the target's position first, then the given point, and the
    // launch point when neither exists.
    const CVec3 at = target ? target->GetPosition() : (targetPoint ? *targetPoint : source);
    CGlobalEventQueue::Instance()->Post(CEventShotFired(owner, silent, source, at), 0);
    return true;
}

bool CWeaponInstance::TakePhoto(const CVec3* source)
{
    // Comes before the view check, so the flash effect still plays when the call goes on to return
    // false.
    if (source) {
        if (CFxEffectInstance* flash = gFxCore.CreateEffectByName("camflash", *source, nullptr, false))
            flash->StartAndAutoDestroy();
    }
    if (CGameCamera::GetActiveMode() != kPhotoView)
        return false;
    CPickupManager::PhotographSnapshot();
    CWeaponData::photoTaken = 1;
    CWeaponData::photoFlash = 1;
    // CountDownCameraFlash lowers this by one per call, so photoFlash drops on its second call.
    CWeaponData::photoFlashFrames = 2;
    CStatTracker::AddValue(kPhotoStat, 1.0f);

    const CVec3& camera = CGameCamera::GetPosition();
    // Comparing squares spares a root per entity: 125 squared is 15625, and a distance of exactly
    // 125 is already out of reach.
    const float reachSq = kPhotoReach * kPhotoReach;
    if (const CEntityPool* peds = CEntityPools::ms_pedPool) {
        for (int32_t i = 0; i < peds->m_count; ++i) {
            auto* ped = static_cast<CPedEntity*>(CEntityPools::PedAt(i));
            // Pool slots can be empty, hence the null test before the position is read.
            if (!ped || (ped->GetPosition() - camera).LengthSquared() >= reachSq)
                continue;
            CVec3 bone;
            ped->BoneWorldPosition(bone, kPhotoBone, true);
            // The flag is set here and never cleared, so a ped from an earlier photo stays marked
            // as far as this method goes.
            if (Photographed(bone, ped))
                ped->SetPedFlag(kPhotographedPedFlag, true);
        }
    }
    if (const CEntityPool* objects = CEntityPools::ms_objectPool) {
        for (int32_t i = 0; i < objects->m_count; ++i) {
            auto* object = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i));
            if (!object || (object->GetPosition() - camera).LengthSquared() >= reachSq)
                continue;
            if (Photographed(object->GetPosition(), object))
                object->objectFlags |= kPhotographedObject;
        }
    }
    return true;
}

// Aim is chosen in order: the target, the target point, the crosshair for a player in a
// mouse-follow view, then the owner's heading.
bool CWeaponInstance::FireAreaEffect(CWorldEntity* owner, const CVec3& source, CWorldEntity* target,
                                     const CVec3* targetPoint)
{
    const int32_t type = static_cast<int32_t>(weaponType);
    CPedEntity* ped = owner && owner->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(owner) : nullptr;
    CVec3 direction(0.0f, 0.0f, 0.0f);
    CVec3 end = source;
    if (target || targetPoint) {
        if (target && target->GetType() == ENTITY_TYPE_PED)
            static_cast<CPedEntity*>(target)->BoneWorldPosition(end, kAreaTargetBone, true);
        else
            end = target ? target->GetPosition() : *targetPoint;
        direction = end - source;
        direction.MakeUnit();
    } else if (ped && ped->IsPlayerType() && CGameCamera::ActiveView().IsMouseFollowPed()) {
        const float range = CWeaponData::Get(type, ped->WeaponSkillFor(type)).weaponRange;
        CVec3 start;
        CGameCamera::GetCrosshairAimLine(start, end, range, source.x, source.y, source.z);
        // Dividing by range gives a unit vector as long as the aim line is exactly range long.
        direction = (end - start) * (1.0f / range);
    } else {
        const float h = ped ? ped->heading : owner->GetHeading();
        // Heading 0 gives (0, 1, 0) and a quarter turn gives (-1, 0, 0).
        direction = CVec3(-std::sin(h), std::cos(h), 0.0f);
        if (ped && ped->playerData) {
            // The flat part has length 1, so the tangent is the matching rise; a positive pitch
            // points down. The sum is longer than 1 and must be normalised.
            direction.z = -std::tan(ped->playerData->aimPitch);
            direction.MakeUnit();
        }
        end = source + direction;
    }
    CShotParticleManager::AddParticle(owner, type, source, end);
    UpdateSprayEffect(*this, source, direction);
    // Two random bits must equal 2, so about one flamethrower call in four tries to start a fire.
    if (type == kFlamethrower && (GameRandom() & 3) == 2) {
        const float reach = 3.5f + GameRandomUnit() * 2.5f;
        // The statistic grows only if a fire really started.
        if (CFireRegistry::StartFireNear(source + direction * reach + CVec3(0.0f, 0.0f, 0.5f), kFlameFireStrength))
            CStatTracker::AddValue(kFireStat, 1.0f);
    }
    CCrimeReporter::Report(1, nullptr, owner);
    return true;
}

void CWeaponInstance::CountDownCameraFlash()
{
    if (!CWeaponData::photoFlash && CWeaponData::photoFlashFrames == 0)
        return;
    // The decrement precedes the zero test, so the call that reaches 0 also clears the flash.
    if (CWeaponData::photoFlashFrames > 0)
        --CWeaponData::photoFlashFrames;
    if (CWeaponData::photoFlashFrames == 0)
        CWeaponData::photoFlash = 0;
}

void CWeaponInstance::UpdateSprayEffect(CWeaponInstance& weapon, const CVec3& position, const CVec3& direction)
{
    const char* name = nullptr;
    switch (weapon.weaponType) {
    case 42: name = "extinguisher"; break;
    case 41: name = "spraycan"; break;
    case 37: name = "flamethrower"; break;
    default: break;
    }
    // A weapon of any other type stops whatever effect the instance still holds.
    if (!name) {
        weapon.StopEffect();
        return;
    }
    SgMatrix placement;
    CFxSystem::BuildEffectMatrix(&placement, position, direction);
    if (!weapon.effect) {
        weapon.effect = gFxCore.CreateEffectByName(name, CVec3(0.0f, 0.0f, 0.0f), &placement, false);
        // After a failed creation effect stays null, so the next call tries again.
        if (!weapon.effect)
            return;
        weapon.effect->OwnParentMatrix();   // the placement outlives this call
        weapon.effect->StartPlaying();
    } else if (weapon.effect->parent) {
        // Overwriting the matrix the effect already owns moves the running spray without
        // restarting it.
        SgMatrixCopy(weapon.effect->parent, &placement);
    }
}
