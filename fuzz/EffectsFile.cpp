// The effects definition file, read into a fresh effects pool; every key track loaded is then evaluated and
// integrated at a few times, and every emitter's emission and render modifiers applied, as emission and drawing do.
#include <cstdint>
#include <cstring>

#include "Code/Core/FileAccess.h"
#include "Code/worldfx/FxDefinitions.h"
#include "fuzz/FuzzSupport.h"

namespace {

void WalkTracks(const CFxEffectBlueprint& blueprint)
{
    static const float kTimes[] = {-1.0f, 0.0f, 0.5f, 1.0f, 3.7f, 300.0f};
    float out[16];
    for (int32_t e = 0; e < blueprint.primitiveCount; ++e) {
        const CFxModifierList& list = blueprint.emitters[e]->modifiers;
        for (float t : kTimes) {
            CFxEmissionInfo emission;
            list.ApplyEmission(0, emission, t, 0.02f, blueprint.length);
            CFxRenderInfo render;
            list.ApplyRender(render, t, 0.5f, blueprint.length);
        }
        for (int32_t m = 0; m < list.count; ++m) {
            const CFxKeyTrack& track = *list.modifiers[m]->track;
            if (track.channelCount <= 0)
                continue;
            for (float t : kTimes) {
                track.Evaluate(t, out);
                track.Integrate(0, t, 0.02f);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzz::SceneStarted(false))
        return 0;
    fuzz::WriteDataFile("models/fuzz.fxp", data, size);
    CFileAccess::SelectDataFolder("");
    OsFile* file = CFileAccess::Open("models\\fuzz.fxp", "r");
    if (!file)
        return 0;
    // One zeroed pool block for the process, lent to each input's core and zeroed again as far as it was used:
    // a fresh block per input costs more than the read.
    static CFxMemoryPool* const pool = [] {
        auto* p = new CFxMemoryPool;
        p->Init();
        return p;
    }();
    CFxCore core;
    core.pool = *pool;
    if (core.ReadDefinitions(file)) {
        for (CIntrusiveListNode* node = core.blueprints.head; node; node = node->next)
            WalkTracks(*reinterpret_cast<CFxEffectBlueprint*>(node));
    }
    CFileAccess::Close(file);
    const int32_t used = core.pool.used;
    core.pool = CFxMemoryPool{};
    core.Shutdown();
    std::memset(pool->base, 0, static_cast<size_t>(used));
    return 0;
}
