#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Code/hud/RadarMap.h"
#include "Code/render/TextureDatabase.h"
#include "OS/OsFile.h"
#include "OS/OsHostPaths.h"
#include "appsengine/AppsEngine.h"
#include "testkit/SampleWorld.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"

namespace {

// What the street pieces lay at a point: 0 nothing, 1 road, 2 pavement; -1 where two pieces overlap.
int StreetSurfaceAt(float x, float y)
{
    int found = 0;
    for (const testkit::SampleStreetPiece& piece : testkit::SampleStreetPieces()) {
        const float dx = std::fabs(x - piece.x), dy = std::fabs(y - piece.y);
        if (dx >= piece.model.halfX || dy >= piece.model.halfY)
            continue;
        const float across = piece.junction ? std::min(dx, dy) : piece.alongX ? dy : dx;
        if (found != 0)
            return -1;
        found = across < testkit::kSampleRoadHalfWidth ? 1 : 2;
    }
    return found;
}

TEST(SampleStreets, RoadsLieUnderTheCarNodesAndPavementsUnderTheFootpathsClearOfBuildings)
{
    // Along both streets over the whole length of their nodes (the junction too): road on the centre line, pavement
    // under both footpaths, one piece at a time, grass beyond.
    const float side = testkit::kSampleFootpathSide;
    for (float a = -172.25f; a <= 178.25f; a += 0.5f)   // off the seams between pieces
        for (const auto& [across, want] : std::vector<std::pair<float, int>>{{0.0f, 1}, {-2.5f, 1}, {2.5f, 1},
                                                                             {side, 2}, {-side, 2}, {9.0f, 0}}) {
            if (std::fabs(a - testkit::kSampleStreetX) < 9.0f && want != 1)
                continue;   // the crossing street
            EXPECT_EQ(StreetSurfaceAt(a, testkit::kSampleStreetY + across), want) << "east-west at " << a << ", " << across;
        }
    for (float a = -165.25f; a <= 160.25f; a += 0.5f)
        for (const auto& [across, want] : std::vector<std::pair<float, int>>{{0.0f, 1}, {side, 2}, {-side, 2}, {-9.0f, 0}}) {
            if (std::fabs(a - testkit::kSampleStreetY) < 9.0f && want != 1)
                continue;
            EXPECT_EQ(StreetSurfaceAt(testkit::kSampleStreetX + across, a), want) << "north-south at " << a << ", " << across;
        }
    // The junction's corners are pavement, its middle road.
    EXPECT_EQ(StreetSurfaceAt(testkit::kSampleStreetX + side, testkit::kSampleStreetY - side), 2);
    EXPECT_EQ(StreetSurfaceAt(testkit::kSampleStreetX + 4.0f, testkit::kSampleStreetY + side), 1);

    // No piece reaches under a building: every metre of every piece lies outside every footprint, the leaning
    // block's widened by its lean.
    const std::vector<testkit::SampleModel>& models = testkit::SampleWorldModels();
    const std::vector<testkit::SampleInstance> instances = testkit::SampleWorldInstances(testkit::kSampleSeed);
    for (const testkit::SampleStreetPiece& piece : testkit::SampleStreetPieces())
        for (float x = piece.x - piece.model.halfX; x <= piece.x + piece.model.halfX; x += 1.0f)
            for (float y = piece.y - piece.model.halfY; y <= piece.y + piece.model.halfY; y += 1.0f)
                for (const testkit::SampleInstance& in : instances) {
                    if (in.model == 0)
                        continue;
                    const testkit::SampleModel& m = models[static_cast<size_t>(in.model)];
                    const float h = in.headingDegrees * 3.14159265f / 180.0f;
                    const float dx = x - in.x, dy = y - in.y;
                    const float lx = dx * std::cos(h) + dy * std::sin(h), ly = -dx * std::sin(h) + dy * std::cos(h);
                    const float lean = m.height * std::fabs(std::sin(in.tiltDegrees * 3.14159265f / 180.0f));
                    EXPECT_FALSE(std::fabs(lx) < m.halfX && std::fabs(ly) < m.halfY + lean)
                        << piece.model.name << " under " << m.name << " at " << x << ", " << y;
                }
}

TEST(SampleRadar, TilesShowTheGroundFromAboveAndTheDatabasesHoldTilesAndSprites)
{
    auto tileAt = [](float x, float y) { return CRadarMap::TileColumn(x) + 12 * CRadarMap::TileRow(y); };
    auto colourAt = [&](float x, float y) {
        const int32_t tile = tileAt(x, y);
        const uint32_t size = testkit::SampleRadarTileSize(tile);
        const std::vector<uint8_t> pixels = testkit::SampleRadarTilePixels(tile, testkit::kSampleSeed);
        EXPECT_EQ(pixels.size(), static_cast<size_t>(size) * size * 4);
        const float u = (x - (500.0f * static_cast<float>(tile % 12) - 3000.0f)) / 500.0f;
        const float v = ((3000.0f - 500.0f * static_cast<float>(tile / 12)) - y) / 500.0f;
        const size_t px = static_cast<size_t>(u * static_cast<float>(size));
        const size_t py = static_cast<size_t>(v * static_cast<float>(size));
        const uint8_t* p = &pixels[(py * size + px) * 4];
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    auto rgb = [](const uint8_t (&c)[3]) { return std::vector<uint8_t>{c[0], c[1], c[2]}; };
    const struct {
        float x, y;
        std::vector<uint8_t> want;
        const char* what;
    } cases[] = {
        {testkit::kSampleStart[0], testkit::kSampleStart[1], rgb(testkit::kSampleRadarGrass), "the start"},
        {testkit::kSampleStreetX, -120.0f, rgb(testkit::kSampleRadarRoad), "the north-south street"},
        {testkit::kSampleStreetX + 5.5f, -120.0f, rgb(testkit::kSampleRadarPavement), "a footpath"},
        {2.0f, 2.0f, rgb(testkit::kSampleRadarBuilding), "the first tower"},
        {240.0f, 10.0f, rgb(testkit::kSampleRadarSea), "beyond the ground"},
        {-2900.0f, 2900.0f, rgb(testkit::kSampleRadarSea), "the far corner"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colourAt(c.x, c.y), c.want) << c.what;
    // The ground's four tiles are detailed, the sea's small.
    EXPECT_EQ(testkit::SampleRadarTileSize(tileAt(-100.0f, 100.0f)), testkit::kSampleRadarTileSize);
    EXPECT_EQ(testkit::SampleRadarTileSize(tileAt(100.0f, -100.0f)), testkit::kSampleRadarTileSize);
    EXPECT_EQ(testkit::SampleRadarTileSize(tileAt(600.0f, 0.0f)), testkit::kSampleRadarSeaSize);

    testkit::TempFolders folders;
    folders.Install();
    OsBundleIndexReset();
    ASSERT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, nullptr));
    OsBundleIndexReset();
    {
        testkit::SceneEngineScope scene;
        ASSERT_TRUE(scene.Ok());
        TextureDatabase* world = TextureDatabase::Load("vrx3", TEXDB_FORMAT_UNC);
        TextureDatabase* hud = TextureDatabase::Load("txd", TEXDB_FORMAT_UNC);
        ASSERT_NE(world, nullptr);
        ASSERT_NE(hud, nullptr);
        for (int32_t tile = 0; tile < 144; tile++) {
            char name[24];
            std::snprintf(name, sizeof name, "radar%02d", tile);
            EXPECT_GE(world->FindEntry(name, nullptr), 0) << name;
        }
        for (const char* road : {testkit::kSampleRoadTexture, testkit::kSamplePavementTexture})
            EXPECT_GE(world->FindEntry(road, nullptr), 0) << road;
        // Every icon the radar names, its disc and the target.
        for (const char* icon : CRadarMap::iconNames) {
            if (icon) {
                EXPECT_GE(hud->FindEntry(icon, nullptr), 0) << icon;
            }
        }
        // The six sprites the HUD loads from its dictionary, and the target.
        for (const char* sprite : {"fist", "siteM16", "siterocket", "radardisc", "radarRingPlane", "skipicon",
                                   "target256"})
            EXPECT_GE(hud->FindEntry(sprite, nullptr), 0) << sprite;
        // The shadow textures, read through the "particle" dictionary.
        for (const std::string& shadow : testkit::SampleShadowTextures())
            EXPECT_GE(hud->FindEntry(shadow.c_str(), nullptr), 0) << shadow;
        TextureDatabaseShutdown();
    }
    OsBundleIndexReset();
}

// The alpha of a 32 x 32 sprite's texel whose centre is nearest (x, y).
uint8_t SpriteAlpha(const std::vector<uint8_t>& pixels, float x, float y)
{
    const size_t px = static_cast<size_t>(std::clamp(x, 0.0f, 31.0f)), py = static_cast<size_t>(std::clamp(y, 0.0f, 31.0f));
    return pixels[(py * 32 + px) * 4 + 3];
}

TEST(SampleHud, TheRifleSightIsARingAroundTheAimPointAndTheRadarArrowLeavesABlipUnderItInSight)
{
    // The rifle sight's quarter is drawn four times, mirrored, with its lower right corner on the aim point: a ring,
    // clear at the aim point and outside, opaque between, the same at every angle.
    const std::vector<uint8_t> sight = testkit::SampleHudSpritePixels("siteM16");
    ASSERT_EQ(sight.size(), 32u * 32u * 4u);
    for (float a = 0.1f; a < 1.5f; a += 0.2f) {
        auto at = [&](float d) { return SpriteAlpha(sight, 32.0f - d * std::cos(a), 32.0f - d * std::sin(a)); };
        EXPECT_EQ(at(4.0f), 0) << "the aim point is covered at angle " << a;
        EXPECT_EQ(at(12.0f), 0) << "the ring is filled at angle " << a;
        EXPECT_EQ(at(22.0f), 255) << "no ring at angle " << a;
    }
    EXPECT_EQ(SpriteAlpha(sight, 0.5f, 0.5f), 0) << "the quarter's outer corner is covered";

    // The player's arrow is drawn over the blips, rotated, in a square of half side 0.1 / sqrt 2 of the radar's width;
    // a scale-3 blip's coloured square has a half side of 0.03 of it, 6.8 texels of the arrow's 32: every texel the
    // arrow covers lies within that of the middle, so a blip under the player shows on all its sides at any heading.
    const std::vector<uint8_t> arrow = testkit::SampleHudSpritePixels("radar_centre");
    ASSERT_EQ(arrow.size(), 32u * 32u * 4u);
    const float reach = 16.0f * 0.03f / (0.1f / std::sqrt(2.0f));
    int32_t covered = 0;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            if (arrow[(static_cast<size_t>(y) * 32 + static_cast<size_t>(x)) * 4 + 3] == 0)
                continue;
            ++covered;
            EXPECT_LT(std::hypot(x + 0.5f - 16.0f, y + 0.5f - 16.0f), reach) << "the arrow covers " << x << ", " << y;
        }
    EXPECT_GT(covered, 20) << "no arrow";
}

TEST(SampleTexts, TheLegalScreensTextsComeFromTheShellsTable)
{
    testkit::TempFolders folders;
    const OsHostFolders previous = OsHostGetFolders();
    ASSERT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, nullptr));
    folders.Install();
    for (const char* language : {"en", "de"}) {
        Localization::setCurrentLanguage(language, false);
        for (const auto& [key, text] : testkit::SampleShellTexts())
            EXPECT_EQ(Localization::getStringWithKey(key), text) << language << " " << key;
    }
    for (const char* key : {"LegalText1", "LegalText2", "LegalText3"})
        EXPECT_NE(Localization::getStringWithKey(key), key);
    OsHostSetFolders(previous);
    Localization::removeStoredLanguages();
    Localization::setCurrentLanguage("", false);
    Localization::removeStoredLanguages();
}

} // namespace
