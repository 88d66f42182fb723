#pragma once

class CWorldEntity;
struct CModelEffect;

// INTERIM: the ped-attractor filter of PickRandomEffect; every effect is accepted.
struct CAttractorRegistry {
    static bool AcceptsEffect(const CModelEffect*, const CWorldEntity*) { return true; }
};
