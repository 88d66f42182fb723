#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/render/TextureDatabase.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/ArchiveDirectory.h"
#include "Code/streaming/CollisionShape.h"
#include "OS/OsFile.h"
#include "testkit/SampleWorld.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"
#include "tests/Code/scene/SceneFixture.h"

namespace {

using testkit::kSampleSeed;

// The archive's files by name, read back through its directory.
struct ArchiveFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<ArchiveFile> ReadArchive(const std::string& dataFolder)
{
    std::vector<CArchiveDirectoryEntry> entries;
    EXPECT_TRUE(ReadArchiveDirectoryFile(
        "TEXDB\\VRX3.IMG",
        [](const CArchiveDirectoryEntry& e, void* user) {
            static_cast<std::vector<CArchiveDirectoryEntry>*>(user)->push_back(e);
        },
        &entries));
    const std::vector<uint8_t> img = testkit::ReadFile(dataFolder + "/texdb/VRX3.IMG");
    std::vector<ArchiveFile> files;
    for (const CArchiveDirectoryEntry& e : entries) {
        const size_t start = static_cast<size_t>(e.offset) * 2048;
        const size_t size = static_cast<size_t>(e.streamingSize) * 2048;
        EXPECT_LE(start + size, img.size()) << e.name;
        if (start + size > img.size())
            continue;
        files.push_back({e.name, std::vector<uint8_t>(img.begin() + start, img.begin() + start + size)});
    }
    return files;
}

class SampleWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        OsBundleIndexReset();
        std::string error;
        ASSERT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), kSampleSeed, &error)) << error;
        OsBundleIndexReset();
    }
    void TearDown() override { OsBundleIndexReset(); }
    testkit::TempFolders folders;
};

TEST_F(SampleWorldTest, EveryFileIsWrittenAndTheSameSeedGivesTheSameBytes)
{
    testkit::TempFolders again;
    ASSERT_TRUE(testkit::WriteSampleWorld(again.DataFolder(), kSampleSeed, nullptr));
    testkit::TempFolders other;
    ASSERT_TRUE(testkit::WriteSampleWorld(other.DataFolder(), kSampleSeed + 1, nullptr));
    bool anyDiffers = false;
    for (const std::string& rel : testkit::SampleWorldFiles()) {
        SCOPED_TRACE(rel);
        ASSERT_TRUE(testkit::FileExists(folders.DataFolder() + "/" + rel));
        const std::vector<uint8_t> a = testkit::ReadFile(folders.DataFolder() + "/" + rel);
        EXPECT_EQ(a, testkit::ReadFile(again.DataFolder() + "/" + rel));
        anyDiffers |= a != testkit::ReadFile(other.DataFolder() + "/" + rel);
    }
    EXPECT_TRUE(anyDiffers);
    // An unwritable folder is a clean failure.
    std::string error;
    EXPECT_FALSE(testkit::WriteSampleWorld("/proc/no-such-folder", kSampleSeed, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(SampleWorldTest, LevelListsNameTheArchiveDefinitionsAndPlacements)
{
    const std::vector<uint8_t> level = testkit::ReadFile(folders.DataFolder() + "/data/VRX.DAT");
    const std::string text(level.begin(), level.end());
    EXPECT_NE(text.find("IMG MODELS\\VRX3.IMG\r\n"), std::string::npos);
    EXPECT_NE(text.find("IDE DATA\\MAPS\\SAMPLE.IDE\r\n"), std::string::npos);
    EXPECT_NE(text.find("IPL DATA\\MAPS\\SAMPLE.IPL\r\n"), std::string::npos);
    // Every placement names a defined model, and the ground covers the start position.
    const std::vector<testkit::SampleInstance> instances = testkit::SampleWorldInstances(kSampleSeed);
    const size_t models = testkit::SampleWorldModels().size();
    bool startCovered = false;
    for (const testkit::SampleInstance& in : instances) {
        ASSERT_LT(static_cast<size_t>(in.model), models);
        const float half = testkit::kSampleTileSize * 0.5f;
        if (in.model == 0 && std::abs(testkit::kSampleStart[0] - in.x) <= half &&
            std::abs(testkit::kSampleStart[1] - in.y) <= half)
            startCovered = true;
    }
    EXPECT_TRUE(startCovered);
    const std::vector<uint8_t> ipl = testkit::ReadFile(folders.DataFolder() + "/data/maps/SAMPLE.IPL");
    EXPECT_EQ(static_cast<size_t>(std::count(ipl.begin(), ipl.end(), '\n')), instances.size() + 3);
}

TEST_F(SampleWorldTest, ArchiveHoldsAModelPerDefinitionTheDictionaryAndCollisionThatReads)
{
    CEntityPools::Create();
    CTrianglePlaneCache::Init();
    const std::vector<ArchiveFile> files = ReadArchive(folders.DataFolder());
    const size_t models = testkit::SampleWorldModels().size();
    ASSERT_EQ(files.size(), models + 2 + 64);
    for (size_t i = 0; i < models; i++)
        EXPECT_EQ(files[i].name, std::string(testkit::SampleWorldModels()[i].name) + ".dff");
    EXPECT_EQ(files[models].name, "smp_world.txd");
    ASSERT_EQ(files[models + 1].name, "sample.col");

    // The collision file: one "COL3" chunk per model, each a box the reader accepts.
    const std::vector<uint8_t>& col = files[models + 1].bytes;
    size_t at = 0;
    size_t chunks = 0;
    while (at + 8 <= col.size() && std::memcmp(&col[at], "COL3", 4) == 0) {
        uint32_t size = 0;
        std::memcpy(&size, &col[at + 4], 4);
        ASSERT_LE(at + 8 + size, col.size());
        CCollisionShape shape;
        ASSERT_TRUE(CDataFileLoader::ReadCollisionChunk(std::span<const uint8_t>(&col[at], size + 8), shape));
        ASSERT_NE(shape.data, nullptr);
        EXPECT_EQ(shape.data->numBoxes, 1);
        EXPECT_GT(shape.sphere.radius, 1.0f);
        const char* name = reinterpret_cast<const char*>(&col[at + 8]);
        EXPECT_STREQ(name, testkit::SampleWorldModels()[chunks].name);
        at += 8 + size;
        chunks++;
    }
    EXPECT_EQ(chunks, testkit::SampleWorldModels().size());
    CTrianglePlaneCache::Shutdown();
    CEntityPools::Destroy();
}

TEST_F(SampleWorldTest, RoadAreasHoldTwoCrossingStreetsWithFootpaths)
{
    const std::vector<ArchiveFile> files = ReadArchive(folders.DataFolder());
    CRoadNetwork::Init();
    int32_t areas = 0;
    for (const ArchiveFile& f : files) {
        int area = -1;
        if (std::sscanf(f.name.c_str(), "nodes%d.dat", &area) != 1)
            continue;
        std::vector<uint8_t> bytes = f.bytes;
        SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
        SgStream stream;
        ASSERT_NE(SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg), nullptr);
        ASSERT_TRUE(CRoadNetwork::LoadArea(&stream, area)) << f.name;
        ++areas;
    }
    EXPECT_EQ(areas, 64);
    EXPECT_TRUE(CRoadNetwork::AreAreasLoaded(-3000, 3000, -3000, 3000));

    const float x = testkit::kSampleStreetX, y = testkit::kSampleStreetY;
    const CNodeAddress junction = CRoadNetwork::FindNearestNode(0, false, false, false, false, x, y, 0, 5);
    ASSERT_FALSE(junction.IsNone());
    EXPECT_EQ(CRoadNetwork::NodeAt(junction)->LinkCount(), 4);
    const CNodeAddress next = CRoadNetwork::LinkTargetOf(junction, 0);
    const CNavLink* lanes = CRoadNetwork::NavLinkAt(CRoadNetwork::NavLinkBetween(junction, next));
    ASSERT_NE(lanes, nullptr);
    EXPECT_EQ(lanes->LanesToA() + lanes->LanesFromA(), 2) << "a lane each way";

    // From the west end of one street to the north end of the other: 8 nodes kept of the 17, 400 units.
    CNodeAddress route[8];
    int16_t count = 0;
    float distance = 0;
    CRoadNetwork::FindRoute(0, CNodeAddress{}, route, &count, 8, &distance, nullptr, CVec3(x, 170, 0),
                            CVec3(-175, y, 0), 5, 10000, true, kExcludedRouteNode, false, false);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(distance, 400.0f);

    // Footpaths on both sides, joined across the streets by crossings.
    const CNodeAddress a = CRoadNetwork::FindNearestNode(1, false, false, false, false, x - 8, y + 8, 0, 3);
    const CNodeAddress b = CRoadNetwork::FindNearestNode(1, false, false, false, false, x + 8, y + 8, 0, 3);
    ASSERT_FALSE(a.IsNone());
    ASSERT_FALSE(b.IsNone());
    EXPECT_TRUE(CRoadNetwork::IsCrossing(a, b));
    const CNodeAddress farEnd = CRoadNetwork::FindNearestNode(1, false, false, false, false, 175, y - 8, 0, 3);
    ASSERT_FALSE(farEnd.IsNone());
    CRoadNetwork::FindRoute(1, farEnd, nullptr, &count, 0, &distance, &a, CVec3(0, 0, 0), CVec3(0, 0, 0), 5, 10000,
                            false, kExcludedRouteNode, false, false);
    EXPECT_GT(distance, 160.0f) << "round by the footpaths";
    CRoadNetwork::Init();
}

class SampleModelsTest : public SceneTest {
protected:
    void RegisterPlugins() override { testkit::AttachSceneObjectModules(); }
    void SetUp() override
    {
        folders.Install();
        OsBundleIndexReset();
        ASSERT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), kSampleSeed, nullptr));
        OsBundleIndexReset();
        SceneTest::SetUp();
        device = new testkit::SceneDevice;
    }
    void TearDown() override
    {
        delete device;
        SceneTest::TearDown();
        OsBundleIndexReset();
    }
    testkit::TempFolders folders;
    testkit::SceneDevice* device = nullptr;
};

TEST_F(SampleModelsTest, EveryModelStreamReadsAsAClumpOfOneTexturedAtomic)
{
    const std::vector<ArchiveFile> files = ReadArchive(folders.DataFolder());
    for (size_t i = 0; i < testkit::SampleWorldModels().size(); i++) {
        SCOPED_TRACE(files[i].name);
        ReadStream in(files[i].bytes);
        uint32_t length = 0, version = 0;
        ASSERT_TRUE(SgStreamFindChunk(in, 16, &length, &version));
        SgClump* clump = SgClumpStreamRead(in);
        ASSERT_NE(clump, nullptr);
        ASSERT_EQ(SgClumpGetNumAtomics(clump), 1);
        SgGeometry* g = GetFirstAtomic(clump)->geometry;
        ASSERT_NE(g, nullptr);
        // The ground is one quad; a tower has four walls and a roof.
        EXPECT_EQ(g->numTriangles, i == 0 ? 2 : 10);
        EXPECT_EQ(g->matList.count, i == 0 ? 1 : 2);
        SgClumpDestroy(clump);
    }
}

TEST(SampleTextures, TheWorldDatabaseLoadsEveryTextureAndTheSurfaceTablesLoad)
{
    testkit::TempFolders folders;
    folders.Install();
    OsBundleIndexReset();
    ASSERT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), kSampleSeed, nullptr));
    OsBundleIndexReset();
    {
        testkit::SceneEngineScope scene;
        ASSERT_TRUE(scene.Ok());
        for (int32_t format : {TEXDB_FORMAT_UNC, TEXDB_FORMAT_DXT, TEXDB_FORMAT_PVR, TEXDB_FORMAT_ETC}) {
            SCOPED_TRACE(format);
            TextureDatabase* db = TextureDatabase::Load("vrx3", format);
            ASSERT_NE(db, nullptr);
            for (const char* name : {"smp_grass", "smp_wall_a", "smp_wall_b", "smp_wall_c", "smp_roof"})
                EXPECT_GE(db->FindEntry(name, nullptr), 0) << name;
            for (const char* other : {"mobile", "txd", "vrx_int", "cutscene", "player", "menu"})
                EXPECT_NE(TextureDatabase::Load(other, format), nullptr) << other;
            TextureDatabaseShutdown();
        }
    }
    CSurfaceTable table;
    EXPECT_TRUE(table.Load());
    EXPECT_EQ(table.GetTyreGrip(CSurfaceTable::GetSurfaceId("TARMAC")), 10u);
    OsBundleIndexReset();
}

TEST(SampleTables, CyclesHoldEveryDataLine)
{
    testkit::TempFolders folders;
    ASSERT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), kSampleSeed, nullptr));
    auto dataLines = [&](const char* rel, size_t columns) {
        const std::vector<uint8_t> bytes = testkit::ReadFile(folders.DataFolder() + "/" + rel);
        const std::string text(bytes.begin(), bytes.end());
        size_t count = 0, start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.empty() || line[0] == '/' || line == "\r")
                continue;
            size_t fields = 0;
            for (size_t i = 0; i < line.size(); i++)
                if (line[i] != ' ' && line[i] != '\r' && (i == 0 || line[i - 1] == ' '))
                    fields++;
            EXPECT_EQ(fields, columns) << rel << ": " << line;
            count++;
        }
        return count;
    };
    EXPECT_EQ(dataLines("data/TIMECYC.DAT", 52), 23u * 8u);
    EXPECT_EQ(dataLines("data/colorcycle.dat", 12), 23u * 8u);
    EXPECT_EQ(dataLines("data/POPCYCLE.DAT", 24), 480u);
}

} // namespace
