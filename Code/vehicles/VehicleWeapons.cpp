/*
 * Runs the built-in weapons of armed vehicles, chosen by model number. ProcessVehicleWeapons is
 * the entry: for a player or remote vehicle it turns pad input into requests that also select
 * builtInWeapon, while for others the AI flag and the drive state supply them. It then calls the
 * matching Fire method, which checks its own interval first. The state lives on the vehicle:
 * weaponState holds the gun in bits 0 and 1 and the launch side in bit 2, and separate times serve
 * the gun and the two launch kinds. The jet also keeps a lock target that must age before a homing
 * missile is released.
 */
#include "Code/vehicles/VehicleWeapons.h"

#include <algorithm>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/audio/AudioSystem.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/paths/DriveMissions.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/scene/SgFrame.h"
#include "Code/vehicles/HelicopterEntity.h"
#include "Code/vehicles/PlaneEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/BulletTracers.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/FxCore.h"

namespace {

constexpr int32_t kJet = 520;
constexpr int32_t kTwinBomber = 476;
constexpr int32_t kRocketWeapon = 21;
constexpr int32_t kHomingWeapon = 20;
constexpr int32_t kFreeMissileWeapon = 35;
constexpr int32_t kFlareWeapon = 58;
constexpr int32_t kWeaponSoundEvent = 149;
// FireGun plays this type for every model, also for those whose shots use weapon type 38.
constexpr int32_t kSoundWeaponType = 31;
constexpr uint32_t kFlareInterval = 2000;
constexpr uint32_t kLockedAfter = 1500;
// Length of the drawn shot trace alone; the hit test in FireGun is not given it.
constexpr float kGunRange = 200.0f;
constexpr int32_t kTraceLifetimeMs = 750;
constexpr uint8_t kTraceAlpha = 150;
constexpr float kTraceWidth = 0.02f;

// One gun per model. intervalMs applies at a fire rate of 16, muzzle is in vehicle space, and twin
// adds a second shot mirrored in x. flashes sizes the effect array, so it must cover each index
// FireGun passes: model 476 cycles three guns on two sides, which takes 6.
struct GunModel {
    int32_t model, weaponType, intervalMs;
    uint8_t rumble;
    bool twin;
    int32_t flashes;
    CVec3 muzzle;
};
constexpr GunModel kGuns[] = {
    {425, 38, 60, 160, false, 1, CVec3(0.0f, 4.41f, -1.27f)},
    {447, 31, 40, 92, false, 1, CVec3(-0.5f, 2.4f, -0.785f)},
    {464, 31, 40, 92, false, 1, CVec3(0.0f, 0.45f, 0.0f)},
    {476, 31, 80, 224, true, 6, CVec3(2.19f, 1.5f, -0.58f)},
    {487, 31, 60, 92, false, 1, CVec3(0.0f, 2.85f, -0.5f)},
    {497, 31, 60, 92, false, 1, CVec3(0.0f, 2.85f, -0.5f)},
    {520, 38, 17, 128, true, 2, CVec3(1.48f, 0.44f, -0.52f)},
    {548, 38, 100, 160, false, 1, CVec3(0.0f, 6.87f, -1.65f)},
    {576, 38, 45, 128, true, 2, CVec3(0.0f, 0.0f, 0.0f)},
};

// Null means the model has no gun here, and callers rely on that to do nothing.
const GunModel* GunOf(int32_t model)
{
    for (const GunModel& g : kGuns)
        if (g.model == model)
            return &g;
    return nullptr;
}

// Milliseconds between launches before the fire rate is applied. Only the jet tells the kinds
// apart: 1000 for kind 1, 500 for kind 2.
uint32_t LaunchInterval(int32_t model, int32_t kind)
{
    switch (model) {
    case 425: return 500;
    case 447: case 476: return 1000;
    case kJet: return kind == 1 ? 1000 : 500;
    default: return 350;
    }
}

bool IsAircraft(const CVehicleEntity* v) { return v->vehicleKind == 3 || v->vehicleKind == 4; }

// Local x runs along the right axis, y forward and z up, so (0, 2.85, -0.5) lands 2.85 ahead of
// the vehicle's position and 0.5 below it.
CVec3 ToWorld(CVehicleEntity* v, const CVec3& local)
{
    const CPlacementMatrix& m = v->GetFullMatrix();
    return m.position + m.right * local.x + m.forward * local.y + m.up * local.z;
}

// The pad of the player who drives the vehicle (pad 0 for a remote-controlled one); null otherwise.
CControlPad* PlayerPad(const CVehicleEntity* v, bool remoteOnPadZero)
{
    if (remoteOnPadZero && v->GetStatus() == VEHICLE_STATUS_REMOTE)
        return CControlPad::ForPlayer(0);
    if (!v->driver || !v->driver->IsPlayerType())
        return nullptr;
    const int32_t player = CPlayerRecord::IndexOfPed(v->driver);
    return player == 0 || player == 1 ? CControlPad::ForPlayer(player) : nullptr;
}

// Player 1 uses reticle 1; anyone else, and a vehicle without a driver, maps to reticle 0.
int32_t ReticleIndex(const CVehicleEntity* v)
{
    const int32_t player = v->driver ? CPlayerRecord::IndexOfPed(v->driver) : 0;
    return player == 1 ? 1 : 0;
}

// A rate of 16 leaves the interval unchanged and a higher one shortens it: 500 ms at rate 32 gives
// 500 / (32 / 16) = 250 ms. The rate is a divisor, so it must not be zero.
uint32_t ScaledInterval(const CVehicleEntity* v, uint32_t interval)
{
    return static_cast<uint32_t>(static_cast<float>(interval) / (CVehicleWeapons::FireRate(v) / 16.0f));
}

// Every input stays false without a pad. That includes a remote-controlled vehicle with no player
// as its driver, since pad 0 is not asked for here.
CVehicleWeapons::PadInputs ReadPlayerPad(CVehicleEntity* v)
{
    CVehicleWeapons::PadInputs in{false, false, false, false, false};
    CControlPad* pad = PlayerPad(v, false);
    if (!pad)
        return in;
    in.fire = pad->GetVehicleFire(1, 1) == 2;
    // No widget or key mapping carries a flare button: flares drop on the homing-missile warning alone.
    in.flare = false;
    // The rocket button (its key or stick bound through the button's action) of the models with a secondary weapon;
    // asking for it keeps the button on screen.
    const int32_t model = v->m_modelIndex;
    if (model == 425 || model == 576 || model == kTwinBomber || model == kJet)
        in.secondaryTap = pad->IsFlightControlReleased();
    // The jet's lock-on latch is asked without enable, so it stays off: enabled, it would follow the plane's throttle
    // and rudder and clear them.
    in.latched = v->m_modelIndex == kJet && pad->GetPlaneLatchedInput(false) != 0;
    in.altFire = model == 464 && pad->IsCarWeaponPressed();
    return in;
}

void Rumble(CVehicleEntity* v, uint8_t strength, bool remoteOnPadZero)
{
    if (CControlPad* pad = PlayerPad(v, remoteOnPadZero))
        pad->StartRumble(240, strength, 0);
}

// The launch point of a kind on the current side (alternating every shot), moved forward by the step.
// The vehicle's current frame matrix, the parent its muzzle flashes move with; null without a drawable.
SgMatrix* VehicleFrameMatrix(const CVehicleEntity* v)
{
    SgFrame* frame = v->m_renderObject ? reinterpret_cast<SgFrame*>(v->m_renderObject->parent) : nullptr;
    return frame ? &frame->ltm : nullptr;
}

CVec3 NextLaunchPoint(CVehicleEntity* v, int32_t kind, bool lead)
{
    CVec3 local = CVehicleWeapons::LaunchPoint(v, kind);
    // The side bit flips before it is used: from 0 the first launch sets it and leaves from -x,
    // the next clears it and leaves from +x. Each call uses up a side, so call this only for a
    // launch that will happen.
    v->weaponState ^= 0x04;
    if (v->weaponState & 0x04)
        local.x = -local.x;
    CVec3 at = ToWorld(v, local);
    if (lead) {
        const CVec3& f = v->GetFullMatrix().forward;
        // Only the forward part of the speed counts, and the clamp stops a reversing vehicle from
        // pulling the point back. A forward speed of 0.5 with a timeStep of 2 moves it 1.0 ahead.
        at += f * (CFrameClock::timeStep * std::max(0.0f, CVec3::Dot(v->moveSpeed, f)));
    }
    return at;
}

bool IntervalPassed(const CVehicleEntity* v, int32_t kind, bool check)
{
    if (!check)
        return true;
    const uint32_t last = kind == 2 ? v->lastLaunchTime2 : v->lastLaunchTime1;
    // The unsigned difference stays right when the millisecond clock wraps. The test is strict, so
    // an interval of 500 needs 501 ms to pass.
    return CFrameClock::gameTimeMs - last > ScaledInterval(v, LaunchInterval(v->m_modelIndex, kind));
}

void MarkLaunched(CVehicleEntity* v, int32_t kind)
{
    (kind == 2 ? v->lastLaunchTime2 : v->lastLaunchTime1) = CFrameClock::gameTimeMs;
}

} // namespace

// vehicleKind decides the downcast, so kind 3 must be a helicopter and kind 4 a plane. The rest
// get 16, which ScaledInterval treats as neutral.
uint8_t CVehicleWeapons::FireRate(const CVehicleEntity* vehicle)
{
    if (vehicle->vehicleKind == 3)
        return static_cast<const CHelicopterEntity*>(vehicle)->fireRate;
    if (vehicle->vehicleKind == 4)
        return static_cast<const CPlaneEntity*>(vehicle)->fireRate;
    return 16;
}

int32_t CVehicleWeapons::MuzzleFlashCount(const CVehicleEntity* vehicle)
{
    const GunModel* g = GunOf(vehicle->m_modelIndex);
    return g ? g->flashes : 0;
}

float CVehicleWeapons::WeaponTargetingValue(const CVehicleEntity* vehicle)
{
    switch (vehicle->m_modelIndex) {
    case 425: return 25.0f;
    case 447: return 10.0f;
    case 464: return 30.0f;
    case 476: case 487: case 497: case 520: case 548: case 576: return 15.0f;
    case 564: return 20.0f;
    default: return 0.0f;
    }
}

CVec3 CVehicleWeapons::MuzzlePoint(const CVehicleEntity* vehicle, int32_t gun)
{
    // The model's own gun point; the table's point stands in while it is zero.
    CVec3 p(0.0f, 0.0f, 0.0f);
    const CModelDef* def = CModelDefStore::Get(vehicle->m_modelIndex);
    if (def && def->GetModelType() == MODEL_TYPE_VEHICLE)
        if (const CVehicleStructure* s = static_cast<const CVehicleModelDef*>(def)->structure)
            p = s->dummies[kGunPointDummy];
    // Zero stands for "not given", so a model whose own point really is the origin takes the
    // table's point as well.
    if (p == CVec3(0.0f, 0.0f, 0.0f)) {
        const GunModel* g = GunOf(vehicle->m_modelIndex);
        p = g ? g->muzzle : CVec3(0.0f, 0.0f, 0.0f);
    }
    // Spreads the three guns 0.2 apart: with the table's x of 2.19, guns 0, 1 and 2 sit at 1.99,
    // 2.19 and 2.39. FireGun mirrors x afterwards, so both sides spread alike.
    if (vehicle->m_modelIndex == kTwinBomber)
        p.x += static_cast<float>(gun - 1) * 0.2f;
    return p;
}

// Points for one side in vehicle space; callers negate x for the other. A model not listed
// launches from its own origin.
CVec3 CVehicleWeapons::LaunchPoint(const CVehicleEntity* vehicle, int32_t kind)
{
    switch (vehicle->m_modelIndex) {
    case 425: return CVec3(2.17f, 1.0f, -0.8f);
    case 476: return CVec3(2.19f, 1.5f, -0.58f);
    case kJet: return kind == 1 ? CVec3(3.7f, 0.98f, -1.02f) : CVec3(3.92f, 0.98f, -1.02f);
    default: return CVec3(0.0f, 0.0f, 0.0f);
    }
}

// muzzle is the vehicle-space point for the effect, while shotStart is the world point for the
// trace and the light. Only kinds 3 and 4 have an effect array; the others go straight to the
// trace and the light.
void CVehicleWeapons::ShowMuzzleFlash(CVehicleEntity* vehicle, int32_t, const CVec3& muzzle, const CVec3& shotStart,
                                      int32_t index)
{
    CFxEffectInstance*** array = nullptr;
    int32_t* count = nullptr;
    if (vehicle->vehicleKind == 3) {
        auto* h = static_cast<CHelicopterEntity*>(vehicle);
        array = &h->weaponFxArray;
        count = &h->weaponFxCount;
    } else if (vehicle->vehicleKind == 4) {
        auto* p = static_cast<CPlaneEntity*>(vehicle);
        array = &p->weaponFxArray;
        count = &p->weaponFxCount;
    }
    if (array) {
        const int32_t n = MuzzleFlashCount(vehicle);
        // Made at the first flash and filled with nulls, so a null slot means its effect has not
        // been created. The vehicle keeps both the array and its count, which bounds the index
        // below.
        if (!*array && n > 0) {
            *array = new CFxEffectInstance*[n]();
            *count = n;
        }
        if (*array && index >= 0 && index < *count) {
            // An effect is created once per slot and restarted by later shots. If creation yields
            // null, the slot stays empty and the next shot tries again.
            if (!(*array)[index])
                (*array)[index] = gFxCore.CreateEffectByName("gunflash", muzzle, VehicleFrameMatrix(vehicle), false);
            if (CFxEffectInstance* fx = (*array)[index]) {
                fx->SetLocalPosition(CVec3(muzzle.x, muzzle.y, muzzle.z));
                fx->StartPlaying();
            }
        }
    }
    if (traceShots)
        CBulletTracers::Add(shotStart, shotStart + vehicle->GetFullMatrix().forward * kGunRange, kTraceLifetimeMs,
                            kTraceAlpha, kTraceWidth);
    CDynamicLights::QueueLight(DYNAMIC_LIGHT_POINT, 0, 0, nullptr, shotStart, CVec3(0.0f, 0.0f, 0.0f), 3.0f, 0.5f, 0.4f,
                               0.0f);
}

void CVehicleWeapons::FireGun(CVehicleEntity* vehicle)
{
    const GunModel* g = GunOf(vehicle->m_modelIndex);
    if (!g)
        return;
    const uint32_t now = CFrameClock::gameTimeMs;
    // Returning here leaves weaponState alone, so the gun cycle advances only with real shots. The
    // jet's flares write lastShotTime too, so a flare also holds the gun back for one interval.
    if (!(now - vehicle->lastShotTime > ScaledInterval(vehicle, static_cast<uint32_t>(g->intervalMs))))
        return;
    int32_t gun = 0;
    if (vehicle->m_modelIndex == kTwinBomber) {
        // Steps the gun 0, 1, 2, 0 and keeps bit 2, the side used by NextLaunchPoint. From a state
        // of 6 the old gun is 2, the next is (2 + 1) % 3 = 0, and the state becomes 4.
        gun = ((vehicle->weaponState & 3) + 1) % 3;
        vehicle->weaponState = static_cast<uint8_t>((vehicle->weaponState & ~3) | gun);
    }
    CWeaponInstance weapon(g->weaponType, 5000);
    // Moves the start of the shot on by one step of the vehicle's own movement.
    const CVec3 drift = vehicle->moveSpeed * CFrameClock::timeStep;
    for (int32_t side = 0; side < (g->twin ? 2 : 1); ++side) {
        CVec3 local = MuzzlePoint(vehicle, gun);
        if (side == 1)
            local.x = -local.x;
        const CVec3 from = ToWorld(vehicle, local) + drift;
        weapon.ShootInstantHit(vehicle, from, from, nullptr, nullptr, nullptr, false, true);
        // A twin gun takes two slots per gun: gun 2 on side 1 gives 2 * 2 + 1 = 5, the last of
        // model 476's six. The effect gets the local point without drift because it is attached to
        // the vehicle's frame matrix.
        ShowMuzzleFlash(vehicle, g->weaponType, local, from, g->twin ? 2 * gun + side : gun);
    }
    Rumble(vehicle, g->rumble, true);
    CAudioSystem::PlayWeaponSound(kWeaponSoundEvent, kSoundWeaponType, vehicle);
    vehicle->lastShotTime = now;
}

void CVehicleWeapons::FireRockets(CVehicleEntity* vehicle, int32_t kind, bool checkInterval)
{
    // This must come before NextLaunchPoint, which flips the launch side; a refused call would
    // otherwise spoil the alternation.
    if (!IntervalPassed(vehicle, kind, checkInterval))
        return;
    const CVec3 from = NextLaunchPoint(vehicle, kind, false);
    CProjectileManager::LaunchProjectile(vehicle, kRocketWeapon, &vehicle->GetFullMatrix().forward, nullptr, from,
                                         0.0f);
    Rumble(vehicle, 160, false);
    MarkLaunched(vehicle, kind);
}

// Unlike FireRockets, this leads the launch point by the forward speed and hands the projectile a
// target. The target is not tested here; ProcessVehicleWeapons calls it only with a non-null one.
void CVehicleWeapons::FireHomingMissile(CVehicleEntity* vehicle, CWorldEntity* target, int32_t kind,
                                        bool checkInterval)
{
    if (!IntervalPassed(vehicle, kind, checkInterval))
        return;
    const CVec3 from = NextLaunchPoint(vehicle, kind, true);
    CProjectileManager::LaunchProjectile(vehicle, kHomingWeapon, &vehicle->GetFullMatrix().forward, target, from,
                                         0.0f);
    Rumble(vehicle, 160, false);
    MarkLaunched(vehicle, kind);
}

// Launches a pair in one call, one from each side, so the side bit is neither read nor changed and
// a single interval covers both. Models other than 425, 520 and 576 do nothing.
void CVehicleWeapons::FireFreeMissile(CVehicleEntity* vehicle, int32_t kind, bool checkInterval)
{
    const int32_t model = vehicle->m_modelIndex;
    if ((model != 425 && model != kJet && model != 576) || !IntervalPassed(vehicle, kind, checkInterval))
        return;
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    const CVec3 lead = m.forward * (CFrameClock::timeStep * std::max(0.0f, CVec3::Dot(vehicle->moveSpeed, m.forward)));
    CVec3 local = LaunchPoint(vehicle, kind);
    CWeaponInstance launcher(kFreeMissileWeapon, 5000);
    for (int32_t side = 0; side < 2; ++side) {
        if (side == 1)
            local.x = -local.x;
        const CVec3 from = ToWorld(vehicle, local) + lead;
        launcher.FireProjectile(vehicle, from, nullptr, nullptr, 0.0f);
    }
    Rumble(vehicle, 160, false);
    MarkLaunched(vehicle, kind);
}

// previous is the lock held so far and may be null; one that is not a vehicle reaches the search
// as null. When no target remains, the reticle is expired at once.
CWorldEntity* CVehicleWeapons::FindLockTarget(CVehicleEntity* vehicle, CWorldEntity* previous)
{
    const CPlacementMatrix& m = vehicle->GetFullMatrix();
    CWorldEntity* found = CWeaponInstance::FindHeatSeekTarget(vehicle, false, dynamic_cast<CVehicleEntity*>(previous),
                                                              m.position, m.forward, 1.2f);
    if (found && vehicle->vehicleKind == 4) {
        auto* plane = static_cast<CPlaneEntity*>(vehicle);
        const uint32_t now = CFrameClock::gameTimeMs;
        // The line test runs for a new target or once the last result is 1000 ms old, and
        // lockInSight carries the answer in between. A target that moves behind cover can
        // therefore stay locked for up to a second.
        if (found != previous || now - plane->lockSightTime >= 1000) {
            plane->lockSightTime = now;
            plane->lockInSight = CWorldGrid::IsLineClear(m.position, found->GetPosition(), true, false, false, false,
                                                         false) ? 1 : 0;
        }
        if (!plane->lockInSight)
            found = nullptr;
    }
    if (!found)
        CLockOnReticles::ExpireNow(ReticleIndex(vehicle));
    return found;
}

// Returns a target only for a tap with a finished lock, and then sets the kind to 2; a tap without
// one sets kind 1 and returns null. The cast is unchecked, so the vehicle must be a plane.
CWorldEntity* CVehicleWeapons::ReadJetInput(CVehicleEntity* vehicle, bool flarePressed, bool secondaryTap,
                                            bool latched, int32_t* secondaryKind)
{
    auto* plane = static_cast<CPlaneEntity*>(vehicle);
    const uint32_t now = CFrameClock::gameTimeMs;
    if (flarePressed || vehicle->flareRequest) {
        // FireGun writes lastShotTime as well, so a flare has to wait 2000 ms after the last gun
        // shot or flare. A request that comes sooner is cleared below, not kept for later.
        if (vehicle->lastShotTime + kFlareInterval < now) {
            const CPlacementMatrix& m = vehicle->GetFullMatrix();
            const CVec3 from = m.position - m.forward * 2.5f - m.up;
            const CVec3 back = m.forward * -1.0f;
            CProjectileManager::LaunchProjectile(vehicle, kFlareWeapon, &back, nullptr, from, 0.0f);
            vehicle->lastShotTime = now;
        }
        vehicle->flareRequest = 0;
    }
    *secondaryKind = 0;
    // A lock begun at 10000 is still incomplete at 11500 and counts from 11501. It is judged
    // before the search below, so a tap uses the lock built up by earlier calls.
    const bool locked = plane->lockTarget && now - plane->lockStartTime > kLockedAfter;
    if (secondaryTap) {
        *secondaryKind = locked ? 2 : 1;
        return locked ? plane->lockTarget : nullptr;
    }
    if (!latched) {
        UntrackRef(plane->lockTarget);
        return nullptr;
    }
    CWorldEntity* target = FindLockTarget(vehicle, plane->lockTarget);
    // A different target restarts the lock time, so time spent on one target never counts for the
    // next.
    if (target != plane->lockTarget) {
        RetargetRef(plane->lockTarget, target);
        plane->lockStartTime = now;
    }
    if (target) {
        // The same limit as for a tap: the reticle is white while the lock builds and red once a
        // tap would release a homing missile.
        const bool red = now - plane->lockStartTime > kLockedAfter;
        CLockOnReticles::SetReticle(ReticleIndex(vehicle), 255, red ? 0 : 255, red ? 0 : 255, 255, 0,
                                    target->GetPosition(), 1.0f);
    }
    return nullptr;
}

CWorldEntity* CVehicleWeapons::ReadWeaponInput(CVehicleEntity* vehicle, bool* fire, int32_t* secondaryKind)
{
    // When readPad is set it replaces the pad reading completely, and the model rules below apply
    // to its result unchanged.
    const PadInputs in = readPad ? readPad(vehicle) : ReadPlayerPad(vehicle);
    *fire = false;
    *secondaryKind = 0;
    switch (vehicle->m_modelIndex) {
    case 425: case 576:
        *fire = in.fire;
        *secondaryKind = in.secondaryTap ? 1 : 0;
        return nullptr;
    case 447: case 464: case 476:
        *fire = in.fire || (vehicle->m_modelIndex == 464 && remoteAltFire && in.altFire);
        if (vehicle->m_modelIndex == 476)
            *secondaryKind = in.secondaryTap ? 1 : 0;
        return nullptr;
    case kJet:
        *fire = in.fire;
        return ReadJetInput(vehicle, in.flare, in.secondaryTap, in.latched, secondaryKind);
    default:
        return nullptr;
    }
}

void CVehicleWeapons::ProcessVehicleWeapons(CVehicleEntity* vehicle)
{
    const uint8_t status = vehicle->GetStatus();
    const bool player = status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_REMOTE;
    // Done before the visibility test, so the reticle of a plane without a lock also expires while
    // the plane is not visible.
    if (player && vehicle->vehicleKind == 4 && !static_cast<CPlaneEntity*>(vehicle)->lockTarget)
        CLockOnReticles::ExpireNow(ReticleIndex(vehicle));
    if (!(vehicle->m_flags & ENTITY_FLAG_VISIBLE))
        return;

    bool fire = false;
    int32_t secondary = 0;
    CWorldEntity* target = nullptr;
    const int32_t model = vehicle->m_modelIndex;
    if (!player) {
        // Both requests are raised together because builtInWeapon, left as it is here, decides
        // which one is used. Kind 2 puts the jet's homing missiles on the second launch time, with
        // 500 ms instead of 1000.
        if (vehicle->vehicleFlags & kAiWantsToFire) {
            fire = true;
            secondary = model == kJet && vehicle->builtInWeapon == kHomingMissile ? 2 : 1;
        }
        const int32_t mission = vehicle->driveState.driveMission;
        if (mission == DriveMission::PlaneChasePlayer || mission == DriveMission::PlaneChasePlayerB ||
            mission == DriveMission::PlaneAttackPlayer)
            target = CPlayerRecord::GetVehicle(-1, false);
        else
            target = vehicle->driveState.targetEntity;
    } else {
        target = ReadWeaponInput(vehicle, &fire, &secondary);
        uint8_t& w = vehicle->builtInWeapon;
        // When both inputs arrive together, the secondary wins on 425, 576 and 476, but the gun
        // wins on the jet. The choice stays in builtInWeapon afterwards, yet nothing fires in a
        // call without a matching request.
        switch (model) {
        case 425: case 576:
            if (secondary == 1)
                w = kFreeMissile;
            else if (fire)
                w = kGun;
            break;
        case 447: case 464:
            if (fire)
                w = kGun;
            break;
        case 476:
            if (secondary == 1)
                w = kRockets;
            else if (fire)
                w = kGun;
            break;
        case kJet:
            if (fire)
                w = kGun;
            else if (secondary == 2)
                w = kHomingMissile;
            else if (secondary == 1)
                w = kFreeMissile;
            break;
        default:
            break;
        }
    }

    switch (vehicle->builtInWeapon) {
    case kGun:
        if (fire)
            FireGun(vehicle);
        break;
    case kRockets:
        if (secondary)
            FireRockets(vehicle, secondary, true);
        break;
    case kHomingMissile:
        if (secondary && target)
            FireHomingMissile(vehicle, target, secondary, true);
        break;
    case kFreeMissile:
        if (secondary)
            FireFreeMissile(vehicle, secondary, true);
        break;
    default:
        break;
    }

    // The effects point at the frame matrix, so the pointer is renewed on each pass in case the
    // drawable has changed; without a drawable it becomes null. The array is null before the first
    // flash, and slots without an effect are skipped.
    if (IsAircraft(vehicle) && GunOf(model)) {
        CFxEffectInstance** array = vehicle->vehicleKind == 3 ? static_cast<CHelicopterEntity*>(vehicle)->weaponFxArray
                                                        : static_cast<CPlaneEntity*>(vehicle)->weaponFxArray;
        const int32_t n = vehicle->vehicleKind == 3 ? static_cast<CHelicopterEntity*>(vehicle)->weaponFxCount
                                                    : static_cast<CPlaneEntity*>(vehicle)->weaponFxCount;
        for (int32_t i = 0; array && i < n; ++i)
            if (array[i])
                array[i]->parent = VehicleFrameMatrix(vehicle);
    }
}
