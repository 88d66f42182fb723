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
    static void Update(float step);
    static void Render();
    static void ResetInstances();
    static void Shutdown();
    // INTERIM: sparks; only counted.
    inline static int32_t sparksEmitted = 0;
    static void EmitSparks(const CVec3&, const CVec3&, int32_t, int32_t, float, const CVec3&, float, float)
    {
        ++sparksEmitted;
    }
};
