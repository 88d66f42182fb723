#include <benchmark/benchmark.h>

#include <cmath>

#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgStdKeyFrame.h"
#include "testkit/SceneEngine.h"

namespace {

constexpr int kBones = 32;

// The plug-ins every benchmark of this binary needs.
void AttachPlugins()
{
    SgAnimToolkitPluginAttach();
    SgAnimPluginAttach();
}

// A 32-bone skeleton (a spine with two branches) turned into node matrices and written to its bone frames' world
// matrices, as a skinned ped's clump does each frame.
void BM_HierarchyUpdate32Bones(benchmark::State& state)
{
    static testkit::SceneEngineScope engine(false, AttachPlugins);
    SgAnimHierarchy like = {};
    SgAnimNode nodes[kBones] = {};
    like.numNodes = kBones;
    like.nodes = nodes;
    for (int i = 0; i < kBones; i++)
        nodes[i] = {i, i, i == 10 || i == 20 ? SG_ANIM_NODE_PUSH : (i == 19 || i == 31 ? SG_ANIM_NODE_POP : 0), nullptr};
    SgAnimHierarchy* h = SgAnimHierarchyCreateLike(&like, SG_ANIM_HIERARCHY_UPDATE_LTM | SG_ANIM_HIERARCHY_LOCAL_SPACE,
                                                   static_cast<int32_t>(sizeof(SgStdInterpFrame)));
    SgFrame* root = SgFrameCreate();
    SgFrameSetAnimHierarchy(root, h);
    SgFrame* bones[kBones];
    for (int i = 0; i < kBones; i++) {
        bones[i] = SgFrameCreate();
        SgFrameAddChild(root, bones[i]);
        h->nodes[i].frame = bones[i];
        auto* key = static_cast<SgStdInterpFrame*>(SgAnimInterpolatorGetFrame(h->interpolator, i));
        const float a = 0.05f * float(i);
        key->q = {0, std::sin(a), 0, std::cos(a)};
        key->t = {0.1f, 0, 0.2f};
    }
    for (auto _ : state) {
        SgAnimHierarchyUpdateMatrices(h);
        benchmark::DoNotOptimize(h->matrices[kBones - 1].pos.x);
    }
    SgFrameDestroyHierarchy(root);
}
BENCHMARK(BM_HierarchyUpdate32Bones);

} // namespace
