#pragma once
#include <cstdint>

class CWorldEntity;
struct C2dEffect;

// INTERIM: the ped-attractor filter of PickRandomEffect; every effect is accepted.
struct CAttractorRegistry {
    static int32_t usedCount;   // attractors in use
    static bool AcceptsEffect(const C2dEffect*, const CWorldEntity*) { return true; }
};
