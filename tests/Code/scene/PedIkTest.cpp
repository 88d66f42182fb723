#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/camera/GameCamera.h"
#include "Code/ai/PedMind.h"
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

// A target entity's offset is placed by the matrix of its scene object, repaired first, not by its placement; a
// target without a scene object leaves the target position where it was.
TEST_F(PedIkTest, TheTargetOffsetIsPlacedByTheTargetsRepairedSceneMatrix)
{
    SgClump* clump = SgClumpCreate();
    SgFrame* frame = SgFrameCreate();
    SgClumpSetFrame(clump, frame);
    auto* target = new CPedEntity();
    target->SetPosition(CVec3(100.0f, 0.0f, 0.0f));   // the placement: far away and unturned
    struct Case {
        SgMatrix scene;
        SgV3d expected;
    };
    SgMatrix quarterTurn{};
    quarterTurn.right = {0, 1, 0};
    quarterTurn.up = {-1, 0, 0};
    quarterTurn.at = {0, 0, 1};
    quarterTurn.pos = {2, 3, 5};
    SgMatrix broken = quarterTurn;
    broken.pos.x = 80000.0f;   // beyond repair: the identity
    const Case cases[] = {{quarterTurn, {2, 4, 5}}, {broken, {1, 0, 0}}};
    for (const Case& c : cases) {
        *SgFrameGetMatrix(frame) = c.scene;
        target->m_renderObject = reinterpret_cast<SgObject*>(clump);
        CIkChain* chain =
            CPedIkRequests::AddChain("test", 0, m_ped, 5, 3, target, -1, 0.0f, 0.2f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
        ASSERT_NE(chain, nullptr);
        CPedIkRequests::UpdateAll();
        EXPECT_NEAR(chain->targetPosition.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(chain->targetPosition.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(chain->targetPosition.z, c.expected.z, 1e-5f);

        target->m_renderObject = nullptr;
        CPedIkRequests::UpdateAll();
        EXPECT_NEAR(chain->targetPosition.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(chain->targetPosition.y, c.expected.y, 1e-5f);
        CPedIkRequests::RemoveChain(chain);
    }
    delete target;
    SgClumpDestroy(clump);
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

using TaskPtr = std::unique_ptr<CTask>;

// Requests go through the IK manager task in the ped's secondary slot 5.
class PedIkRequestTest : public PedIkTest {
protected:
    void SetUp() override
    {
        PedIkTest::SetUp();
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
        CGameCamera::views[0].mode = 0;
        CFrameClock::gameTimeMs = 100000;
        CFrameClock::timeStep = 1.0f;   // 20 ms frames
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
    CTaskSimpleIkManager* Manager()
    {
        CTask* t = m_ped->mind->taskManager.GetSecondary(5);
        return t && t->GetTypeId() == 265 ? static_cast<CTaskSimpleIkManager*>(t) : nullptr;
    }
    CTaskSimpleIkLookAt* Running()
    {
        CTaskSimpleIkManager* ik = Manager();
        return ik ? static_cast<CTaskSimpleIkLookAt*>(ik->IkTaskAt(0)) : nullptr;
    }
    // One frame of the ped's tasks, then the clock.
    void Frame()
    {
        m_ped->mind->taskManager.Update();
        CFrameClock::gameTimeMs += 20;
    }
};

TEST_F(PedIkRequestTest, LookAtIsCreatedThenRetargetedOrRefusedByPriorityAndTorso)
{
    CPedEntity a, b;
    ASSERT_TRUE(LookAt(&a, 2, 1));
    ASSERT_NE(Running(), nullptr);
    EXPECT_TRUE(CPedIkRequests::HasLookAt(m_ped));
    EXPECT_EQ(CPedIkRequests::GetLookAtTarget(m_ped), &a);
    EXPECT_EQ(Running()->chain, nullptr) << "the chain is made on the first step";
    Frame();
    ASSERT_NE(Running()->chain, nullptr);
    EXPECT_EQ(CPedIkRequests::ActiveCount(), 1);
    EXPECT_EQ(Running()->chain->effectorBone, 5);
    EXPECT_EQ(Running()->chain->baseBone, 4);
    EXPECT_EQ(Running()->chain->priority, 2);

    // A lower priority leaves the running look-at as it is.
    EXPECT_FALSE(LookAt(&b, 1, 1));
    EXPECT_EQ(CPedIkRequests::GetLookAtTarget(m_ped), &a);
    // Equal priority retargets, on the chain too.
    EXPECT_TRUE(LookAt(&b, 2, 1, 3000));
    EXPECT_EQ(CPedIkRequests::GetLookAtTarget(m_ped), &b);
    EXPECT_EQ(Running()->chain->targetEntity, &b);
    EXPECT_EQ(Running()->duration, 3000);
    EXPECT_EQ(Running()->endTime, static_cast<int32_t>(CFrameClock::gameTimeMs) + 3000);
    EXPECT_EQ(Running()->torso, 1);
    // Without the torso while the running one uses it: the running one blends out over 250 ms.
    EXPECT_TRUE(LookAt(&a, 3, 0));
    EXPECT_EQ(CPedIkRequests::GetLookAtTarget(m_ped), &b);
    EXPECT_TRUE(Running()->blendingOut);
    EXPECT_EQ(Running()->endTime, static_cast<int32_t>(CFrameClock::gameTimeMs) + 250);
    // With the torso while the running one has none: retargeted without it.
    CPedIkRequests::CancelLookAt(m_ped, 500);
    Running()->torso = 0;
    EXPECT_TRUE(LookAt(&a, 3, 1));
    EXPECT_EQ(Running()->torso, 0);
    EXPECT_FALSE(Running()->blendingOut);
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
    EXPECT_TRUE(Running()->blendingOut);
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

TEST_F(PedIkRequestTest, EachArmPointsFromItsOwnPlace)
{
    CPedEntity target;
    const SgV3d offset{0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(CPedIkRequests::RequestPointArm("test", 1, m_ped, &target, -1, &offset, 300, 1.0f, 999.0f));
    EXPECT_TRUE(CPedIkRequests::HasPointArm(1, m_ped));
    EXPECT_FALSE(CPedIkRequests::HasPointArm(0, m_ped));
    auto* task = static_cast<CTaskSimpleIkPointArm*>(Manager()->IkTaskAt(2));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->side, 1);
    EXPECT_EQ(task->effectorBone, 34);
    EXPECT_EQ(task->rootBone, 4);
    EXPECT_EQ(task->duration, 999999);
    EXPECT_EQ(task->blendTime, 300);
    EXPECT_EQ(task->offset.z, 1.0f);
    EXPECT_FALSE(CPedIkRequests::IsPointing(m_ped, 2));

    // A second request retargets the same task.
    EXPECT_TRUE(CPedIkRequests::RequestPointArm("test", 1, m_ped, nullptr, -1, nullptr, 500, 2.0f, 999.0f));
    EXPECT_EQ(Manager()->IkTaskAt(2), task);
    EXPECT_EQ(task->target, nullptr);
    EXPECT_EQ(task->targetGiven, 0);
    EXPECT_EQ(task->speed, 2.0f);
    EXPECT_EQ(task->endTime, static_cast<int32_t>(CFrameClock::gameTimeMs) + 999999);
    CPedIkRequests::CancelPointArm(1, m_ped, 100);
    EXPECT_TRUE(task->blendingOut);

    // A maximum distance below 999 keeps far peds from pointing.
    m_ped->SetPosition(CVec3(30.0f, 0.0f, 0.0f));
    EXPECT_FALSE(CPedIkRequests::RequestPointArm("test", 0, m_ped, &target, -1, nullptr, 1000, 1.0f, 25.0f));
    EXPECT_TRUE(CPedIkRequests::RequestPointArm("test", 0, m_ped, &target, -1, nullptr, 1000, 1.0f, 35.0f));
    EXPECT_EQ(static_cast<CTaskSimpleIkPointArm*>(Manager()->IkTaskAt(1))->effectorBone, 24);
    EXPECT_FALSE(CPedIkRequests::RequestPointArm("test", 2, m_ped, &target, -1, nullptr, 1000, 1.0f, 999.0f));

    // The skeleton has no arm bones: both pointing tasks end on their first step, and the manager with them.
    Frame();
    EXPECT_EQ(Manager(), nullptr);
}

// A look-at of 2000 ms with a 500 ms blend, at 20 ms frames: the blend per frame from the first step on.
TEST_F(PedIkRequestTest, ALookAtBlendsInHoldsBlendsOutAndEndsAfterItsDuration)
{
    const SgV3d point{1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(CPedIkRequests::RequestLookAt("test", m_ped, nullptr, 2000, -1, &point, 0, 500, 3, 0.25f, true));
    const int32_t start = static_cast<int32_t>(CFrameClock::gameTimeMs);
    std::vector<float> blends;
    int32_t endedAt = -1;
    for (int32_t f = 0; f < 200 && endedAt < 0; ++f) {
        const int32_t now = static_cast<int32_t>(CFrameClock::gameTimeMs);
        Frame();
        if (!Running())
            endedAt = now;
        else
            blends.push_back(Running()->chain->blend);
    }
    ASSERT_EQ(endedAt - start, 2020) << "the first frame after the end time";
    EXPECT_EQ(Manager(), nullptr) << "the manager ends with its last task";
    EXPECT_EQ(CPedIkRequests::ActiveCount(), 0);
    ASSERT_EQ(blends.size(), 101u);
    EXPECT_EQ(blends[0], 0.0f);
    // A frame's step covers frame / (remaining - frame) of the way: the blend is there with two frames to go, at 460 ms.
    for (size_t i = 1; i <= 23; ++i) {
        EXPECT_GT(blends[i], blends[i - 1]) << i;
        EXPECT_LE(blends[i], 1.0f) << i;
    }
    EXPECT_EQ(blends[23], 1.0f);
    for (size_t i = 24; i < 75; ++i)
        EXPECT_EQ(blends[i], 1.0f) << i;
    // From 1500 ms it falls, as fast, to 0 at 1960 ms.
    for (size_t i = 75; i <= 98; ++i) {
        EXPECT_LT(blends[i], blends[i - 1]) << i;
        EXPECT_GE(blends[i], 0.0f) << i;
    }
    EXPECT_EQ(blends[98], 0.0f);
    EXPECT_EQ(blends[100], 0.0f);
}

TEST_F(PedIkRequestTest, TheBlendTakesItsTargetWhenLessThanAFrameRemains)
{
    CTaskSimpleIkLookAt task("test", nullptr, -1, -1, 0, 30, 3, 1.0f, 2.0f, 3.0f, 1.0f);
    ASSERT_FALSE(task.Perform(m_ped));
    CFrameClock::gameTimeMs += 20;   // 10 ms to go, a 20 ms frame
    ASSERT_FALSE(task.Perform(m_ped));
    EXPECT_EQ(task.blend, 1.0f);
    EXPECT_EQ(task.chain->blend, 1.0f);
}

TEST_F(PedIkRequestTest, AbortsOfChainTasksAndTheManager)
{
    // A polite abort of an endless look-at becomes a 250 ms blend-out.
    ASSERT_TRUE(LookAt(nullptr, 3, 0));
    Frame();
    CTaskSimpleIkLookAt* look = Running();
    EXPECT_FALSE(look->RequestAbort(m_ped, ABORT_URGENCY_URGENT, nullptr));
    EXPECT_EQ(look->duration, 0);
    EXPECT_EQ(look->endTime, static_cast<int32_t>(CFrameClock::gameTimeMs) + 250);
    int32_t frames = 0;
    while (Running() && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 14) << "ends on the first frame past 250 ms";
    EXPECT_TRUE(look == nullptr || Running() == nullptr);

    // A lost target: a blend-out of 250 ms, the chain no longer tracking.
    auto* other = new CPedEntity;
    ASSERT_TRUE(LookAt(other, 3, 0, 5000));
    Frame();
    Frame();
    delete other;
    Frame();
    ASSERT_NE(Running(), nullptr);
    EXPECT_TRUE(Running()->blendingOut);
    EXPECT_EQ(Running()->targetGiven, 0);
    EXPECT_EQ(Running()->chain->tracking, 0);

    // The manager: places are filled in order, a polite abort ends it on its next step, an immediate one at once.
    auto* spare = new CTaskSimpleIkChain("spare", 5, 3, 0.0f, 0.05f, 0.0f, nullptr, -1, 0, 0, 1, 1.0f, -1, 100);
    Manager()->AddIkTask(spare, -1);
    EXPECT_EQ(Manager()->IkTaskAt(1), spare);
    Frame();
    ASSERT_NE(spare->chain, nullptr);
    EXPECT_EQ(spare->chain->priority, 3);
    EXPECT_EQ(spare->chain->baseBone, 3);
    EXPECT_EQ(CPedIkRequests::ActiveCount(), 2);
    const auto chainTask = [] {
        return new CTaskSimpleIkChain("spare", 5, 3, 0.0f, 0.05f, 0.0f, nullptr, -1, 0, 0, 1, 1.0f, -1, 100);
    };
    CTaskSimpleIkChain* last = chainTask();
    Manager()->AddIkTask(last, 3);
    CTaskSimpleIkChain* third = chainTask();
    Manager()->AddIkTask(third, -1);
    EXPECT_EQ(Manager()->IkTaskAt(2), third);
    EXPECT_EQ(Manager()->IkTaskAt(3), last);
    Manager()->AddIkTask(chainTask(), -1);   // no room: not stored
    for (int32_t place = 0; place < 4; ++place)
        EXPECT_NE(Manager()->IkTaskAt(place), nullptr) << place;
    EXPECT_FALSE(Manager()->RequestAbort(m_ped, ABORT_URGENCY_ASK, nullptr));
    Frame();
    EXPECT_EQ(Manager(), nullptr);
    EXPECT_EQ(CPedIkRequests::ActiveCount(), 0);

    ASSERT_TRUE(LookAt(nullptr, 3, 0));
    Frame();
    CTaskSimpleIkManager* ik = Manager();
    TaskPtr copy(ik->Duplicate());
    auto* copied = static_cast<CTaskSimpleIkManager*>(copy.get());
    ASSERT_NE(copied->IkTaskAt(0), nullptr);
    EXPECT_EQ(copied->IkTaskAt(0)->GetTypeId(), 266);
    EXPECT_EQ(copied->IkTaskAt(0)->chain, nullptr);
    EXPECT_EQ(copied->IkTaskAt(0)->reachTime, ik->IkTaskAt(0)->reachTime) << "a running look-at hands on its blend";
    EXPECT_TRUE(ik->RequestAbort(m_ped, ABORT_URGENCY_IMMEDIATE, nullptr));
    EXPECT_EQ(ik->IkTaskAt(0), nullptr);
    EXPECT_EQ(CPedIkRequests::ActiveCount(), 0);
}

TEST_F(PedIkRequestTest, TriggerAndClearSteps)
{
    auto* gone = new CPedEntity;
    CTaskSimpleTriggerLookAt trigger(gone, 3000, 5, 1, 400, 2, 0.0f, 0.0f, 0.5f, 0.5f);
    delete gone;
    EXPECT_TRUE(trigger.Perform(m_ped));
    EXPECT_FALSE(CPedIkRequests::HasLookAt(m_ped)) << "no look-at at a ped that has gone";
    TaskPtr copy(trigger.Duplicate());
    const auto* c = static_cast<const CTaskSimpleTriggerLookAt*>(copy.get());
    EXPECT_EQ(c->bone, -1);
    EXPECT_EQ(c->time, 100);
    EXPECT_EQ(c->targetGiven, 0);
    EXPECT_TRUE(static_cast<CTaskSimpleTriggerLookAt*>(copy.get())->Perform(m_ped));
    ASSERT_TRUE(CPedIkRequests::HasLookAt(m_ped));
    EXPECT_EQ(Running()->duration, 100);
    EXPECT_EQ(Running()->targetBone, -1);
    EXPECT_EQ(Running()->offset.z, 0.5f);
    EXPECT_EQ(Running()->blendTime, 400);
    EXPECT_EQ(Running()->priority, 2);

    CTaskSimpleClearLookAt clear;
    EXPECT_TRUE(clear.Perform(m_ped));
    EXPECT_TRUE(Running()->blendingOut);
    EXPECT_EQ(Running()->endTime, static_cast<int32_t>(CFrameClock::gameTimeMs) + 500);
    m_ped->mind->taskManager.Clear();
    EXPECT_TRUE(clear.Perform(m_ped)) << "nothing to clear";
}

} // namespace
