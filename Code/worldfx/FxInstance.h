#pragma once
#include <cstdint>

struct SgMatrix;

// INTERIM: a particle effect instance made by name; it keeps its play state and emits nothing.
struct CFxInstance {
    char name[32];
    const SgMatrix* parent;
    uint8_t playing;
    uint8_t stopped;

    // A new instance, or null when the name is empty or every slot is taken.
    static CFxInstance* Create(const char* effectName, const SgMatrix* placement, const SgMatrix* parent);
    void Play() { playing = 1; }
    void StopEmitting() { stopped = 1; }
    static void Destroy(CFxInstance* instance);
    static int32_t LiveCount();
};
