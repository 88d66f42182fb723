/*
 * Checks the radar's static state in three parts: the table of blip records and the handles that
 * reach into it, the map tiles held around a position, and the conversions between world, radar
 * and screen. Blips are created through CRadarMap, then looked at directly in its table. Tiles
 * come from an in-memory database whose texture reference counts show what the radar holds. All of
 * this state outlives a test, so each fixture sets known values first and puts the defaults back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Code/frontend/MenuManager.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/TouchControls.h"
#include "Code/render/SceneUtils.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/ResourceStreamer.h"
#include "testkit/SceneEngine.h"
#include "testkit/TouchFakes.h"

namespace {

// The record's index sits in the low 16 bits and its generation in the high 16: Handle(40, 3) is
// 0x30028.
int32_t Handle(int32_t index, int32_t generation) { return index | generation << 16; }

class RadarBlips : public ::testing::Test {
protected:
    void SetUp() override { CRadarMap::Init(); }
    void TearDown() override
    {
        CRadarMap::Init();
        // Left at 1, this would make later tests store scale 1 for each blip and skip the limit at
        // the radar's rim.
        MenuManager::mapTransforms = 0;
    }
};

TEST_F(RadarBlips, HandlesCarryTheRecordsGenerationAndGoStaleWhenTheRecordIsReused)
{
    const int32_t first = CRadarMap::AddBlipForPoint(BLIP_POINT, 3, 2, 1.0f, 2.0f, 3.0f, "T");
    EXPECT_EQ(first, Handle(0, 2)) << "Init leaves generation 1; a creation advances it";
    EXPECT_EQ(CRadarMap::GetBlipIndex(first), 0);
    // A reference to the record itself, so the checks further down see each later change.
    const CBlip& b = CRadarMap::blips[0];
    EXPECT_EQ(b.colour, 8u) << "the colour argument is not used";
    EXPECT_EQ(b.position, CVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(b.flags, BLIP_TOUCHED | BLIP_IN_USE | 2 << BLIP_DISPLAY_SHIFT | BLIP_POINT << BLIP_TYPE_SHIFT);

    CRadarMap::RemoveBlip(first);
    // The generation still matches the handle at this point, so it is the cleared in-use flag that
    // makes the handle invalid.
    EXPECT_EQ(CRadarMap::GetBlipIndex(first), -1);
    EXPECT_EQ(b.flags, BLIP_TOUCHED);
    EXPECT_EQ(b.generation, 2) << "removal keeps the generation";

    // Record 0 is taken again with generation 3, which shuts out the first handle with its 2
    // although both name the same index.
    const int32_t second = CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 3, 0.0f, 0.0f, 0.0f, "T");
    EXPECT_EQ(second, Handle(0, 3));
    // The old handle reaches nothing now.
    CRadarMap::SetBlipColour(first, 4);
    CRadarMap::SetBlipIcon(first, 9);
    CRadarMap::RemoveBlip(first);
    EXPECT_EQ(b.colour, 8u);
    EXPECT_EQ(b.icon, 0);
    EXPECT_TRUE(b.InUse());

    // -1 and indices of 250 and more are no blips.
    for (int32_t bad : {-1, Handle(250, 3), Handle(0xffff, 3)}) {
        EXPECT_EQ(CRadarMap::GetBlipIndex(bad), -1) << bad;
        CRadarMap::SetBlipColour(bad, 1);
        CRadarMap::RemoveBlip(bad);
    }
    EXPECT_EQ(b.colour, 8u);
    EXPECT_TRUE(b.InUse());

    // The generation after 0xfffe is 1, never 0 or 0xffff.
    CRadarMap::RemoveBlip(second);
    // Set by hand to reach the wrap-around in one step. The record has to be free first, because
    // it is the next creation that advances the number.
    CRadarMap::blips[0].generation = 0xfffe;
    EXPECT_EQ(CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 3, 0.0f, 0.0f, 0.0f, "T"), Handle(0, 1));
}

TEST_F(RadarBlips, TheTableHoldsTwoHundredFiftyAndRefusesTheNextUntilOneIsFree)
{
    // On a fresh table the records are handed out in index order, each with generation 2.
    for (int32_t i = 0; i < CRadarMap::kBlipCount; ++i)
        ASSERT_EQ(CRadarMap::AddBlipForEntity(BLIP_OBJECT, 100 + i, 0, 2, "T"), Handle(i, 2)) << i;
    EXPECT_EQ(CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, 5.0f, 5.0f, 5.0f, "T"), -1);
    EXPECT_EQ(CRadarMap::AddShortRangeBlipForPoint(BLIP_POINT, 0, 2, 5.0f, 5.0f, 5.0f, "T"), -1);
    EXPECT_EQ(CRadarMap::AddBlipForEntity(BLIP_PED, 1, 0, 2, "T"), -1);
    // The three refused creations must not have overwritten anything, so each record is still an
    // object blip.
    for (const CBlip& b : CRadarMap::blips)
        EXPECT_EQ(b.Type(), BLIP_OBJECT);

    // The first free record is taken.
    CRadarMap::RemoveBlip(Handle(117, 2));
    CRadarMap::RemoveBlip(Handle(40, 2));
    // Both freed records come back with generation 3, one more than at their first use, and the
    // lower index is handed out first.
    EXPECT_EQ(CRadarMap::AddShortRangeBlipForPoint(BLIP_CONTACT_POINT, 0, 1, 0.0f, 0.0f, 0.0f, "T"), Handle(40, 3));
    EXPECT_TRUE(CRadarMap::blips[40].flags & BLIP_SHORT_RANGE);
    EXPECT_EQ(CRadarMap::AddBlipForEntity(BLIP_VEHICLE, 9, 0, 2, "T"), Handle(117, 3));
}

TEST_F(RadarBlips, EntityBlipsTakeColourSevenForVehiclesAndPedsAndOneOtherwise)
{
    struct Case {
        int32_t type;
        uint32_t colour;
    } cases[] = {{BLIP_VEHICLE, 7}, {BLIP_PED, 7}, {BLIP_OBJECT, 1}, {BLIP_SPHERE, 1}, {BLIP_PICKUP, 1}};
    for (const Case& c : cases) {
        // Each round frees its blip at the end, so record 0 is used again and the position written
        // here is the one the creation finds.
        CRadarMap::blips[0].position = CVec3(4.0f, 5.0f, 6.0f);
        const int32_t h = CRadarMap::AddBlipForEntity(c.type, 77, 3, 6, "T");
        const CBlip& b = CRadarMap::blips[h & 0xffff];
        EXPECT_EQ(b.colour, c.colour) << c.type;
        EXPECT_EQ(b.entityHandle, 77);
        // Only the low two bits count: 6 & 3 = 2.
        EXPECT_EQ(b.Display(), 2) << "display & 3";
        EXPECT_EQ(b.position, CVec3(4.0f, 5.0f, 6.0f)) << "the position is left alone";
        CRadarMap::RemoveBlip(h);
    }
}

TEST_F(RadarBlips, RemovalByEntityClearsEveryMatchingRecordInUseOrNot)
{
    const int32_t a = CRadarMap::AddBlipForEntity(BLIP_PED, 55, 0, 3, "T");
    const int32_t other = CRadarMap::AddBlipForEntity(BLIP_VEHICLE, 55, 0, 3, "T");
    const int32_t b = CRadarMap::AddBlipForEntity(BLIP_PED, 55, 0, 3, "T");
    // A record restored as not in use, still typed and bound.
    CBlip& restored = CRadarMap::blips[3];
    // Bit 14 is set to see whether it survives the clearing, and the in-use flag is left out on
    // purpose. The search has to go by type and entity alone to find this record.
    restored.flags = BLIP_TOUCHED | BLIP_PED << BLIP_TYPE_SHIFT | 0x4000;
    restored.entityHandle = 55;
    restored.icon = 12;
    restored.size = 3;

    CRadarMap::RemoveBlipsForEntity(BLIP_PED, 55);
    EXPECT_EQ(CRadarMap::GetBlipIndex(a), -1);
    EXPECT_EQ(CRadarMap::GetBlipIndex(b), -1);
    // Type and entity must both match: the vehicle blip carries the same number 55 and stays.
    EXPECT_EQ(CRadarMap::GetBlipIndex(other), 1) << "another type keeps its blip";
    EXPECT_EQ(restored.icon, 0);
    EXPECT_EQ(restored.size, 1);
    EXPECT_EQ(restored.flags, BLIP_TOUCHED | 0x4000) << "bits 14-15 are kept";

    // Removing again, or by a stale handle, changes nothing.
    const CBlip before = CRadarMap::blips[0];
    // Handle a is already stale here, so both calls must be refused without touching the record's
    // flags or generation.
    CRadarMap::RemoveBlip(a);
    CRadarMap::RemoveBlip(a);
    EXPECT_EQ(CRadarMap::blips[0].flags, before.flags);
    EXPECT_EQ(CRadarMap::blips[0].generation, before.generation);
}

TEST_F(RadarBlips, SettersAppearancesAndColours)
{
    const int32_t point = CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, 0.0f, 0.0f, 0.0f, "T");
    const int32_t car = CRadarMap::AddBlipForEntity(BLIP_VEHICLE, 1, 0, 2, "T");
    CBlip& p = CRadarMap::blips[0];
    CBlip& c = CRadarMap::blips[1];

    CRadarMap::SetCoordBlipAppearance(point, 2);
    EXPECT_EQ(p.Appearance(), 2);
    CRadarMap::SetCoordBlipAppearance(point, 3);
    EXPECT_EQ(p.Appearance(), 2) << "values above 2 are ignored";
    CRadarMap::SetCoordBlipAppearance(car, 1);
    EXPECT_EQ(c.Appearance(), 0) << "only point blips take an appearance";

    CRadarMap::SetBlipFriendly(car, true);
    CRadarMap::SetBlipAlwaysVisible(car, true);
    // 5 & 3 = 1, the same masking as on creation.
    CRadarMap::SetBlipDisplay(car, 5);
    // Any address other than null will do, as the test only checks that something was stored.
    CRadarMap::SetBlipEntryExit(car, reinterpret_cast<CInteriorLinkMarker*>(&c));
    EXPECT_TRUE(c.Friendly());
    EXPECT_TRUE(c.flags & BLIP_ALWAYS_VISIBLE);
    EXPECT_EQ(c.Display(), 1);
    EXPECT_NE(c.entryExit, nullptr);
    CRadarMap::SetBlipAlwaysVisible(car, false);
    CRadarMap::SetBlipFriendly(car, false);
    EXPECT_EQ(c.flags & (BLIP_ALWAYS_VISIBLE | BLIP_FRIENDLY), 0);

    // The map page always stores scale 1.
    CRadarMap::SetBlipScale(car, 3);
    EXPECT_EQ(c.size, 3);
    MenuManager::mapTransforms = 1;
    CRadarMap::SetBlipScale(car, 3);
    EXPECT_EQ(c.size, 1);

    // The friendly flag matters for number 7 only: entry 0 without it and 14 with it, while 8
    // gives 12 although the flag is set.
    struct Colour {
        uint32_t number;
        bool friendly;
        int32_t entry;
    } colours[] = {{0, false, 0},  {5, false, 0},  {1, false, 1}, {2, false, 3},  {6, false, 3},
                   {3, false, 5},  {4, false, 12}, {8, true, 12}, {7, false, 0}, {7, true, 14}};
    for (const Colour& k : colours)
        EXPECT_EQ(CRadarMap::GetBlipColour(k.number, k.friendly), CHudColours::GetPacked(k.entry)) << k.number;
    EXPECT_EQ(CRadarMap::GetBlipColour(0x11223344u, true), 0x11223344u) << "packed colours pass through";
}

TEST_F(RadarBlips, SavedRecordsRestoredAfterInitKeepTheirHandles)
{
    CRadarMap::AddBlipForPoint(BLIP_POINT, 0, 2, 0.0f, 0.0f, 0.0f, "T");
    const int32_t kept = CRadarMap::AddBlipForPoint(BLIP_CONTACT_POINT, 0, 2, 7.0f, 8.0f, 9.0f, "T");
    CRadarMap::SetBlipIcon(kept, 35);
    CBlip saved[CRadarMap::kBlipCount];
    std::copy(std::begin(CRadarMap::blips), std::end(CRadarMap::blips), saved);
    // Both get values other than their defaults, so that the reset by Init can be seen.
    CRadarMap::runwayBlip = 5;
    CRadarMap::radarRange = 90.0f;

    CRadarMap::Init();
    // Init has set the generation back to 1, so the kept handle with its 2 no longer fits.
    EXPECT_EQ(CRadarMap::GetBlipIndex(kept), -1);
    EXPECT_EQ(CRadarMap::blips[1].generation, 1);
    EXPECT_EQ(CRadarMap::runwayBlip, 0);
    EXPECT_FLOAT_EQ(CRadarMap::radarRange, 350.0f);
    // The records hold generation and in-use flag themselves, so copying the table back is enough
    // to make old handles valid again.
    std::copy(std::begin(saved), std::end(saved), CRadarMap::blips);
    EXPECT_EQ(CRadarMap::GetBlipIndex(kept), 1);
    EXPECT_EQ(CRadarMap::blips[1].icon, 35);
}

// ---- Tiles ----

// An in-memory "vrx3" with the 144 "radar%02d" tiles, each texture counting its references.
class RadarTiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scene.Ok());
        db = new TextureDatabase("vrx3");
        std::string text = "cat=0 name=c\n";
        char name[24];
        for (int32_t i = 0; i < CRadarMap::kTileCount; ++i) {
            // The format pads to two digits and does not cut, so the names run from radar00 over
            // radar99 to radar143.
            std::snprintf(name, sizeof(name), "radar%02d", i);
            text += std::string(name) + " cat=0\n";
        }
        ASSERT_EQ(db->ParseDescription(text.data(), text.size()), 1);
        db->BuildIndex();
        ASSERT_EQ(db->entries.size(), size_t(CRadarMap::kTileCount));
        for (TextureDatabaseEntry& e : db->entries) {
            SgTexture* t = SgTextureCreate(nullptr);
            SgTextureSetName(t, e.name);
            e.texture = t;
        }
        TextureDatabase::loaded.push_back(db);
    }
    void TearDown() override
    {
        // The radar has to drop its references before the textures are destroyed below.
        CRadarMap::ReleaseTiles();
        // The streaming switch is shared as well, and a test that stops half way could leave it
        // on.
        CResourceStreamer::SetMapStreamingOff(false);
        std::erase(TextureDatabase::loaded, db);
        TextureDatabase::Deactivate(db);
        for (TextureDatabaseEntry& e : db->entries) {
            SgTextureDestroy(e.texture);
            e.texture = nullptr;
        }
        delete db;
    }
    // References the radar holds, by tile number.
    int32_t Held(int32_t tile) const { return db->entries[static_cast<size_t>(Index(tile))].texture->refCount - 1; }
    // Looks the entry up by name, so the checks do not rely on the database keeping its entries in
    // tile order.
    int32_t Index(int32_t tile) const
    {
        char name[24];
        std::snprintf(name, sizeof(name), "radar%02d", tile);
        bool sibling = false;
        return db->FindEntry(name, &sibling);
    }
    // Also checks each tile on the way: one reference where the radar has a pointer, none where it
    // has not. A tile taken twice or not given back therefore fails even when the total is right.
    int32_t HeldCount() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < CRadarMap::kTileCount; ++i) {
            EXPECT_EQ(Held(i), CRadarMap::tiles[i] ? 1 : 0) << i;
            n += CRadarMap::tiles[i] ? 1 : 0;
        }
        return n;
    }

    testkit::SceneEngineScope scene;
    TextureDatabase* db = nullptr;
};

TEST_F(RadarTiles, TileNumbersRunByColumnFromTheWestAndRowFromTheNorth)
{
    // The map reaches from -3000 to 3000 in 12 tiles of 500, and a tile owns its west and south
    // borders. x = -2500 gives 500 / 500 = column 1, while y = 2500 gives 11 - 5500 / 500 = row 0.
    // Outside the grid the numbers go on, so 3000 is column 12 and row -1, until they are held at
    // 1000 either way. Converting such huge floats to an integer directly would be undefined in
    // C++.
    struct Case {
        float x, y;
        int32_t column, row;
    } cases[] = {
        {-3000.0f, 2999.0f, 0, 0},  {-2500.5f, 2500.5f, 0, 0}, {-2500.0f, 2500.0f, 1, 0}, {-2000.0f, 2499.5f, 2, 1}, {0.0f, 0.0f, 6, 5},
        {2999.0f, -2999.0f, 11, 11}, {3000.0f, 3000.0f, 12, -1}, {-3001.0f, -3001.0f, -1, 12},
        // A script may name any position: far beyond the map, or not a number, it lies well outside the grid.
        {5.4e20f, -5.4e20f, 1000, 1000}, {-5.4e20f, 5.4e20f, -1000, -1000},
        {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), -1000, -1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRadarMap::TileColumn(c.x), c.column) << c.x;
        EXPECT_EQ(CRadarMap::TileRow(c.y), c.row) << c.y;
    }
}

TEST_F(RadarTiles, AtMostTheNineTilesAroundTheCentreAreHeldAndOutsideTheGridNoneIs)
{
    // North-east from the centre of the world out past the corner, then back across the south-west corner.
    const float walk[][2] = {{0, 0},       {499, 0},      {501, 260},    {2400, 2400},  {2999, 2999},
                             {3000, 3000}, {3700, 3700},  {4000, 0},     {-2999, -2999}, {-3000, -3000},
                             {-3600, 100}, {-2600, 2600}, {250, -2750}, {5.4e20f, 0},
                             {std::numeric_limits<float>::quiet_NaN(), 0}, {0, 0}};
    // Nothing is released between the steps, so the count also proves that tiles left behind are
    // given back. In the middle nine are expected. At (2999, 2999), column 11 and row 0, there are
    // four, and at (3000, 3000), column 12 and row -1, just the corner tile.
    for (const auto& p : walk) {
        CRadarMap::StreamTilesAround(CVec3(p[0], p[1], 0.0f));
        const int32_t column = CRadarMap::TileColumn(p[0]);
        const int32_t row = CRadarMap::TileRow(p[1]);
        int32_t expected = 0;
        for (int32_t r = row - 1; r <= row + 1; ++r)
            for (int32_t c = column - 1; c <= column + 1; ++c)
                if (CRadarMap::TileInGrid(c, r)) {
                    ++expected;
                    // Tiles are stored row by row, twelve to a row.
                    EXPECT_NE(CRadarMap::tiles[c + 12 * r], nullptr) << p[0] << "," << p[1] << " tile " << c << ":" << r;
                }
        EXPECT_EQ(HeldCount(), expected) << p[0] << "," << p[1];
        EXPECT_LE(expected, 9);
    }
    // (3700, 3700) lies wholly outside: nothing is held there.
    CRadarMap::StreamTilesAround(CVec3(3700.0f, 3700.0f, 0.0f));
    EXPECT_EQ(HeldCount(), 0);
    EXPECT_TRUE(std::find(TextureDatabase::active.begin(), TextureDatabase::active.end(), db) ==
                TextureDatabase::active.end())
        << "the database is left as it was found";
}

TEST_F(RadarTiles, TheStreamersHoldStopsTheWalkAndSingleTilesComeAndGo)
{
    CRadarMap::StreamTilesAround(CVec3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(HeldCount(), 9);
    // With streaming off the move to the north-west corner changes nothing: the nine tiles around
    // column 6, row 5 stay and tile 0:0 is not loaded.
    CResourceStreamer::SetMapStreamingOff(true);
    CRadarMap::StreamTilesAround(CVec3(-2900.0f, 2900.0f, 0.0f));
    EXPECT_NE(CRadarMap::tiles[6 + 12 * 5], nullptr);
    EXPECT_EQ(CRadarMap::tiles[0], nullptr);
    EXPECT_EQ(HeldCount(), 9);
    CResourceStreamer::SetMapStreamingOff(false);

    CRadarMap::RequestTile(0, 0);
    CRadarMap::RequestTile(0, 0);
    EXPECT_EQ(Held(0), 1) << "a held tile is not asked for twice";
    // Column and row have to be checked before they are combined. Column 12 of row 0 would
    // otherwise become index 12, which is tile 0:1, and column -1 of row 3 index 35, which is tile
    // 11:2. Row 12 would lie past the end of the table.
    CRadarMap::RequestTile(12, 0);
    CRadarMap::RequestTile(-1, 3);
    CRadarMap::RemoveTile(0, 12);
    // The nine from the walk and tile 0:0, with none added or lost by the calls outside the grid.
    EXPECT_EQ(HeldCount(), 10);
    CRadarMap::RemoveTile(0, 0);
    EXPECT_EQ(Held(0), 0);
    CRadarMap::Shutdown();
    EXPECT_EQ(HeldCount(), 0);
}

// ---- Transforms ----

class RadarTransforms : public ::testing::Test {
protected:
    void SetUp() override
    {
        CRadarMap::radarCentre = CVec2(100.0f, -200.0f);
        CRadarMap::radarRange = 250.0f;
        // Angle, sine and cosine are separate variables, so all three have to be set for the same
        // angle.
        CRadarMap::radarAngle = 0.6f;
        CRadarMap::radarSin = std::sin(0.6f);
        CRadarMap::radarCos = std::cos(0.6f);
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        // Twice the 640 x 448 design size, so one design unit is two pixels.
        renderWidth = 1280;
        renderHeight = 896;
    }
    void TearDown() override
    {
        // The widget made for the screen test is allocated with new and sits in this slot;
        // deleting it by number empties the slot for the other tests.
        CTouchControls::DeleteWidget(161);
        CRadarMap::radarCentre = CVec2(0.0f, 0.0f);
        CRadarMap::radarRange = 350.0f;
        CRadarMap::radarAngle = 0.0f;
        CRadarMap::radarSin = 0.0f;
        CRadarMap::radarCos = 1.0f;
        MenuManager::mapTransforms = 0;
        MenuManager::mapScale = 1.0f;
        MenuManager::mapCentre[0] = 320.0f;
        MenuManager::mapCentre[1] = 224.0f;
        MenuManager::count = 0;
        renderWidth = savedWidth;
        renderHeight = savedHeight;
    }
    int32_t savedWidth = 0, savedHeight = 0;
};

TEST_F(RadarTransforms, WorldAndRadarInvertEachOtherAndTheDiscEdgeIsOneRangeAway)
{
    // The radar's centre, a point one range to the east, and one far beyond the rim: the
    // conversion itself does not limit anything, or the last would not come back.
    for (const CVec2 w : {CVec2(100.0f, -200.0f), CVec2(350.0f, -200.0f), CVec2(-1234.5f, 987.0f)}) {
        CVec2 r, back;
        CRadarMap::WorldToRadar(w, r);
        CRadarMap::RadarToWorld(r, back);
        EXPECT_NEAR(back.x, w.x, 1e-3f);
        EXPECT_NEAR(back.y, w.y, 1e-3f);
    }
    CVec2 r;
    // 350 is the centre's 100 plus the range of 250, so the point must have length 1 on the radar.
    CRadarMap::WorldToRadar(CVec2(350.0f, -200.0f), r);
    EXPECT_NEAR(std::hypot(r.x, r.y), 1.0f, 1e-6f);
    // The world's x axis turns clockwise by the angle on the radar.
    EXPECT_NEAR(r.x, std::cos(0.6f), 1e-6f);
    EXPECT_NEAR(r.y, -std::sin(0.6f), 1e-6f);
}

TEST_F(RadarTransforms, PointsBeyondTheRimAreBroughtToItOutsideMapMode)
{
    CVec2 far(3.0f, 4.0f);
    // The length before limiting is returned: (3, 4) gives 5 and the point becomes (3 / 5, 4 / 5).
    // Callers can thus still tell how far out it was.
    EXPECT_FLOAT_EQ(CRadarMap::LimitToRadar(far), 5.0f);
    EXPECT_FLOAT_EQ(far.x, 0.6f);
    EXPECT_FLOAT_EQ(far.y, 0.8f);
    CVec2 inside(0.3f, -0.4f);
    EXPECT_FLOAT_EQ(CRadarMap::LimitToRadar(inside), 0.5f);
    EXPECT_FLOAT_EQ(inside.x, 0.3f);
    MenuManager::mapTransforms = 1;
    CVec2 map(3.0f, 4.0f);
    // In map mode the length is still worked out, but the point stays where it is.
    EXPECT_FLOAT_EQ(CRadarMap::LimitToRadar(map), 5.0f);
    EXPECT_FLOAT_EQ(map.x, 3.0f);
}

TEST_F(RadarTransforms, ScreenPointsComeFromTheRadarWidgetOrTheMapScale)
{
    // A value no conversion here gives, so an untouched output can be recognised.
    CVec2 out(-7.0f, -7.0f);
    CRadarMap::RadarToScreen(CVec2(1.0f, 1.0f), out);
    EXPECT_EQ(out.x, -7.0f) << "no Radar widget: nothing";

    auto* widget = new testkit::FakeTouchWidget;
    // The values are left, bottom, right and top, as the expected points show: the centre is (120,
    // 140) with half sizes of 100 and 80. The radar's y points up and the screen's down, so (0, 1)
    // lands at 140 - 80 = 60.
    widget->screenRect = CWidgetRect{20.0f, 220.0f, 220.0f, 60.0f};
    CTouchControls::widgets[161] = widget;
    struct Case {
        CVec2 radar, screen;
    } cases[] = {{{0, 0}, {120, 140}}, {{1, 0}, {220, 140}}, {{0, 1}, {120, 60}}, {{-1, -1}, {20, 220}}};
    for (const Case& c : cases) {
        CRadarMap::RadarToScreen(c.radar, out);
        EXPECT_FLOAT_EQ(out.x, c.screen.x);
        EXPECT_FLOAT_EQ(out.y, c.screen.y);
    }

    MenuManager::mapTransforms = 1;
    MenuManager::mapScale = 150.0f;
    MenuManager::mapCentre[0] = 300.0f;
    MenuManager::mapCentre[1] = 200.0f;
    // The map uses its own centre and scale in design units: x = 300 + 0.5 * 150 = 375 and y = 200
    // - 0.5 * 150 = 125.
    CRadarMap::RadarToScreen(CVec2(0.5f, 0.5f), out);
    EXPECT_FLOAT_EQ(out.x, 375.0f);
    EXPECT_FLOAT_EQ(out.y, 125.0f);
    CVec2 back;
    CRadarMap::MapScreenToRadar(out, back);
    EXPECT_FLOAT_EQ(back.x, 0.5f);
    EXPECT_FLOAT_EQ(back.y, 0.5f);

    // Clamped to the map's square in screen pixels: 140 design units, or the whole map scale while a menu is up.
    float x = 0.0f, y = 10000.0f;
    CRadarMap::ClampToMapScreen(x, y);
    EXPECT_FLOAT_EQ(x, (300.0f - 140.0f) * 2.0f);
    EXPECT_FLOAT_EQ(y, (200.0f + 140.0f) * 2.0f);
    MenuManager::count = 1;
    // The scale is cut to whole units before use: 150.7 counts as 150, so the edges lie at 300 and
    // 700 pixels. Without a menu they were at 320 and 680.
    MenuManager::mapScale = 150.7f;
    // The first call changed both through its references, so they are moved out of range again.
    x = 0.0f;
    y = 10000.0f;
    CRadarMap::ClampToMapScreen(x, y);
    EXPECT_FLOAT_EQ(x, (300.0f - 150.0f) * 2.0f);
    EXPECT_FLOAT_EQ(y, (200.0f + 150.0f) * 2.0f);
}

} // namespace
