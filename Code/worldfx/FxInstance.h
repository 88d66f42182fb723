#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/scene/SgMatrix.h"

class CPedEntity;

// What a single emitted particle looks like: colour and alpha, the size and rotation-speed factors (each 0-1) and the
// factor on the life the emitter draws.
struct CFxParticleParams {
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
    float sizeFactor = 1.0f, rotationFactor = 1.0f, lifeFactor = 1.0f;

    CFxParticleParams() = default;
    CFxParticleParams(float r, float g, float b, float a, float size, float rotation, float life)
        : red(r), green(g), blue(b), alpha(a), sizeFactor(size), rotationFactor(rotation), lifeFactor(life)
    {
    }
    void SetDefaults() { *this = CFxParticleParams(); }
};

// Makes a matrix safe to hand on: an element beyond +-70000 turns it into the identity; then an axis with a component
// that is not finite, or with all three 0, becomes its unit axis, and a position that is not finite becomes 0.
// Null does nothing.
void RepairSceneMatrix(SgMatrix* matrix);

// INTERIM: a particle effect instance made by name; it keeps its play state and emits nothing.
struct CFxInstance {
    char name[32];
    const SgMatrix* parent;
    uint8_t playing;
    uint8_t stopped;

    // A new instance, or null when the name is empty or every slot is taken.
    static CFxInstance* Create(const char* effectName, const SgMatrix* placement, const SgMatrix* parent);
    // INTERIM: creation with the force flag; without it an effect whose blueprint has bounds is made only when they
    // lie in the camera's view, but no blueprint has bounds yet, so every name that can be made is.
    static CFxInstance* Create(const char* effectName, const SgMatrix* placement, const SgMatrix* parent, bool force)
    {
        (void)force;
        return Create(effectName, placement, parent);
    }
    // INTERIM: the placement the instance was made with, relative to its parent (the identity when none was given).
    SgMatrix local{};
    // Starts playing again from the beginning: a stopped effect emits again.
    void Play()
    {
        playing = 1;
        stopped = 0;
    }
    // INTERIM: the instance's own placement, moved by its owner each frame; kept as set.
    float position[3] = {};
    void SetLocalPosition(float x, float y, float z)
    {
        position[0] = x;
        position[1] = y;
        position[2] = z;
    }
    // INTERIM: a one-shot effect plays and is destroyed when it has finished; nothing plays yet, so at once.
    static void StartAndAutoDestroy(CFxInstance* instance)
    {
        instance->Play();
        Destroy(instance);
    }
    void StopEmitting() { stopped = 1; }
    // INTERIM: stops emitting and is destroyed once its particles are gone; there are none yet, so at once.
    static void MarkForDestruction(CFxInstance* instance)
    {
        instance->StopEmitting();
        Destroy(instance);
    }
    // INTERIM: the effect held at a time of its life and given a velocity; both kept as set.
    float frozenTime = -1.0f;
    float velocity[3] = {};
    void FreezeAtTime(float t) { frozenTime = t; }
    // INTERIM: held at a time with an emission level 0..1 (the jetpack's nozzles); both kept as set.
    float emissionLevel = 1.0f;
    void FreezeAtTime(int32_t frozen, float level)
    {
        frozenTime = static_cast<float>(frozen);
        emissionLevel = level;
    }
    // INTERIM: emission in the effect's own space and a parent matrix the effect copies and keeps; kept as set.
    uint8_t localEmission = 0;
    uint8_t ownsParent = 0;
    void SetLocalEmission(bool on) { localEmission = on ? 1 : 0; }
    void OwnParentMatrix() { ownsParent = 1; }
    void SetParentMatrix(const SgMatrix* matrix) { parent = matrix; }
    void SetVelocity(float x, float y, float z)
    {
        velocity[0] = x;
        velocity[1] = y;
        velocity[2] = z;
    }
    // INTERIM: the switches of the effect's first four emitters; kept as set.
    uint8_t emitterOn[4] = {1, 1, 1, 1};
    void SetEmitterEnabled(int32_t emitter, bool on)
    {
        if (emitter >= 0 && emitter < 4)
            emitterOn[emitter] = on ? 1 : 0;
    }
    // INTERIM: the effect's strength 0..1; kept as set.
    float strength = 1.0f;
    void SetStrength(float s) { strength = s; }
    // INTERIM: one particle emitted through the effect (position, velocity, look, local flag, time offset, fixed
    // angle, light, light threshold); nothing is drawn yet, each particle is handed to the observer when one is set.
    struct Particle {
        const CFxInstance* effect;
        CVec3 position, velocity;
        CFxParticleParams params;
        float light;
    };
    inline static void (*ms_particleObserver)(const Particle& particle) = nullptr;
    void EmitParticle(const CVec3& position, const CVec3& velocity, const CFxParticleParams& params, int32_t localFlag,
                      float timeOffset, float fixedAngle, float light, float threshold) const
    {
        (void)localFlag, (void)timeOffset, (void)fixedAngle, (void)threshold;
        if (ms_particleObserver)
            ms_particleObserver(Particle{this, position, velocity, params, light});
    }
    static void Destroy(CFxInstance* instance);
    static int32_t LiveCount();
    // INTERIM: the effect follows a bone of the ped: the bone's matrix becomes its parent and the ped its owner,
    // which is kept as set.
    const CPedEntity* owner = nullptr;
    void AttachToPedBone(const CPedEntity* ped, int32_t bone);
};
