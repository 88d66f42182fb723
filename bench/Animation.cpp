/*
 * Holds three independent benchmarks of the animation path: sampling keyframe channels, deforming
 * vertices on the CPU, and building skinning matrices. Each generates its input before its timed
 * loop and releases it afterwards. The two skinning benchmarks share one engine, started on first
 * use, while the keyframe one works on a clip and channels alone.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimClip.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgWorld.h"
#include "testkit/SceneEngine.h"

namespace {

constexpr int kBones = 32;
constexpr int kKeys = 30;

// The plug-ins every benchmark of this binary needs.
void AttachPlugins()
{
    SgWorldPluginAttach();
    SgSkinPluginAttach();
}

// The function-local static starts the engine on the first call only, so either skinning benchmark
// can run alone or first, and repeated calls cost no second start.
testkit::SceneEngineScope& EnsureEngine()
{
    static testkit::SceneEngineScope engine(false, AttachPlugins);
    return engine;
}

// A looping 32-bone clip of 30 keys a bone, rotation and translation, evaluated per clump update.
void BM_KeyframeEvaluation32Bones(benchmark::State& state)
{
    CAnimClip clip;
    clip.AllocateSequences(kBones);
    for (int b = 0; b < kBones; b++) {
        CAnimSequence& seq = clip.sequences[b];
        seq.SetNumKeys(kKeys, true, false);
        for (int k = 0; k < kKeys; k++) {
            // h is half the turn about Y, so (0, sin h, 0, cos h) is a unit quaternion and
            // neighbouring keys are 0.1 radians apart.
            const float h = 0.05f * float(k + b);
            seq.Rotation(k) = CQuaternion(0, std::sin(h), 0, std::cos(h));
            seq.Time(k) = float(k) / 30.0f;
            seq.Translation(k) = CVec3(float(k), 0, 0);
        }
    }
    // Both calls come after the keys are filled in, since they work from the finished rotations
    // and times.
    clip.AlignQuaternions();
    clip.ComputeLength();
    std::vector<CAnimChannel> channels(kBones);
    for (int b = 0; b < kBones; b++) {
        // Channels only point at the sequences, so the clip must stay alive until the timed loop
        // is over.
        channels[b].sequence = &clip.sequences[b];
        channels[b].Seek(0.0f, true);
    }
    // One association on the stack drives all 32 channels without a clump. Its time step is set by
    // hand to 1/30 s, the spacing of the keys, so an advance covers about one key interval and the
    // clip, 29/30 s long, wraps about every 29 iterations.
    CAnimBlendAssociation drive;
    drive.flags = ANIM_ASSOC_PLAYING | ANIM_ASSOC_LOOPING;
    drive.timeStep = 1.0f / 30.0f;
    for (CAnimChannel& ch : channels)
        ch.association = &drive;
    CAnimChannelSample out;
    for (auto _ : state) {
        for (CAnimChannel& ch : channels) {
            ch.Advance(1.0f, &out);
            benchmark::DoNotOptimize(out);
        }
    }
    // One iteration advances the whole set of channels, so an item is a clump and not a bone.
    state.SetItemsProcessed(state.iterations());   // clumps
    clip.Destroy();
}
BENCHMARK(BM_KeyframeEvaluation32Bones);

// CPU skinning of a 5,000-vertex mesh with up to four weights a vertex over 32 bones.
void BM_CpuSkinning5000Vertices(benchmark::State& state)
{
    EnsureEngine();
    constexpr int kVertices = 5000;
    std::vector<SgSkinWeights> weights(kVertices);
    std::vector<uint32_t> indices(kVertices);
    std::vector<SgV3d> positions(kVertices), normals(kVertices), outP(kVertices), outN(kVertices);
    for (int v = 0; v < kVertices; v++) {
        // Four non-zero weights that sum to 1 give each vertex the full four-bone blend.
        weights[v] = {{0.4f, 0.3f, 0.2f, 0.1f}};
        indices[v] = 0;
        // Packs four bone indices into one word, a byte each with the first in the lowest byte.
        // Vertex 30 gets bones 30, 5, 12 and 19, packed as 0x130C051E. Steps of 7 modulo 32 keep
        // the four bones distinct.
        for (int k = 0; k < 4; k++)
            indices[v] |= static_cast<uint32_t>((v + k * 7) % kBones) << (8 * k);
        positions[v] = {float(v % 100), float(v / 100), 1.0f};
        normals[v] = {0, 0, 1};
    }
    // No inverse bone matrices are given; the loop passes finished matrices straight to the deform
    // call.
    SgSkin* skin = SgSkinCreate(kVertices, kBones, weights.data(), indices.data(), nullptr);
    std::vector<SgMatrix> matrices(kBones);
    const SgV3d axis = {0, 0, 1};
    for (int b = 0; b < kBones; b++) {
        SgMatrixSetIdentity(&matrices[b]);
        // The replacing rotation overwrites what the matrix held, so the position is assigned
        // after it.
        SgMatrixRotate(&matrices[b], &axis, float(b), SG_COMBINE_REPLACE);
        matrices[b].pos = {float(b), 0, 0};
    }
    for (auto _ : state) {
        SgSkinDeformVertices(skin, matrices.data(), positions.data(), normals.data(), outP.data(), outN.data(), 0,
                             kVertices);
        benchmark::DoNotOptimize(outP.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    SgSkinDestroy(skin);
}
BENCHMARK(BM_CpuSkinning5000Vertices);

// The per-frame skinning matrices of a 32-bone skin (inverse bone matrix by bone matrix by the atomic's inverse),
// recomputed every iteration as if every clump had its own hierarchy.
void BM_SkinningMatrices32Bones(benchmark::State& state)
{
    EnsureEngine();
    std::vector<SgMatrix> inverse(kBones);
    const SgV3d axis = {0, 1, 0};
    for (int b = 0; b < kBones; b++) {
        SgMatrixSetIdentity(&inverse[b]);
        // The inverse undoes the bone's height set below: bone 5 is moved by -5 here and by +5
        // there, and a turn about Y leaves that axis alone, so the product is a pure rotation.
        inverse[b].pos = {0, -float(b), 0};
    }
    const SgSkinWeights weight = {{1, 0, 0, 0}};
    const uint32_t index = 0;
    // One vertex bound to bone 0 is enough, because this benchmark computes matrices and deforms
    // nothing.
    SgGeometry* geometry = SgGeometryCreate(1, 0, 0);
    SgSkinGeometrySetSkin(geometry, SgSkinCreate(1, kBones, &weight, &index, inverse.data()));
    alignas(16) static SgMatrix bones[kBones];
    for (int b = 0; b < kBones; b++) {
        SgMatrixSetIdentity(&bones[b]);
        SgMatrixRotate(&bones[b], &axis, float(b) * 3.0f, SG_COMBINE_REPLACE);
        bones[b].pos = {0, float(b), 0};
    }
    // A hand-built hierarchy with just a count, flags and a matrix array. The atomic refers to
    // this stack object, so the atomic must be destroyed before the function returns.
    SgAnimHierarchy hierarchy = {};
    hierarchy.numNodes = kBones;
    hierarchy.flags = SG_ANIM_HIERARCHY_LOCAL_SPACE;
    hierarchy.matrices = bones;
    SgAtomic* atomic = SgAtomicCreate();
    SgAtomicSetGeometry(atomic, geometry, 0);
    SgSkinAtomicSetHierarchy(atomic, &hierarchy);
    for (auto _ : state) {
        // Drops the cached result so that the next call computes the matrices again; without it,
        // later iterations could time a mere cache lookup.
        SgSkinInvalidateMatrixCache();
        benchmark::DoNotOptimize(SgSkinAtomicGetSkinningMatrices(atomic));
    }
    state.SetItemsProcessed(state.iterations());   // clumps
    SgAtomicDestroy(atomic);
    SgGeometryDestroy(geometry);
}
BENCHMARK(BM_SkinningMatrices32Bones);

} // namespace
