// One frame of the effects core (Update and Render) with 1000 live particles over 20 effects with typical modifier
// lists, against a plain loop that moves 1000 points and writes two triangles each into the same particle batch, so
// the ratio is what the modifiers, the lists and the quad set-up add.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/SineTable.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "OS/OsFile.h"
#include "testkit/EffectsFileWriter.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"

namespace {

// The particles are shared out by integer division, 1000 / 20 = 50 per effect. Keep kParticles a
// multiple of kEffects: 1010 would still emit 50 each and the live count would fall short of
// kParticles.
constexpr int32_t kEffects = 20;
constexpr int32_t kParticles = 1000;

// Each value becomes a channel of its own, in the order given, with two keys: the value at time 0
// and half of it at time 1. A size of 0.3 is therefore keyed to reach 0.15, so the modifiers have
// a changing curve to evaluate.
testkit::FxModifierDef Constant(const char* label, std::vector<float> values)
{
    testkit::FxModifierDef m;
    m.label = label;
    for (float v : values) {
        testkit::FxChannelDef c;
        c.keys = {{0.0f, v}, {1.0f, v * 0.5f}};
        m.channels.push_back(c);
    }
    return m;
}

// The engine scope and the folders are declared first, so they exist before the constructor body
// runs and outlive the Shutdown call in the destructor.
struct Scene {
    testkit::SceneEngineScope engine;
    testkit::TempFolders folders;
    std::vector<CFxEffectInstance*> effects;
    std::vector<CVec3> points, velocities;

    Scene()
    {
        InitSineTable();
        folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
        CFxSystem::SetEffectsQuality(2);
        std::vector<testkit::FxSystemDef> systems;
        for (int32_t i = 0; i < kEffects; ++i) {
            testkit::FxSystemDef s;
            s.name = "bench_" + std::to_string(i);
            s.playMode = 1;
            testkit::FxEmitterDef e;
            // The emission rate is keyed 0 at both ends, since half of 0 is still 0; the particles
            // are emitted by hand below to give a known number.
            e.modifiers = {Constant("FX_INFO_EMRATE_DATA:", {0.0f}), Constant("FX_INFO_EMLIFE_DATA:", {200.0f, 0.0f}),
                           Constant("FX_INFO_NOISE_DATA:", {0.5f}), Constant("FX_INFO_FORCE_DATA:", {0.0f, 0.0f, -1.0f}),
                           Constant("FX_INFO_FRICTION_DATA:", {0.99f}),
                           Constant("FX_INFO_ROTSPEED_DATA:", {10.0f, 20.0f, 10.0f, 20.0f}),
                           Constant("FX_INFO_COLOUR_DATA:", {200.0f, 180.0f, 160.0f, 255.0f}),
                           Constant("FX_INFO_SIZE_DATA:", {0.3f, 0.3f, 0.1f, 0.1f})};
            s.emitters = {e};
            systems.push_back(s);
        }
        folders.WriteData("models/effects.fxp", testkit::WriteEffectsFile(systems));
        // The effects file was written after the first reset, so the index is reset again before
        // the file is opened.
        OsBundleIndexReset();
        gFxCore.Init();
        // A failed open is not reported here. It surfaces in the benchmark's live particle check,
        // which then skips the run.
        if (OsFile* file = CFileAccess::Open("models\\effects.fxp", "r")) {
            gFxCore.ReadDefinitions(file);
            CFileAccess::Close(file);
        }
        const CFxParticleParams params;
        for (int32_t i = 0; i < kEffects; ++i) {
            // The name has to match the one given to the definition in the loop above, "bench_0"
            // to "bench_19".
            CFxEffectInstance* effect = gFxCore.CreateEffectByName(("bench_" + std::to_string(i)).c_str(),
                                                                   CVec3(static_cast<float>(i), 20.0f, 0.0f), nullptr,
                                                                   true);
            if (!effect)
                continue;
            effects.push_back(effect);
            for (int32_t k = 0; k < kParticles / kEffects; ++k)
                effect->EmitParticle(CVec3(static_cast<float>(i), 20.0f + static_cast<float>(k) * 0.1f, 0.0f),
                                     CVec3(0.1f, 0.2f, 1.0f), params, 0, 0.0f, -1.0f, 1.0f, 0.6f);
        }
        // The baseline's points lie on a grid 50 wide: point 137 starts at x = 37, z = 2.
        for (int32_t i = 0; i < kParticles; ++i) {
            points.emplace_back(static_cast<float>(i % 50), 20.0f, static_cast<float>(i / 50));
            velocities.emplace_back(0.1f, 0.2f, 1.0f);
        }
    }
    ~Scene() { gFxCore.Shutdown(); }
};

void BM_FxCoreFrame(benchmark::State& state)
{
    Scene scene;
    // An effect that could not be created leaves the count 50 short, and the ratio would then
    // compare unequal work.
    if (gFxCore.LiveParticleCount() != kParticles) {
        state.SkipWithError("the particles were not made");
        return;
    }
    const uint8_t colour[4] = {200, 180, 160, 255};
    static constexpr float kUv[6] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    const float dt = 0.0001f;
    bench::AgainstBaseline(
        state, kParticles,
        [&] {
            // Both sides run ten frames per call, so the ratio still stands for one frame against
            // one.
            for (int32_t n = 0; n < 10; ++n) {
                gFxCore.Update(nullptr, dt);
                gFxCore.Render(nullptr);
            }
        },
        [&] {
            for (int32_t n = 0; n < 10; ++n) {
                CFxParticleBatch& batch = gFxParticleBatch;
                batch.Begin(nullptr, nullptr, 1);
                for (int32_t i = 0; i < kParticles; ++i) {
                    // Taken by reference, so the points keep moving from frame to frame and from
                    // call to call.
                    CVec3& p = scene.points[static_cast<size_t>(i)];
                    p += scene.velocities[static_cast<size_t>(i)] * dt;
                    // Corners of a 0.3 by 0.3 square in the x-z plane around the point. The
                    // triangles share the diagonal a-b, and the second takes it reversed so that
                    // both wind the same way.
                    const CVec3 a = p + CVec3(-0.15f, 0.0f, 0.15f), b = p + CVec3(0.15f, 0.0f, -0.15f);
                    const CVec3 c = p + CVec3(0.15f, 0.0f, 0.15f), d = p + CVec3(-0.15f, 0.0f, -0.15f);
                    batch.AddTriangle(colour, a, b, c, kUv);
                    batch.AddTriangle(colour, b, a, d, kUv);
                }
                batch.Flush();
            }
        });
}
BENCHMARK(BM_FxCoreFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
