#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

namespace PhysicsEffectsInterim {
// INTERIM: CFxSystem::EmitSparks; counts the sparks asked for.
inline int32_t sparksEmitted = 0;
inline void EmitSparks(const CVec3&, const CVec3&, int32_t, int32_t, float, const CVec3&, float, float)
{
    ++sparksEmitted;
}
// INTERIM: CGlass::ShatterObject and CGlass::CrackObject: no glass effects.
inline void ShatterObject(CWorldEntity*, float, const CVec3&, const CVec3&) {}
inline void CrackObject(CWorldEntity*, float) {}
// INTERIM: HydrantEffect::Start: no effect.
inline void StartHydrant(const CVec3&) {}
// INTERIM: CEnvironmentCycle light queries: the third colour triple times its brightness (0) and the two mixing
// colours (white).
inline float QueryLightSum() { return 0.0f; }
inline float MixColourSum1() { return 765.0f; }
inline float MixColourSum2() { return 765.0f; }
} // namespace PhysicsEffectsInterim
