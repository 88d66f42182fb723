/*
 * Fires a weapon instance: Fire checks state and ammo, sends the weapon type to a projectile,
 * area, camera or line shot, and then settles sounds, statistics, ammo and the time of the next
 * shot. ShootInstantHit picks the shot line from the way the owner aims, traces it, posts the shot
 * events, shows the muzzle effects and hands the result to ApplyHit or ShootPellets. The sniper
 * and first-person routes start from the active camera view instead of the gun. Line tests take
 * their options from static fields of CWorldGrid, so each shot sets them before its trace and
 * resets them afterwards. A route that returns false makes Fire stop before any round is spent.
 */
#include "Code/objects/WeaponInstance.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventShotLine.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/SniperBullets.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgMatrix.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/tasks/Task.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/Birds.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/Sky.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

constexpr float kSwayAmplitude = 0.75f;
constexpr float kSwayReference = 5.0f;
// Radians per millisecond: 1000 ms make 6.283, one full turn.
constexpr float kSwayPhaseRate = 0.006283f;
constexpr float kPelletFactor = 0.05f;
constexpr float kMuzzleLightRadius = 3.0f;

constexpr int32_t kStatShotsFired = 126;
constexpr int32_t kStatExplosivesUsed = 127;
constexpr int32_t kPedFiredRecently = 16;
constexpr int32_t kSpeechFiring = 182;
constexpr int32_t kWeaponEventFire = 145;
constexpr int32_t kDriveByTask = 1022;
constexpr int32_t kWeaponHandBone = 24;

// Shell offset back from the muzzle and shell size of the guns that show muzzle effects; 0 for the others.
struct MuzzleRow {
    float shellBack;
    float shellSize;
};

MuzzleRow MuzzleFor(int32_t type)
{
    switch (type) {
    case 22: case 23: case 24: case 34: return {0.2f, 0.25f};
    case 25: case 26: case 27: return {0.3f, 0.45f};
    case 28: case 29: case 32: return {0.2f, 0.3f};
    case 30: case 31: case 38: return {0.65f, 0.25f};
    // A shell size of 0 also switches off the muzzle light and flash in ShootInstantHit, so type
    // 33 fires without them.
    default: return {0.0f, 0.0f};
    }
}

int32_t LoopMs(const CWeaponData& record)
{
    // The factor 900 makes the result a tenth shorter than the loop in milliseconds: a loop from
    // 0.2 to 0.7 gives 450.
    return static_cast<int32_t>((record.animLoopEnd - record.animLoopStart) * 900.0f);
}

// The cast relies on the entity's type tag alone; null and other kinds of entity give null, so
// callers can chain it without a check of their own.
CPedEntity* PedOrNull(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(e) : nullptr;
}
const CPedEntity* PedOrNull(const CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_PED ? static_cast<const CPedEntity*>(e) : nullptr;
}
CVehicleEntity* VehicleOrNull(CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<CVehicleEntity*>(e) : nullptr;
}
const CVehicleEntity* VehicleOrNull(const CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_VEHICLE ? static_cast<const CVehicleEntity*>(e) : nullptr;
}

bool IsPlayerTypePed(const CWorldEntity* e)
{
    const CPedEntity* ped = PedOrNull(e);
    return ped && ped->IsPlayerType();
}

CVec3 Unit(CVec3 v)
{
    v.MakeUnit();
    return v;
}

CVec3 ForwardOf(CWorldEntity* e) { return e->GetFullMatrix().forward; }

// The vehicle the current player's lock-on holds, or null.
const CVehicleEntity* PlayerLockOnVehicle()
{
    const CPedEntity* player = CPlayerRecord::GetPed(-1);
    return player ? VehicleOrNull(player->target) : nullptr;
}

// Owners that are not peds, such as vehicles, use skill 1, whose row is the type number itself.
int32_t SkillOf(const CWorldEntity* owner, int32_t type)
{
    const CPedEntity* ped = PedOrNull(owner);
    return ped ? ped->WeaponSkillFor(type) : 1;
}

// The vehicle the ped sits in, else the vehicle it is attached to.
CWorldEntity* PedVehicleToIgnore(CPedEntity* ped)
{
    // The seat is looked at before the attachment. A null result means there is no vehicle to
    // leave out, and the caller decides what to ignore instead.
    if (ped->IsInVehicle() && ped->vehicle)
        return ped->vehicle;
    if (ped->attachedTo && ped->attachedTo->GetType() == ENTITY_TYPE_VEHICLE)
        return ped->attachedTo;
    return nullptr;
}

// The ped's vehicle, else the vehicle it is attached to, each only when it does not keep itself in its occupants'
// aimed shots.
CWorldEntity* AimedShotVehicleToIgnore(CPedEntity* ped)
{
    if (ped->IsInVehicle() && ped->vehicle && !ped->vehicle->keepInShotTests)
        return ped->vehicle;
    CVehicleEntity* attached = VehicleOrNull(ped->attachedTo);
    if (attached && !attached->keepInShotTests)
        return attached;
    return nullptr;
}

// The shot line test's options: every shot reaches dead and dying peds; a player's shots also reach the peds marked
// for them; the camera's shots also reach the wheels.
void SetShotLineOptions(bool byPlayer, bool fromCamera)
{
    // The options are only raised here, never lowered, so a flag left by an earlier shot would
    // still count if that shot had not called ResetLineTestOptions.
    CWorldGrid::includeDeadPeds = 1;
    if (byPlayer)
        CWorldGrid::includeFlaggedPeds = 1;
    if (fromCamera)
        CWorldGrid::useVehicleLineShape = 1;
}

bool CameraModeIn(int32_t mode, std::initializer_list<int32_t> modes)
{
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// The shot's line test over every class, leaving out shoot-through surfaces.
bool FindShotHit(const CVec3& start, const CVec3& end, CCollisionContact& hit, CWorldEntity*& entity)
{
    // Cleared before the trace, so an old pointer in the caller's variable can't pass for a hit.
    entity = nullptr;
    return CWorldGrid::TraceLine(start, end, hit, entity, true, true, true, true, true, false, false, true);
}

float HorizontalDistance(const CVec3& a, const CVec3& b)
{
    // Height is left out, so range checks built on this are generous on slopes: a point 30 away
    // and 40 below counts as 30, not 50.
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The player's aim sway: the end point circles about the aim at one turn a second.
void ApplySway(CPedEntity* ped, const CVec3& direction, CVec3& end, float inaccuracy, float reach, bool crosshair,
               int16_t cameraMode, float damage)
{
    // A reference into the player's data: the build-up read here sets the size of the circle, and
    // the last line raises it for the next shot.
    float& w = ped->playerData->aimBuildUp;
    const float a = inaccuracy * reach * kSwayAmplitude * w;
    float size = a;
    // Crosshair shots use the full radius, the others a random one from low up to it. With
    // inaccuracy 20, reach 0.2 and build-up 1, the radius a is 20 * 0.2 * 0.75 = 3, low is 0.2,
    // and the size falls between 0.2 and 3.
    if (!crosshair) {
        const float low = std::min(a * 0.5f, 0.2f);
        size = low + GameRandomUnit() * (a - low);
    }
    CVec3 axis1;
    CVec3 axis2;
    const bool cameraAxes = cameraMode == 53 || cameraMode == 55 || (crosshair && cameraMode == 49);
    // The two axes span the plane in which the end point circles. In the camera modes they come
    // from the view, so the circle lies flat on the screen; otherwise they are built at right
    // angles to the shot direction.
    if (cameraAxes) {
        const CCameraView& view = CGameCamera::ActiveView();
        axis1 = Unit(CVec3::Cross(view.front, view.up));
        axis2 = view.up;
    } else {
        axis1 = Unit(CVec3::Cross(direction, CVec3(0.0f, 0.0f, 1.0f)));
        axis2 = Unit(CVec3::Cross(axis1, direction));
    }
    const float p = kSwayPhaseRate * static_cast<float>(CFrameClock::gameTimeMs);
    end += axis1 * (size * std::sin(p)) + axis2 * (size * std::cos(p));
    // Added after the offset is worked out, so a shot widens only the ones after it; damage 25
    // adds 1.
    w += damage / 25.0f;
}

// A water splash where the line from the start meets the sea.
void SplashOnCrossing(const CVec3& start, const CVec3& end)
{
    CVec3 crossing;
    if (!CWaterSurface::FindSeaCrossing(&crossing, start, end))
        return;
    CFxSystem::AddWaterSplash(crossing);
    CAudioSystem::ReportBulletHit(nullptr, 39, crossing, 0.0f);
}

} // namespace

// Tells how many times the weapon's range counts against this entity. Vehicles other than
// two-wheelers give 3, and so do peds inside or attached to one; only then does the camera mode of
// a player shooter matter. With range 35, a car can be hit up to 105 away. A null entity or
// shooter gives 1.
float CWeaponInstance::GetRangeFactor(const CWorldEntity* entity, const CWorldEntity* shooter)
{
    if (!entity || !shooter)
        return 1.0f;
    const CVehicleEntity* vehicle = VehicleOrNull(entity);
    if (const CPedEntity* ped = PedOrNull(entity)) {
        if (ped->IsInVehicle() && ped->vehicle)
            vehicle = ped->vehicle;
        else if (ped->attachedTo)
            vehicle = VehicleOrNull(ped->attachedTo);
    }
    if (vehicle && !vehicle->IsTwoWheeler())
        return 3.0f;
    if (IsPlayerTypePed(shooter)) {
        const int16_t mode = CGameCamera::GetActiveMode();
        if (mode == 49)
            return 2.0f;
        if (mode == 45)
            return 3.0f;
    }
    return 1.0f;
}

// Returns false when no shot was made, and then neither the ammo nor the timer has changed, except
// that an empty clip may have been refilled. The owner must not be null; the fire point, source
// point, target, target point and alternative start may be.
bool CWeaponInstance::Fire(CWorldEntity* owner, const CVec3* firePoint, const CVec3* sourcePoint, CWorldEntity* target,
                           const CVec3* targetPoint, const CVec3* alternativeStart)
{
    const int32_t type = static_cast<int32_t>(weaponType);
    const CWeaponData& record = CWeaponData::Get(type, SkillOf(owner, type));
    CPedEntity* ped = PedOrNull(owner);

    CVec3 fire;
    CVec3 source;
    // Without a fire point the shot starts 0.6 up the owner's own vertical axis, and a source
    // point passed alone is ignored.
    if (!firePoint) {
        fire = MultiplyPoint(owner->GetFullMatrix(), CVec3(0.0f, 0.0f, 0.6f));
        source = fire;
    } else {
        fire = *firePoint;
        source = sourcePoint ? *sourcePoint : fire;
    }
    // Only the line's start moves 0.15 along the heading; the source point, where the muzzle
    // effects appear, stays put. Heading 0 shifts it along +y.
    if (shiftMuzzle) {
        const float h = owner->GetHeading();
        fire += CVec3(-std::sin(h), std::cos(h), 0.0f) * 0.15f;
    }

    // Relies on the order of the state values: every state placed after STATE_FIRING refuses the
    // shot.
    if (state > STATE_FIRING)
        return false;
    if (ammoInClip == 0) {
        // The clip is refilled here, at the moment of firing, from the standard-skill record
        // whatever the owner's skill. With 5 rounds left and a clip size of 17 it gets 5.
        if (ammoTotal < 1)
            return false;
        ammoInClip = std::min<int32_t>(ammoTotal, CWeaponData::Get(type, 1).clipSize);
    }

    bool timed = true;
    switch (type) {
    case 16: case 17: case 18: case 39: {
        float strength;
        // Throw strength grows with distance: 15 units give 0.5, while 12 or less gives 0.2 and 20
        // or more gives 1. Without a target point the current player's build-up decides, so 20
        // gives 0.75, and anyone else gets 0.3.
        if (targetPoint)
            strength = std::clamp(((owner->GetPosition() - *targetPoint).Length() - 10.0f) * 0.1f, 0.2f, 1.0f);
        else if (ped && ped->playerData && ped == CPlayerRecord::GetPed(-1))
            strength = ped->playerData->aimBuildUp / 26.666666f;
        else
            strength = 0.3f;
        if (!FireProjectile(owner, source, target, targetPoint, strength))
            return false;
        break;
    }
    case 19: case 20: case 21:
        break;
    case 34:
        // Only ped type 0 in weapon view mode 7 shoots through the camera; every other owner of
        // type 34 takes the ordinary line shot.
        if (ped && ped->pedType == 0 && CGameCamera::weaponViewMode == 7) {
            if (!FireSniperFromCamera(owner))
                return false;
        } else {
            ShootInstantHit(owner, fire, source, target, targetPoint, nullptr, false, true);
        }
        break;
    case 35: case 36:
        if (ped && (target || targetPoint)) {
            const CVec3 aim = target ? target->GetPosition() : *targetPoint;
            // Peds that are not players hold fire when the aim is within 8 units of them. A target
            // takes precedence over a target point here.
            if ((aim - owner->GetPosition()).Length() <= 8.0f && !ped->IsPlayerType())
                return false;
        }
        if (!FireProjectile(owner, source, target, targetPoint, 0.0f))
            return false;
        break;
    case 37: case 41: case 42:
        FireAreaEffect(owner, source, target, targetPoint);
        // Clears the loop delay, so nextShotTime becomes the current time and the next call can
        // follow at once.
        timed = false;
        break;
    case 40:
        if (ped)
            CWorldGrid::DetonateRemoteBombs(ped);
        // Both counts are set to 1 so that the spending step below brings them to 0, unless
        // infinite ammo is on.
        ammoInClip = 1;
        ammoTotal = 1;
        break;
    case 43:
        if (!TakePhoto(&source))
            return false;
        break;
    case 25: case 26: case 27:
        ShootInstantHit(owner, fire, source, target, targetPoint, alternativeStart, false, true);
        break;
    case 22: case 23: case 24: case 28: case 29: case 30: case 31: case 32: case 33: case 38:
        if (!ped) {
            ShootInstantHit(owner, fire, source, target, targetPoint, alternativeStart, false, true);
        } else if (ped->pedType == 0 && (CGameCamera::weaponViewMode == 45 || CGameCamera::weaponViewMode == 34)) {
            if (!FireFirstPerson(owner))
                return false;
        } else {
            ShootInstantHit(owner, fire, source, target, targetPoint, alternativeStart, false, true);
            const CTask* primary = ped->mind ? ped->mind->taskManager.CurrentPrimary() : nullptr;
            // On foot the shot sets no loop delay. A ped in a vehicle gets one, unless its current
            // primary task is the drive-by task.
            timed = ped->IsInVehicle() && !(primary && primary->GetTypeId() == kDriveByTask);
        }
        break;
    default:
        break;
    }

    bool player = false;
    bool statsDone = false;
    if (ped) {
        // Type 43 leaves player false, so a photo sets no fired flag, adds no statistic and spends
        // ammo by the rule for non-players.
        if (type != 43) {
            ped->SetPedFlag(kPedFiredRecently, true);
            player = ped->IsPlayerType();
        }
        ped->weaponSoundEmitter.OnPedWeaponEvent(kWeaponEventFire);
        if (player && target && target->GetType() == ENTITY_TYPE_PED) {
            // Counted here and marked as done, so the general count below doesn't add the same
            // shot twice. The other types make the ped speak instead.
            if (type == 23) {
                CStatTracker::AddValue(kStatShotsFired, 1.0f);
                statsDone = true;
            } else {
                ped->Speak(kSpeechFiring, 200, 0, 0, 0, 0, 1.0f);
            }
        }
        if (type == 39) {
            ped->ReceiveWeapon(40, 1);
            // This runs before the round is spent, so a total of 1 means that the last charge has
            // just been thrown. The detonator is then made ready and selected.
            if (ammoTotal <= 1) {
                CWeaponInstance& detonator = ped->weapons[CWeaponData::Get(40, 1).slot];
                detonator.state = STATE_READY;
                ped->SelectWeapon(40);
            }
        }
    }
    if (player && !statsDone) {
        if ((type >= 22 && type <= 34) || type == 38)
            CStatTracker::AddValue(kStatShotsFired, 1.0f);
        else if (type == 16 || type == 18 || type == 19 || type == 35 || type == 36 || type == 39 || type == 40)
            CStatTracker::AddValue(kStatExplosivesUsed, 1.0f);
    }

    if (!CCheatCodes::infiniteAmmo) {
        if (ammoInClip > 0)
            --ammoInClip;
        if (ammoTotal > 0) {
            // From 100 percent completion on, a player's total stops falling but the clip still
            // empties, so reloads go on. Type 40 is excepted, so that the total of 1 set above is
            // used up. For others, a total of 25000 or more never runs down.
            const bool spend = player ? (CStatTracker::GetCompletionPercent() < 100.0f || type == 40)
                                      : ammoTotal < 25000;
            if (spend)
                --ammoTotal;
        }
    }

    const uint32_t now = CFrameClock::gameTimeMs;
    state = STATE_FIRING;
    if (ammoInClip > 0) {
        if (type == 43)
            nextShotTime = now + 1100;
        else if (timed)
            nextShotTime = now + static_cast<uint32_t>(LoopMs(record));
        else
            nextShotTime = now;
        return true;
    }
    // The clip stays at 0 during the reload. The fast reload of the current player takes a quarter
    // of the time: 2000 ms become 500.
    if (ammoTotal > 0) {
        state = STATE_RELOADING;
        const uint32_t reload = CWeaponData::GetReloadTime(record);
        const bool fast = ped && ped == CPlayerRecord::GetPed(-1) && CPlayerRecord::Get(-1).fastReload;
        nextShotTime = now + (fast ? reload / 4 : reload);
        return true;
    }
    // Reached only when clip and total are both used up; the state stays STATE_FIRING and
    // nextShotTime keeps its old value.
    if (CGameCamera::GetActiveMode() == 46)
        CControlPad::ForPlayer(0)->ResetState(false, true);
    return true;
}

// Takes the first aiming method that fits: along the weapon hand's bone, at a target, through the
// crosshair, from a vehicle, or straight ahead. Each one sets the end point, the direction and the
// ignored entity, and the shared steps after them need all three. Returns true for a miss as well.
bool CWeaponInstance::ShootInstantHit(CWorldEntity* owner, const CVec3& firePoint, const CVec3& sourcePoint,
                                      CWorldEntity* target, const CVec3* targetPoint,
                                      const CVec3* alternativeStart, bool fireAtTarget, bool withEffects)
{
    const int32_t type = static_cast<int32_t>(weaponType);
    const CWeaponData& record = CWeaponData::Get(type, SkillOf(owner, type));
    // The line is tested from start, while muzzle is only the place for light, flash and shells,
    // so the two may differ.
    const CVec3 start = alternativeStart ? *alternativeStart : firePoint;
    const CVec3& muzzle = sourcePoint;
    CPedEntity* ped = PedOrNull(owner);
    CVehicleEntity* ownerVehicle = VehicleOrNull(owner);
    const int16_t cameraMode = CGameCamera::GetActiveMode();

    float inaccuracy = 0.0f;
    if (ped) {
        // A ped accuracy of 60 with a record accuracy of 2 gives (100 - 60) / 2 = 20; crouching
        // halves that for peds with player data. The check on the record keeps the division from
        // meeting zero.
        if (record.accuracy > 0.0f)
            inaccuracy = (100.0f - static_cast<float>(ped->accuracy)) / record.accuracy;
        if (ped->playerData && ped->HasPedFlag(PED_FLAG_CROUCHING))
            inaccuracy *= 0.5f;
    }
    // Shotguns swap the inaccuracy for a widened line test. The inflation set here is read again
    // near the end to choose between ShootPellets and ApplyHit.
    if (type >= 25 && type <= 27 && record.accuracy > 0.0f) {
        CWorldGrid::lineShapeInflation = kPelletFactor / record.accuracy;
        inaccuracy = 0.0f;
    }

    CVec3 end;
    CVec3 direction;
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    bool hasHit = false;
    bool lineTested = false;

    const CTaskSimpleUseGun* gun =
        ped && ped->mind ? static_cast<const CTaskSimpleUseGun*>(ped->mind->UseGunTask()) : nullptr;
    if (gun && gun->aimAlongWeapon) {
        // Along the weapon hand's bone from the current skeleton.
        if (const SgMatrix* bone = ped->BoneMatrix(kWeaponHandBone)) {
            const CVec3 origin(bone->pos.x, bone->pos.y, bone->pos.z);
            direction = Unit(CVec3(bone->right.x, bone->right.y, bone->right.z));
            end = origin + direction * record.weaponRange;
        } else {
            direction = ForwardOf(owner);
            end = muzzle + direction * record.weaponRange;
        }
        CWorldGrid::lineTestIgnoredEntity = PedVehicleToIgnore(ped);
        SetShotLineOptions(false, false);
    } else if (ped && (target || targetPoint) &&
               ((ped->bodyPose.state & CPedAimPose::STATE_ON_TARGET) != 0 || fireAtTarget)) {
        CVec3 aim;
        // A target point wins over the target. The last case below can use the target unchecked,
        // because this branch needs one of the two to be set.
        if (targetPoint) {
            aim = *targetPoint;
        } else if (CVehicleEntity* vehicle = VehicleOrNull(target)) {
            aim = vehicle == PlayerLockOnVehicle() ? vehicle->ModelPointOrPosition() : vehicle->GetPosition();
        } else if (CPedEntity* victim = PedOrNull(target)) {
            if (ped->playerData) {
                // The lock-on offset is relative to the bone, and TransformByBone turns it into a
                // world position in place.
                aim = ped->playerData->lockOnOffset;
                victim->TransformByBone(aim, ped->playerData->lockOnBone, false);
            } else {
                victim->BoneWorldPosition(aim, 3, false);
            }
        } else {
            aim = target->GetPosition();
        }
        CVec3 d = aim - start;
        // The floor of 0.01 avoids a division by zero when the aim point coincides with the start.
        const float length = std::max(d.Length(), 0.01f);
        direction = d * (1.0f / length);
        // The line runs on past the aim point to the full range, so a shot that misses the target
        // can still hit something behind it.
        end = start + direction * (record.weaponRange * GetRangeFactor(target, owner));
        if (inaccuracy != 0.0f && ped->playerData) {
            ApplySway(ped, direction, end, inaccuracy, std::min(kSwayReference / record.weaponRange, 1.0f), false,
                      cameraMode, record.damage);
        } else if (inaccuracy > 0.0f) {
            if (const CPedEntity* victim = PedOrNull(target); victim && victim->IsPlayerType()) {
                // A player who stands still is harder to hit: the factor is 0.8 at rest and climbs
                // to 1.1 at a speed of 0.33 or more.
                const float speed = std::min(victim->moveSpeed.Length(), 0.33f);
                inaccuracy *= speed * 0.3f / 0.33f + 0.8f;
            }
            // The offset moves the end point, not the angle. For draws between 0 and 1, inaccuracy
            // 20 shifts it by up to 4 units in x and y and 2 in z, so the same value scatters less
            // on a weapon with a longer range.
            end.x += (GameRandomUnit() * 0.4f - 0.2f) * inaccuracy;
            end.y += (GameRandomUnit() * 0.4f - 0.2f) * inaccuracy;
            end.z += (GameRandomUnit() * 0.2f - 0.1f) * inaccuracy;
        }
        CWorldGrid::lineTestIgnoredEntity = AimedShotVehicleToIgnore(ped);
        SetShotLineOptions(ped->IsPlayerType(), false);
    } else if (ped && ped->IsPlayerType() && CameraModeIn(cameraMode, {49, 53, 55, 65})) {
        CVec3 cameraStart;
        if (targetPoint) {
            end = *targetPoint;
            CVec3 ignored;
            // With a target point given, only the camera start is wanted; the line end that comes
            // with it is dropped.
            CGameCamera::GetCrosshairAimLine(cameraStart, ignored, 3.0f * record.weaponRange, firePoint.x,
                                             firePoint.y, firePoint.z);
        } else {
            CGameCamera::GetCrosshairAimLine(cameraStart, end, 3.0f * record.weaponRange, firePoint.x, firePoint.y,
                                             firePoint.z);
        }
        // Taken before the sway, so the muzzle effects follow the steady aim and not the shifted
        // end point.
        direction = Unit(end - start);
        if (inaccuracy != 0.0f && ped->playerData)
            ApplySway(ped, direction, end, inaccuracy, std::min(15.0f / record.weaponRange, 1.0f), true, cameraMode,
                      record.damage);
        CWorldEntity* ignore = AimedShotVehicleToIgnore(ped);
        CWorldGrid::lineTestIgnoredEntity = ignore ? ignore : owner;
        SetShotLineOptions(true, true);
        CBirds::HandleShot(cameraStart, end);
        CShadowStore::IgniteDecalOnLine(cameraStart, end);
        hasHit = FindShotHit(cameraStart, end, hit, hitEntity);
        // The trace covers three times the range, since how far counts is known only once the
        // entity is. At range 35 with factor 1, a hit 50 away is dropped here, while one on a car
        // stands up to 105.
        if (hasHit &&
            HorizontalDistance(hit.point, cameraStart) > GetRangeFactor(hitEntity, owner) * record.weaponRange) {
            hasHit = false;
            hitEntity = nullptr;
        }
        if (hasHit)
            RefineVehicleHit(hitEntity, hit, cameraStart, end);
        // This branch traced from the camera, so the common trace from the gun must not run again
        // and replace the result.
        lineTested = true;
    } else if (ownerVehicle) {
        direction = ForwardOf(owner);
        float spread = 0.6f;
        const uint8_t status = ownerVehicle->GetStatus();
        if (status == 0 || status == 8) {
            end = start + direction * record.weaponRange;
            // With status 8 the current player's ped is the shooter, otherwise the driver. The end
            // is set first because the aim assist works on it, and the direction is then taken
            // anew from the result.
            CPedEntity* shooter = status == 8 ? CPlayerRecord::GetPed(-1) : ownerVehicle->driver;
            VehicleAimAssist(shooter, ownerVehicle, start, end, ownerVehicle->Flies());
            direction = Unit(end - start);
            const int32_t model = ownerVehicle->m_modelIndex;
            spread = model == 447 || model == 469 || model == 564 ? 0.1f : 0.3f;
        }
        direction.x += (GameRandomUnit() * 0.4f - 0.2f) * spread;
        direction.y += (GameRandomUnit() * 0.4f - 0.2f) * spread;
        direction.z += (GameRandomUnit() * 0.2f - 0.1f) * spread;
        direction.MakeUnit();
        // The end is rebuilt from the normalised direction, so scatter turns the line without
        // making it longer.
        end = start + direction * record.weaponRange;
        CWorldGrid::lineTestIgnoredEntity = owner;
    } else {
        direction = ForwardOf(owner);
        end = muzzle + direction * record.weaponRange;
        // The height help changes only end.z. A player gets it only with weapons whose flag 0x1 is
        // clear.
        if (ped && ped->autoAim && !(ped->IsPlayerType() && (record.flags & 0x1) != 0))
            PedAutoAimHeight(ped, start, end);
        // The owner is ignored when there is no vehicle to leave out, so the line can't end at
        // once on the shooter.
        CWorldEntity* ignore = ped ? PedVehicleToIgnore(ped) : nullptr;
        CWorldGrid::lineTestIgnoredEntity = ignore ? ignore : owner;
        SetShotLineOptions(false, false);
    }

    if (!lineTested) {
        CBirds::HandleShot(start, end);
        CShadowStore::IgniteDecalOnLine(start, end);
        hasHit = FindShotHit(start, end, hit, hitEntity);
    }

    const bool silent = type == 17 || type == 23;
    CGlobalEventQueue::Instance()->Post(CEventShotFired(owner, silent, start, end), 0);
    CGlobalEventQueue::Instance()->Post(CEventShotLine(owner, start, end, type == 23), 0);
    CPlayerSightings::Offer(22, owner);

    const MuzzleRow muzzleRow = MuzzleFor(type);
    bool showEffects = withEffects && muzzleRow.shellSize > 0.0f;
    // Guns with a loop of 49 ms or less show their effects on every second shot. The counter moves
    // only when the tests before it pass.
    if (showEffects && (type == 30 || type == 31 || type == 38) && LoopMs(record) <= 49)
        showEffects = (fastShotCounter++ & 1) != 0;
    if (showEffects) {
        CDynamicLights::QueueLight(0, 0, 0, nullptr, muzzle, CVec3(0.0f, 0.0f, 0.0f), kMuzzleLightRadius, 0.25f,
                                   0.22f, 0.0f);
        CFxSystem::AddMuzzleEffect(owner, muzzle, direction, !ped || !ped->muzzleFlashFrame);
        EjectShell(owner, muzzle - direction * muzzleRow.shellBack, owner->GetFullMatrix().right,
                   muzzleRow.shellSize);
    }

    bool splash = false;
    // With a target, a splash needs that target to be in water. Without one, only players and
    // owners of status 0 or 8 make it, and only when firing downwards.
    if (target) {
        const uint8_t kind = target->GetType();
        splash = (kind == ENTITY_TYPE_VEHICLE || kind == ENTITY_TYPE_PED || kind == ENTITY_TYPE_OBJECT) &&
                 static_cast<CPhysicalEntity*>(target)->HasPhys(PHYS_IN_WATER);
    } else {
        const uint8_t status = owner->GetStatus();
        splash = (IsPlayerTypePed(owner) || status == 0 || status == 8) && end.z < start.z;
    }
    if (splash)
        SplashOnCrossing(start, hasHit ? hit.point : end);

    const CVehicleEntity* hitVehicle = VehicleOrNull(hitEntity);
    // Pieces 13..16 of a vehicle count as tyres. A shotgun hit on one goes through ApplyHit as a
    // single hit instead of being split into pellets.
    const bool tyreHit = hitVehicle && hit.pieceB >= 13 && hit.pieceB <= 16;
    if (CWorldGrid::lineShapeInflation > 0.0f && hitEntity && !tyreHit)
        ShootPellets(type, owner, hitEntity, muzzle, start, end, hit);
    else
        ApplyHit(type, owner, hasHit ? hitEntity : nullptr, muzzle, end, hit, 0);

    // Comes last because the inflation is still needed for the choice above.
    CWorldGrid::ResetLineTestOptions();
    return true;
}

// Adds a moving bullet along the view and traces nothing here. The current player must be in one
// of the listed camera modes, or false comes back and Fire spends nothing; other owners skip that
// test.
bool CWeaponInstance::FireSniperFromCamera(CWorldEntity* owner)
{
    CPedEntity* ped = PedOrNull(owner);
    const int16_t mode = CGameCamera::GetActiveMode();
    if (ped && ped == CPlayerRecord::GetPed(-1) && !CameraModeIn(mode, {7, 8, 34, 39, 40, 42, 46, 51, 52}))
        return false;
    const CCameraView& view = CGameCamera::ActiveView();
    const CVec3 position = view.source;
    const CVec3 front = view.front;
    // A shot within about 4 degrees of this fixed direction steps the moon through its eight
    // sizes, and 7 wraps back to 0.
    if (CVec3::Dot(front, CVec3(0.0f, -0.9894f, 0.145f)) > 0.997f)
        CSky::moonSize = static_cast<uint8_t>((CSky::moonSize + 1) % 8);
    const int32_t type = static_cast<int32_t>(weaponType);
    CSniperBullets::AddBullet(owner, type, position, Unit(front) * 16.0f);
    if (ped && ped->IsPlayerType()) {
        // For player peds the ped type doubles as the pad number.
        CControlPad::ForPlayer(ped->pedType)->StartRumbleNear(240, 128, ped->GetPosition());
        CGameCamera::Shake(0.2f);
    }
    if (CVehicleEntity* vehicle = VehicleOrNull(owner)) {
        // A vehicle's shot is reported only when there is a driver to blame.
        if (vehicle->driver)
            CCrimeReporter::Report(1, vehicle, vehicle->driver);
    } else if (ped) {
        CCrimeReporter::Report(1, ped, ped);
    }
    const bool silent = type == 17 || type == 23;
    // The events get a line of 40 units from the camera, whatever the weapon's range.
    CGlobalEventQueue::Instance()->Post(CEventShotFired(owner, silent, position, position + front * 40.0f), 0);
    CGlobalEventQueue::Instance()->Post(CEventShotLine(owner, position, position + Unit(front) * 40.0f, silent), 0);
    CPlayerSightings::Offer(22, owner);
    return true;
}

// Traces from the camera view at three times the range and applies the hit, then kicks the view
// and the pad for players. It uses the standard-skill record, and returns false before touching
// anything when the camera mode doesn't fit.
bool CWeaponInstance::FireFirstPerson(CWorldEntity* owner)
{
    if (!CameraModeIn(CGameCamera::GetActiveMode(), {7, 8, 34, 39, 40, 42, 45, 46, 51, 52}))
        return false;
    const int32_t type = static_cast<int32_t>(weaponType);
    const CWeaponData& record = CWeaponData::Get(type, 1);
    const CCameraView& view = CGameCamera::ActiveView();
    const CVec3 position = view.source;
    const CVec3 end = position + view.front * (3.0f * record.weaponRange);

    CWorldGrid::lineTestIgnoredEntity = owner;
    SetShotLineOptions(true, true);
    CBirds::HandleShot(position, end);
    CShadowStore::IgniteDecalOnLine(position, end);
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    bool hasHit = FindShotHit(position, end, hit, hitEntity);
    if (hasHit)
        RefineVehicleHit(hitEntity, hit, position, end);
    // The options are reset as soon as the trace and its refinement are done, before the hit is
    // applied.
    CWorldGrid::ResetLineTestOptions();

    // Measured after the refinement, so the refined point decides. In camera mode 45 a player's
    // factor is 3, so the whole traced length counts.
    if (hasHit && HorizontalDistance(hit.point, position) > GetRangeFactor(hitEntity, owner) * record.weaponRange) {
        hasHit = false;
        hitEntity = nullptr;
    }
    ApplyHit(type, owner, hasHit ? hitEntity : nullptr, position, end, hit, 0);

    CPedEntity* ped = PedOrNull(owner);
    if (ped && ped->IsPlayerType()) {
        // The random part runs from -64 to 63, so type 31 turns the view by at most 0.0192 a shot,
        // and by 0.3 of that when crouching or attached.
        float m = type == 30 ? 0.00015f : (type == 31 ? 0.0003f : 0.0002f);
        if (ped->HasPedFlag(PED_FLAG_CROUCHING) || ped->attachedTo)
            m *= 0.3f;
        CCameraView& active = CGameCamera::ActiveView();
        active.orbitHeading += m * static_cast<float>(GameRandomBelow(128) - 64);
        active.orbitPitch += m * static_cast<float>(GameRandomBelow(128) - 64);

        // Loops of 20 ms or more give strength 130, and a loop of 12 ms gives 0.1 * 80 + 130 =
        // 138. The rumble time falls as strength rises: a time step of 1 at 130 gives 153.
        const float g = static_cast<float>(20 - LoopMs(record)) / 80.0f;
        const int32_t strength = g < 0.0f ? 130 : (g > 1.0f ? 210 : static_cast<int32_t>(g * 80.0f + 130.0f));
        CControlPad::ForPlayer(ped->pedType)
            ->StartRumble(static_cast<int16_t>(CFrameClock::timeStep * 20000.0f / static_cast<float>(strength)),
                          static_cast<uint8_t>(strength), 0);
    }
    return true;
}

// Tilts the shot to the height of the nearest fitting entity ahead. Only end.z changes, so the
// shot can still pass beside it; with no candidate, or with a blocked view, the end stays as it
// was.
void CWeaponInstance::PedAutoAimHeight(CPedEntity* shooter, const CVec3& start, CVec3& end)
{
    constexpr int16_t kMaxCandidates = 15;
    CWorldEntity* found[kMaxCandidates];
    int16_t count = 0;
    CWorldGrid::GatherInRadius(start, (end - start).Length(), false, &count, kMaxCandidates, found, false, true,
                               true, false, false);
    const CVec3& from = shooter->GetPosition();
    CWorldEntity* best = nullptr;
    float bestScore = 9000.0f;
    for (int16_t i = 0; i < count; ++i) {
        CWorldEntity* e = found[i];
        const uint8_t status = e->GetStatus();
        // Keeps entities within 22.5 degrees of the shooter's heading and leaves out those of
        // status 5, 6 or 7.
        if (e == shooter || !shooter->IsHeadingTowards(e, 3.14159265f / 8.0f) || status == 5 || status == 6 ||
            status == 7)
            continue;
        const float d = HorizontalDistance(e->GetPosition(), from);
        const float g = e->GetPosition().z - from.z;
        // Drops steep targets: 4 units up at a distance of 6 is out, since 4 * 1.5 reaches 6. An
        // entity at no horizontal distance is dropped too.
        if (std::fabs(g) * 1.5f >= d)
            continue;
        const float score = std::sqrt(d * d + g * g);
        if (score < bestScore) {
            bestScore = score;
            best = e;
        }
    }
    if (!best)
        return;
    CCollisionContact blocked{};
    CWorldEntity* building = nullptr;
    // Only the first class of entities is tested, so peds or cars in between don't stop the help.
    if (CWorldGrid::TraceLine(start, best->GetPosition(), blocked, building, true, false, false, false, false, false,
                              false, true))
        return;
    // Aims 0.3 above the position, or 0.5 below it for a crouching ped.
    float height = best->GetPosition().z + 0.3f;
    if (const CPedEntity* winner = PedOrNull(best); winner && winner->HasPedFlag(PED_FLAG_CROUCHING))
        height -= 0.8f;
    const float toWinner = HorizontalDistance(best->GetPosition(), start);
    // Guards the division below.
    if (toWinner <= 0.0f)
        return;
    // Scales the rise to the full line, so that it passes the winner at the right height: 1 unit
    // up at distance 10 becomes 4 units up at distance 40.
    end.z = start.z + HorizontalDistance(end, start) / toWinner * (height - start.z);
}

void CWeaponInstance::EmitGunSmoke(CWorldEntity* shooter, const CVec3& point, float velocityX, float velocityY,
                                   float strength) const
{
    // Off-screen shooters and those over 10 units from the camera give no smoke. A null shooter is
    // accepted, unlike in EjectShell.
    if (!shooter || !shooter->IsBoundingSphereInView())
        return;
    if ((shooter->GetPosition() - CGameCamera::GetPosition()).Length() > 10.0f)
        return;
    CFxEffectInstance* effect = CFxSystem::PreCreated(CFxSystem::FX_SMOKE_EXPAND);
    if (!effect)
        return;
    const CFxParticleParams params(1.0f, 1.0f, 1.0f, strength, 1.0f, 1.0f, 1.0f);
    effect->EmitParticle(point, CVec3(velocityX, velocityY, 0.0f), params, 0, 0.0f, -1.0f, 1.2f, 0.6f);
}

// Throws one shell to the side given by right, under the same view and distance limits as the
// smoke; the owner must not be null.
void CWeaponInstance::EjectShell(CWorldEntity* owner, const CVec3& point, const CVec3& right, float size) const
{
    if (!owner->IsBoundingSphereInView())
        return;
    if ((owner->GetPosition() - CGameCamera::GetPosition()).Length() > 10.0f)
        return;
    CFxEffectInstance* effect = CFxSystem::PreCreated(CFxSystem::FX_GUNSHELL);
    if (!effect)
        return;
    // The sideways factors multiply to 1, so right itself is the sideways speed; for draws between
    // 0 and 1 the upward speed lies between 0.4 and 1.6.
    const CVec3 velocity(right.x * 20.0f * 0.05f, right.y * 20.0f * 0.05f,
                         (GameRandomUnit() * 0.06f + 0.02f) * 20.0f);
    CFxParticleParams params(0.5f, 0.5f, 0.5f, 1.0f, size, 1.0f, 1.0f);
    // Types 25 and 27 get red shells; type 26 keeps the grey of the others.
    if (weaponType == 25 || weaponType == 27) {
        params.red = 0.6f;
        params.green = 0.1f;
        params.blue = 0.1f;
    }
    effect->EmitParticle(point, velocity, params, 0, 0.0f, -1.0f, 1.2f, 0.6f);
}
