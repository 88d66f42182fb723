#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/peds/PedEntityInterim.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

SgQuat FromAngles(float x, float y, float z)
{
    const float a[3] = {x, y, z};
    return IkAnglesToQuat(a);
}

// A ped whose skeleton is the spine-to-head run of bones 2, 3, 4, 5 over a base bone 1, each bone 0.2 above its
// parent, with its IK flag set and its bones updated this frame.
class PedIkTest : public SceneTest {
protected:
    static constexpr int32_t kBones = 5;
    const int32_t kIds[kBones] = {1, 2, 3, 4, 5};

    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
    }

    void SetUp() override
    {
        SceneTest::SetUp();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CPedIkRequests::Reset();
        m_clump = SgClumpCreate();
        m_frame = SgFrameCreate();
        SgClumpSetFrame(m_clump, m_frame);
        m_nodes.resize(kBones);
        m_matrices.resize(kBones);
        for (int32_t i = 0; i < kBones; ++i) {
            m_nodes[i] = {kIds[i], i, 0, nullptr};
            m_matrices[i] = SgMatrix{};
            m_matrices[i].right = {1, 0, 0};
            m_matrices[i].up = {0, 1, 0};
            m_matrices[i].at = {0, 0, 1};
            m_matrices[i].pos = {0, 0, 0.2f * static_cast<float>(i)};
        }
        m_hierarchy.numNodes = kBones;
        m_hierarchy.nodes = m_nodes.data();
        m_hierarchy.matrices = m_matrices.data();
        ASSERT_EQ(SgFrameSetAnimHierarchy(m_frame, &m_hierarchy), 1);
        std::vector<CVec3> rest(kBones, CVec3(0, 0, 0.2f));
        m_frames.assign(kBones * 7, 0.0f);
        for (int32_t i = 0; i < kBones; ++i) {
            m_frames[i * 7 + 3] = 1.0f;
            m_frames[i * 7 + 6] = 0.2f;
        }
        m_state = AnimClumpInitialiseSkinned(m_clump, kBones, kIds, rest.data(), m_frames.data(), 28);
        ASSERT_NE(m_state, nullptr);
        m_state->slots[0].flags |= ANIM_SLOT_UPDATED;
        m_ped = new CPedEntity();
        m_ped->m_renderObject = reinterpret_cast<SgObject*>(m_clump);
        m_ped->SetPedFlag(5, true);
    }

    void TearDown() override
    {
        CPedIkRequests::Shutdown();
        m_ped->m_renderObject = nullptr;
        delete m_ped;
        SgFrameSetAnimHierarchy(m_frame, nullptr);
        SgClumpDestroy(m_clump);
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        SceneTest::TearDown();
    }

    CIkChain* HeadChain(float tx, float ty, float tz)
    {
        return CPedIkRequests::AddChain("test", 0, m_ped, 5, 3, nullptr, -1, 0.0f, 0.2f, 0.0f, tx, ty, tz, 1.0f);
    }

    SgQuat Animated(int32_t bone) const
    {
        const float* f = &m_frames[static_cast<size_t>(bone - 1) * 7];
        return {f[0], f[1], f[2], f[3]};
    }

    SgClump* m_clump = nullptr;
    SgFrame* m_frame = nullptr;
    SgAnimHierarchy m_hierarchy{};
    std::vector<SgAnimNode> m_nodes;
    std::vector<SgMatrix> m_matrices;
    std::vector<float> m_frames;
    CClumpAnimState* m_state = nullptr;
    CPedEntity* m_ped = nullptr;
};

TEST(PedIkLimits, AnglesAreClampedToTheirBoneRanges)
{
    struct Case {
        int32_t bone;
        float in[3];
        float out[3];
    } cases[] = {
        // Inside every range: unchanged.
        {2, {10, -5, 20}, {10, -5, 20}},
        // Spine: x beyond +30 around a rest of 2.1.
        {2, {60, 0, 0}, {32.1f, 0, 0}},
        // Head: tilts beyond 65 stop at rest + 65; at 45 or more the turn is held at rest z.
        {5, {80, 0, 30}, {63.2f, 0, -7.3f}},
        {5, {50, 0, -40}, {50, 0, -7.3f}},
        // Head: at a tilt of 22.5 the turn range halves around its rest.
        {5, {22.5f, 0, 40}, {22.5f, 0, -7.3f + 22.5f}},
        // Neck: no range at all, held at its rest.
        {4, {20, -10, 15}, {0, 0, 0}},
        // Upper arm: y only above its rest (up to 70), z from -103 to 32.
        {22, {-5.4f, -80, -150}, {-5.4f, -45, -103}},
    };
    for (const Case& c : cases) {
        const CIkBoneLimits* row = IkFindBoneLimits(c.bone);
        ASSERT_NE(row, nullptr) << c.bone;
        CIkBoneNode node{};
        node.boneId = c.bone;
        node.SetLimits(*row);
        node.rotation = FromAngles(c.in[0], c.in[1], c.in[2]);
        node.ApplyLimits();
        float a[3];
        IkQuatToAngles(node.rotation, a);
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_NEAR(a[k], c.out[k], 0.05f) << "bone " << c.bone << " axis " << k;
    }
    EXPECT_EQ(IkFindBoneLimits(9), nullptr);
    EXPECT_EQ(IkFindBoneLimits(-1), nullptr);
}

TEST_F(PedIkTest, HeadChainTurnsTowardTheTargetWithinItsLimits)
{
    CIkChain* chain = HeadChain(3.0f, 3.0f, 0.8f);
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->nodeCount, 2);   // head and neck; the base bone has no node
    EXPECT_EQ(chain->nodes[0]->boneId, 5);
    EXPECT_EQ(chain->nodes[1]->boneId, 4);
    EXPECT_EQ(CPedIkBones::FreeCount(), CPedIkBones::kPoolSize - 2);

    // Blend 0: the solve runs but the animated bones keep their rotations.
    CPedIkRequests::UpdateAll();
    EXPECT_FLOAT_EQ(Animated(5).w, 1.0f);

    chain->SetBlend(1.0f);
    for (int32_t i = 0; i < 20; ++i)
        CPedIkRequests::UpdateAll();
    const SgQuat head = Animated(5);
    EXPECT_LT(head.w, 0.99f);   // the head has turned
    float a[3];
    IkQuatToAngles(head, a);
    EXPECT_GE(a[0], -66.8f - 0.05f);
    EXPECT_LE(a[0], 63.2f + 0.05f);
    EXPECT_GE(a[1], -15.5f - 0.05f);
    EXPECT_LE(a[1], 14.5f + 0.05f);
    // The neck has no range: it stays at rest.
    IkQuatToAngles(Animated(4), a);
    for (float v : a)
        EXPECT_NEAR(v, 0.0f, 0.05f);

    CPedIkRequests::RemoveChain(chain);
    EXPECT_EQ(CPedIkBones::FreeCount(), CPedIkBones::kPoolSize);
    EXPECT_EQ(CPedIkRequests::ActiveCount(), 0);
}

TEST_F(PedIkTest, HalfBlendEndsHalfwayBetweenAnimatedAndSolved)
{
    CIkChain* chain = HeadChain(3.0f, 3.0f, 0.8f);
    ASSERT_NE(chain, nullptr);
    chain->SetBlend(0.5f);
    CPedIkRequests::UpdateAll();
    const SgQuat solved = chain->nodes[0]->rotation;
    const SgQuat blended = Animated(5);
    // Halfway along the arc from identity: half the solved angle about the same axis.
    const float solvedAngle = 2.0f * std::acos(std::fmin(1.0f, std::fabs(solved.w)));
    const float blendedAngle = 2.0f * std::acos(std::fmin(1.0f, std::fabs(blended.w)));
    EXPECT_GT(solvedAngle, 0.01f);
    EXPECT_NEAR(blendedAngle, solvedAngle * 0.5f, 1e-3f);
}

TEST_F(PedIkTest, BuildIsRefusedAndHoldsNothing)
{
    // A bone of the walk without a table row.
    EXPECT_EQ(CPedIkRequests::AddChain("test", 0, m_ped, 9, 3, nullptr, -1, 0, 0.2f, 0, 0, 5, 1, 1), nullptr);
    // The node pool runs out half way through the walk.
    std::vector<CIkBoneNode*> taken;
    while (CPedIkBones::FreeCount() > 1)
        taken.push_back(CPedIkBones::Take());
    EXPECT_EQ(HeadChain(3.0f, 3.0f, 0.8f), nullptr);
    EXPECT_EQ(CPedIkBones::FreeCount(), 1);
    for (CIkBoneNode* n : taken)
        CPedIkBones::Give(n);
    // Without the ped's IK flag, or before its bones were updated.
    m_ped->SetPedFlag(5, false);
    EXPECT_EQ(HeadChain(3.0f, 3.0f, 0.8f), nullptr);
    m_ped->SetPedFlag(5, true);
    m_state->slots[0].flags &= static_cast<uint8_t>(~ANIM_SLOT_UPDATED);
    EXPECT_EQ(HeadChain(3.0f, 3.0f, 0.8f), nullptr);
    m_state->slots[0].flags |= ANIM_SLOT_UPDATED;
    EXPECT_EQ(CPedIkRequests::ActiveCount(), 0);
    EXPECT_EQ(CPedIkBones::FreeCount(), CPedIkBones::kPoolSize);

    // All 32 chains in use: the next request gets none.
    for (int32_t i = 0; i < CPedIkRequests::kMaxChains; ++i)
        ASSERT_NE(CPedIkRequests::AddChain("test", 0, m_ped, 5, 4, nullptr, -1, 0, 0.2f, 0, 0, 5, 1, 1), nullptr);
    EXPECT_EQ(CPedIkRequests::AddChain("test", 0, m_ped, 5, 4, nullptr, -1, 0, 0.2f, 0, 0, 5, 1, 1), nullptr);
}

} // namespace
