/*
 * Runs the particle effects: an effect instance plays a timeline from its blueprint, its emitter
 * instances turn time into particles, and the core holds the free particle list, the scratch
 * matrices and the view volume. Live particles hang on their emitter blueprint's list, shared by
 * every effect of that blueprint, and point back to their effect. CFxCore::Update moves particles
 * first and effects second; the killState exchange between the two depends on that order. Init
 * must come before anything that takes a particle or a scratch matrix, and Shutdown destroys the
 * effects before the blueprints they use.
 */
#include "Code/worldfx/FxCore.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "Code/Core/GameRandom.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/SineTable.h"
#include "Code/Core/WorldEntity.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgTexture.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"

CFxCore gFxCore;

namespace {

uint8_t FactorByte(float value)
{
    return static_cast<uint8_t>(FxSaturate(static_cast<double>(value) * 255.0, 0, 255));
}

SgV3d ToSg(const CVec3& v) { return {v.x, v.y, v.z}; }
CVec3 FromSg(const SgV3d& v) { return CVec3(v.x, v.y, v.z); }

// Applies the three axes and leaves out the position, so it suits directions and offsets.
CVec3 Along(const SgMatrix& m, const CVec3& v)
{
    return FromSg(m.right) * v.x + FromSg(m.up) * v.y + FromSg(m.at) * v.z;
}

// Sine and cosine of an angle in radians through the 256-step table.
float TableSine(float radians)
{
    // Cut to a whole step: 1.0 rad is 40.7, so entry 40. The mask wraps full turns and negative
    // angles.
    return SineTable[static_cast<int32_t>(radians * 256.0f / 6.2831853f) & 255];
}
float TableCosine(float radians)
{
    // 64 steps are a quarter turn, which makes the sine table give the cosine.
    return SineTable[(static_cast<int32_t>(radians * 256.0f / 6.2831853f) + 64) & 255];
}

} // namespace

// --- Emitter blueprints: particles -------------------------------------------------------------------------------

CFxEmitterBlueprint::~CFxEmitterBlueprint()
{
    for (SgTexture*& texture : textures) {
        if (texture)
            SgTextureDestroy(texture);
        texture = nullptr;
    }
}

CFxEmitterInstance* CFxEmitterBlueprint::CreateInstance()
{
    return new CFxEmitterInstance();
}

bool CFxEmitterBlueprint::HasModifier(uint16_t typeId) const
{
    for (int32_t i = 0; i < modifiers.count; ++i) {
        if (modifiers.modifiers[i]->typeId == typeId)
            return true;
    }
    return false;
}

void CFxEmitterBlueprint::GetMatrix(SgMatrix* out) const
{
    float m[12];
    GetMatrix(m);
    out->right = {m[0], m[1], m[2]};
    out->up = {m[3], m[4], m[5]};
    out->at = {m[6], m[7], m[8]};
    out->pos = {m[9], m[10], m[11]};
    SgMatrixMarkChanged(out);
}

// Frees at most one particle of the effect and answers 1, or 0 when none is left: DestroyEffect
// repeats it until 0, StealParticle needs just one. The list holds particles of other effects too,
// hence the comparison.
int32_t CFxEmitterBlueprint::FreeParticleOf(const CFxEffectInstance* effect)
{
    for (CIntrusiveListNode* node = particles.head; node; node = node->next) {
        // The cast needs the list links to be the first thing in a particle; the effect and
        // blueprint lists rely on the same layout.
        CFxParticle* particle = reinterpret_cast<CFxParticle*>(node);
        if (particle->effect == effect) {
            particles.Remove(node);
            gFxCore.ReleaseParticle(particle);
            return 1;
        }
    }
    return 0;
}

namespace {

// Moves one particle by a step; answers false when it dies (with mayDie clear it is only moved).
bool MoveParticle(CFxParticle& p, const CFxModifierList& modifiers, float step, bool mayDie)
{
    const CFxEffectInstance& effect = *p.effect;
    p.age += step;
    if (mayDie && p.age >= p.life)
        return false;
    p.position += p.velocity * step;
    CFxMovementInfo move;
    move.position = p.position;
    move.velocity = p.velocity;
    const float length = effect.blueprint->length;
    // The modifiers get the age as a fraction of the life; without a positive life the fraction is
    // 1, which avoids a division by zero. They may change position and velocity, so both are
    // copied back.
    modifiers.ApplyMovement(move, effect.time, p.life > 0.0f ? p.age / p.life : 1.0f, step, length);
    p.position = move.position;
    p.velocity = move.velocity;
    if (move.floatOnWater || move.underwaterOnly) {
        float water = 0.0f;
        const bool wet = CWaterSurface::SampleHeight(p.position.x, p.position.y, p.position.z, &water, 1);
        // Lifting comes before the underwater test: a particle set exactly on the surface is not
        // above it and so survives that test.
        if (move.floatOnWater && wet && p.position.z < water)
            p.position.z = water;
        if (mayDie && move.underwaterOnly && (!wet || p.position.z > water))
            return false;
    }
    const float a = move.rotationSpeed[0], b = move.rotationSpeed[1];
    const float c = move.rotationSpeed[2], d = move.rotationSpeed[3];
    const float k = static_cast<float>(p.rotationFactor) / 255.0f;
    // The random byte is fixed at birth, so a particle keeps its turning direction and its place
    // in the speed range. With both directions set, values below 128 turn one way and the rest the
    // other: for a = 10, b = 30 and a byte of 64 the rate is 10 + 0.5 x 20 = 20, before the
    // rotation factor.
    const float q = static_cast<float>(p.random[0]);
    const bool clockwise = a > 0.0f || b > 0.0f, anticlockwise = c > 0.0f || d > 0.0f;
    if (clockwise && anticlockwise) {
        if (q < 128.0f)
            p.rotation += step * (a + q / 128.0f * (b - a)) * k;
        else
            p.rotation -= step * (c + (q - 128.0f) / 128.0f * (d - c)) * k;
    } else if (clockwise) {
        p.rotation += step * (a + q / 255.0f * (b - a)) * k;
    } else if (anticlockwise) {
        p.rotation -= step * (c + q / 255.0f * (d - c)) * k;
    }
    return true;
}

} // namespace

// Moves all particles of this emitter blueprint, whichever effect they belong to, each at its own
// effect's time scale, where 1000 is normal speed and 500 half.
void CFxEmitterBlueprint::UpdateParticles(float dt)
{
    CIntrusiveListNode* node = particles.head;
    while (node) {
        // Read now, because releasing the particle relinks its node into the free list.
        CIntrusiveListNode* next = node->next;
        CFxParticle* p = reinterpret_cast<CFxParticle*>(node);
        CFxEffectInstance* effect = p->effect;
        // An effect waiting for its particles lives on while it has some.
        if (effect->killState == 3)
            effect->killState = 2;
        const float step = static_cast<float>(effect->timeScale) / 1000.0f * dt;
        if (!MoveParticle(*p, modifiers, step, true)) {
            particles.Remove(node);
            gFxCore.ReleaseParticle(p);
        }
        node = next;
    }
}

// --- Emitter instances ---------------------------------------------------------------------------------------------

void CFxEmitterInstance::Init(CFxEmitterBlueprint* emitter, CFxEffectInstance* owner)
{
    blueprint = emitter;
    effect = owner;
    accumulator = 0.0f;
}

// Collects a fractional particle count over the updates and creates the whole part. At 0.4 an
// update nothing comes at 0.4 and 0.8; at 1.2 one particle is born and 0.2 stays for the next
// update.
void CFxEmitterInstance::Update(float time, float dt)
{
    if (!enabled || (effect->flags & CFxEffectInstance::kInLoopPause))
        return;
    const CFxEffectBlueprint& system = *effect->blueprint;
    CFxEmissionInfo info;
    blueprint->modifiers.ApplyEmission(effect->frozen, info, time, dt, system.length);
    float quality = static_cast<float>(effect->rateScale) / 1000.0f;
    const int32_t visual = CMobileSettings::GetValue(CMobileSettings::kVisualQuality);
    if (visual == 0)
        quality *= 0.5f;
    else if (visual == 1)
        quality *= 0.75f;
    // The distances are stored in 1/64 units. Between start and end the rate falls linearly: with
    // 20 and 40, a camera at 25 gives 1 - 5 / 20 = 0.75. An end not beyond the start cuts off at
    // the start, without a division by zero.
    const float fadeStart = static_cast<float>(blueprint->fadeStart) / 64.0f;
    const float fadeEnd = static_cast<float>(blueprint->fadeEnd) / 64.0f;
    float fade = 1.0f;
    if (effect->cameraDistance >= fadeStart)
        fade = effect->cameraDistance > fadeEnd || fadeEnd <= fadeStart
                   ? 0.0f
                   : 1.0f - (effect->cameraDistance - fadeStart) / (fadeEnd - fadeStart);
    accumulator += info.count * quality * fade;
    const float wind = CWeatherSystem::wind, rain = CWeatherSystem::rain;
    if (wind < info.windMin || wind > info.windMax || rain < info.rainMin || rain > info.rainMax || accumulator < 1.0f)
        return;
    SgMatrix* world = gFxCore.PushMatrix();
    SgMatrix* emitter = gFxCore.PushMatrix();
    SgMatrix* spawn = gFxCore.PushMatrix();
    effect->GetWorldMatrix(world);
    blueprint->GetMatrix(emitter);
    SgMatrixMultiply(spawn, emitter, world);
    const int32_t count = static_cast<int32_t>(accumulator);
    const CFxParticleParams params{};
    const int32_t local = (effect->flags & CFxEffectInstance::kLocalEmission) ? 1 : 0;
    // Births are spread over the step: an accumulator of 2.5 and a dt of 0.1 give offsets 0 and
    // 0.04. The divisor is the full accumulator, so the count is subtracted after the loop.
    for (int32_t i = 0; i < count; ++i)
        CreateParticle(info, *spawn, nullptr, params, local, static_cast<float>(i) * dt / accumulator, 1.2f);
    accumulator -= static_cast<float>(count);
    gFxCore.PopMatrix(spawn);
    gFxCore.PopMatrix(emitter);
    gFxCore.PopMatrix(world);
}

// Takes a particle from the free list, fills it from the emission info and the caller's factors,
// and links it to the blueprint. Answers null when no particle can be had. A null fixedVelocity
// picks a random direction in the emission cone.
CFxParticle* CFxEmitterInstance::CreateParticle(const CFxEmissionInfo& info, const SgMatrix& spawnMatrix,
                                                const CVec3* fixedVelocity, const CFxParticleParams& params,
                                                int32_t local, float timeOffset, float brightness)
{
    CFxParticle* p = gFxCore.TakeParticle();
    // StealParticle puts its victim on the free list, where the second take finds it. Effects with
    // this flag are themselves passed over as victims.
    if (!p && (effect->flags & CFxEffectInstance::kMaySteal) && gFxCore.StealParticle())
        p = gFxCore.TakeParticle();
    if (!p)
        return nullptr;
    p->life = params.lifeFactor * (info.life + info.lifeVariation * FxRandomSigned());
    p->age = 0.0f;
    p->effect = effect;
    p->red = FactorByte(params.red);
    p->green = FactorByte(params.green);
    p->blue = FactorByte(params.blue);
    p->alpha = FactorByte(params.alpha);
    p->sizeFactor = FactorByte(params.sizeFactor);
    p->rotationFactor = FactorByte(params.rotationFactor);
    for (uint8_t& r : p->random)
        r = static_cast<uint8_t>(GameRandom() & 255);
    p->brightness = static_cast<uint8_t>(FxSaturate(static_cast<double>(brightness) * 100.0, 0, 255));
    // 255 means no fixed angle; EmitParticleAtMatrix stores 254 at most and so keeps clear of that
    // mark.
    p->fixedAngle = 255;
    p->local = static_cast<uint8_t>(local);
    p->rotation = info.rotationMin + (info.rotationMax - info.rotationMin) * FxRandomUnit();

    SgMatrix emitterOnly{};
    const SgMatrix* spawn = &spawnMatrix;
    // A local particle is placed by the emitter matrix alone, so its position is relative to the
    // effect and not to the world.
    if (local) {
        blueprint->GetMatrix(&emitterOnly);
        spawn = &emitterOnly;
    }
    CVec3 offset(0.0f, 0.0f, 0.0f);
    // The sign of the radius chooses the shape: -2 puts particles on the shell at distance 2,
    // while 2 scales that distance by a random factor and fills the inside. A radius closer to
    // zero than 0.001 selects the box.
    if (std::fabs(info.sphereRadius) >= 0.001f) {
        CVec3 direction(FxRandomSigned(), FxRandomSigned(), FxRandomSigned());
        direction.MakeUnit();
        offset = direction * (info.sphereRadius < 0.0f ? -info.sphereRadius : info.sphereRadius * FxRandomUnit());
    } else {
        offset = CVec3(info.boxMin.x + (info.boxMax.x - info.boxMin.x) * FxRandomUnit(),
                       info.boxMin.y + (info.boxMax.y - info.boxMin.y) * FxRandomUnit(),
                       info.boxMin.z + (info.boxMax.z - info.boxMin.z) * FxRandomUnit());
    }
    offset += info.offset;
    p->position = FromSg(spawn->pos) + Along(*spawn, offset);

    if (fixedVelocity) {
        p->velocity = *fixedVelocity;
    } else {
        const float azimuth = FxRandomUnit() * 6.28318f;
        const float cone = (info.coneMin + (info.coneMax - info.coneMin) * FxRandomUnit()) * (3.14159265f / 180.0f);
        const CVec3 coneVector(TableSine(cone) * TableCosine(azimuth), TableCosine(cone),
                               TableSine(cone) * TableSine(azimuth));
        CVec3 axis = info.direction;
        // A unit vector cannot have x above 10, so such a value selects the particle's position as
        // the axis. It is not made unit, so the speed grows with the distance from the origin.
        if (axis.x > 10.0f)
            axis = p->position;
        else
            axis.MakeUnit();
        axis = Along(*spawn, axis);
        // The fixed slanted vector only serves to find some side axis; which one does not matter,
        // as the azimuth is random all round.
        CVec3 right = CVec3::Cross(axis, CVec3(0.4243f, 0.5657f, 0.7071f));
        right.MakeUnit();
        const CVec3 at = CVec3::Cross(axis, right);
        const float speed = info.speed + info.speedVariation * FxRandomSigned();
        p->velocity = (right * coneVector.x + axis * coneVector.y + at * coneVector.z) * speed;
    }
    p->velocity += effect->velocity;
    // Born part-way through the step: advanced by its offset, its death not tested here.
    if (timeOffset != 0.0f)
        MoveParticle(*p, blueprint->modifiers, timeOffset, false);
    blueprint->particles.AddToHead(&p->links);
    return p;
}

void CFxEmitterInstance::EmitParticleAtPoint(const CVec3& position, const CVec3* velocity,
                                             const CFxParticleParams& params, int32_t local, float timeOffset,
                                             float fixedAngle, float brightness)
{
    SgMatrix* place = gFxCore.PushMatrix();
    SgMatrixSetIdentity(place);
    place->pos = ToSg(position);
    SgMatrixMarkChanged(place);
    EmitParticleAtMatrix(place, velocity, params, local, timeOffset, fixedAngle, brightness);
    gFxCore.PopMatrix(place);
}

// Emits one particle on request, past the accumulator, the distance fade and the weather limits.
// The matrix takes the place of the effect's local matrix; with a parent it is relative to that
// parent.
void CFxEmitterInstance::EmitParticleAtMatrix(SgMatrix* matrix, const CVec3* velocity,
                                              const CFxParticleParams& params, int32_t local, float timeOffset,
                                              float fixedAngle, float brightness)
{
    if (!enabled)
        return;
    RepairSceneMatrix(matrix);
    CFxEmissionInfo info;
    blueprint->modifiers.ApplyEmission(effect->frozen, info, 0.0f, 0.0f, effect->blueprint->length);
    SgMatrix* placed = gFxCore.PushMatrix();
    SgMatrix* emitter = gFxCore.PushMatrix();
    SgMatrix* spawn = gFxCore.PushMatrix();
    if (effect->parent) {
        SgMatrix parent = *effect->parent;
        RepairSceneMatrix(&parent);
        SgMatrixMultiply(placed, matrix, &parent);
    } else {
        SgMatrixCopy(placed, matrix);
    }
    blueprint->GetMatrix(emitter);
    SgMatrixMultiply(spawn, emitter, placed);
    CFxParticle* p = CreateParticle(info, *spawn, velocity, params, local, timeOffset, brightness);
    // Stored halved to fit a byte: 90 becomes 45. A negative angle leaves the mark for none.
    if (p && fixedAngle >= 0.0f)
        p->fixedAngle = static_cast<uint8_t>(FxSaturate(static_cast<double>(fixedAngle) * 0.5, 0, 254));
    gFxCore.PopMatrix(spawn);
    gFxCore.PopMatrix(emitter);
    gFxCore.PopMatrix(placed);
}

// --- Effect instances ------------------------------------------------------------------------------------------

float CFxEffectInstance::RandomLoopPause() const
{
    return blueprint->loopPauseMin + FxRandomUnit() * (blueprint->loopPauseMax - blueprint->loopPauseMin);
}

void CFxEffectInstance::ResetEmitters()
{
    for (int32_t i = 0; i < EmitterCount(); ++i)
        emitters[i]->Reset();
}

// Restarts from time 0 and also cancels a pending destruction, since killState goes back to 0.
void CFxEffectInstance::StartPlaying()
{
    time = 0.0f;
    ResetEmitters();
    playState = 0;
    killState = 0;
    loopPause = RandomLoopPause();
    flags &= static_cast<uint8_t>(~(kInLoopPause | kCulled));
}

void CFxEffectInstance::StartAndAutoDestroy()
{
    // StartPlaying clears killState, so the 1 has to be set after it. Mode 0 plays once, and
    // Update turns the 1 into 2 at its end.
    StartPlaying();
    if (blueprint->playMode == 0)
        killState = 1;
}

// Stops new births from the timeline; particles already alive run out their lives, as
// UpdateParticles does not look at playState.
void CFxEffectInstance::StopEmitting()
{
    playState = 1;
    time = 0.0f;
    ResetEmitters();
}

// Lets the remaining particles finish before the effect goes: Update sets 3 and UpdateParticles
// sets 2 again until none is left.
void CFxEffectInstance::MarkForDestruction()
{
    StopEmitting();
    killState = 2;
}

void CFxEffectInstance::EmitParticle(const CVec3& position, const CVec3& particleVelocity,
                                     const CFxParticleParams& params, int32_t localFlag, float timeOffset,
                                     float fixedAngle, float light, float threshold)
{
    // A number from 0 to 99 thins out the requests on lower quality: level 0 drops 0 to 49, one
    // half, and level 1 drops 0 to 24, one quarter. One draw decides for all emitters.
    const int32_t r = static_cast<int32_t>(static_cast<float>(GameRandom() & 0xFFFF) / 65536.0f * 100.0f);
    const int32_t quality = CFxSystem::GetEffectsQuality();
    if ((quality == 0 && r < 50) || (quality == 1 && r <= 24))
        return;
    // Darkens by the light missing below the threshold: light 0.2 and threshold 0.5 give 1 - 0.5 +
    // 0.2 = 0.7.
    const float brightness = light < threshold ? 1.0f - threshold + light : 1.0f;
    for (int32_t i = 0; i < EmitterCount(); ++i) {
        if (emitters[i]->enabled)
            emitters[i]->EmitParticleAtPoint(position, &particleVelocity, params, localFlag, timeOffset, fixedAngle,
                                             brightness);
    }
}

void CFxEffectInstance::SetEmitterEnabled(int32_t emitter, uint8_t flag)
{
    if (emitter >= 0 && emitter < EmitterCount())
        emitters[emitter]->SetEnabled(flag);
}

// An owned parent is overwritten with the values, and null leaves it as it was. Otherwise the
// pointer itself is kept, so the caller's matrix must outlive the effect or be replaced here.
void CFxEffectInstance::SetParentMatrix(SgMatrix* matrix)
{
    RepairSceneMatrix(matrix);
    if ((flags & kOwnsParent) && parent) {
        if (matrix)
            SgMatrixCopy(parent, matrix);
    } else {
        parent = matrix;
    }
}

void CFxEffectInstance::AttachToBone(CWorldEntity* owner, int32_t boneId)
{
    entity = owner;
    SgObject* object = owner ? owner->m_renderObject : nullptr;
    // Object type 2 is a clump.
    if (!object || *reinterpret_cast<const uint8_t*>(object) != 2)
        return;
    SgAnimHierarchy* hierarchy = GetClumpSkinHierarchy(reinterpret_cast<SgClump*>(object));
    const int32_t index = hierarchy ? SgAnimHierarchyGetNodeIndex(hierarchy, boneId) : -1;
    // Points into the hierarchy's matrix array, so the effect follows the bone from frame to
    // frame, unless it owns its parent and gets a one-time copy.
    if (index >= 0)
        SetParentMatrix(&SgAnimHierarchyGetMatrices(hierarchy)[index]);
}

// Replaces the borrowed parent by a private copy, which no longer follows the source. The flag
// makes DestroyEffect free it; if the creation fails, the borrowed pointer stays in use.
void CFxEffectInstance::OwnParentMatrix()
{
    if (flags & kOwnsParent)
        return;
    SgMatrix* owned = SgMatrixCreate();
    if (!owned)
        return;
    if (parent)
        SgMatrixCopy(owned, parent);
    else
        SgMatrixSetIdentity(owned);
    parent = owned;
    flags |= kOwnsParent;
}

void CFxEffectInstance::SetLocalPosition(const CVec3& position)
{
    local.pos = ToSg(position);
    SgMatrixMarkChanged(&local);
}

// Keeps the time in 1/256 units, so 2.5 is stored as 640 and the largest value is just under 256.
void CFxEffectInstance::FreezeAtTime(uint8_t flag, float at)
{
    frozen = flag;
    frozenTime = static_cast<uint16_t>(FxSaturate(static_cast<double>(at) * 256.0, 0, 65535));
}

void CFxEffectInstance::SetRateScale(float value)
{
    rateScale = static_cast<uint16_t>(FxSaturate(static_cast<double>(value) * 1000.0, 0, 65535));
}

void CFxEffectInstance::SetLocalEmission(uint8_t flag)
{
    flags = flag ? static_cast<uint8_t>(flags | kLocalEmission) : static_cast<uint8_t>(flags & ~kLocalEmission);
}

void CFxEffectInstance::SetMayStealParticles(uint8_t flag)
{
    flags = flag ? static_cast<uint8_t>(flags | kMaySteal) : static_cast<uint8_t>(flags & ~kMaySteal);
}

void CFxEffectInstance::GetWorldMatrix(SgMatrix* out) const
{
    SgMatrix own = local;
    RepairSceneMatrix(&own);
    if (parent) {
        SgMatrix up = *parent;
        RepairSceneMatrix(&up);
        SgMatrixMultiply(out, &own, &up);
    } else {
        SgMatrixCopy(out, &own);
    }
    RepairSceneMatrix(out);
}

int32_t CFxEffectInstance::Update(const SgCamera* camera, float dt)
{
    if (killState == 3)
        return 1;
    if (killState == 2) {
        // The particle update of the next frame sets 2 again while particles remain.
        killState = 3;
        return 0;
    }
    SgMatrix* world = gFxCore.PushMatrix();
    GetWorldMatrix(world);
    CVec3 cameraPosition(0.0f, 0.0f, 0.0f);
    if (camera && SgCameraGetFrame(camera))
        cameraPosition = FromSg(SgFrameGetWorldMatrix(SgCameraGetFrame(camera))->pos);
    // Kept for the mode 3 restart below, which needs to see the camera come from outside the cull
    // distance to inside.
    const float oldDistance = cameraDistance;
    cameraDistance = (FromSg(world->pos) - cameraPosition).Length();
    const float cull = static_cast<float>(blueprint->cullDistance) / 256.0f;
    bool culled = false;
    // Mode 0 effects are never culled, so a one-shot keeps its time running and reaches its end
    // while out of sight.
    if (blueprint->playMode != 0) {
        culled = cameraDistance >= cull;
        if (!culled && sphere) {
            SgV3d centre = {blueprint->sphere->x, blueprint->sphere->y, blueprint->sphere->z};
            SgVectorTransformPoint(&centre, &centre, world);
            sphere->x = centre.x;
            sphere->y = centre.y;
            sphere->z = centre.z;
            culled = !sphere->IsInViewVolume(gFxCore.viewVolume);
        }
    }
    if (!culled && playState == 0) {
        const float step = static_cast<float>(timeScale) / 1000.0f * dt;
        time = frozen ? static_cast<float>(frozenTime) / 256.0f : time + step;
        const float length = blueprint->length;
        // Looping with a pause: time runs on through the pause while the emitters stay silent.
        // With length 4 and pause 2 the flag is set past 4, and 6.1 wraps to 0.1 with a new pause
        // drawn.
        if (blueprint->playMode == 2 && blueprint->loopPauseMin > 0.0f) {
            if (time > length)
                flags |= kInLoopPause;
            if (time > length + loopPause) {
                time -= length + loopPause;
                loopPause = RandomLoopPause();
                flags &= static_cast<uint8_t>(~kInLoopPause);
            }
        } else if (time > length) {
            // Past its end mode 0 stops, mode 1 holds at the last moment and goes on emitting,
            // mode 2 wraps and keeps the excess, and the others stop until started again.
            switch (blueprint->playMode) {
            case 0:
                playState = 1;
                time = 0.0f;
                ResetEmitters();
                if (killState == 1)
                    killState = 2;
                break;
            case 1:
                time = length;
                break;
            case 2:
                time -= length;
                break;
            default:
                playState = 1;
                time = 0.0f;
                ResetEmitters();
                break;
            }
        }
        // The flag still tells of the last update. An effect that has just come back into view
        // gets 0.25 more emission time, which makes up for some of the particles not born while it
        // was culled.
        const float emitStep = (flags & kCulled) ? step + 0.25f : step;
        for (int32_t i = 0; i < EmitterCount(); ++i)
            emitters[i]->Update(time, emitStep);
    }
    if (playState == 1 && blueprint->playMode == 3 && !(oldDistance < cull) && cameraDistance < cull) {
        time = 0.0f;
        ResetEmitters();
        playState = 0;
        killState = 0;
        loopPause = RandomLoopPause();
        flags &= static_cast<uint8_t>(~(kInLoopPause | kCulled));
    }
    flags = culled ? static_cast<uint8_t>(flags | kCulled) : static_cast<uint8_t>(flags & ~kCulled);
    if (playState == 0)
        UpdateSound(FromSg(world->pos));
    gFxCore.PopMatrix(world);
    return 0;
}

void CFxEffectInstance::UpdateSound(const CVec3& position)
{
    struct Sounding {
        const char* name;
        int32_t event;
    };
    static constexpr Sounding kSounding[] = {
        {"fire", 130},          {"fire_med", 131},       {"fire_large", 132},     {"fire_car", 133},
        {"fire_bike", 134},     {"Flame", 135},          {"molotov_flame", 136},  {"water_hydrant", 137},
        {"water_fountain", 137}, {"water_fnt_tme", 137}, {"smoke_flare", 138},    {"teargas", 139},
        {"heli_dust", 140},
    };
    static uint32_t keys[std::size(kSounding)] = {};
    if (!keys[0])
        for (size_t i = 0; i < std::size(kSounding); ++i)
            keys[i] = NameKeyUpperCase(kSounding[i].name);
    for (size_t i = 0; i < std::size(kSounding); ++i) {
        if (keys[i] == blueprint->nameKey) {
            soundEmitter.OnEvent(kSounding[i].event, position);
            return;
        }
    }
}

// --- View volume ---------------------------------------------------------------------------------------------------

bool CFxBoundingSphere::IsInViewVolume(const CFxViewVolume& volume)
{
    // A cheap test against the sphere round the whole view comes first and settles most distant
    // cases before the planes are tried.
    const float dx = x - volume.sphere.x, dy = y - volume.sphere.y, dz = z - volume.sphere.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) >= radius + volume.sphere.radius)
        return false;
    // Starts with the plane that rejected last time, as it is likely to reject again: from 2 the
    // order is 2, 3, 0, 1. The normals point outwards, so a distance above the radius is outside.
    for (int32_t n = 0; n < 4; ++n) {
        const int32_t i = (rejectingPlane + n) & 3;
        const float* plane = volume.planes[i];
        if (radius < plane[0] * x + plane[1] * y + plane[2] * z - plane[3]) {
            rejectingPlane = i;
            return false;
        }
    }
    return true;
}

// --- Core ----------------------------------------------------------------------------------------------------------

int32_t CFxCore::Init()
{
    // Storage already present is used again, while the lists and the matrix index start afresh.
    // Answers 0 when the pool cannot supply the particles.
    if (!pool.base)
        pool.Init();
    if (!scratchStorage)
        scratchStorage = new SgMatrix[kScratchMatrices];
    for (int32_t i = 0; i < kScratchMatrices; ++i)
        scratch[i] = SgMatrixSetIdentity(&scratchStorage[i]);
    matrixIndex = 0;
    effects.Clear();
    freeParticles.Clear();
    particles = pool.Array<CFxParticle>(kParticleCount);
    if (!particles)
        return 0;
    for (int32_t i = 0; i < kParticleCount; ++i) {
        new (&particles[i]) CFxParticle();
        freeParticles.AddToHead(&particles[i].links);
    }
    return 1;
}

void CFxCore::SetWindSource(const CVec3* direction, const float* strength)
{
    // Keeps the pointers, not the values: the wind variables must stay alive while effects can
    // read them.
    windDirection = direction;
    windStrength = strength;
}

void CFxCore::DestroyAllEffects()
{
    while (effects.head)
        DestroyEffect(reinterpret_cast<CFxEffectInstance*>(effects.head));
}

// Answers the blueprint itself, null when the name is unknown; the upper-case key makes the case
// of the name irrelevant.
CFxEffectBlueprint* CFxCore::HasBlueprint(const char* name) const
{
    return FindBlueprint(NameKeyUpperCase(name));
}

// A blueprint without a sphere has nothing to test and counts as visible. The test runs on a moved
// copy, and the rejecting plane is handed back so that the next test starts with it.
bool CFxCore::IsBlueprintVisible(CFxEffectBlueprint* blueprint, const SgMatrix* matrix, const SgMatrix* parentMatrix)
{
    if (!blueprint->sphere)
        return true;
    SgMatrix* placed = PushMatrix();
    if (parentMatrix)
        SgMatrixMultiply(placed, matrix, parentMatrix);
    else
        SgMatrixCopy(placed, matrix);
    SgV3d centre = {blueprint->sphere->x, blueprint->sphere->y, blueprint->sphere->z};
    SgVectorTransformPoint(&centre, &centre, placed);
    PopMatrix(placed);
    CFxBoundingSphere moved = *blueprint->sphere;
    moved.x = centre.x;
    moved.y = centre.y;
    moved.z = centre.z;
    const bool inside = moved.IsInViewVolume(viewVolume);
    blueprint->sphere->rejectingPlane = moved.rejectingPlane;
    return inside;
}

CFxEffectInstance* CFxCore::CreateEffectByName(const char* name, const CVec3& position, SgMatrix* parentMatrix,
                                               bool force)
{
    CFxEffectBlueprint* blueprint = HasBlueprint(name);
    return blueprint ? CreateEffectFromBlueprint(blueprint, position, parentMatrix, force) : nullptr;
}

CFxEffectInstance* CFxCore::CreateEffectWithMatrix(const char* name, SgMatrix* matrix, SgMatrix* parentMatrix,
                                                   bool force)
{
    CFxEffectBlueprint* blueprint = HasBlueprint(name);
    return blueprint ? CreateEffectFromBlueprintWithMatrix(blueprint, matrix, parentMatrix, force) : nullptr;
}

CFxEffectInstance* CFxCore::CreateEffectFromBlueprint(CFxEffectBlueprint* blueprint, const CVec3& position,
                                                      SgMatrix* parentMatrix, bool force)
{
    SgMatrix* placement = PushMatrix();
    SgMatrixSetIdentity(placement);
    placement->pos = ToSg(position);
    SgMatrixMarkChanged(placement);
    CFxEffectInstance* effect = CreateEffectFromBlueprintWithMatrix(blueprint, placement, parentMatrix, force);
    PopMatrix(placement);
    return effect;
}

// Builds the instance and links it in. Without force an effect out of view is not created and the
// answer is null, which callers must expect. The matrix is copied, the parent matrix is borrowed.
CFxEffectInstance* CFxCore::CreateEffectFromBlueprintWithMatrix(CFxEffectBlueprint* blueprint, SgMatrix* matrix,
                                                                SgMatrix* parentMatrix, bool force)
{
    RepairSceneMatrix(matrix);
    RepairSceneMatrix(parentMatrix);
    if (!force && !IsBlueprintVisible(blueprint, matrix, parentMatrix))
        return nullptr;
    CFxEffectInstance* effect = new CFxEffectInstance();
    effect->blueprint = blueprint;
    SgMatrixCopy(&effect->local, matrix);
    effect->parent = parentMatrix;
    effect->soundEmitter.Init(effect);
    if (blueprint->sphere) {
        effect->sphere = static_cast<CFxBoundingSphere*>(GameMalloc(sizeof(CFxBoundingSphere)));
        if (effect->sphere)
            *effect->sphere = *blueprint->sphere;
    }
    const int32_t count = blueprint->primitiveCount;
    if (count > 0) {
        effect->emitters = new CFxEmitterInstance*[static_cast<size_t>(count)];
        for (int32_t i = 0; i < count; ++i) {
            effect->emitters[i] = blueprint->emitters[i]->CreateInstance();
            effect->emitters[i]->Init(blueprint->emitters[i], effect);
        }
    }
    effects.AddToHead(&effect->links);
    const int32_t quality = CFxSystem::GetEffectsQuality();
    effect->SetRateScale(quality <= 0 ? 0.5f : (quality == 1 ? 0.75f : 1.0f));
    return effect;
}

void CFxCore::DestroyEffect(CFxEffectInstance* effect)
{
    if (!effect)
        return;
    CFxEffectBlueprint* blueprint = effect->blueprint;
    // Particles go first: each still points to the effect, and UpdateParticles would read it after
    // the deletion.
    for (int32_t i = 0; i < blueprint->primitiveCount; ++i) {
        while (blueprint->emitters[i]->FreeParticleOf(effect)) {
        }
    }
    effects.Remove(&effect->links);
    effect->soundEmitter.Stop();
    for (int32_t i = 0; i < effect->EmitterCount(); ++i)
        delete effect->emitters[i];
    delete[] effect->emitters;
    if (effect->sphere)
        GameFree(effect->sphere);
    if (effect->flags & CFxEffectInstance::kOwnsParent)
        SgMatrixDestroy(effect->parent);
    delete effect;
}

void CFxCore::Update(const SgCamera* camera, float dt)
{
    if (camera && SgCameraGetFrame(camera)) {
        const SgMatrix* frame = SgFrameGetWorldMatrix(SgCameraGetFrame(camera));
        const float w = std::sqrt(camera->viewWindow.x * camera->viewWindow.x +
                                  camera->viewWindow.y * camera->viewWindow.y);
        const float a = std::atan(w);
        // Sphere through the camera point and the far corners of the view: w is the tangent of the
        // angle to a corner, and the sine rule gives the radius. For w = 1 and a far plane of 100,
        // a is 45 degrees, a corner lies 141.4 away, and d = 0.707 x 141.4 / 1 = 100, so the
        // centre lies on the far plane.
        const float d = std::sin(a) * camera->farPlane * std::sqrt(1.0f + w * w) / std::sin(3.14159265f - 2.0f * a);
        viewVolume.sphere.x = frame->pos.x + frame->at.x * d;
        viewVolume.sphere.y = frame->pos.y + frame->at.y * d;
        viewVolume.sphere.z = frame->pos.z + frame->at.z * d;
        viewVolume.sphere.radius = d;
        for (int32_t i = 0; i < 4; ++i) {
            const SgFrustumPlane& plane = camera->frustumPlanes[i];
            viewVolume.planes[i][0] = plane.normal.x;
            viewVolume.planes[i][1] = plane.normal.y;
            viewVolume.planes[i][2] = plane.normal.z;
            viewVolume.planes[i][3] = plane.distance;
        }
    }
    for (CIntrusiveListNode* node = blueprints.head; node; node = node->next) {
        CFxEffectBlueprint* blueprint = reinterpret_cast<CFxEffectBlueprint*>(node);
        for (int32_t i = 0; i < blueprint->primitiveCount; ++i)
            blueprint->emitters[i]->UpdateParticles(dt);
    }
    CIntrusiveListNode* node = effects.head;
    while (node) {
        CIntrusiveListNode* next = node->next;
        CFxEffectInstance* effect = reinterpret_cast<CFxEffectInstance*>(node);
        if (effect->Update(camera, dt))
            DestroyEffect(effect);
        node = next;
    }
}

// Hands out the next of the fixed scratch matrices with its old contents, so the user must write
// it fully; null when all are taken.
SgMatrix* CFxCore::PushMatrix()
{
    if (matrixIndex >= kScratchMatrices)
        return nullptr;
    return scratch[matrixIndex++];
}

// Gives back the matrix taken last, whatever the argument, so pushes and pops must pair up; the
// argument is just repaired.
void CFxCore::PopMatrix(SgMatrix* matrix)
{
    RepairSceneMatrix(matrix);
    if (matrixIndex > 0)
        --matrixIndex;
}

CFxParticle* CFxCore::TakeParticle()
{
    return reinterpret_cast<CFxParticle*>(freeParticles.PopHead());
}

// Only links into the free list; the caller must have removed the particle from its emitter's list
// first, or one node would be in two lists.
void CFxCore::ReleaseParticle(CFxParticle* particle)
{
    freeParticles.AddToHead(&particle->links);
}

// Frees one particle of a randomly chosen effect that lacks the steal flag. It gives up after
// kStealTries picks, so it can fail although victims exist.
bool CFxCore::StealParticle()
{
    const int32_t count = effects.GetCount();
    if (count == 0)
        return false;
    for (int32_t attempt = 0; attempt < kStealTries; ++attempt) {
        CFxEffectInstance* effect =
            reinterpret_cast<CFxEffectInstance*>(effects.GetNth(true, GameRandom() % count));
        if (!effect || (effect->flags & CFxEffectInstance::kMaySteal))
            continue;
        for (int32_t i = 0; i < effect->blueprint->primitiveCount; ++i) {
            if (effect->blueprint->emitters[i]->FreeParticleOf(effect))
                return true;
        }
    }
    return false;
}

int32_t CFxCore::LiveParticleCount() const
{
    int32_t live = 0;
    for (CIntrusiveListNode* node = blueprints.head; node; node = node->next) {
        const CFxEffectBlueprint* blueprint = reinterpret_cast<const CFxEffectBlueprint*>(node);
        for (int32_t i = 0; i < blueprint->primitiveCount; ++i)
            live += blueprint->emitters[i]->particles.GetCount();
    }
    return live;
}

void CFxCore::Shutdown()
{
    DestroyAllEffects();
    for (CIntrusiveListNode* node = blueprints.head; node; node = node->next) {
        CFxEffectBlueprint* blueprint = reinterpret_cast<CFxEffectBlueprint*>(node);
        for (int32_t i = 0; i < blueprint->primitiveCount; ++i)
            blueprint->emitters[i]->~CFxEmitterBlueprint();
    }
    blueprints.Clear();
    freeParticles.Clear();
    particles = nullptr;
    // Only the slot this core took: a pool made since may have given the index to another dictionary.
    if (txdSlot >= 0 && CTextureDictPool::IsCreated() && CTextureDictPool::FindSlot("fx") == txdSlot)
        CTextureDictPool::RemoveSlot(txdSlot);
    txdSlot = -1;
    for (SgMatrix*& matrix : scratch)
        matrix = nullptr;
    delete[] scratchStorage;
    scratchStorage = nullptr;
    matrixIndex = 0;
    // Comes last, since the particle array was taken from this pool.
    pool.Shutdown();
}
