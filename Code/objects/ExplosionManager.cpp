/*
 * Runs explosions from a fixed pool of slots, and starts, steps and shuts down the other weapon
 * effects alongside them. StartExplosion fills a free slot from the settings of its kind and at
 * once creates the effect, ground fires, decal and camera shake; the blast itself may wait for a
 * delay. UpdateExplosions then adds lights, fires and fuel jets until the end time passes, and
 * Free opens the slot again. The creator and victim pointers are tracked references, so they are
 * changed through the tracking helpers.
 */
#include "Code/objects/ExplosionManager.h"

#include <cmath>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/audio/ExplosionSoundEmitter.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ProjectileManager.h"
#include "Code/objects/ShotParticles.h"
#include "Code/objects/SniperBullets.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxDefinitions.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WaterSurface.h"

CExplosion CExplosionManager::ms_explosions[kExplosions];

namespace {

CExplosionSoundEmitter soundEmitter;

constexpr int32_t kStatFiresStarted = 216;
constexpr int32_t kCrimeCarExplosion = 17;
constexpr int32_t kSightingExplosion = 27;

struct KindSettings {
    float radius;
    float force;
    // Counted from the end of the delay, not from the call that starts the explosion.
    uint32_t durationMs;
    const char* effect;   // null: none
    float soundOffset;
    float damageScale;
    bool groundFires;
    bool vehicleBlast;
    bool keepStartTime;   // kinds 4..7
    bool fuelJets;
};

// The row number is the kind, so the order of the rows must not change. Several functions also
// test kind numbers directly, and a new or altered row has to agree with those tests.
constexpr KindSettings kKindSettings[CExplosionManager::kKinds] = {
    {9.0f, 300.0f, 750, "explosion_small", 0.0f, 1.0f, false, false, false, false},
    {6.0f, 0.0f, 3000, "explosion_molotov", -36.0f, 1.0f, true, false, false, false},
    {10.0f, 300.0f, 750, "explosion_small", 0.0f, 1.0f, true, true, false, false},
    {10.0f, 200.0f, 750, "explosion_small", 0.0f, 0.2f, true, false, false, false},
    {9.0f, 300.0f, 4250, "explosion_medium", 0.0f, 1.0f, false, false, true, true},
    {9.0f, 300.0f, 4250, "explosion_medium", 0.0f, 1.0f, false, true, true, true},
    {25.0f, 600.0f, 3000, "explosion_large", 0.0f, 1.0f, false, false, true, true},
    {25.0f, 600.0f, 3000, "explosion_large", 0.0f, 1.0f, false, false, true, true},
    {10.0f, 150.0f, 750, nullptr, 0.0f, 1.0f, false, true, false, false},
    {10.0f, 150.0f, 750, nullptr, 0.0f, 1.0f, true, true, false, false},
    {10.0f, 150.0f, 750, "explosion_large", 0.0f, 1.0f, false, true, false, false},
    {3.0f, 90.0f, 750, "explosion_small", 0.0f, 1.0f, false, false, false, false},
    {3.0f, 90.0f, 750, "explosion_tiny", 0.0f, 1.0f, false, false, false, false},
};

// A uniform value in [lo, hi).
float RandomIn(float lo, float hi) { return lo + GameRandomUnit() * (hi - lo); }

// The distance is at least 0.5, which keeps a real jet apart from an empty one, marked by 0. The
// direction is not normalised, so its length also scales how far the jet reaches; its z is
// positive, so jets rise.
CExplosion::FuelJet RandomFuelJet()
{
    CExplosion::FuelJet jet;
    jet.direction = CVec3(RandomIn(-1.0f, 1.0f), RandomIn(-1.0f, 1.0f), RandomIn(0.2f, 1.0f));
    jet.distance = RandomIn(0.5f, 2.0f);
    jet.speed = RandomIn(20.0f, 30.0f);
    return jet;
}

// The frame matrix an effect attached to the entity follows, or null without a drawable.
SgMatrix* AttachMatrixOf(CWorldEntity* entity) { return entity->DrawableFrameMatrix(); }

// The point in the entity's own axes.
CVec3 LocalOffset(CWorldEntity* entity, const CVec3& point)
{
    // Dot products with the three axes undo the entity's rotation, provided the axes are of unit
    // length and at right angles.
    const CPlacementMatrix& m = entity->GetFullMatrix();
    const CVec3 d = point - m.position;
    return CVec3(CVec3::Dot(d, m.right), CVec3::Dot(d, m.forward), CVec3::Dot(d, m.up));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The weapon-effect manager

void CExplosionManager::Init()
{
    CWeaponData::Init();
    CWeaponInstance::CreatePelletShape();
    CShotParticleManager::Init();
    ResetExplosions();
    CProjectileManager::Init();
    CSniperBullets::Init();
    CWeaponData::photoTaken = 0;
    CWeaponData::photoFlash = 0;
    CWeaponData::photoFlashFrames = 0;
}

void CExplosionManager::Update()
{
    CShotParticleManager::Update();
    UpdateExplosions();
    CProjectileManager::Update();
    CSniperBullets::Update();
}

void CExplosionManager::Shutdown()
{
    CWeaponData::Shutdown();
    CShotParticleManager::Shutdown();
    ShutdownExplosions();
    CProjectileManager::Shutdown();
    CSniperBullets::Shutdown();
    CWeaponInstance::FreePelletShape();
}

// ---------------------------------------------------------------------------------------------------------------
// Explosions

void CExplosionManager::Free(CExplosion& e)
{
    e.active = 0;
    UntrackRef(e.creator);
    UntrackRef(e.victim);
}

void CExplosionManager::ResetExplosions()
{
    // The references are untracked before the slot is overwritten, because the assignment would
    // lose the pointers that are needed to do it.
    for (CExplosion& e : ms_explosions) {
        UntrackRef(e.creator);
        UntrackRef(e.victim);
        e = CExplosion{};
    }
}

void CExplosionManager::Blast(CExplosion& e)
{
    CWorldGrid::BlastArea(e.position, e.victim, e.creator, kKindSettings[e.kind].vehicleBlast, e.radius, e.force,
                          e.damageScale);
}

void CExplosionManager::CreateEffect(CExplosion& e)
{
    const KindSettings& k = kKindSettings[e.kind];
    CFxEffectInstance* fx = nullptr;
    // These kinds show their effect only when attached to a victim with a drawable. Without one
    // there is no effect, and no sound either, since the sound below depends on fx.
    if (e.kind == 4 || e.kind == 5) {
        SgMatrix* parent = e.victim ? AttachMatrixOf(e.victim) : nullptr;
        if (parent) {
            // The effect point of the victim's model: the engine point of a vehicle model, else its origin.
            CVec3 at(0.0f, 0.0f, 0.0f);
            if (e.victim->GetType() == ENTITY_TYPE_VEHICLE)
                if (const CModelDef* def = CModelDefStore::Get(e.victim->m_modelIndex);
                    def && def->GetModelType() == MODEL_TYPE_VEHICLE)
                    if (const CVehicleModelDef* model = static_cast<const CVehicleModelDef*>(def); model->structure)
                        at = model->structure->dummies[7];
            fx = gFxCore.CreateEffectByName(k.effect, at, parent, false);
        }
    } else if (k.effect) {
        if (!e.victim)
            fx = gFxCore.CreateEffectByName(k.effect, e.position, nullptr, false);
        else if (SgMatrix* parent = AttachMatrixOf(e.victim))
            fx = gFxCore.CreateEffectByName(k.effect, LocalOffset(e.victim, e.position), parent, false);
    } else if (e.makeSound) {
        // Kinds 8 and 9: the bang alone.
        soundEmitter.OnEvent(129, e.position, k.soundOffset);
    }
    if (fx) {
        if (e.makeSound)
            soundEmitter.OnEvent(129, e.position, k.soundOffset);
        fx->StartAndAutoDestroy();
    }
    // Reported even when no effect could be created.
    if (e.kind == 4 || e.kind == 5)
        CCrimeReporter::Report(kCrimeCarExplosion, e.victim, e.creator);
}

void CExplosionManager::StartGroundFires(const CExplosion& e)
{
    int32_t count = 0;
    // The remainder gives 0 to 3 fires for a non-negative draw. A draw of 6 makes 7 % 4 = 3 fires
    // for these kinds, but 8 % 4 = 0 for kind 1.
    if (e.kind == 2 || e.kind == 3 || e.kind == 9)
        count = (GameRandom() + 1) % 4;
    else if (e.kind == 1)
        count = (GameRandom() + 2) % 4;
    for (int32_t j = 0; j < count; ++j) {
        CVec3 at = e.position;
        // The first fire sits at the centre; the others are shifted by up to 4 units on each
        // horizontal axis.
        if (j > 0) {
            at.x += RandomIn(-4.0f, 4.0f);
            at.y += RandomIn(-4.0f, 4.0f);
        }
        uint8_t found = 0;
        const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, at.x, at.y, at.z + 3.0f);
        // Skips spots without ground, or with ground 10 or more units above or below the
        // explosion, so a blast high in the air lights nothing far beneath it.
        if (!found || std::fabs(ground - e.position.z) >= 10.0f)
            continue;
        const float r = GameRandomUnit();
        // Scales 7000 by 0.8 to 1.2, which gives about 5600 to 8400.
        CFireRegistry::StartFireAt(e.creator, static_cast<uint32_t>((r * 0.4f + 0.8f) * 7000.0f), 3, at.x, at.y,
                                   ground);
    }
    const CPedEntity* ped = AsPed(e.creator);
    // Adds one per explosion, however many fires were lit.
    if (count > 0 && ped && ped->pedType == 0)
        CStatTracker::AddValue(kStatFiresStarted, 1.0f);
}

bool CExplosionManager::StartExplosion(CWorldEntity* victim, CWorldEntity* creator, int32_t kind,
                                       const CVec3& position, uint32_t delayMs, bool makeSound, bool noDamage,
                                       float cameraShake)
{
    // The kind indexes the settings; the script may pass any number.
    if (kind < 0 || kind >= kKinds)
        return false;
    // Comes before the search for a slot, so the player's counters rise even if the explosion is
    // then dropped.
    if (creator && creator == CPlayerRecord::GetPed(-1)) {
        CPlayerRecord& record = CPlayerRecord::Get(-1);
        record.mayhemCount += 5;
        record.chaosLevel += 7.0f;
    }
    CExplosion* slot = nullptr;
    for (CExplosion& e : ms_explosions)
        if (!e.active) {
            slot = &e;
            break;
        }
    // A full pool drops the new explosion; running ones are not replaced.
    if (!slot)
        return false;
    CExplosion& e = *slot;
    const uint32_t now = CFrameClock::gameTimeMs;
    const KindSettings& k = kKindSettings[kind];
    e.kind = kind;
    e.position = position;
    e.radius = 1.0f;
    e.damageScale = 1.0f;
    e.force = 0.0f;
    RetargetRef(e.creator, creator);
    RetargetRef(e.victim, victim);
    e.active = 1;
    e.started = 1;
    e.makeSound = makeSound ? 1 : 0;
    e.elapsed = 0;
    // The first jet is always present, and each of the other two has an even chance.
    e.fuelJets[0] = RandomFuelJet();
    for (int32_t j = 1; j < 3; ++j) {
        e.fuelJets[j] = CExplosion::FuelJet{};
        if (GameRandom() & 1)
            e.fuelJets[j] = RandomFuelJet();
    }
    // Zero means no delay; any other value is the game time after which the blast goes off.
    e.delayTime = delayMs ? now + delayMs : 0;

    e.radius = noDamage ? 0.0f : k.radius;
    // Kind 3 keeps its force even without damage, so Blast still runs for it, with a radius of 0.
    e.force = noDamage && kind != 3 ? 0.0f : k.force;
    e.damageScale = k.damageScale;
    // At time 10000 with a delay of 500, kind 0 ends at 10000 + 500 + 750 = 11250.
    e.endTime = static_cast<float>(now + delayMs + k.durationMs);
    e.growth = 0.5f;
    e.startTime = k.keepStartTime ? static_cast<float>(now) : 0.0f;

    // Kind 1 is moved down to the ground before anything is created, so its effect and fires start
    // there. If water stands above that point, the slot is given back and the call returns false,
    // though the sighting of the victim is still offered.
    if (kind == 1) {
        uint8_t found = 0;
        const float ground =
            CWorldGrid::GroundHeightBelow(&found, nullptr, e.position.x, e.position.y, e.position.z + 3.0f);
        if (found)
            e.position.z = ground;
        float water = 0.0f;
        if (CWaterSurface::SampleBaseHeight(e.position.x, e.position.y, e.position.z, &water) &&
            water > e.position.z) {
            if (victim)
                CPlayerSightings::Offer(kSightingExplosion, victim);
            Free(e);
            return false;
        }
    }
    CreateEffect(e);
    if (victim)
        CPlayerSightings::Offer(kSightingExplosion, victim);
    StartGroundFires(e);
    CShadowStore::AddPersistentDecal(1, CShadowStore::textures[CShadowStore::TEX_HELI],
                                     e.position + CVec3(0.0f, 0.0f, 5.0f), 200, 0, 0, 0, 30000, 8.0f, 0.0f, 0.0f,
                                     -8.0f, 10.0f, 1.0f);
    // Only the blast waits for a delay; UpdateExplosions sets it off later. The effect, fires,
    // decal and shake belong to the moment of the call.
    if (e.force != 0.0f && e.delayTime == 0)
        Blast(e);
    const CVec3& c = e.position;
    // A cameraShake of -1 selects the default for the kind. Kind 1 shakes less and does not rumble
    // the pads.
    if (kind == 1) {
        CGameCamera::ShakeFromPoint(cameraShake == -1.0f ? 0.2f : cameraShake, c.x, c.y, c.z);
    } else {
        CGameCamera::ShakeFromPoint(cameraShake == -1.0f ? 0.6f : cameraShake, c.x, c.y, c.z);
        CControlPad::ForPlayer(0)->StartRumbleNear(300, 128, c);
        if (CTwoPlayerGame::IsActive())
            CControlPad::ForPlayer(1)->StartRumbleNear(300, 128, c);
    }
    return true;
}

void CExplosionManager::UpdateExplosions()
{
    const uint32_t now = CFrameClock::gameTimeMs;
    const float step = CFrameClock::timeStep;
    const bool oddFrame = (CFrameClock::frameCounter & 1) != 0;
    for (CExplosion& e : ms_explosions) {
        if (!e.active)
            continue;
        // While the delay runs, the loop skips growth, lights and the frame count, so the late
        // blast uses the starting radius. The update that sets it off also ends here, and the rest
        // begins with the next one.
        if (e.delayTime) {
            if (now > e.delayTime) {
                e.delayTime = 0;
                if (e.force != 0.0f)
                    Blast(e);
            }
            continue;
        }
        e.radius += e.growth * step;
        switch (e.kind) {
        case 0:
        case 2:
        case 3:
        case 7:
        case 8:
        case 9:
            if (oddFrame)
                CDynamicLights::QueueLight(0, 0, 1, nullptr, e.position, CVec3(0.0f, 0.0f, 0.0f), 20.0f, 1.0f, 1.0f,
                                           0.5f);
            // The draw is scaled to 0 to 99, which gives a chance of about 5 percent per update.
            // The new explosion takes another slot; if that lies later in the array, this same
            // loop already updates it.
            if (e.kind == 7 && e.victim && (GameRandom() & 0xFFFF) * 100 / 65536 < 5)
                StartExplosion(e.victim, e.creator, 2, e.victim->GetPosition());
            break;
        case 4:
        case 5:
        case 6:
            if (e.victim) {
                if ((GameRandom() & 31) == 0) {
                    CVec3 dir(RandomIn(-1.0f, 1.0f), RandomIn(-1.0f, 1.0f), 0.0f);
                    // A zero vector cannot be normalised, so the x axis replaces it.
                    dir = dir.LengthSquared() > 0.0f ? dir / dir.Length() : CVec3(1.0f, 0.0f, 0.0f);
                    const CVec3 at = e.victim->GetPosition() + dir * (1.0f + GameRandomUnit()) +
                                     CVec3(0.0f, 0.0f, 2.0f);
                    CFireRegistry::StartFireNear(at, 10.0f);
                }
                if (oddFrame)
                    CDynamicLights::QueueLight(0, 0, 1, nullptr, e.position, CVec3(0.0f, 0.0f, 0.0f), 15.0f, 1.0f,
                                               0.7f, 0.5f);
            }
            break;
        case 1: {
            const CVec3& c = e.position;
            CWorldGrid::SetPedsOnFireInBox(e.creator, c.x, c.y, c.z, 6.0f);
            CWorldGrid::SetVehiclesOnFireInBox(e.creator, c.x, c.y, c.z, 6.0f);
            CWorldGrid::StartFireIfBurnable(c.x, c.y, c.z, 0.1f);
            // active doubles as an update count that starts at 1, so the ground is looked up only
            // on the first update after any delay.
            if (e.active == 1) {
                uint8_t found = 0;
                const float ground = CWorldGrid::GroundHeightBelow(&found, nullptr, c.x, c.y, c.z + 5.0f);
                e.groundHeight = found ? ground : c.z;
            }
            break;
        }
        default:
            break;
        }
        if (static_cast<int32_t>(e.endTime - static_cast<float>(now)) < 1)
            Free(e);
        else if (e.active < 255)
            ++e.active;
        // One unit of step is 20 ms, so at a steady step of 1 the jets below appear in the first
        // ten updates.
        e.elapsed += static_cast<uint32_t>(step / 50.0f * 1000.0f);
        if (e.kind >= 4 && e.kind <= 7 && e.elapsed <= 200)
            for (const CExplosion::FuelJet& jet : e.fuelJets) {
                if (jet.distance == 0.0f)
                    continue;
                // With distance 1, speed 25 and 100 ms elapsed, the effect appears at 1 + 2.5 =
                // 3.5 times the direction.
                const CVec3 at = e.position + jet.direction * (jet.distance + jet.speed * e.elapsed * 0.001f);
                if (CFxEffectInstance* fx = gFxCore.CreateEffectByName("explosion_fuel_car", at, nullptr, false))
                    fx->StartAndAutoDestroy();
            }
    }
}

bool CExplosionManager::IsExplosionInBox(int32_t kind, float minX, float maxX, float minY, float maxY, float minZ,
                                         float maxZ)
{
    for (const CExplosion& e : ms_explosions) {
        // A kind of -1 matches every kind. Explosions still waiting for their delay count as well,
        // and the box limits are inclusive.
        if (!e.active || (kind != -1 && e.kind != kind))
            continue;
        const CVec3& p = e.position;
        if (p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY && p.z >= minZ && p.z <= maxZ)
            return true;
    }
    return false;
}

void CExplosionManager::ClearExplosionsInSphere(float x, float y, float z, float radius)
{
    // Freeing a slot also cancels a blast that is still delayed, but it does not stop effects or
    // fires already started. The comparison is strict, so a radius of 0 clears nothing.
    for (CExplosion& e : ms_explosions)
        if (e.active && (e.position - CVec3(x, y, z)).LengthSquared() < radius * radius)
            Free(e);
}
