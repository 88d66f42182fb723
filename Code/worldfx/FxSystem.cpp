/*
 * Turns game events such as shots, blood, wheel spin and water splashes into particles of the
 * effects core. One route sprays single particles through the pre-created effects, whose pointers
 * Init fills in and which stay null when creation fails. The other creates a named effect for one
 * occasion and lets it destroy itself when it is done. Emitters test the distance to the camera
 * before they spawn, and the vehicle emitters also thin themselves by frame. Effects attached to
 * entities live in a list owned here until they are detached, reset or shut down.
 */
#include "Code/worldfx/FxSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMatrix.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxInstance.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsLog.h"

void CFxSystem::BuildEffectMatrix(SgMatrix* out, const CVec3& position, const CVec3& direction)
{
    // Example: direction (0, 2, 0) gives up (0, 1, 0), right (1, 0, 0) and at (0, 0, 1).
    CVec3 up = direction;
    up.MakeUnit();
    // The length of right shrinks as the direction tilts towards vertical: with up (0, 0.6, 0.8)
    // it is (0.6, 0, 0), and at inherits that 0.6, so the matrix carries scale as well as
    // rotation.
    CVec3 right = CVec3::Cross(CVec3(0.0f, 0.0f, -1.0f), up);
    // Straight down or straight up: (0, 0, -1) gives no side axis.
    if (right.x == 0.0f && right.y == 0.0f && right.z == 0.0f)
        right = CVec3::Cross(CVec3(0.0f, 1.0f, 0.0f), up);
    const CVec3 at = CVec3::Cross(right, up);
    out->right = {right.x, right.y, right.z};
    out->up = {up.x, up.y, up.z};
    out->at = {at.x, at.y, at.z};
    out->pos = {position.x, position.y, position.z};
    // The fields are written directly, so the matrix is marked only after the last of them is set.
    SgMatrixMarkChanged(out);
}

// The order must match the FX_ enum, because CreatePreCreated uses one index for both the name and
// the slot: index 9 is FX_SMOKE_EXPAND here and there. A new effect needs an entry in both places
// at the same position.
const char* const CFxSystem::kPreCreatedNames[FX_PRECREATED_COUNT] = {
    "prt_blood", "prt_boatsplash", "prt_bubble", "prt_cardebris", "prt_collisionsmoke", "prt_gunshell",
    "prt_sand", "prt_sand2", "prt_smoke_huge", "prt_smokeII_3_expand", "prt_spark", "prt_spark_2", "prt_splash",
    "prt_wake", "prt_watersplash", "prt_wheeldirt", "prt_glass"};

namespace {

// Overwrites the slots without destroying what they held, so it has to run when the earlier
// effects are already gone, as in Init and Reset. A name that can't be created leaves null in its
// slot, which the emitters check for.
void CreatePreCreated()
{
    for (int32_t i = 0; i < CFxSystem::FX_PRECREATED_COUNT; ++i)
        CFxSystem::preCreatedEffects[i] =
            gFxCore.CreateEffectByName(CFxSystem::kPreCreatedNames[i], CVec3(0.0f, 0.0f, 0.0f), nullptr, true);
}

// Drops every attached entry; with destroy their effects go too.
void DropAttached(bool destroy)
{
    // PopHead takes the node off the list first, so deleting the entry leaves no link to freed
    // memory.
    while (CIntrusiveListNode* node = CFxSystem::attachedEffects.PopHead()) {
        // The cast relies on links being the first member of CFxAttachedEffect; moving it would
        // break this and DetachEffectsOfEntity.
        CFxSystem::CFxAttachedEffect* entry = reinterpret_cast<CFxSystem::CFxAttachedEffect*>(node);
        if (destroy)
            gFxCore.DestroyEffect(entry->effect);
        delete entry;
    }
}

} // namespace

void CFxSystem::EmitBlood(const CVec3& position, const CVec3& direction, int32_t count, float light)
{
    // 625 is 25 squared. A call beyond that distance doesn't advance the blood counter either.
    if ((position - CGameCamera::GetPosition()).LengthSquared() > 625.0f)
        return;
    // A missing blood effect skips just the particles; the counter and the ground decal below
    // still run.
    if (CFxEffectInstance* blood = preCreatedEffects[FX_BLOOD]) {
        for (int32_t i = 0; i < count; ++i) {
            const CFxParticleParams params(0.5f, 0.0f, 0.0f, 1.0f, 0.7f + 0.3f * FxRandomUnit(), 1.0f, 0.8f);
            const CVec3 velocity = direction * 1.5f + CVec3(FxRandomSigned(), FxRandomSigned(), FxRandomSigned());
            blood->EmitParticle(position, velocity, params, 0, 0.0f, -1.0f, light, 0.6f);
        }
    }
    // The decal starts half a unit along the direction, shifted a little at random in x and y, and
    // one unit up.
    const CVec3 point = position + direction * 0.5f +
                        CVec3(0.2f * FxRandomUnit() - 0.1f, 0.2f * FxRandomUnit() - 0.1f, 1.0f);
    // Counted before the test, so after Init the second accepted call leaves a large pool, the
    // fifth a small one and the tenth a large one again.
    ++bloodCounter;
    const int32_t phase = bloodCounter % 8;
    if (phase == 2 || phase == 5) {
        const bool large = phase == 2;
        // The mask adds 0 to 4095, giving 8000 to 12095 for a large pool and 2000 to 6095 for a
        // small one.
        const uint32_t lifetime = (large ? 8000u : 2000u) + static_cast<uint32_t>(GameRandom() & 4095);
        const float extent = large ? 0.2f : 0.1f;
        CShadowStore::AddPersistentDecal(1, CShadowStore::textures[CShadowStore::TEX_BLOODPOOL], point, 255, 200, 0,
                                         0, lifetime, extent, 0.0f, 0.0f, -extent, 4.0f, 1.0f);
    }
}

namespace {

bool Within(const CVec3& position, float range)
{
    // Compares squares to avoid a square root; a point exactly at the range still counts as
    // within.
    return (position - CGameCamera::GetPosition()).LengthSquared() <= range * range;
}

// Particles of a pre-created effect at the given time offsets.
void EmitPuffs(int32_t index, const CVec3& position, const CVec3& velocity, const CFxParticleParams& params,
               int32_t count, float light)
{
    // Neither the index nor the distance is checked here, so callers pass an FX_ constant and test
    // the range first.
    CFxEffectInstance* effect = CFxSystem::preCreatedEffects[index];
    if (!effect)
        return;
    // The time offsets keep the puffs from coinciding: four of them get 0, 0.05, 0.10 and 0.15.
    for (int32_t i = 0; i < count; ++i)
        effect->EmitParticle(position, velocity, params, 0, static_cast<float>(i) * 0.05f, -1.0f, light, 0.6f);
}

void EmitDebris(int32_t index, bool rotateEmitters, const CVec3& position, const uint8_t colour[4], int32_t count,
                float size)
{
    CFxEffectInstance* effect = CFxSystem::preCreatedEffects[index];
    if (!effect || !Within(position, 25.0f))
        return;
    // Built once before the loop, so the pieces of one call share colour, size and the random
    // value, while their velocities differ.
    const CFxParticleParams params(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f,
                                   size, 0.5f + 0.5f * FxRandomUnit(), 0.2f);
    for (int32_t i = 0; i < count; ++i) {
        if (rotateEmitters) {
            // Leaves a single emitter on before the particle is emitted, so each piece comes from
            // one emitter. The index outlives the call: three pieces starting at 0 use 0, 1 and 2,
            // and the next call goes on with 3.
            for (int32_t e = 0; e < 4; ++e)
                effect->SetEmitterEnabled(e, 0);
            effect->SetEmitterEnabled(CFxSystem::debrisEmitter, 1);
            CFxSystem::debrisEmitter = (CFxSystem::debrisEmitter + 1) % 4;
        }
        // A random value of 0 gives -5 sideways and 2 upwards, a value of 1 gives 5 and 5, so
        // pieces scatter to all sides but start upwards.
        const CVec3 velocity((0.5f * FxRandomUnit() - 0.25f) * 20.0f, (0.5f * FxRandomUnit() - 0.25f) * 20.0f,
                             (0.15f * FxRandomUnit() + 0.1f) * 20.0f);
        effect->EmitParticle(position, velocity, params, 0, 0.0f, -1.0f, 1.2f, 0.6f);
    }
}

} // namespace

namespace {

void OneShot(const char* name, const CVec3& position)
{
    if (!Within(position, 25.0f))
        return;
    // No pointer is kept, so the effect has to clean up after itself; a failed creation is
    // silently ignored.
    if (CFxEffectInstance* effect = gFxCore.CreateEffectByName(name, position, nullptr, false))
        effect->StartAndAutoDestroy();
}

} // namespace

void CFxSystem::CreateWaterHydrant(const CVec3& position) { OneShot("water_hydrant", position); }
void CFxSystem::CreateBigWaterSplash(const CVec3& position) { OneShot("water_splash_big", position); }
void CFxSystem::CreateSmallWaterSplash(const CVec3& position) { OneShot("water_splsh_sml", position); }

// Reuses the blood effect with brown colours picked anew for each particle. Unlike EmitBlood it
// leaves no decal and doesn't touch the blood counter.
void CFxSystem::EmitMud(const CVec3& position, const CVec3& direction, int32_t count, float light)
{
    CFxEffectInstance* blood = preCreatedEffects[FX_BLOOD];
    if (!blood || !Within(position, 25.0f))
        return;
    for (int32_t i = 0; i < count; ++i) {
        const CFxParticleParams params(0.13f + 0.12f * FxRandomUnit(), 0.12f + 0.03f * FxRandomUnit(),
                                       0.04f + 0.03f * FxRandomUnit(), 1.0f, 0.7f + 0.3f * FxRandomUnit(), 1.0f, 1.0f);
        const CVec3 velocity =
            direction * 4.0f + CVec3(2.0f * FxRandomSigned(), 2.0f * FxRandomSigned(), 2.0f * FxRandomSigned());
        blood->EmitParticle(position, velocity, params, 0, 0.0f, -1.0f, light, 0.6f);
    }
}

void CFxSystem::AddTyreBurstSmoke(const CVec3& position, const CVec3& velocity)
{
    // EmitPuffs has no range test of its own, hence the one here.
    if (Within(position, 25.0f))
        EmitPuffs(FX_SMOKE_EXPAND, position, velocity, CFxParticleParams(1.0f, 1.0f, 1.0f, 0.4f, 0.12f, 1.0f, 0.1f), 4,
                  1.2f);
}

void CFxSystem::EmitSmallSmokePuff(const CVec3& position, const CVec3& velocity)
{
    if (Within(position, 25.0f))
        EmitPuffs(FX_SMOKE_EXPAND, position, velocity, CFxParticleParams(1.0f, 1.0f, 1.0f, 0.4f, 0.1f, 1.0f, 0.1f), 2,
                  1.2f);
}

void CFxSystem::AddBulletImpact(const CVec3& position, const CVec3& direction, int32_t surface, int32_t count,
                                float light)
{
    // This is the outer limit; the calls below apply their own as well. Mud still stops at 25
    // units, and sparks beyond 15 units skip odd frames.
    if (!Within(position, 150.0f))
        return;
    // Large counts trade number for opacity: a count of 8 gives one smoke puff at alpha 0.3, a
    // count of 7 gives two at 0.15.
    const bool many = count >= 8;
    const float alpha = many ? 0.3f : 0.15f;
    switch (CSurfaceTable::ms_table.GetBulletEffect(surface)) {
    case 1:
        // Zero motion makes the sparks start at the impact point instead of being strung out
        // behind it.
        EmitSparks(position, direction, count, 1, 3.0f, CVec3(0.0f, 0.0f, 0.0f), 0.4f, 1.0f);
        EmitPuffs(FX_SMOKE_EXPAND, position, direction, CFxParticleParams(1.0f, 1.0f, 1.0f, alpha, 0.4f, 1.0f, 0.075f),
                  many ? 1 : 2, light);
        break;
    case 2:
        EmitPuffs(FX_SAND, position, direction * 0.3f, CFxParticleParams(0.81f, 0.67f, 0.57f, alpha, 0.4f, 1.0f, 0.3f),
                  many ? 2 : 4, light);
        break;
    case 4:
        EmitPuffs(FX_SAND, position, direction * 0.3f, CFxParticleParams(0.6f, 0.6f, 0.6f, alpha, 0.4f, 1.0f, 0.3f),
                  many ? 2 : 4, light);
        break;
    case 3:
        // Integer division: a count of 5 gives 2 mud particles, and a count of 1 gives none.
        EmitMud(position, direction, count / 2, 1.0f);
        break;
    default:
        break;
    }
}

void CFxSystem::EmitCarDebris(const CVec3& position, const uint8_t colour[4], int32_t count, float size)
{
    EmitDebris(FX_CARDEBRIS, true, position, colour, count, size);
}

void CFxSystem::EmitGlassShards(const CVec3& position, const uint8_t colour[4], int32_t count, float size)
{
    EmitDebris(FX_GLASS, false, position, colour, count, size);
}

int32_t CFxSystem::Init()
{
    // A set pool base means the core is already running, so a repeated Init first releases the old
    // effects and entries.
    if (gFxCore.pool.base)
        Shutdown();
    gFxCore.Init();
    // A failed load is logged and start-up goes on; Init returns 1 either way.
    if (!gFxCore.LoadFile("models\\effects.fxp"))
        OsLogString("effects: \"models\\effects.fxp\" could not be read; the game runs without effects");
    gFxCore.SetWindSource(&CWeatherSystem::windVector, &CWeatherSystem::wind);
    // Comes after the load because the effects are created by name.
    CreatePreCreated();
    bloodCounter = 0;
    return 1;
}

void CFxSystem::Shutdown()
{
    // Attached and pre-created effects are destroyed while the core is still up; its own shutdown
    // must come last.
    DropAttached(true);
    for (CFxEffectInstance*& effect : preCreatedEffects) {
        if (effect)
            gFxCore.DestroyEffect(effect);
        // Cleared so that emitters called after shutdown find null and return.
        effect = nullptr;
    }
    gFxCore.Shutdown();
}

void CFxSystem::Reset()
{
    // The entries go with their effects.
    DropAttached(false);
    // From here until CreatePreCreated has run, the pre-created slots point to destroyed effects,
    // so nothing may emit between these two calls.
    gFxCore.DestroyAllEffects();
    CreatePreCreated();
}

// The core receives the time step divided by 50, so a step of 1.0 advances it by 0.02.
void CFxSystem::Update() { gFxCore.Update(CGameCamera::sceneCamera, CFrameClock::timeStep / 50.0f); }

void CFxSystem::Render() { gFxCore.Render(CGameCamera::sceneCamera); }

void CFxSystem::AttachEffectToEntity(CWorldEntity* entity, const char* name, const CVec3& position, SgMatrix* parent)
{
    // A null result adds no entry, so entries in the list always start out with an effect.
    CFxEffectInstance* effect = gFxCore.CreateEffectByName(name, position, parent, true);
    if (!effect)
        return;
    // The list owns the entry. The entity pointer is just compared later, never followed.
    attachedEffects.AddToHead(&(new CFxAttachedEffect{{}, effect, entity})->links);
    // Started without self-destruction, because the entry keeps a pointer to the effect until it
    // is detached or dropped.
    effect->StartPlaying();
}

// Entries match by address alone, so this should run before the entity's memory can be reused by
// another one. The walk goes to the end of the list, since an entity may have several effects.
void CFxSystem::DetachEffectsOfEntity(CWorldEntity* entity)
{
    CIntrusiveListNode* node = attachedEffects.head;
    while (node) {
        // Saved first, because the entry holding the node may be deleted below.
        CIntrusiveListNode* next = node->next;
        CFxAttachedEffect* entry = reinterpret_cast<CFxAttachedEffect*>(node);
        if (entry->entity == entity) {
            attachedEffects.Remove(node);
            // The effect is marked rather than destroyed on the spot, which leaves its removal to
            // the core.
            entry->effect->MarkForDestruction();
            delete entry;
        }
        node = next;
    }
}


void CFxSystem::AddWaterSplash(const CVec3& position) { OneShot("water_splash", position); }

void CFxSystem::EmitSparks(const CVec3& position, const CVec3& direction, int32_t count, int32_t firstKind,
                           float speed, const CVec3& motion, float spread, float life)
{
    const float d2 = (position - CGameCamera::GetPosition()).LengthSquared();
    // 22500 is 150 squared and 225 is 15 squared; between the two distances, odd frames are
    // dropped to halve the cost.
    if (d2 > 22500.0f || (d2 > 225.0f && (CFrameClock::frameCounter & 1u)))
        return;
    CFxEffectInstance* effect = preCreatedEffects[firstKind ? FX_SPARK : FX_SPARK_2];
    if (!effect)
        return;
    const CFxParticleParams params(1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, life * 0.8f);
    for (int32_t i = 0; i < count; ++i) {
        // Runs from 1 down to 1 / count: with a count of 4 it is 1, 0.75, 0.5, 0.25. A count of 0
        // never enters the loop, so there is no division by zero.
        const float f = 1.0f - static_cast<float>(i) / static_cast<float>(count);
        // The first spark starts a whole time step back along the motion and later ones closer to
        // the position, which fills the path of a moving source.
        const CVec3 at = position - motion * (CFrameClock::timeStep * f);
        const CVec3 velocity =
            (direction + CVec3(spread * FxRandomSigned(), spread * FxRandomSigned(), spread * FxRandomSigned())) *
            speed;
        // The time offset shrinks with the same fraction, from 0.05 for the rearmost spark, so
        // place and time agree.
        effect->EmitParticle(at, velocity, params, 0, f * 0.05f, -1.0f, 1.2f, 0.6f);
    }
}

namespace {

// A one-shot effect parented to a placement matrix along a direction: the matrix is a scratch one, so each effect
// keeps a copy of its own.
void OneShotAlong(const char* name, const CVec3& position, const CVec3& direction)
{
    // A successful push must be matched by the pop below, even when no effect could be created.
    SgMatrix* placement = gFxCore.PushMatrix();
    if (!placement)
        return;
    CFxSystem::BuildEffectMatrix(placement, position, direction);
    // The effect sits at the origin of its parent, because the placement matrix already holds the
    // position.
    if (CFxEffectInstance* effect = gFxCore.CreateEffectByName(name, CVec3(0.0f, 0.0f, 0.0f), placement, false)) {
        // Has to come before PopMatrix: the effect outlives this call and the scratch matrix
        // doesn't stay reserved for it.
        effect->OwnParentMatrix();
        effect->StartAndAutoDestroy();
    }
    gFxCore.PopMatrix(placement);
}

// Returns the frame's own matrix, not a copy, so an effect parented to it moves with the entity.
// Null means there is no scene object or no frame.
SgMatrix* MuzzleParentMatrix(CWorldEntity* entity)
{
    SgObject* object = entity->m_renderObject;
    if (!object)
        return nullptr;
    // Object type 2 is a clump, the others atomics.
    SgFrame* frame = *reinterpret_cast<const uint8_t*>(object) == 2
                         ? SgClumpGetFrame(reinterpret_cast<SgClump*>(object))
                         : SgAtomicGetFrame(reinterpret_cast<SgAtomic*>(object));
    return frame ? SgFrameGetMatrix(frame) : nullptr;
}

} // namespace

void CFxSystem::CreateTankFire(const CVec3& position, const CVec3& direction)
{
    if (Within(position, 25.0f))
        OneShotAlong("tank_fire", position, direction);
}

void CFxSystem::AddMuzzleEffect(CWorldEntity* entity, const CVec3& position, const CVec3& direction, bool withFlash)
{
    if (!Within(position, 25.0f))
        return;
    // Without an entity the effects stay where they were fired, turned along the direction. With
    // one, the direction isn't used and the parent matrix sets the orientation.
    if (!entity) {
        if (withFlash)
            OneShotAlong("gunflash", position, direction);
        OneShotAlong("gunsmoke", position, direction);
        return;
    }
    // The parent matrix will turn the offset into world axes, so the world difference is first
    // turned back into the entity's axes.
    const CVec3 offset = MultiplyDirectionTransposed(position - entity->GetPosition(), entity->GetFullMatrix());
    SgMatrix* parent = MuzzleParentMatrix(entity);
    if (!parent)
        return;
    // Pass 0 is the flash and pass 1 the smoke; without the flash the loop starts at 1.
    for (int32_t i = withFlash ? 0 : 1; i < 2; ++i)
        if (CFxEffectInstance* effect = gFxCore.CreateEffectByName(i == 0 ? "gunflash" : "gunsmoke", offset, parent,
                                                                   false))
            effect->StartAndAutoDestroy();
}

namespace {

// The thinning of the vehicles' particles by the squared camera distance and h = frame counter + the vehicle's
// random value; near is within 8 units while the player sits in a vehicle.
struct VehiclePacing {
    // Must stay declared before near: members are initialised in declaration order and near is
    // computed from d2.
    float d2;
    bool near;
    // Adding the vehicle's random value staggers vehicles, so they don't all emit on the same
    // frames.
    uint32_t h;

    explicit VehiclePacing(const CVehicleEntity* vehicle)
        : d2((vehicle->GetPosition() - CGameCamera::GetPosition()).LengthSquared()),
          near(d2 <= 64.0f && CPlayerRecord::GetVehicle(-1, false) != nullptr),
          h(CFrameClock::frameCounter + vehicle->m_random)
    {
    }
    bool InRange() const { return d2 <= 625.0f; }
    // Boat splash and wheel dirt.
    bool Splash() const
    {
        // Beyond 20 units one frame in four passes; closer in it is every second one, or every one
        // when near.
        if (d2 > 400.0f)
            return h % 4 == 0;
        return near || h % 2 == 0;
    }
    // Wheel sand and dust, by the effects quality.
    bool Sand() const
    {
        // With quality above 0 a near vehicle passes on every second frame and others on every
        // fourth; at quality 0 these become every fourth and every eighth. For example, h = 6
        // passes at quality 1 only when near.
        if (CFxSystem::effectsQuality > 0)
            return h % 2 == 0 && (near || h % 4 == 0);
        return h % 4 == 0 && (near || h % 8 == 0);
    }
};

void EmitWheelDirt(const CVehicleEntity* vehicle, float x, float y, float z, float light, float red, float green,
                   float blue)
{
    CFxEffectInstance* effect = CFxSystem::preCreatedEffects[CFxSystem::FX_WHEELDIRT];
    const VehiclePacing pacing(vehicle);
    if (!effect || !pacing.InRange() || !pacing.Splash())
        return;
    // The null test comes first so that a vehicle without a driver can't match a player slot that
    // has no ped.
    if (!vehicle->driver || (vehicle->driver != CPlayerRecord::GetPed(0) && vehicle->driver != CPlayerRecord::GetPed(1)))
        return;
    const CVec3& v = vehicle->moveSpeed;
    for (int32_t i = 0; i < 3; ++i) {
        const CFxParticleParams params(red, green, blue, 1.0f, 0.03f * (1.0f + FxRandomUnit()), 1.0f, 0.05f);
        const CVec3 at(x + 0.4f * FxRandomUnit() - 0.2f, y + 0.4f * FxRandomUnit() - 0.2f, z);
        // The sideways part opposes the vehicle's movement by a random share, and the upward part
        // runs from 2 to 3.5 for random values 0 to 1.
        const CVec3 velocity(-1.5f * FxRandomUnit() * v.x, -1.5f * FxRandomUnit() * v.y, 1.5f * FxRandomUnit() + 2.0f);
        effect->EmitParticle(at, velocity, params, 0, 0.0f, -1.0f, light, 0.6f);
    }
}

void EmitWheelGrit(const CVehicleEntity* vehicle, bool moving, const CVec3& point, float light, bool sand)
{
    CFxEffectInstance* effect = CFxSystem::preCreatedEffects[CFxSystem::FX_SAND];
    const VehiclePacing pacing(vehicle);
    if (!effect || !pacing.InRange() || !pacing.Sand())
        return;
    const CVec3& v = vehicle->moveSpeed;
    // Strength from 0 to 1: full when moving is set, otherwise twice the speed with a cap, so a
    // speed of 0.2 gives 0.4.
    const float k = moving ? 1.0f : std::min(2.0f * v.Length(), 1.0f);
    float t = 1.5f, o = 0.7f;
    // These kinds get more particles through t and smaller ones through o.
    if (vehicle->vehicleKind == 2 || vehicle->vehicleKind == 9) {
        t = 2.0f;
        o = 0.5f;
    } else if (vehicle->vehicleKind == 10) {
        t = 2.0f;
        o = 0.25f;
    }
    const float dt = CFrameClock::timeStep;
    // The count grows with the distance covered: t = 1.5, speed 1 and a step of 2 give 3. The
    // minimum of 1 also keeps the division by n below valid at standstill.
    const int32_t n = std::max(1, static_cast<int32_t>(t * v.Length() * dt));
    const float w = std::fabs(vehicle->gasPedal);
    const CFxParticleParams params(sand ? 0.81f : 0.51f, sand ? 0.67f : 0.44f, sand ? 0.57f : 0.31f, 0.5f,
                                   (0.9f * k + 0.1f) * o, 1.0f, sand ? 0.1f + 0.1f * k : 0.1f + 0.05f * k);
    for (int32_t i = 1; i <= n; ++i) {
        // Spreads the particles over the last step's path: with n = 3 they start 1, 2/3 and 1/3 of
        // a step behind the point.
        const CVec3 at = point - v * (dt * (1.0f - static_cast<float>(i - 1) / static_cast<float>(n)));
        // Scaled by the pedal's absolute value, so reversing throws grit as hard as driving
        // forward, and a released pedal leaves just the upward part.
        const CVec3 velocity(-40.0f * FxRandomUnit() * w * v.x, -40.0f * FxRandomUnit() * w * v.y,
                             (k + 0.6f) * FxRandomUnit() + 0.2f);
        effect->EmitParticle(at, velocity, params, 0, 0.0f, -1.0f, light, 0.7f);
    }
}

} // namespace

// Grass, gravel and mud share EmitWheelDirt and differ in the colour they pass: dark green, grey
// and brown.
void CFxSystem::EmitWheelGrass(const CVehicleEntity* vehicle, float x, float y, float z, float light)
{
    EmitWheelDirt(vehicle, x, y, z, light, 0.03f, 0.09f, 0.03f);
}

void CFxSystem::EmitWheelGravel(const CVehicleEntity* vehicle, float x, float y, float z, float light)
{
    EmitWheelDirt(vehicle, x, y, z, light, 0.25f, 0.25f, 0.25f);
}

void CFxSystem::EmitWheelMud(const CVehicleEntity* vehicle, float x, float y, float z, float light)
{
    EmitWheelDirt(vehicle, x, y, z, light, 0.25f, 0.12f, 0.06f);
}

// The wheel index is accepted but not used; sand and dust share one emitter, told apart by the
// last argument.
void CFxSystem::EmitWheelSand(const CVehicleEntity* vehicle, int32_t, bool moving, float x, float y, float z,
                              float light)
{
    EmitWheelGrit(vehicle, moving, CVec3(x, y, z), light, true);
}

void CFxSystem::EmitWheelDust(const CVehicleEntity* vehicle, int32_t, bool moving, float x, float y, float z,
                              float light)
{
    EmitWheelGrit(vehicle, moving, CVec3(x, y, z), light, false);
}

void CFxSystem::EmitBoatSplash(const CVehicleEntity* vehicle, bool moving, bool big, float x, float y, float z,
                               float light)
{
    CFxEffectInstance* effect = preCreatedEffects[FX_BOATSPLASH];
    const VehiclePacing pacing(vehicle);
    if (!effect || !pacing.InRange() || !pacing.Splash())
        return;
    const CVec3& v = vehicle->moveSpeed;
    const float speed = v.Length();
    // A hull that is practically at rest makes no spray unless moving is set.
    if (!moving && speed <= 0.01f)
        return;
    const float k = moving ? 1.0f : std::min(2.0f * speed, 1.0f);
    const float size = 0.2f + 0.2f * k;
    // The big flag raises the alpha and leaves the size alone: at k = 1 alpha is 0.4 instead of
    // 0.3, and size is 0.4 in both cases.
    const CFxParticleParams params(1.0f, 1.0f, 1.0f, big ? size : 0.15f + 0.15f * k, size, 1.0f, 0.08f);
    const float dt = CFrameClock::timeStep;
    const int32_t n = std::max(1, static_cast<int32_t>(speed * dt));
    for (int32_t i = 1; i <= n; ++i) {
        // Starts at the point itself and goes back from there: n = 4 gives 0, 0.25, 0.5 and 0.75
        // of a step.
        const CVec3 back = v * (dt * static_cast<float>(i - 1) / static_cast<float>(n));
        const CVec3 at(x - back.x, y - back.y, z - back.z + 0.25f);
        // A larger k widens the range: at k = 0 the factor runs from 20 to 40, at k = 1 from 10 to
        // 50, for random values 0 to 1.
        const float s = (20.0f - 10.0f * k) + FxRandomUnit() * (20.0f + 20.0f * k);
        CVec3 velocity = v * s;
        // Adds lift between k and 2k on top of the hull's own velocity, so the spray rises even
        // when the hull moves level.
        velocity.z += k * (1.0f + FxRandomUnit());
        effect->EmitParticle(at, velocity, params, 0, 0.0f, -1.0f, light, 0.6f);
    }
}
