#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/camera/GameCamera.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/tasks/IkTasks.h"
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

namespace {

// Requests go through the IK task in the ped's secondary slot 5.
class PedIkRequestTest : public PedIkTest {
protected:
    void SetUp() override
    {
        PedIkTest::SetUp();
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CGameCamera::views[0].mode = 0;
    }
    void TearDown() override
    {
        m_ped->mind->taskManager.Clear();   // deletes the tasks, which give back their chains
        EXPECT_EQ(CPedIkRequests::ActiveCount(), 0);
        CGameCamera::views[0].mode = 0;
        PedIkTest::TearDown();
    }
    bool LookAt(CWorldEntity* target, uint8_t priority, uint8_t torso, int32_t timeMs = -1, bool force = false)
    {
        return CPedIkRequests::RequestLookAt("test", m_ped, target, timeMs, -1, nullptr, torso, 100, priority, 1.0f,
                                             force);
    }
    CTaskIkLookAt* Running()
    {
        auto* ik = static_cast<CTaskIkController*>(m_ped->mind->taskManager.GetSecondary(5));
        return ik ? static_cast<CTaskIkLookAt*>(ik->GetSubTask(0)) : nullptr;
    }
};

TEST_F(PedIkRequestTest, LookAtIsCreatedThenUpdatedOrRefusedByPriorityAndTorso)
{
    CPedEntity a, b;
    ASSERT_TRUE(LookAt(&a, 2, 1));
    ASSERT_NE(Running(), nullptr);
    EXPECT_TRUE(CPedIkRequests::HasLookAt(m_ped));
    EXPECT_EQ(CPedIkRequests::GetLookAtTarget(m_ped), &a);
    ASSERT_NE(Running()->state.chain, nullptr);
    EXPECT_EQ(CPedIkRequests::ActiveCount(), 1);

    // A lower priority leaves the running look-at as it is.
    EXPECT_FALSE(LookAt(&b, 1, 1));
    EXPECT_EQ(CPedIkRequests::GetLookAtTarget(m_ped), &a);
    // Equal priority takes the new target, on the chain too.
    EXPECT_TRUE(LookAt(&b, 2, 1));
    EXPECT_EQ(CPedIkRequests::GetLookAtTarget(m_ped), &b);
    EXPECT_EQ(Running()->state.chain->targetEntity, &b);
    // Without the torso while the running one uses it: the running one stops over 250 ms, its unlimited time 0.
    EXPECT_TRUE(LookAt(&a, 3, 0));
    EXPECT_EQ(CPedIkRequests::GetLookAtTarget(m_ped), &b);
    EXPECT_TRUE(Running()->state.stopping);
    EXPECT_EQ(Running()->state.blendOutMs, 250);
    EXPECT_EQ(Running()->state.timeMs, 0);

    CPedIkRequests::CancelLookAt(m_ped, 500);
    EXPECT_EQ(Running()->state.blendOutMs, 500);
}

TEST_F(PedIkRequestTest, LookAtIsRefusedFarFromTheCameraForFlaggedOrDeadPeds)
{
    CPedEntity target;
    m_ped->SetPosition(CVec3(21.0f, 0.0f, 0.0f));
    EXPECT_FALSE(CPedIkRequests::CanLookAt(m_ped));
    EXPECT_FALSE(LookAt(&target, 0, 0));
    EXPECT_TRUE(LookAt(&target, 0, 0, -1, true));   // forced
    CGameCamera::views[0].mode = 7;
    EXPECT_TRUE(CPedIkRequests::CanLookAt(m_ped));
    m_ped->SetPosition(CVec3(19.0f, 0.0f, 0.0f));
    CGameCamera::views[0].mode = 0;
    EXPECT_TRUE(CPedIkRequests::CanLookAt(m_ped));

    // Flag 0x40 refuses and stops the running look-at.
    m_ped->SetPedFlag(6, true);
    EXPECT_FALSE(CPedIkRequests::CanLookAt(m_ped));
    EXPECT_TRUE(Running()->state.stopping);
    m_ped->SetPedFlag(6, false);
    m_ped->SetPedFlag(12, true);
    EXPECT_FALSE(CPedIkRequests::CanLookAt(m_ped));
    m_ped->SetPedFlag(12, false);
    m_ped->pedState = 55;
    EXPECT_FALSE(CPedIkRequests::CanLookAt(m_ped));
    m_ped->pedState = 0;

    // No mind, no task: refused without harm.
    CPedMind* mind = m_ped->mind;
    m_ped->mind = nullptr;
    EXPECT_FALSE(LookAt(&target, 0, 0, -1, true));
    EXPECT_FALSE(CPedIkRequests::HasLookAt(m_ped));
    m_ped->mind = mind;
}

TEST_F(PedIkRequestTest, EachArmPointsThroughItsOwnSubTask)
{
    CPedEntity target;
    const SgV3d offset{0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(CPedIkRequests::RequestPointArm("test", 1, m_ped, &target, -1, &offset, 1000, 1.0f, 999.0f));
    EXPECT_TRUE(CPedIkRequests::HasPointArm(1, m_ped));
    EXPECT_FALSE(CPedIkRequests::HasPointArm(0, m_ped));
    auto* ik = static_cast<CTaskIkController*>(m_ped->mind->taskManager.GetSecondary(5));
    auto* task = static_cast<CTaskIkPointArm*>(ik->GetSubTask(2));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->arm, 1);
    EXPECT_EQ(task->state.offset.z, 1.0f);
    // The arm bones are not in this skeleton: no chain, so not pointing.
    EXPECT_FALSE(CPedIkRequests::IsPointing(m_ped, 2));

    // A second request updates the same sub-task.
    EXPECT_TRUE(CPedIkRequests::RequestPointArm("test", 1, m_ped, nullptr, -1, nullptr, 500, 2.0f, 999.0f));
    EXPECT_EQ(ik->GetSubTask(2), task);
    EXPECT_EQ(task->state.target, nullptr);
    EXPECT_EQ(task->state.speed, 2.0f);
    CPedIkRequests::CancelPointArm(1, m_ped, 100);
    EXPECT_TRUE(task->state.stopping);

    // A maximum distance below 999 keeps far peds from pointing.
    m_ped->SetPosition(CVec3(30.0f, 0.0f, 0.0f));
    EXPECT_FALSE(CPedIkRequests::RequestPointArm("test", 0, m_ped, &target, -1, nullptr, 1000, 1.0f, 25.0f));
    EXPECT_TRUE(CPedIkRequests::RequestPointArm("test", 0, m_ped, &target, -1, nullptr, 1000, 1.0f, 35.0f));
    EXPECT_FALSE(CPedIkRequests::RequestPointArm("test", 2, m_ped, &target, -1, nullptr, 1000, 1.0f, 999.0f));
}

} // namespace
