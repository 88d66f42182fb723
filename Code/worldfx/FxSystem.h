#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct SgMatrix;
struct C2dEffect;
class CWorldEntity;

class CFxSystem {
public:
    // INTERIM: the effects system start; nothing is loaded yet.
    static void Init() {}
    // INTERIM: particle effects attached to an entity; none are started yet.
    static void StartEntityEffect(CWorldEntity*, const char*, const C2dEffect*, const SgMatrix*) {}
    static void StopEntityEffects(CWorldEntity*) {}
    // INTERIM: particles of the water-splash and wake systems; none are drawn, the emissions are counted.
    inline static int32_t splashParticles = 0, wakeParticles = 0;
    static void EmitWaterSplash(const CVec3&, const CVec3&, float, float) { ++splashParticles; }
    static void EmitWake(const CVec3&, float) { ++wakeParticles; }
    static void Update(float step);
    static void Render();
    static void ResetInstances();
    static void Shutdown();
    // The effects quality option (0, 1 or 2), read and set by the options and the settings file.
    inline static int32_t effectsQuality = 0;
    static int32_t GetEffectsQuality() { return effectsQuality; }
    static void SetEffectsQuality(int32_t quality) { effectsQuality = quality; }
    // INTERIM: blood at a point; only counted.
    inline static int32_t bloodEmitted = 0;
    static void EmitBlood(const CVec3&, const CVec3&, int32_t, float) { ++bloodEmitted; }
    // INTERIM: single particles of the named particle systems (drips, rain splashes, dust); only counted by kind.
    enum { PARTICLE_DRIP = 0, PARTICLE_RAIN_SPLASH = 1, PARTICLE_DUST = 2, PARTICLE_BUBBLE = 3, PARTICLE_KINDS = 4 };
    inline static int32_t particlesEmitted[PARTICLE_KINDS] = {};
    static void EmitParticle(int32_t kind, const CVec3&, const CVec3&, float)
    {
        if (kind >= 0 && kind < PARTICLE_KINDS)
            ++particlesEmitted[kind];
    }
    // INTERIM: the big water splash at a point and the small one at a foot; only counted.
    inline static int32_t bigSplashes = 0;
    inline static int32_t smallSplashes = 0;
    static void BigWaterSplash(const CVec3&) { ++bigSplashes; }
    static void SmallWaterSplash(const CVec3&) { ++smallSplashes; }
    // INTERIM: the effects system's switch that stops dust at the feet; off.
    inline static uint8_t dustSwitch = 0;
    // INTERIM: sparks; only counted.
    inline static int32_t sparksEmitted = 0;
    // INTERIM: two puffs of impact dust at a point; only counted.
    inline static int32_t impactDust = 0;
    static void EmitImpactDust(const CVec3&, const CVec3&) { ++impactDust; }
    static void EmitSparks(const CVec3&, const CVec3&, int32_t, int32_t, float, const CVec3&, float, float)
    {
        ++sparksEmitted;
    }
};
