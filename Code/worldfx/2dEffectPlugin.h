#pragma once
#include <cstdint>

struct C2dEffect;
struct SgAtomic;

class C2dEffectPlugin {
public:
    static int32_t Attach();
};

// INTERIM: the geometry 2D-effect data (count and records) of an atomic; no geometry carries any yet.
inline int32_t AtomicGet2dEffectCount(SgAtomic*) { return 0; }
inline C2dEffect* AtomicGet2dEffect(SgAtomic*, int32_t) { return nullptr; }
