/*
 * Fires guns from vehicles along straight lines and applies the damage. In a drive-by,
 * ProcessDriveBy waits for the aiming animation, FireDriveBy handles ammunition and state,
 * AimDriveBy builds the line and ShootDriveBy traces it. Mounted guns go from
 * ProcessVehicleGunControl to FireVehicleGunBurst, which adjusts each line's height before
 * FireVehicleGunShot traces it; their rhythm lives in the vehicle's lastGunShotTime and
 * gunBurstShots. FireTankShellAlongLine stands apart and damages whatever its line touches. The
 * traces share static line-test options in CWorldGrid, which are set just before a trace and reset
 * after it.
 */
#include <algorithm>
#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/EventTypes.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/SgMatrix.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/MotorbikeEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/vehicles/VehicleWeapons.h"
#include "Code/worldfx/Birds.h"
#include "Code/worldfx/BulletTracers.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WaterSurface.h"

namespace {

// Sizes the candidate arrays and is also passed as the gather limit, so the two have to stay
// equal.
constexpr int16_t kAimCandidates = 16;
constexpr int16_t kGunAimHeightCandidates = 15;
constexpr int32_t kGunDriveBySlot = 4;
// The row is picked by altDriveByAnims; within a row the first entry is left and the second right.
constexpr int32_t kGunCarDriveByAnims[2][2] = {{74, 75}, {76, 77}};
// Left, right and straight ahead, in that order.
constexpr int32_t kGunTwoWheelerDriveByAnims[3] = {202, 203, 204};
constexpr int32_t kGunWeaponHandBone = 24;
constexpr int32_t kGunWeaponEventFire = 145;
constexpr int32_t kGunWeaponEventVehicleGun = 149;
constexpr int32_t kGunVehicleGunSoundType = 31;
constexpr int32_t kGunVehicleGunHitVehicle = 28;
constexpr int32_t kGunVehicleGunHitPed = 52;
constexpr int32_t kGunHitAnimFront = 28;
constexpr int32_t kGunCrimeShotAt = 1;
constexpr int32_t kGunSightingShot = 22;
constexpr int32_t kGunSurfaceWater = 39;
constexpr uint32_t kGunDriveByInterval = 70;
constexpr uint32_t kGunBurstStep = 150;
constexpr uint32_t kGunBurstPause = 1400;
constexpr uint8_t kGunBurstShots = 20;
constexpr float kGunMuzzleLightRadius = 3.0f;
// 180 divided by pi, turning the result of asin into degrees.
constexpr float kGunRadToDeg = 57.29578f;

// Scales the bone's three axes by the local point and adds the bone's position, giving a world
// point.
CVec3 GunFromBone(const SgMatrix& m, const CVec3& p)
{
    return CVec3(m.right.x * p.x + m.up.x * p.y + m.at.x * p.z + m.pos.x,
                 m.right.y * p.x + m.up.y * p.y + m.at.y * p.z + m.pos.y,
                 m.right.z * p.x + m.up.z * p.y + m.at.z * p.z + m.pos.z);
}

float GunHorizontalDistance(const CVec3& a, const CVec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A random scatter of one byte around 0: (k - 128) for a random byte k.
float GunRandomByteOffset() { return static_cast<float>((GameRandom() & 255) - 128); }

void GunQueueMuzzleLight(const CVec3& at)
{
    CDynamicLights::QueueLight(0, 0, 0, nullptr, at, CVec3(0.0f, 0.0f, 0.0f), kGunMuzzleLightRadius, 0.25f, 0.22f,
                               0.0f);
}

// The point of the segment nearest p.
CVec3 NearestOnSegment(const CVec3& p, const CVec3& a, const CVec3& b)
{
    const CVec3 ab = b - a;
    const float lengthSq = ab.LengthSquared();
    // A segment of zero length would divide by zero, so t stays 0 and the answer is a.
    float t = lengthSq > 0.0f ? CVec3::Dot(p - a, ab) / lengthSq : 0.0f;
    // Clamping keeps the result between the ends. With a at 0, b at 10 on x and p at (12, 3, 0), t
    // is 1.2, becomes 1, and b is returned.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + ab * t;
}

float DistanceFromSegment(const CVec3& p, const CVec3& a, const CVec3& b)
{
    return (p - NearestOnSegment(p, a, b)).Length();
}

constexpr int16_t kTankShellCandidates = 32;
constexpr int32_t kTankShellWeapon = 51;   // an explosion's
constexpr float kTankShellDamage = 1000.0f;
// Beyond the line's half length, how far a candidate's position may lie from its middle: its bounding sphere may
// still reach the line.
constexpr float kTankShellGatherMargin = 10.0f;

} // namespace

// Turns the line towards the best candidate by rewriting end, keeping start and the length.
// Without a shooter, or with no candidate scoring under the threshold, end is left as it was.
void CWeaponInstance::VehicleAimAssist(CPedEntity* shooter, CVehicleEntity* vehicle, const CVec3& start, CVec3& end,
                                       bool includeVehicles)
{
    if (!shooter)
        return;
    const float reach = (end - start).Length();
    CWorldEntity* peds[kAimCandidates];
    CWorldEntity* vehicles[kAimCandidates];
    int16_t pedCount = 0;
    int16_t vehicleCount = 0;
    CWorldGrid::GatherInRadius(start, reach, false, &pedCount, kAimCandidates, peds, false, false, true, false, false);
    if (includeVehicles)
        CWorldGrid::GatherInRadius(start, reach, false, &vehicleCount, kAimCandidates, vehicles, false, true, false,
                                   false, false);

    const bool flying = vehicle->Flies();
    const CVec3 line = end - start;
    const CWorldEntity* best = nullptr;
    float bestScore = 10000.0f;
    auto consider = [&](const CWorldEntity* candidate) {
        const CVec3 at = candidate->GetPosition();
        float score = DistanceFromSegment(at, start, end);
        // On the ground, distance counts as well as the miss: a ped 1 unit off the line and 10
        // units away scores 2.5, just failing the default threshold, while 0.9 off scores 2.4 and
        // passes.
        if (!flying)
            score += 0.15f * (at - shooter->GetPosition()).Length();
        else
            score /= std::fmax((at - vehicle->GetPosition()).Length(), 5.0f);
        // The positive dot product drops candidates behind the muzzle. It also means the winner
        // can't sit exactly at start, so the later division by its distance is sound.
        if (CVec3::Dot(line, at - start) > 0.0f && score < bestScore) {
            bestScore = score;
            best = candidate;
        }
    };
    for (int16_t i = 0; i < pedCount; ++i) {
        const CPedEntity* ped = static_cast<const CPedEntity*>(peds[i]);
        // Leaves out the shooter, the dead and anyone attached to the vehicle itself.
        if (ped == shooter || !ped->IsLiving() || ped->attachedTo == vehicle)
            continue;
        consider(ped);
    }
    for (int16_t i = 0; i < vehicleCount; ++i)
        consider(vehicles[i]);

    const float angle = CVehicleWeapons::WeaponTargetingValue(vehicle);
    // The targeting value is in degrees, so 5 gives a threshold of about 0.087. Values up to 0.5
    // fall back to 2.5.
    const float threshold = angle > 0.5f ? std::tan(angle * 3.14159265f / 180.0f) : 2.5f;
    if (!best || bestScore >= threshold)
        return;
    const CVec3 toward = best->GetPosition() - start;
    // Stretches the vector to the target to the old length: with reach 50 and a target 20 away it
    // is multiplied by 2.5.
    end = start + toward * (reach / toward.Length());
}

// Runs the drive-by for a player driver whose weapon is in the drive-by slot. While active it
// blends in the aiming animation and shoots once that has settled; otherwise it refills the clip
// and fades the animations out.
void CWeaponInstance::ProcessDriveBy(CVehicleEntity* vehicle)
{
    CPedEntity* driver = vehicle->driver;
    if (!driver)
        return;
    const CPlayerRecord* player = CPlayerRecord::ForPed(driver);
    if (!player || !player->weaponsInVehicles)
        return;
    CControlPad* pad = CControlPad::ForPlayer(CPlayerRecord::IndexOfPed(driver));
    if (!pad)
        return;
    CWeaponInstance& weapon = driver->CurrentWeapon();
    if (CWeaponData::Get(static_cast<int32_t>(weapon.weaponType), 1).slot != kGunDriveBySlot)
        return;

    const bool twoWheeler = vehicle->IsTwoWheeler();
    const int32_t group = twoWheeler ? CMotorbikeEntity::RideAnimGroup(vehicle) : 0;
    const int32_t* anims =
        twoWheeler ? kGunTwoWheelerDriveByAnims : kGunCarDriveByAnims[vehicle->altDriveByAnims ? 1 : 0];
    const int32_t animCount = twoWheeler ? 3 : 2;
    const int32_t fire = pad->GetVehicleFire(twoWheeler ? 1 : 0, 0);
    // Kind 10 shoots on a fire value of exactly 1, other vehicles on any value but 0.
    const bool firing = vehicle->vehicleKind == 10 ? fire == 1 : fire != 0;
    weapon.Update(nullptr);

    bool left;
    bool right;
    const int16_t mode = CGameCamera::GetActiveMode();
    // In these views the look buttons are read straight from the pad; elsewhere the side comes
    // from the active camera view.
    if (CGameCamera::inCinematicSequence || mode == 49 || mode == 1) {
        left = pad->IsLookLeftPressed(true);
        right = pad->IsLookRightPressed(true);
    } else {
        const int32_t side = CGameCamera::ActiveView().lookSide;
        left = side == 1;
        right = side == 2;
    }

    SgClump* clump = driver->GetClump();
    // A two-wheeler's rider raises the gun on pressing fire, but a car driver does so on looking
    // sideways, before any shot.
    const bool active = (twoWheeler ? firing : left || right) && weapon.ammoTotal > 0;
    if (active) {
        if (!clump)
            return;
        // The third entry is reached by two-wheelers alone. A car is active only when left or
        // right is set, and its row has just two entries.
        const int32_t id = left ? anims[0] : (right ? anims[1] : anims[2]);
        CAnimBlendAssociation* anim = AnimClumpGetAssociation(clump, id);
        // A negative blendDelta means the animation is fading out, so it is blended in again like
        // a missing one.
        if (!anim || anim->blendDelta < 0.0f)
            anim = AnimClumpBlendAnimation(clump, group, id, 16.0f);
        // Waits until the animation has stopped playing and is almost fully blended, because
        // AimDriveBy takes the muzzle position from the hand bone.
        if (!anim || (anim->flags & ANIM_ASSOC_PLAYING) || !firing || anim->blendAmount <= 0.99f)
            return;
        if (CFrameClock::gameTimeMs > weapon.nextShotTime) {
            FireDriveBy(weapon, vehicle, left, right);
            // Has to follow FireDriveBy, which writes its own nextShotTime; this shorter interval
            // replaces it.
            weapon.nextShotTime = CFrameClock::gameTimeMs + kGunDriveByInterval;
            driver->PointGunAt(250, 0);
        }
        return;
    }
    if (weapon.ammoTotal > 0)
        weapon.RefillClip(driver);
    if (!clump)
        return;
    // Fades out every drive-by animation of this vehicle type, whichever side was last in use.
    for (int32_t i = 0; i < animCount; ++i)
        if (CAnimBlendAssociation* anim = AnimClumpGetAssociation(clump, anims[i]))
            anim->blendDelta = -8.0f;
}

// Returns false without shooting if the weapon's state is beyond firing or the clip is empty.
bool CWeaponInstance::FireDriveBy(CWeaponInstance& weapon, CVehicleEntity* vehicle, bool left, bool right)
{
    if (weapon.state > STATE_FIRING || weapon.ammoInClip == 0)
        return false;
    // The shot goes out before ammunition is taken off.
    AimDriveBy(weapon, vehicle, left, right);
    if (vehicle->driver)
        vehicle->driver->weaponSoundEmitter.OnPedWeaponEvent(kGunWeaponEventFire);

    if (!CCheatCodes::infiniteAmmo) {
        --weapon.ammoInClip;
        // Clip and total both drop, so the total includes the clip. Totals of 25000 and above are
        // never reduced, nor is the total of a vehicle with status 0 once completion reaches 100
        // percent.
        if (weapon.ammoTotal > 0 && weapon.ammoTotal < 25000 &&
            (vehicle->GetStatus() != 0 || CStatTracker::GetCompletionPercent() < 100.0f))
            --weapon.ammoTotal;
    }

    const uint32_t now = CFrameClock::gameTimeMs;
    weapon.state = STATE_FIRING;
    if (weapon.ammoInClip > 0) {
        weapon.nextShotTime = now + 1000;
    } else if (weapon.ammoTotal > 0) {
        weapon.state = STATE_RELOADING;
        const int32_t type = static_cast<int32_t>(weapon.weaponType);
        const int32_t skill = vehicle->driver ? vehicle->driver->WeaponSkillFor(type) : 1;
        weapon.nextShotTime = now + CWeaponData::GetReloadTime(CWeaponData::Get(type, skill));
    }
    return true;
}

void CWeaponInstance::AimDriveBy(CWeaponInstance& weapon, CVehicleEntity* vehicle, bool left, bool right)
{
    CPedEntity* driver = vehicle->driver;
    if (!driver)
        return;
    const int32_t type = static_cast<int32_t>(weapon.weaponType);
    const CWeaponData& record = CWeaponData::Get(type, driver->WeaponSkillFor(type));
    CVec3 offset(record.fireOffset[0], record.fireOffset[1], record.fireOffset[2]);
    // A shot to the right from a car starts further out and 0.1 lower: an offset z of 0.2 becomes
    // 0.26.
    if (!vehicle->IsTwoWheeler() && right) {
        offset.x *= 1.8f;
        offset.y *= 1.8f;
        offset.z = offset.z * 1.8f - 0.1f;
    }
    const SgMatrix* hand = driver->BoneMatrix(kGunWeaponHandBone);
    // Falls back to the driver's own matrix when the hand bone isn't available.
    CVec3 start = hand ? GunFromBone(*hand, offset) : MultiplyPoint(driver->GetFullMatrix(), offset);
    // Adds the vehicle's movement over one time step so the muzzle keeps up with it.
    start += vehicle->moveSpeed * CFrameClock::timeStep;

    const CPlacementMatrix& frame = vehicle->GetFullMatrix();
    CVec3 end;
    if (left)
        end = start - frame.right * record.weaponRange;
    else if (right)
        end = start + frame.right * record.weaponRange;
    else
        end = start + frame.forward * record.weaponRange;
    // Each axis shifts by -1.28 to 1.27 at the far end, whatever the range, so longer-ranged
    // weapons scatter by a smaller angle.
    end.x += static_cast<float>(GameRandom() & 255) * 0.01f - 1.28f;
    end.y += static_cast<float>(GameRandom() & 255) * 0.01f - 1.28f;
    end.z += static_cast<float>(GameRandom() & 255) * 0.01f - 1.28f;

    // Comes after the scatter, so a found target overrides it; false limits the help to peds.
    VehicleAimAssist(CPlayerRecord::GetPed(-1), vehicle, start, end, false);
    ShootDriveBy(weapon, vehicle, driver, start, end);
}

void CWeaponInstance::ShootDriveBy(CWeaponInstance& weapon, CVehicleEntity* vehicle, CPedEntity* driver,
                                   const CVec3& start, const CVec3& end)
{
    const int32_t type = static_cast<int32_t>(weapon.weaponType);
    CPedEntity* player = CPlayerRecord::GetPed(-1);
    // Reported before the trace, so a miss counts as a crime too.
    CCrimeReporter::Report(kGunCrimeShotAt, player, player);
    CWorldEntity* shooter = driver ? static_cast<CWorldEntity*>(driver) : vehicle;
    CGlobalEventQueue::Instance()->Post(CEventShotFired(shooter, type == 17 || type == 23, start, end), 0);
    CPlayerSightings::Offer(kGunSightingShot, driver);
    GunQueueMuzzleLight(start);

    // The line starts at the vehicle and would otherwise hit it first. This must be set before the
    // trace and is undone by the reset after it.
    CWorldGrid::lineTestIgnoredEntity = vehicle;
    CBirds::HandleShot(start, end);
    CShadowStore::IgniteDecalOnLine(start, end);
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    const bool hasHit =
        CWorldGrid::TraceLine(start, end, hit, hitEntity, true, true, true, true, true, false, false, true);
    CWorldGrid::ResetLineTestOptions();
    // Runs on a miss as well, with a null entity and a zeroed contact.
    ApplyHit(type, driver, hasHit ? hitEntity : nullptr, start, end, hit, 0);
}

// The guns respond only while the camera's look side is 3.
void CWeaponInstance::ProcessVehicleGunControl(CVehicleEntity* vehicle)
{
    if (CGameCamera::GetCurrentLookSide() != 3)
        return;
    const bool second = vehicle->driver && vehicle->driver->pedType == 1;
    CControlPad* pad = CControlPad::ForPlayer(second ? 1 : 0);
    if (pad && pad->GetVehicleFire(1, 0) && !vehicle->gunBlocked)
        FireVehicleGunBurst(vehicle);
    else if (CFrameClock::gameTimeMs > vehicle->lastGunShotTime + kGunBurstPause)
        vehicle->gunBurstShots = kGunBurstShots;
}

void CWeaponInstance::FireVehicleGunBurst(CVehicleEntity* vehicle)
{
    const uint32_t now = CFrameClock::gameTimeMs;
    // The strict comparison leaves at least 151 ms between volleys.
    if (!(vehicle->lastGunShotTime + kGunBurstStep < now))
        return;
    vehicle->lastGunShotTime = now;

    const CPlacementMatrix& frame = vehicle->GetFullMatrix();
    CVec3 ahead(frame.forward.x, frame.forward.y, 0.0f);
    // The floor of 0.1 avoids dividing by almost nothing when the vehicle points nearly straight
    // up. A flat length of 0.05 then gives 0.5, and so a 30 unit line.
    ahead = ahead * (1.0f / std::max(ahead.Length(), 0.1f));
    // Two muzzles mirrored across the vehicle; each gets its own scatter and height correction.
    for (const CVec3& gun : {CVec3(2.0f, 2.5f, 1.0f), CVec3(-2.0f, 2.5f, 1.0f)}) {
        const CVec3 start = MultiplyPoint(frame, gun);
        CVec3 end = start + ahead * 60.0f;
        end.x += GunRandomByteOffset() * 0.015f;
        end.y += GunRandomByteOffset() * 0.015f;
        end.z = start.z + GunRandomByteOffset() * 0.02f;
        VehicleGunAimHeight(vehicle, vehicle->driver, start, end);
        FireVehicleGunShot(start, end, 15);
    }
    CAudioSystem::PlayWeaponSound(kGunWeaponEventVehicleGun, kGunVehicleGunSoundType, vehicle);

    // Starting from 20, nineteen volleys count down to 1 and the twentieth ends the burst. Setting
    // the last shot time 1400 ms ahead makes the normal interval check hold fire for the pause
    // too.
    if (vehicle->gunBurstShots <= 1) {
        vehicle->gunBurstShots = kGunBurstShots;
        vehicle->lastGunShotTime = now + kGunBurstPause;
    } else {
        --vehicle->gunBurstShots;
    }
}

// Tilts the shot towards the nearest suitable entity by changing end.z alone, so the horizontal
// direction stays as scattered.
void CWeaponInstance::VehicleGunAimHeight(CVehicleEntity* vehicle, const CWorldEntity* excluded, const CVec3& start,
                                          CVec3& end)
{
    const float reach = (end - start).Length();
    if (reach <= 0.0f)
        return;
    CWorldEntity* found[kGunAimHeightCandidates];
    int16_t count = 0;
    CWorldGrid::GatherInRadius(start, reach, false, &count, kGunAimHeightCandidates, found, false, true, false, false,
                               false);
    const float slope = (end.z - start.z) / reach;
    const CVec3& from = vehicle->GetPosition();
    const CWorldEntity* best = nullptr;
    float bestScore = 9000.0f;
    for (int16_t i = 0; i < count; ++i) {
        const CWorldEntity* e = found[i];
        const uint8_t status = e->GetStatus();
        if (e == vehicle || e == excluded || status == 6 || status == 7)
            continue;
        if (e->GetType() == ENTITY_TYPE_VEHICLE && static_cast<const CVehicleEntity*>(e)->skipGunAimHeight)
            continue;
        const CVec3& at = e->GetPosition();
        const float h = GunHorizontalDistance(at, from);
        const float miss = std::fabs(from.z - (slope * h + at.z));
        // Height offset must be under a third of the horizontal distance: an offset of 2 needs
        // more than 6 units.
        if (!(h > 3.0f * miss))
            continue;
        const CCollisionShape* shape = e->GetCollisionShape();
        const float radius = shape ? shape->sphere.radius : 0.0f;
        // Within three bounding radii of the line, so radius 2 allows up to 6. An entity without a
        // collision shape has radius 0 and can't pass.
        if (!(DistanceFromSegment(at, start, end) < 3.0f * radius))
            continue;
        const float score = std::sqrt(h * h + miss * miss);
        if (score < bestScore) {
            bestScore = score;
            best = e;
        }
    }
    if (!best)
        return;
    const CVec3& at = best->GetPosition();
    const float toWinner = GunHorizontalDistance(at, start);
    if (toWinner <= 0.0f)
        return;
    // Extends the height difference in proportion, so the line passes 0.3 above the winner's
    // position. From z 10 to a winner at 4.7 that is 30 away, a 60 unit line ends at z 0.
    end.z = start.z + (at.z + 0.3f - start.z) * (GunHorizontalDistance(end, start) / toWinner);
}

// Damage is dealt with no shooter named, both for vehicles and for peds.
void CWeaponInstance::FireVehicleGunShot(const CVec3& start, const CVec3& end, int32_t damage)
{
    GunQueueMuzzleLight(start);
    CWorldGrid::lineTestIgnoredEntity = nullptr;
    CCollisionContact hit{};
    CWorldEntity* hitEntity = nullptr;
    const bool hasHit =
        CWorldGrid::TraceLine(start, end, hit, hitEntity, true, true, true, true, true, true, false, false);
    CWorldGrid::ResetLineTestOptions();
    // The tracer stops at the impact, or runs the whole line on a miss.
    CBulletTracers::Add(start, hasHit ? hit.point : end, 750, 150, 0.02f);

    if (hasHit) {
        if (hitEntity && hitEntity->GetType() == ENTITY_TYPE_VEHICLE) {
            static_cast<CVehicleEntity*>(hitEntity)->TakeWeaponDamage(nullptr, kGunVehicleGunHitVehicle,
                                                                       static_cast<float>(damage),
                                                                       CVec3(0.0f, 0.0f, 0.0f));
        } else if (hitEntity && hitEntity->GetType() == ENTITY_TYPE_PED) {
            auto* ped = static_cast<CPedEntity*>(hitEntity);
            if (ped->IsLiving()) {
                // The side the shot came from selects the hit animation and is handed on to the
                // damage event.
                const int32_t side = ped->GetSideOfDirection(start - ped->GetPosition());
                if (SgClump* clump = ped->GetClump())
                    AnimClumpAddAssociation(clump, 0, kGunHitAnimFront + side);
                RaiseDamageEvent(ped, nullptr, kGunVehicleGunHitPed, static_cast<float>(damage), hit.pieceB, side);
            }
        }
        CVec3 d = end - start;
        d.MakeUnit();
        // Head-on gives a dot of -1 and an angle of 90 degrees, -0.5 gives 30. The cap at 1 keeps
        // rounding from pushing asin out of range, and a surface facing away makes no sound.
        const float dot = CVec3::Dot(d, hit.normal);
        if (dot < 0.0f)
            CAudioSystem::ReportBulletHit(hitEntity, hit.surfaceB, hit.point,
                                           std::asin(std::min(-dot, 1.0f)) * kGunRadToDeg);
        return;
    }
    float water = 0.0f;
    // Reached on a miss only: water is looked up at the line's end, from 10 units above it, and
    // the splash is reported at the surface height.
    if (CWaterSurface::SampleHeight(end.x, end.y, end.z + 10.0f, &water))
        CAudioSystem::ReportBulletHit(nullptr, kGunSurfaceWater, CVec3(end.x, end.y, water), 0.0f);
}

// Hits every entity whose bounding sphere the line passes through, not just the first, and does
// not test whether a wall stands in between.
void FireTankShellAlongLine(CVehicleEntity* vehicle, CPedEntity* shooter, const CVec3& from, const CVec3& to)
{
    const float length = (to - from).Length();
    if (length <= 0.0f)
        return;
    const CVec3 along = (to - from) * (1.0f / length);
    CWorldEntity* found[kTankShellCandidates];
    int16_t count = 0;
    // Searches around the line's middle: a 40 unit line gives a radius of 30.
    CWorldGrid::GatherInRadius((from + to) * 0.5f, length * 0.5f + kTankShellGatherMargin, false, &count,
                               kTankShellCandidates, found, false, true, true, true, false);
    for (int16_t i = 0; i < count; ++i) {
        CWorldEntity* e = found[i];
        if (e == vehicle || e == shooter)
            continue;
        CPedEntity* ped = e->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(e) : nullptr;
        // Spares the dead, the firing vehicle's occupants and peds attached to it.
        if (ped && (!ped->IsLiving() ||
                    (vehicle && ((ped->IsInVehicle() && ped->vehicle == vehicle) || ped->attachedTo == vehicle))))
            continue;
        if (vehicle && e->GetType() != ENTITY_TYPE_PED && static_cast<CPhysicalEntity*>(e)->attachedTo == vehicle)
            continue;
        const CCollisionShape* shape = e->GetCollisionShape();
        if (!shape)
            continue;
        // The sphere's centre is stored in the entity's own space, so it has to be moved into the
        // world before measuring.
        const CVec3 centre = MultiplyPoint(e->GetFullMatrix(), shape->sphere.centre);
        const CVec3 point = NearestOnSegment(centre, from, to);
        if (!((centre - point).Length() < shape->sphere.radius))
            continue;
        if (ped) {
            // The side is worked out from where the line starts, not from the nearest point on it.
            CWeaponInstance::RaiseDamageEvent(ped, shooter, kTankShellWeapon, kTankShellDamage, 3,
                                              ped->GetSideOfDirection(from - ped->GetPosition()));
        } else if (e->GetType() == ENTITY_TYPE_VEHICLE) {
            static_cast<CVehicleEntity*>(e)->TakeWeaponDamage(shooter, kTankShellWeapon, kTankShellDamage, point);
        } else {
            // The cast to an object relies on the gather above asking for vehicles, peds and
            // objects alone. The direction passed is the line's reversed, facing back to the gun.
            static_cast<CObjectEntity*>(e)->TakeDamage(&point, along * -1.0f, shooter, kTankShellWeapon,
                                                       kTankShellDamage);
        }
    }
}
