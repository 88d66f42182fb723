/*
 * Times one clump update that blends eleven looping clips over a chain of 32 bone frames. The
 * setup generates the clips, wraps each in an association through a template and hands the
 * associations to the clump, so the loop measures only the update. The associations point into the
 * clips and the clump writes root motion into a local array, so the clump has to be destroyed
 * before either goes away.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <vector>

#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"

namespace {

constexpr int kBones = 32;
constexpr int kAssociations = 11;
constexpr int kKeys = 30;

// The plug-ins every benchmark of this binary needs.
void AttachPlugins()
{
    SgAnimToolkitPluginAttach();
    AnimClumpPluginAttach();
}

// A frame clump of 32 bones in a chain with 11 looping associations (one moving the root), updated each frame.
void BM_AnimClumpUpdate11Associations32Bones(benchmark::State& state)
{
    // Being static, the engine starts once and survives repeated calls of this function by the
    // benchmark library.
    static testkit::SceneEngineScope engine(true, AttachPlugins);
    CAnimClipCache::Init();
    SgClump* clump = SgClumpCreate();
    SgFrame* parent = SgFrameCreate();
    SgClumpSetFrame(clump, parent);
    // Each new frame becomes the parent of the next, giving a chain 32 deep below the clump's own
    // frame.
    for (int b = 0; b < kBones; b++) {
        SgFrame* f = SgFrameCreate();
        SgFrameAddChild(parent, f);
        parent = f;
    }
    AnimClumpInitialise(clump);
    float motion[3] = {};
    AnimClumpGetState(clump)->rootMotion = motion;

    // A deque keeps its elements in place as it grows. The associations hold pointers to the clips
    // and their sequences, which a growing vector would leave dangling.
    std::deque<CAnimClip> clips;
    for (int a = 0; a < kAssociations; a++) {
        CAnimClip& clip = clips.emplace_back();
        clip.AllocateSequences(kBones);
        for (int b = 0; b < kBones; b++) {
            CAnimSequence& seq = clip.sequences[b];
            seq.SetNumKeys(kKeys, true, false);
            for (int k = 0; k < kKeys; k++) {
                const float h = 0.05f * float(k + a + b);
                seq.Rotation(k) = CQuaternion(0, std::sin(h), 0, std::cos(h));
                // Clip a is 1 + 0.1a times as long as clip 0: the last key falls at 0.97 s for
                // clip 0 and 1.93 s for clip 10, so the loops wrap on different frames.
                seq.Time(k) = float(k) / 30.0f * (1.0f + 0.1f * float(a));
                seq.Translation(k) = CVec3(0, float(k) * 0.01f, 0);
            }
        }
        clip.AlignQuaternions();
        clip.ComputeLength();
        CAnimAssocTemplate t;
        t.Init(clump, &clip);
        for (int b = 0; b < kBones; b++)
            t.sequences[b] = &clip.sequences[b];
        // Clip 0 moves the root, clips 1, 4, 7 and 10 are partial, and 2, 5 and 8 are
        // movement-synced, so one update meets each kind.
        t.flags = ANIM_ASSOC_PLAYING | ANIM_ASSOC_LOOPING | (a == 0 ? ANIM_ASSOC_MOVES_ROOT : 0) |
                  (a % 3 == 1 ? ANIM_ASSOC_PARTIAL : 0) | (a % 3 == 2 ? ANIM_ASSOC_MOVEMENT_SYNC : 0);
        auto* assoc = new CAnimBlendAssociation(t);
        assoc->blendAmount = 1.0f / kAssociations;
        assoc->Start(0.0f);
        AnimClumpAddAssociation(clump, assoc);
    }
    for (auto _ : state) {
        AnimClumpUpdate(clump, true, 1.0f / 30.0f);
        benchmark::DoNotOptimize(motion);
    }
    state.SetItemsProcessed(state.iterations());   // clump updates
    SgClumpDestroy(clump);
    for (CAnimClip& c : clips)
        c.Destroy();
    CAnimClipCache::Shutdown();
}
BENCHMARK(BM_AnimClumpUpdate11Associations32Bones);

} // namespace
