#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "testkit/ExplosionLog.h"
#include "testkit/ScriptFileWriter.h"
#include "testkit/TaskTestWorld.h"

namespace {

using testkit::TaskTestWorld;

// The screen is 640 x 480; the flat projection puts a world point at its (x, y) with depth z.
class LockOnReticlesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = 640;
        renderHeight = 480;
        savedMode = CGameCamera::ActiveView().mode;
        CGameCamera::ActiveView().mode = 4;
        TaskTestWorld::SetTime(200000);
        CLockOnReticles::Init();
        ReticleSpriteLog::Clear();
        ReticleSpriteLog::flatProjection() = true;
        CPlayerRecord::currentPlayer = 0;
        CPlayerRecord::ms_players[1].ped = nullptr;
        ASSERT_NE(CPlayerPedEntity::CreatePlayer(0), nullptr);
    }
    void TearDown() override
    {
        for (int32_t p = 0; p < 2; ++p)
            if (CPlayerRecord::ms_players[p].ped)
                CPlayerPedEntity::DeletePlayer(p);
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[1].ped = nullptr;
        CLockOnReticles::Init();
        ReticleSpriteLog::Clear();
        renderWidth = savedWidth;
        renderHeight = savedHeight;
        CGameCamera::ActiveView().mode = savedMode;
        CScriptEngine::activeList = savedScripts;
    }
    static void Frame(uint32_t ms = 20)
    {
        TaskTestWorld::SetTime(CFrameClock::gameTimeMs + ms);
        CLockOnReticles::Draw();
    }
    static CLockOnReticles::Reticle& R(int32_t p) { return CLockOnReticles::reticles[p]; }

    TaskTestWorld world;
    int32_t savedWidth = 0, savedHeight = 0;
    int16_t savedMode = 0;
    CScriptThread* savedScripts = CScriptEngine::activeList;
};

// Set, the triangle reticle draws three black triangles and three in its colour and breathes; told to expire soon it
// spins 0.75 and shrinks by 0.9 a frame (drawn never below 0.3) for 400 ms and then vanishes.
TEST_F(LockOnReticlesTest, ExpireSoonSpinsShrinksAndVanishes)
{
    CLockOnReticles::SetReticle(0, 0, 255, 0, 255, 0, CVec3(320.0f, 240.0f, 10.0f), 1.0f);
    EXPECT_EQ(R(0).expiry, CLockOnReticles::kNever);
    Frame();
    ASSERT_EQ(ReticleSpriteLog::Triangles().size(), 6u);
    EXPECT_EQ(ReticleSpriteLog::Triangles()[0].r, 0) << "black first";
    EXPECT_EQ(ReticleSpriteLog::Triangles()[1].g, 255) << "then the reticle colour";
    // Without an aim spread: tip at 5 x size, base at 25 x size from the centre.
    const CVec2 tip = ReticleSpriteLog::Triangles()[0].p1;
    EXPECT_NEAR(tip.x - 320.0f, 5.0f, 1e-3f);
    EXPECT_NEAR(R(0).spin, 0.05f, 1e-6f);

    const uint32_t start = CFrameClock::gameTimeMs;
    CLockOnReticles::ExpireSoon(0);
    EXPECT_EQ(R(0).expiry, start + 400);
    float size = 1.0f;
    float spin = R(0).spin;
    for (uint32_t t = 20; t <= 400; t += 20) {
        ReticleSpriteLog::Clear();
        ReticleSpriteLog::flatProjection() = true;
        Frame();
        ASSERT_EQ(ReticleSpriteLog::Triangles().size(), 6u) << "still shown at " << t << " ms";
        size = std::max(size, 0.3f) * 0.9f;
        spin += 0.75f;
        if (spin > 6.2831855f)
            spin = 0.0f;
        EXPECT_NEAR(R(0).size, size, 1e-5f);
        EXPECT_NEAR(R(0).spin, spin, 1e-4f);
    }
    ReticleSpriteLog::Clear();
    ReticleSpriteLog::flatProjection() = true;
    Frame();
    EXPECT_TRUE(ReticleSpriteLog::Triangles().empty());
    EXPECT_EQ(R(0).active, 0);
    EXPECT_EQ(R(0).expiry, 0u);
}

// Rings: a kind-1 reticle draws six quads and reports lock level 1 from its first drawn frame.
TEST_F(LockOnReticlesTest, RingsReportTheLockFromTheFirstFrame)
{
    CLockOnReticles::SetReticle(0, 255, 255, 255, 100, 1, CVec3(100.0f, 100.0f, 10.0f), 1.0f);
    EXPECT_EQ(CLockOnReticles::GetLockLevel(0), 0);
    Frame();
    EXPECT_EQ(CLockOnReticles::GetLockLevel(0), 1);
    ASSERT_EQ(ReticleSpriteLog::Quads().size(), 6u);
    // Projected size 10 raised to 20 pixels: 1.8 x 0.95, 1.8 x 1.05, 1.8, then 0.8 of it turning.
    EXPECT_NEAR(ReticleSpriteLog::Quads()[0].halfWidth, 20.0f * 1.8f * 0.95f, 1e-4f);
    EXPECT_EQ(ReticleSpriteLog::Quads()[2].alpha, 100);
    EXPECT_NEAR(ReticleSpriteLog::Quads()[5].halfWidth, 20.0f * 0.8f, 1e-4f);
    EXPECT_NEAR(ReticleSpriteLog::Quads()[5].angle,
                static_cast<float>(CFrameClock::gameTimeMs % 1024) * 6.2831855f / 1024.0f, 1e-5f);
}

// A player without a ped has no reticle; an off-screen triangle reticle draws nothing alone and an arrow of two
// triangles in a two-player game; the hide-markers flag hides everything.
TEST_F(LockOnReticlesTest, NoPedOffScreenAndHidden)
{
    CLockOnReticles::SetReticle(1, 255, 0, 0, 255, 0, CVec3(320.0f, 240.0f, 10.0f), 1.0f);
    Frame();
    EXPECT_EQ(R(1).active, 0) << "player 2 has no ped";
    EXPECT_TRUE(ReticleSpriteLog::Triangles().empty());

    CLockOnReticles::SetReticle(0, 255, 0, 0, 255, 0, CVec3(2000.0f, 240.0f, 10.0f), 1.0f);
    Frame();
    EXPECT_TRUE(ReticleSpriteLog::Triangles().empty()) << "off screen alone";
    EXPECT_EQ(R(0).active, 1);

    ASSERT_NE(CPlayerPedEntity::CreatePlayer(1), nullptr);
    Frame();
    ASSERT_EQ(ReticleSpriteLog::Triangles().size(), 2u) << "an arrow in a two-player game";
    EXPECT_EQ(ReticleSpriteLog::Triangles()[0].r, 0);
    EXPECT_EQ(ReticleSpriteLog::Triangles()[1].r, 255);

    ReticleSpriteLog::Triangles().clear();
    CGameCamera::hideMarkers = 1;
    Frame();
    CGameCamera::hideMarkers = 0;
    EXPECT_TRUE(ReticleSpriteLog::Triangles().empty());

    CLockOnReticles::ExpireAll();
    EXPECT_EQ(R(0).active, 0);
    EXPECT_EQ(R(0).expiry, CFrameClock::gameTimeMs - 100);
}

// The mode-49 target search: outside the named scripts and without a kill frenzy nothing qualifies; under a named
// running mission script the nearest ped on screen within the range does.
TEST_F(LockOnReticlesTest, ScreenPointTargetsOnlyUnderANamedScript)
{
    CPedEntity* ped = world.AddPed(4);
    ped->SetPosition(CVec3(330.0f, 250.0f, 10.0f));
    ped->m_flags |= ENTITY_FLAG_VISIBLE;
    float x = 5.0f, y = 5.0f;
    EXPECT_EQ(CLockOnReticles::FindTargetNearScreenPoint(&x, &y, 0.0f, 0.0f, 100.0f, 330.0f, 250.0f, 10.0f),
              nullptr);

    CScriptThread thread{};
    std::memcpy(thread.name, "heist", 6);
    thread.isMission = 1;
    thread.next = nullptr;
    CScriptEngine::activeList = &thread;
    EXPECT_EQ(CLockOnReticles::FindTargetNearScreenPoint(&x, &y, 0.0f, 0.0f, 100.0f, 330.0f, 250.0f, 10.0f),
              nullptr)
        << "no script named any";
    // The mission script names it.
    testkit::ScriptFile file;
    file.modelNames = {""};
    file.main.Wait(0);
    file.targetScripts = {"boat", "", "heist"};
    const std::vector<uint8_t> bytes = testkit::WriteScriptFile(file);
    const int32_t savedBytes = CScriptEngine::loadedBytes;
    std::memcpy(ScriptSpace, bytes.data(), bytes.size());
    CScriptEngine::loadedBytes = static_cast<int32_t>(bytes.size());
    ASSERT_TRUE(CScriptEngine::ReadTargetScriptNames());
    EXPECT_EQ(CLockOnReticles::FindTargetNearScreenPoint(&x, &y, 0.0f, 0.0f, 100.0f, 330.0f, 250.0f, 10.0f), ped);
    EXPECT_NEAR(x, 330.0f / 320.0f - 1.0f, 1e-5f);
    EXPECT_NEAR(y, 250.0f / 240.0f - 1.0f, 1e-5f);
    EXPECT_EQ(CLockOnReticles::FindTargetNearScreenPoint(nullptr, nullptr, 0.0f, 0.0f, 100.0f, 330.0f, 250.0f,
                                                         200.0f),
              nullptr)
        << "beyond the range of the reference point";
    EXPECT_EQ(CLockOnReticles::FindTargetNearScreenPoint(nullptr, nullptr, 0.5f, 0.0f, 100.0f, 330.0f, 250.0f,
                                                         10.0f),
              nullptr)
        << "farther than a fifteenth of the width from the point";
    std::memset(ScriptSpace, 0, bytes.size());
    CScriptEngine::loadedBytes = 0;
    EXPECT_FALSE(CScriptEngine::ReadTargetScriptNames()) << "no script, no names";
    EXPECT_EQ(CLockOnReticles::anyTargetScripts[2][0], 0);
    CScriptEngine::loadedBytes = savedBytes;
    CScriptEngine::activeList = savedScripts;
}

} // namespace
