/*
 * Flies the short-lived spheres of the spraying weapons in a fixed array, where a slot is free
 * exactly while its active is 0. AddParticle fills the first free slot with an aimed, slightly
 * scattered velocity, and Update steps each active one until its expiry has passed. A step moves
 * the sphere first, then lets it act on peds near its owner, and last on fires, tags, vehicles or
 * the ground, by weapon type. Init has to run before the first shot, since the scatter comes from
 * the table it fills.
 */
#include "Code/objects/ShotParticles.h"

#include <algorithm>
#include <cmath>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/objects/WeaponData.h"
#include "Code/objects/WeaponInstance.h"
#include "Code/peds/PedEntity.h"

CShotParticleManager::Particle CShotParticleManager::ms_particles[kCount];
float CShotParticleManager::ms_jitter[kJitterCount];

namespace {

constexpr int32_t kFlamethrower = 37;
constexpr int32_t kSprayCan = 41;
constexpr int32_t kExtinguisher = 42;
constexpr uint32_t kFlagSlowDown = 1u << 16;
constexpr uint32_t kFlagJitterSpeed = 1u << 17;
constexpr uint32_t kFlagGrow = 1u << 19;
constexpr int32_t kSoundTagComplete = 43;

// A live ped of the ped pool.
CPedEntity* LivePoolPed(CWorldEntity* e)
{
    const CEntityPool* peds = CEntityPools::ms_pedPool;
    if (!e || !peds)
        return nullptr;
    // The cast is made only for a pointer the pool knows and whose slot is in use; anything else
    // gives null.
    const int32_t index = peds->IndexOf(e);
    return index >= 0 && peds->IsInUse(index) ? static_cast<CPedEntity*>(e) : nullptr;
}

} // namespace

float CShotParticleManager::Jitter() { return ms_jitter[GameRandom() % kJitterCount]; }

void CShotParticleManager::Init()
{
    for (Particle& p : ms_particles)
        p = Particle{};
    // Twenty even steps from -0.05 up to 0.045.
    for (int32_t i = 0; i < kJitterCount; ++i)
        ms_jitter[i] = -0.05f + 0.005f * static_cast<float>(i);
}

bool CShotParticleManager::AddParticle(CWorldEntity* owner, int32_t weaponType, const CVec3& start, const CVec3& end)
{
    Particle* slot = nullptr;
    for (Particle& p : ms_particles)
        if (!p.active) {
            slot = &p;
            break;
        }
    if (!slot)
        return false;
    const CWeaponData& data = CWeaponData::Get(weaponType, 1);
    Particle& p = *slot;
    p.active = 1;
    p.done = 0;
    p.weaponType = weaponType;
    p.position = start;
    CVec3 v = end - start;
    // The scatter is added before the vector is scaled to unit length, so the same jitter turns a
    // long aim vector less than a short one.
    if (data.particleSpread != 0.0f) {
        v.x += Jitter() * data.particleSpread;
        v.y += Jitter() * data.particleSpread;
        v.z += Jitter();
    }
    const float length = v.Length();
    // With start equal to end and no scatter the vector stays zero, and the particle hangs at its
    // start until it expires.
    if (length > 0.0f)
        v = v / length;
    float speed = data.particleSpeed;
    if (data.flags & kFlagJitterSpeed)
        speed += Jitter();
    p.velocity = v * speed;
    p.size = data.particleRadius;
    p.owner = owner;
    p.expiry = std::floor(static_cast<float>(CFrameClock::gameTimeMs) + data.particleLifespan);
    return true;
}

void CShotParticleManager::Update()
{
    for (int32_t i = 0; i < kCount; ++i) {
        Particle& p = ms_particles[i];
        const CEntityPool* peds = CEntityPools::ms_pedPool;
        // Ownership is checked for idle slots too, and before Step, which reads through the owner.
        // An owner that is not in the ped pool gives -1 and is kept.
        const int32_t index = peds && p.owner ? peds->IndexOf(p.owner) : -1;
        if (index >= 0 && !peds->IsInUse(index))
            p.owner = nullptr;
        if (!p.active)
            continue;
        Step(p, i);
        // Tested after the step, so a particle still acts once in the update that ends it.
        if (static_cast<float>(CFrameClock::gameTimeMs) > p.expiry)
            p.active = 0;
    }
}

void CShotParticleManager::Step(Particle& p, int32_t index)
{
    const float step = CFrameClock::timeStep;
    const CWeaponData& data = CWeaponData::Get(p.weaponType, 1);
    // The power makes the slowdown independent of frame length: two steps of 1 and one step of 2
    // both leave 0.9216 of the speed.
    if (data.flags & kFlagSlowDown)
        p.velocity = p.velocity * std::pow(0.96f, step);
    if (data.flags & kFlagGrow)
        p.size += 0.075f * step;
    p.position = p.position + p.velocity * step;

    // Candidates come from the owner's own scanner list, so a particle whose owner is gone or has
    // no mind affects no peds.
    if (CPedEntity* owner = AsPed(p.owner); owner && owner->mind) {
        CWorldEntity* const* list = owner->mind->pedScanner.entities;
        for (int32_t n = CNearbyEntityScan::kEntries - 1; n >= 0; --n) {
            CPedEntity* ped = LivePoolPed(list[n]);
            if (!ped || ped->IsInVehicle() || ped->HasPhys(PHYS_IMMUNE_TO_FIRE) || !ped->CanCatchFire())
                continue;
            if ((ped->GetPosition() - p.position).LengthSquared() >= std::max(p.size, 1.0f))
                continue;
            // Flames ignite each ped they reach, on every step. Spray and extinguisher raise one
            // damage event in their whole life, for the first ped found from the end of the list,
            // and the done flag then also bars the dousing or painting below.
            if (p.weaponType != kSprayCan && p.weaponType != kExtinguisher) {
                CFireRegistry::SetEntityOnFire(ped, owner, 7000, 100);
            } else if (!p.done) {
                p.done = 1;
                CWeaponInstance::RaiseDamageEvent(ped, owner, p.weaponType, data.damage, 3,
                                                  ped->GetSideOfDirection(owner->GetPosition() - ped->GetPosition()));
            }
        }
    }

    switch (p.weaponType) {
    case kExtinguisher:
        if (!p.done && CFireRegistry::DouseInSphere(p.position.x, p.position.y, p.position.z, p.size, 2.0f, nullptr))
            p.done = 1;
        break;
    case kSprayCan:
        if (!p.done) {
            CVec3 n(0.0f, 0.0f, 0.0f);
            const int32_t result = CWorldGrid::SprayTagsInRadius(p.position, &n, true, p.size * 1.5f);
            if (result != 0) {
                p.done = 1;
                // Takes out the part of the velocity along the normal and doubles the rest, so the
                // paint slides along the surface: (3, 0, -4) against normal (0, 0, 1) becomes (6,
                // 0, 0).
                p.velocity = (p.velocity - n * CVec3::Dot(p.velocity, n)) * 2.0f;
                // The null test keeps a cleared owner from matching when there is no player ped.
                if (result == 2 && p.owner && p.owner == CPlayerRecord::GetPed(-1))
                    CAudioSystem::PlayFrontEndSound(kSoundTagComplete, 0.0f, 1.0f);
            }
        }
        break;
    default:
        // Each flame looks for vehicles every fourth frame, staggered by its index to spread the
        // cost: in frame 10 index 2 is due, while index 3 waits until frame 13.
        if ((CFrameClock::frameCounter + static_cast<uint32_t>(index)) % 4 == 0)
            CWorldGrid::SetVehiclesOnFireInBox(p.owner, p.position.x, p.position.y, p.position.z, 4.0f);
        CWorldGrid::StartFireIfBurnable(p.position.x, p.position.y, p.position.z, 0.1f);
        break;
    }
}

bool CShotParticleManager::GetFlameParticle(int32_t index, CVec3* position)
{
    if (index >= 0 && index < kCount && ms_particles[index].active &&
        ms_particles[index].weaponType == kFlamethrower) {
        *position = ms_particles[index].position;
        return true;
    }
    *position = CVec3(0.0f, 0.0f, 0.0f);
    return false;
}
