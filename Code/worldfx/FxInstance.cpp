#include "Code/worldfx/FxInstance.h"

#include <cstdio>

namespace {
constexpr int32_t kSlots = 32;
CFxInstance g_instances[kSlots];
bool g_used[kSlots];
} // namespace

// INTERIM: effect instances without particles.
CFxInstance* CFxInstance::Create(const char* effectName, const SgMatrix*, const SgMatrix* parent)
{
    if (!effectName || !effectName[0])
        return nullptr;
    for (int32_t i = 0; i < kSlots; ++i) {
        if (g_used[i])
            continue;
        g_used[i] = true;
        CFxInstance& fx = g_instances[i];
        std::snprintf(fx.name, sizeof(fx.name), "%s", effectName);
        fx.parent = parent;
        fx.playing = 0;
        fx.stopped = 0;
        return &fx;
    }
    return nullptr;
}

// INTERIM: effect instances without particles.
void CFxInstance::Destroy(CFxInstance* instance)
{
    for (int32_t i = 0; i < kSlots; ++i)
        if (&g_instances[i] == instance)
            g_used[i] = false;
}

// INTERIM: effect instances without particles.
int32_t CFxInstance::LiveCount()
{
    int32_t n = 0;
    for (bool u : g_used)
        n += u;
    return n;
}
