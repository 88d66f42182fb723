#pragma once
#include <cstdint>

class CWorldEntity;
struct C2dEffect;

// INTERIM: the ped-attractor filter of PickRandomEffect; every effect is accepted.
struct CAttractorRegistry {
    static int32_t usedCount;   // attractors in use
    static bool AcceptsEffect(const C2dEffect*, const CWorldEntity*) { return true; }
    // INTERIM: whether the attractor takes another ped; no attractor queues exist yet, so none does.
    static bool HasRoom(const C2dEffect*, const CWorldEntity*) { return false; }
    // INTERIM: queues the ped at the attractor; no queues yet.
    static void Register(const C2dEffect*, const CWorldEntity*, CWorldEntity*, float) {}
};
