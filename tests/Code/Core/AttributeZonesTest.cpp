/*
 * Checks the static tables of attribute, render and mirror zones: how a box is stored, which table
 * its flags send it to, and which flags a point inside it collects. The plain fixture adds zones
 * and queries them directly. The player fixture adds a world with a player ped and drives Update
 * through the frame counter, because player and camera flags are cached and refreshed on different
 * frames. The tables outlive a test, so they are reset before and after it.
 */
#include <gtest/gtest.h>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/WantedState.h"
#include "Code/peds/PlayerPedEntity.h"
#include "WorldTestEntities.h"

namespace {

class AttributeZonesTest : public ::testing::Test {
protected:
    void SetUp() override { CAttributeZones::Reset(); }
    // Besides the tables, this restores the two values that tests write directly, so no later test
    // inherits them.
    void TearDown() override
    {
        CAttributeZones::Reset();
        CAttributeZones::restrictedAreaOff = 0;
        CGameCamera::finalPosition = CVec3(0, 0, 0);
    }
    // A 20 x 10 box centred on (100, 50), turned by 90 degrees: edges (0, 20) and (-10, 0), z 0..10.
    static void AddTurnedBox(uint32_t flags)
    {
        // The pairs (0, 10) and (-5, 0) are half edges from the centre, while the heights 0 and 10
        // are absolute. The stored corner is the centre minus both halves, (105, 40), and the full
        // edges reach from there to x 95 and y 60.
        CAttributeZones::AddZone(CVec3(100, 50, 5), flags, 0, 10, 0, -5, 0, 10);
    }
};

TEST_F(AttributeZonesTest, GeometryIsStoredTruncated)
{
    // Truncation goes toward zero: -14.1 becomes -14 and -1.9 becomes -1. Edges are doubled before
    // they are cut, so 2 x 2.4 = 4.8 gives 4.
    CAttributeZones::AddZone(CVec3(10.7f, -10.7f, 0), 0x10, 2.4f, 0, -1.9f, 0, 3.4f, 5.9f);
    const CAttributeZone& z = CAttributeZones::zones[0];
    EXPECT_EQ(z.cornerX, 8);     // 10.7 - 2.4 = 8.3
    EXPECT_EQ(z.cornerY, -14);   // -10.7 - 3.4 = -14.1
    EXPECT_EQ(z.edge1X, 4);
    EXPECT_EQ(z.edge2Y, 6);
    EXPECT_EQ(z.zBottom, -1);
    EXPECT_EQ(z.zTop, 5);
    // The centre comes from the stored integers, not from the 10.7 passed in: 8 + 4 / 2 = 10, -14
    // + 6 / 2 = -11 and (-1 + 5) / 2 = 2.
    const CVec3 c = CAttributeZones::ZoneCentre(z);
    EXPECT_FLOAT_EQ(c.x, 10.0f);
    EXPECT_FLOAT_EQ(c.y, -11.0f);
    EXPECT_FLOAT_EQ(c.z, 2.0f);
}

TEST_F(AttributeZonesTest, ContainmentIsStrictInZAndInclusiveOnTheSides)
{
    // Both boxes cover the same space, so a point inside collects both flags: 0x0010 | 0x0400 =
    // 0x0410.
    AddTurnedBox(0x0010);
    AddTurnedBox(0x0400);
    struct Case {
        CVec3 p;
        uint32_t flags;
    } cases[] = {
        {{100, 50, 5}, 0x0410}, {{95, 40, 5}, 0x0410},   {{105, 60, 5}, 0x0410},   // centre and corners
        {{105.01f, 50, 5}, 0}, {{100, 39.9f, 5}, 0},    {{100, 50, 0}, 0},        // outside; on the floor
        {{100, 50, 10}, 0},    {{100, 50, 9.99f}, 0x0410},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAttributeZones::FlagsAt(c.p.x, c.p.y, c.p.z), c.flags) << c.p.x << "," << c.p.y << "," << c.p.z;
}

TEST_F(AttributeZonesTest, RenderBitsMakeRenderZones)
{
    AddTurnedBox(0x0880);
    EXPECT_EQ(CAttributeZones::renderZoneCount, 1);
    EXPECT_EQ(CAttributeZones::zoneCount, 0);
    // Mixed flags add to both tables in one call. The ordinary zone keeps only 0x0010, with the
    // render bits 0x0880 taken out.
    AddTurnedBox(0x0890);
    EXPECT_EQ(CAttributeZones::renderZoneCount, 2);
    EXPECT_EQ(CAttributeZones::zoneCount, 1);
    EXPECT_EQ(CAttributeZones::zones[0].flags, 0x0010);
    EXPECT_EQ(CAttributeZones::RenderFlagsAt(100, 50, 5), 0x0890u);
    EXPECT_EQ(CAttributeZones::FlagsAt(100, 50, 5), 0x0010u);
}

TEST_F(AttributeZonesTest, CullLinesChooseTheirForm)
{
    // Four values after the flags make a mirror zone: normal (0, 0.5, -0.25) and plane offset 1.5.
    // The normal is stored in hundredths, hence 50 and -25.
    CDataFileLoader::ReadCullZone("100 50 5 0 10 0 -5 0 10 2 0 0.5 -0.25 1.5");
    ASSERT_EQ(CAttributeZones::mirrorZoneCount, 1);
    const CMirrorZone& m = CAttributeZones::mirrorZones[0];
    EXPECT_EQ(m.normalY, 50);
    EXPECT_EQ(m.normalZ, -25);
    EXPECT_FLOAT_EQ(m.planeOffset, 1.5f);
    EXPECT_EQ(m.mirrorFlags, 2);
    EXPECT_EQ(CAttributeZones::FindMirrorZone(100, 50, 5), &m);
    EXPECT_EQ(CAttributeZones::FindMirrorZone(0, 0, 5), nullptr);

    CDataFileLoader::ReadCullZone("100 50 5 0 10 0 -5 0 10 8 0");
    EXPECT_EQ(CAttributeZones::zoneCount, 1);
    EXPECT_EQ(CAttributeZones::zones[0].flags, 8);
    // A short line has no flags: it makes no zone.
    CDataFileLoader::ReadCullZone("100 50 5");
    EXPECT_EQ(CAttributeZones::zoneCount, 1);
    EXPECT_EQ(CAttributeZones::mirrorZoneCount, 1);
}

TEST_F(AttributeZonesTest, AddsStopAtCapacity)
{
    for (int i = 0; i < CAttributeZones::kZoneCapacity; ++i)
        EXPECT_TRUE(CAttributeZones::AddZone(CVec3(0, 0, 0), 1, 1, 0, -1, 0, 1, 1));
    EXPECT_FALSE(CAttributeZones::AddZone(CVec3(0, 0, 0), 1, 1, 0, -1, 0, 1, 1));
    EXPECT_EQ(CAttributeZones::zoneCount, CAttributeZones::kZoneCapacity);
    // 0x80 is a render bit alone, so the full ordinary table does not stand in the way here.
    for (int i = 0; i < CAttributeZones::kRenderCapacity; ++i)
        CAttributeZones::AddZone(CVec3(0, 0, 0), 0x80, 1, 0, -1, 0, 1, 1);
    EXPECT_FALSE(CAttributeZones::AddZone(CVec3(0, 0, 0), 0x80, 1, 0, -1, 0, 1, 1));
    for (int i = 0; i < CAttributeZones::kMirrorCapacity; ++i)
        CAttributeZones::AddMirrorZone(CVec3(0, 0, 0), 0, 1, 0, -1, 0, 1, 1, 0, 0, 0, 1);
    EXPECT_FALSE(CAttributeZones::AddMirrorZone(CVec3(0, 0, 0), 0, 1, 0, -1, 0, 1, 1, 0, 0, 0, 1));
    EXPECT_EQ(CAttributeZones::renderZoneCount, CAttributeZones::kRenderCapacity);
    EXPECT_EQ(CAttributeZones::mirrorZoneCount, CAttributeZones::kMirrorCapacity);
}

class AttributeZonesPlayerTest : public AttributeZonesTest, public WorldFixtureBase {
protected:
    void SetUp() override
    {
        AttributeZonesTest::SetUp();
        SetUpWorld();
        m_ped = new CPlayerPedEntity(0);
        m_ped->SetPosition(CVec3(100, 50, 5));
        CPlayerRecord::ms_players[0].ped = m_ped;
        CPlayerRecord::currentPlayer = 0;
    }
    // Undoes SetUp in reverse. The player record lets go of the ped before the delete, so it is
    // not left pointing at a dead one.
    void TearDown() override
    {
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete m_ped;
        CPlayerRecord::FreeOwnedRecords(&CPlayerRecord::ms_players[0].playerData);
        TearDownWorld();
        AttributeZonesTest::TearDown();
    }
    void RunFrame(uint32_t frame)
    {
        CFrameClock::frameCounter = frame;
        CAttributeZones::Update();
    }
    int32_t Wanted() const { return CPlayerRecord::GetWanted(-1)->level; }
    CPlayerPedEntity* m_ped = nullptr;
};

TEST_F(AttributeZonesPlayerTest, PlayerAndCameraFlagsRefreshOnTheirFrames)
{
    AddTurnedBox(0x4002);
    CGameCamera::finalPosition = CVec3(100, 50, 5);
    // Frame 26 leaves 2 when divided by 8 and refreshes the camera flags; frame 30 leaves 6 and
    // refreshes the player's.
    RunFrame(8 * 3 + 2);
    EXPECT_EQ(CAttributeZones::cameraZoneFlags, 0x4002u);
    EXPECT_EQ(CAttributeZones::playerZoneFlags, 0u);
    EXPECT_FALSE(CAttributeZones::PlayerInHighDragZone());
    RunFrame(8 * 3 + 6);
    EXPECT_TRUE(CAttributeZones::PlayerInHighDragZone());
    EXPECT_TRUE(CAttributeZones::PlayerInCameraZone2());
    EXPECT_FALSE(CAttributeZones::PlayerInCameraZone1());
    EXPECT_EQ(CAttributeZones::FindCameraZoneAtPlayer(), &CAttributeZones::zones[0]);
    m_ped->SetPosition(CVec3(0, 0, 5));
    RunFrame(8 * 4 + 1);
    EXPECT_TRUE(CAttributeZones::PlayerInHighDragZone());   // lags until its frame
    // This lookup uses the ped's position at the time of the call, so it changes at once while the
    // cached flags wait for frame 38.
    EXPECT_EQ(CAttributeZones::FindCameraZoneAtPlayer(), nullptr);
    RunFrame(8 * 4 + 6);
    EXPECT_FALSE(CAttributeZones::PlayerInHighDragZone());
    CAttributeZones::Reset();
    EXPECT_FALSE(CAttributeZones::CameraInNoWeatherZone());
    EXPECT_EQ(CAttributeZones::cameraZoneFlags, 0u);
}

TEST_F(AttributeZonesPlayerTest, RestrictedAreaForcesWantedLevelFiveOnlyForALivingPlayer)
{
    AddTurnedBox(0x1000);
    struct Case {
        uint8_t off;
        int32_t pedState;
        int32_t wanted;
    } cases[] = {{1, 0, 0}, {0, 55, 0}, {0, 54, 0}, {0, 0, 5}};
    // Frame 6 refreshes the player, whom SetUp placed inside the box. The level restarts from 0 in
    // each row, and only the last one reaches 5: restrictedAreaOff and the ped state are both 0.
    for (const Case& c : cases) {
        CPlayerRecord::GetWanted(-1)->level = 0;
        CAttributeZones::restrictedAreaOff = c.off;
        m_ped->pedState = c.pedState;
        RunFrame(6);
        EXPECT_EQ(Wanted(), c.wanted);
    }
}

} // namespace
