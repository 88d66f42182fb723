#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Code/camera/GameCamera.h"
#include "Code/paths/TrafficControl.h"
#include "Code/worldfx/Markers.h"

namespace {

// The player's focus follows the game camera, which each test places; the checkpoint table empty.
class CheckpointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedCamera = CGameCamera::cameraMatrix.position;
        CTrafficControl::focusFollowsCamera = 1;
        Player(CVec3(100.0f, 100.0f, 0.0f));
        Clear();
    }
    void TearDown() override
    {
        Clear();
        CTrafficControl::focusFollowsCamera = 0;
        CGameCamera::cameraMatrix.position = savedCamera;
    }
    static void Clear()
    {
        for (CCheckpoint& c : CWorldMarkers::checkpoints)
            c = CCheckpoint{};
    }
    static void Player(const CVec3& at) { CGameCamera::cameraMatrix.position = at; }
    static CCheckpoint* Place(uint32_t id, uint16_t type, const CVec3& at, float size = 2.0f)
    {
        return CWorldMarkers::PlaceCheckpoint(id, type, at, at + CVec3(0.0f, 1.0f, 0.0f), 255, 0, 0, 200, size, 0.25f,
                                              (5u << 16) | 1024u);
    }

    CVec3 savedCamera;
};

// A type-7 checkpoint bobs while the player is away, sinks below his feet once he stands inside its size and rises
// again when he leaves.
TEST_F(CheckpointsTest, ATypeSevenCheckpointBobsSinksUnderThePlayerAndRisesAgain)
{
    CCheckpoint* c = Place(1, 7, CVec3(0.0f, 0.0f, 10.0f));
    ASSERT_NE(c, nullptr);
    float low = 10.0f, high = 10.0f;
    for (int32_t i = 0; i < 100; ++i) {
        CWorldMarkers::UpdateCheckpointMotion();
        low = std::min(low, c->position.z);
        high = std::max(high, c->position.z);
    }
    EXPECT_EQ(c->type, 7);
    EXPECT_GT(high - low, 1.0f) << "it bobs";
    EXPECT_LT(high - low, 4.0f);
    EXPECT_LE(std::abs(c->motionValue), 0.22f + 1e-4f);

    Player(CVec3(1.0f, 0.0f, c->position.z));
    const float standing = c->position.z;
    CWorldMarkers::UpdateCheckpointMotion();
    EXPECT_EQ(c->type, 8);
    EXPECT_FLOAT_EQ(c->motionValue, -0.1f);
    for (int32_t i = 0; i < 30; ++i)
        CWorldMarkers::UpdateCheckpointMotion();
    EXPECT_LE(c->position.z, standing - 0.75f) << "sunk below the player's feet";
    EXPECT_GT(c->position.z, standing - 0.75f - 0.11f) << "and no farther";

    Player(CVec3(10.0f, 0.0f, standing));
    CWorldMarkers::UpdateCheckpointMotion();
    EXPECT_EQ(c->type, 7);
    EXPECT_FLOAT_EQ(c->motionValue, 0.02f);
    EXPECT_EQ(c->motionFlag, 1);
    const float sunk = c->position.z;
    for (int32_t i = 0; i < 10; ++i)
        CWorldMarkers::UpdateCheckpointMotion();
    EXPECT_GT(c->position.z, sunk + 1.0f) << "it rises again";
}

// A collected checkpoint (type 6) rises past 0.75, falls back below 0 and is gone after about 150 updates; a
// type-5 one swings its direction back and forth.
TEST_F(CheckpointsTest, ACollectedCheckpointVanishesAndAHoopSwings)
{
    CCheckpoint* c = Place(2, 6, CVec3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(c, nullptr);
    int32_t updates = 0;
    float top = 0.0f;
    while (c->type == 6 && updates < 1000) {
        CWorldMarkers::UpdateCheckpointMotion();
        top = std::max(top, c->motionValue);
        ++updates;
    }
    EXPECT_EQ(c->type, CCheckpoint::kFree);
    EXPECT_EQ(c->active, 1) << "it stays marked active";
    EXPECT_GT(top, 0.75f);
    EXPECT_GE(updates, 145);
    EXPECT_LE(updates, 155);

    CCheckpoint* hoop = Place(3, 5, CVec3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(hoop, nullptr);
    float qLow = 0.0f, qHigh = 0.0f;
    for (int32_t i = 0; i < 40; ++i) {
        CWorldMarkers::UpdateCheckpointMotion();
        qLow = std::min(qLow, hoop->motionValue);
        qHigh = std::max(qHigh, hoop->motionValue);
        EXPECT_NEAR(hoop->direction.Length(), 1.0f, 1e-4f);
    }
    EXPECT_GT(qHigh, 0.5f);
    EXPECT_LT(qLow, -0.5f);
}

// Placing again by id updates the checkpoint; a type 3, 5 or 7 placed again while the player stands within 2 units
// becomes collected (6) or sinking (8). A full table gives the farthest slot beyond the new one's distance, or null.
TEST_F(CheckpointsTest, PlacingUpdatesByIdCollectsNearThePlayerAndTakesTheFarthestSlot)
{
    CCheckpoint* c = Place(1, 3, CVec3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Place(1, 3, CVec3(1.0f, 0.0f, 0.0f)), c);
    EXPECT_EQ(c->type, 3) << "the player is far away";
    EXPECT_FLOAT_EQ(c->position.x, 1.0f);
    struct Case {
        uint16_t type, becomes;
    };
    Player(CVec3(1.5f, 0.0f, 0.0f));
    for (const Case k : {Case{3, 6}, Case{5, 6}, Case{7, 8}, Case{4, 4}}) {
        c->type = static_cast<int16_t>(k.type);
        EXPECT_EQ(Place(1, k.type, CVec3(1.0f, 0.0f, 0.0f)), c);
        EXPECT_EQ(c->type, k.becomes) << k.type;
    }

    Clear();
    Player(CVec3(0.0f, 0.0f, 0.0f));
    for (uint32_t i = 0; i < CWorldMarkers::kCheckpoints; ++i)
        ASSERT_NE(Place(10 + i, 4, CVec3(10.0f + static_cast<float>(i), 0.0f, 0.0f)), nullptr);
    EXPECT_EQ(Place(100, 4, CVec3(50.0f, 0.0f, 0.0f)), nullptr) << "every one is nearer";
    CCheckpoint* taken = Place(101, 4, CVec3(20.5f, 0.0f, 0.0f));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken, &CWorldMarkers::checkpoints[CWorldMarkers::kCheckpoints - 1]) << "the farthest, at 41";
    EXPECT_EQ(taken->id, 101u);
}

} // namespace
