// The program key lists ("scache_small.txt", read when the visual-quality row is set, else "scache_small_low.txt"):
// the input's first byte picks the row's value (bit 0), the rest is the list. Every key listed is generated, queued
// for building and drawn as the game prebuilds it, on the headless GL context; the cache is emptied after each
// input. The driver's compile and link of a program (some 5 ms, and a new draw pipeline for the JIT rasteriser) is
// not the list's reading: the queued sources are checked in its place, and the draws run on the rasteriser without
// a JIT.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Code/Core/MobileSettings.h"
#include "Code/render/EmuProgramGen.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqShader.h"
#include "Code/render/RqTarget.h"
#include "fuzz/FuzzSupport.h"

namespace {

// What the driver's build leaves of a program that has none of the uniforms: the sources taken and freed, every
// location absent, the build done. The sources must be whole texts of the generator's size.
void CheckedBuild(RqReader& r)
{
    auto* shader = static_cast<RqShader*>(r.Ptr());
    auto* fragment = static_cast<char*>(r.Ptr());
    auto* vertex = static_cast<char*>(r.Ptr());
    const uint32_t key = r.U32();
    if (!shader || !fragment || !vertex || !fragment[0] || !vertex[0] ||
        strnlen(fragment, kEmuSourceCapacity) >= kEmuSourceCapacity ||
        strnlen(vertex, kEmuSourceCapacity) >= kEmuSourceCapacity)
        __builtin_trap();
    GameFree(fragment);
    GameFree(vertex);
    shader->key = key;
    for (RqUniformSlot& u : shader->uniforms)
        u.location.store(-1);
    for (RqMatrixSlotData& m : shader->matrices)
        m.location.store(-1);
    shader->bonesLocation.store(-1);
    shader->buildState.store(RQ_BUILD_OK);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        setenv("GALLIUM_DRIVER", "softpipe", 0);
        if (!fuzz::RenderQueueRunning())
            return false;
        RqTargetSelect(RqTargetCreate(16, 16, 1, 1), 0);
        fuzz::FinishRenderQueue();
        gRenderQueue->handlers[rqBuildShader] = CheckedBuild;
        return true;
    }();
    if (!started || size < 1)
        return 0;
    fuzz::WriteDataFile("scache_small.txt", data + 1, size - 1);
    fuzz::WriteDataFile("scache_small_low.txt", data + 1, size - 1);
    CMobileSettings::rows[CMobileSettings::kVisualQuality].value = data[0] & 1;
    PrebuildListedPrograms();
    EmuProgramCacheReset();
    fuzz::FinishRenderQueue();
    return 0;
}
