/*
 * Writes the sample world into temporary folders and reads it back through the game's own loaders:
 * the archive directory, collision, roads, a car recording, textures, tables, models, skins and
 * animation clips. Archive tests go through ReadArchive, which returns the files in directory
 * order, so several checks find a file by its position. The fixtures build on one another: one
 * writes the world, the next adds a scene and a device, then come the model extensions, and the
 * last adds a loaded animation library and a ped to play clips on. Many of the loaders keep static
 * state, so the tests set it up in order and put it back before the folders go.
 */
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
#include "Code/paths/CarRecordings.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ClumpSkin.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/ArchiveDirectory.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/vehicles/HandlingData.h"
#include "OS/OsFile.h"
#include "OS/ui/UiView.h"
#include "testkit/SampleActors.h"
#include "testkit/SampleMarkers.h"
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
    // Whole 2048-byte sectors as stored, so a file shorter than its last sector carries padding at
    // the end.
    std::vector<uint8_t> bytes;
};

// The directory is opened by its game path through the installed folders, while the bytes come
// straight from `dataFolder`: both must be the same world, so Install comes first. The files keep
// the directory's order.
std::vector<ArchiveFile> ReadArchive(const std::string& dataFolder)
{
    std::vector<CArchiveDirectoryEntry> entries;
    EXPECT_TRUE(ReadArchiveDirectoryFile(
        "TEXDB\\VRX3.IMG",
        [](const CArchiveDirectoryEntry& e, void* user) {
            // The callback captures nothing; the vector reaches it through the user pointer given
            // as the last argument.
            static_cast<std::vector<CArchiveDirectoryEntry>*>(user)->push_back(e);
        },
        &entries));
    const std::vector<uint8_t> img = testkit::ReadFile(dataFolder + "/texdb/VRX3.IMG");
    std::vector<ArchiveFile> files;
    for (const CArchiveDirectoryEntry& e : entries) {
        // Offsets and sizes are counted in sectors: an entry at offset 3 with size 2 covers bytes
        // 6144 up to 10240.
        const size_t start = static_cast<size_t>(e.offset) * 2048;
        const size_t size = static_cast<size_t>(e.streamingSize) * 2048;
        EXPECT_LE(start + size, img.size()) << e.name;
        // EXPECT_LE records the failure but goes on, so an entry past the archive's end is left
        // out here before its range is copied. The files after it then move down one place.
        if (start + size > img.size())
            continue;
        files.push_back({e.name, std::vector<uint8_t>(img.begin() + start, img.begin() + start + size)});
    }
    return files;
}

// Gives each test a newly written world of its own. A failed write is a fatal failure in SetUp, so
// the test body does not run on half a world.
class SampleWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        OsBundleIndexReset();
        std::string error;
        ASSERT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), kSampleSeed, &error)) << error;
        // Reset a second time because the files have only just come into being; the first reset
        // was for the change of folders.
        OsBundleIndexReset();
    }
    // Runs while the folders still exist: gtest destroys the fixture, and `folders` with it, only
    // after TearDown.
    void TearDown() override { OsBundleIndexReset(); }
    testkit::TempFolders folders;
};

TEST_F(SampleWorldTest, EveryFileIsWrittenAndTheSameSeedGivesTheSameBytes)
{
    testkit::TempFolders again;
    ASSERT_TRUE(testkit::WriteSampleWorld(again.DataFolder(), kSampleSeed, nullptr));
    testkit::TempFolders other;
    ASSERT_TRUE(testkit::WriteSampleWorld(other.DataFolder(), kSampleSeed + 1, nullptr));
    // Gathered over the whole list, because a single file may be alike under both seeds; it is
    // enough that one file changes.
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
    // Linux lets nobody create a folder directly under /proc, not even root, so the write fails
    // whatever user runs the tests.
    EXPECT_FALSE(testkit::WriteSampleWorld("/proc/no-such-folder", kSampleSeed, &error));
    EXPECT_FALSE(error.empty());
}

// The start-up's icon splash finds its image in the data folder and shows an opaque picture.
TEST_F(SampleWorldTest, TheSplashIconIsAnOpaqueSquareImageOfTheDataFolder)
{
    const std::shared_ptr<UiImage> icon = UiImage::Named("Icon_144");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, static_cast<int32_t>(testkit::kSampleIconSize));
    EXPECT_EQ(icon->height, static_cast<int32_t>(testkit::kSampleIconSize));
    ASSERT_EQ(icon->rgba.size(), static_cast<size_t>(icon->width) * icon->height * 4);
    bool opaque = true;
    // The alpha byte is the fourth of each RGBA pixel, hence the start at 3 and the step of 4. One
    // flag for the whole picture gives one failure, not one for each pixel.
    for (size_t i = 3; i < icon->rgba.size(); i += 4)
        opaque = opaque && icon->rgba[i] == 255;
    EXPECT_TRUE(opaque);
}

TEST_F(SampleWorldTest, LevelListsNameTheArchiveDefinitionsAndPlacements)
{
    const std::vector<uint8_t> level = testkit::ReadFile(folders.DataFolder() + "/data/VRX.DAT");
    const std::string text(level.begin(), level.end());
    // The line ending is part of what is looked for: a list written with bare newlines fails.
    EXPECT_NE(text.find("IMG MODELS\\VRX3.IMG\r\n"), std::string::npos);
    EXPECT_NE(text.find("IDE DATA\\MAPS\\SAMPLE.IDE\r\n"), std::string::npos);
    EXPECT_NE(text.find("IPL DATA\\MAPS\\SAMPLE.IPL\r\n"), std::string::npos);
    // Every placement names a defined model, and the ground covers the start position.
    const std::vector<testkit::SampleInstance> instances = testkit::SampleWorldInstances(kSampleSeed);
    const size_t models = testkit::SampleWorldModels().size();
    bool startCovered = false;
    for (const testkit::SampleInstance& in : instances) {
        // The cast also catches a negative index, which turns into a huge number. ASSERT stops the
        // test at the first bad placement.
        ASSERT_LT(static_cast<size_t>(in.model), models);
        // A ground tile (model 0) is placed by its centre, so it reaches half its size each way.
        // The bounds are inclusive, so a start on the seam of two tiles is covered.
        const float half = testkit::kSampleTileSize * 0.5f;
        if (in.model == 0 && std::abs(testkit::kSampleStart[0] - in.x) <= half &&
            std::abs(testkit::kSampleStart[1] - in.y) <= half)
            startCovered = true;
    }
    EXPECT_TRUE(startCovered);
    // Counted in newlines, so the last line needs one too. The sections add 19 lines to the one
    // line for each instance; another entry or section in the file changes that sum.
    const std::vector<uint8_t> ipl = testkit::ReadFile(folders.DataFolder() + "/data/maps/SAMPLE.IPL");
    // The instances, and the parked car, the garage, the entry-exit pair, the start's sound zone and the stunt jump in
    // sections of their own (the pistol's pickup is the main script's).
    EXPECT_EQ(static_cast<size_t>(std::count(ipl.begin(), ipl.end(), '\n')),
              instances.size() + 3 + 3 + 3 + 4 + 3 + 3);
}

TEST_F(SampleWorldTest, ArchiveHoldsAModelPerDefinitionTheDictionaryAndCollisionThatReads)
{
    // The pools and the plane cache are up before any collision is read and go down in the reverse
    // order at the end.
    CEntityPools::Create();
    CTrianglePlaneCache::Init();
    const std::vector<ArchiveFile> files = ReadArchive(folders.DataFolder());
    const size_t models = testkit::SampleWorldModels().size();
    // The world's models, dictionary and collision, the road areas, then the people, the car and theirs, then the
    // street pieces and their collision, the weapon's model, dictionary and animation block, the world markers'
    // models, then the car recording.
    ASSERT_EQ(files.size(), models + 2 + 64 + testkit::SamplePeds().size() + 1 + 3 +
                                testkit::SampleStreetPieces().size() + 1 + 3 + testkit::SampleMarkerModels().size() +
                                1);
    // Counted from the back, where the recording is the last file: with 100 files and 4 marker
    // models, the markers are files 95 to 98 and the recording is 99.
    for (size_t i = 0; i < testkit::SampleMarkerModels().size(); i++)
        EXPECT_EQ(files[files.size() - 1 - testkit::SampleMarkerModels().size() + i].name,
                  std::string(testkit::SampleMarkerModels()[i].name) + ".dff");
    for (size_t i = 0; i < models; i++)
        EXPECT_EQ(files[i].name, std::string(testkit::SampleWorldModels()[i].name) + ".dff");
    EXPECT_EQ(files[models].name, "smp_world.txd");
    // Fatal, because the bytes of this very entry are taken apart below.
    ASSERT_EQ(files[models + 1].name, "sample.col");

    // The collision file: one "COL3" chunk per model, each a box the reader accepts.
    const std::vector<uint8_t>& col = files[models + 1].bytes;
    size_t at = 0;
    size_t chunks = 0;
    // A chunk is a four-letter tag, a 32-bit size and then that many bytes. The walk ends at the
    // sector padding or at the first thing that is not a chunk, so a damaged tag shows up as a
    // short count after the loop.
    while (at + 8 <= col.size() && std::memcmp(&col[at], "COL3", 4) == 0) {
        uint32_t size = 0;
        // Copied out and not read through a cast pointer, as a chunk may start at an address that
        // is not aligned for a 32-bit read.
        std::memcpy(&size, &col[at + 4], 4);
        // Must hold before the span below is made, or the span would reach past the file's bytes.
        ASSERT_LE(at + 8 + size, col.size());
        // Declared inside the loop, so each shape is gone before the plane cache and the pools are
        // shut down.
        CCollisionShape shape;
        ASSERT_TRUE(CDataFileLoader::ReadCollisionChunk(std::span<const uint8_t>(&col[at], size + 8), shape));
        ASSERT_NE(shape.data, nullptr);
        EXPECT_EQ(shape.data->numBoxes, 1);
        // The ground's top is also two triangles, for the shadows.
        EXPECT_EQ(shape.data->numTriangles, chunks == 0 ? 2 : 0);
        EXPECT_GT(shape.sphere.radius, 1.0f);
        // The name follows the 8-byte header directly and is compared as a C string, so it has to
        // end in a zero byte.
        const char* name = reinterpret_cast<const char*>(&col[at + 8]);
        EXPECT_STREQ(name, testkit::SampleWorldModels()[chunks].name);
        // The stored size leaves out the header: a chunk at 0 with size 120 puts the next one at
        // 128.
        at += 8 + size;
        chunks++;
    }
    EXPECT_EQ(chunks, testkit::SampleWorldModels().size());
    CTrianglePlaneCache::Shutdown();
    CEntityPools::Destroy();
}

TEST_F(SampleWorldTest, TheCarRecordingDrivesUpTheNorthSouthStreet)
{
    const std::vector<ArchiveFile> files = ReadArchive(folders.DataFolder());
    ASSERT_FALSE(files.empty());
    // A copy, since `files` is const and the stream is handed a non-const pointer to the bytes. It
    // has to outlive the stream, which reads from this memory.
    ArchiveFile last = files.back();
    ASSERT_EQ(last.name, testkit::kSampleRecordingName);
    CCarRecordings::Init();   // a game started earlier in this process may have registered the archive's names
    const int32_t index = CCarRecordings::RegisterRecording(last.name.c_str());
    SgMemoryArg arg{last.bytes.data(), static_cast<uint32_t>(last.bytes.size())};
    SgStream stream;
    ASSERT_TRUE(SgStreamInit(&stream, 0, SG_STREAM_MEMORY, SG_STREAM_READ, &arg));
    // The size given is that of the padded archive entry; finding where the frames really end is
    // left to the loader, and the size check below tests that.
    ASSERT_TRUE(CCarRecordings::LoadRecording(&stream, index, static_cast<int32_t>(last.bytes.size())));
    EXPECT_TRUE(CCarRecordings::IsRecordingLoaded(testkit::kSampleRecordingNumber));
    const CCarRecordingEntry& e = CCarRecordings::entries[index];
    ASSERT_EQ(e.size, testkit::kSampleRecordingFrames * 32) << "the sector's padding is not played";
    const CVec3 first = CCarRecordings::FramePosition(e.frames);
    // A frame takes 32 bytes and `size` counts bytes, so the last frame starts 32 before the end:
    // for 100 frames, at byte 3168 of 3200.
    const CVec3 end = CCarRecordings::FramePosition(e.frames + e.size - 32);
    EXPECT_FLOAT_EQ(first.x, testkit::kSampleStreetX);
    EXPECT_FLOAT_EQ(first.y, testkit::kSampleRecordingStartY);
    EXPECT_FLOAT_EQ(end.x, testkit::kSampleStreetX);
    EXPECT_GT(end.y, first.y);
    EXPECT_LT(end.y, testkit::kSampleStreetY) << "short of the junction";
    // The recordings are static and outlast the test, so the loaded one is freed and the table set
    // up anew for whatever runs next in this process.
    CCarRecordings::FreeAll();
    CCarRecordings::Init();
}

TEST_F(SampleWorldTest, RoadAreasHoldTwoCrossingStreetsWithFootpaths)
{
    const std::vector<ArchiveFile> files = ReadArchive(folders.DataFolder());
    CRoadNetwork::Init();
    int32_t areas = 0;
    for (const ArchiveFile& f : files) {
        int area = -1;
        // Picks the road areas out of the archive by name: "nodes7.dat" converts one number and
        // gives area 7, while "smp_world.txd" converts none and is passed over.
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
    // The first argument chooses the network: 0 for the streets, 1 for the footpaths further down.
    const CNodeAddress junction = CRoadNetwork::FindNearestNode(0, false, false, false, false, x, y, 0, 5);
    ASSERT_FALSE(junction.IsNone());
    // One link for each arm of the crossing.
    EXPECT_EQ(CRoadNetwork::NodeAt(junction)->LinkCount(), 4);
    const CNodeAddress next = CRoadNetwork::LinkTargetOf(junction, 0);
    const CNavLink* lanes = CRoadNetwork::NavLinkAt(CRoadNetwork::NavLinkBetween(junction, next));
    ASSERT_NE(lanes, nullptr);
    EXPECT_EQ(lanes->LanesToA() + lanes->LanesFromA(), 2) << "a lane each way";

    // From the west end of one street to the north end of the other: 8 nodes kept of the 13, 300 units.
    CNodeAddress route[8];
    int16_t count = 0;
    float distance = 0;
    // No node is named for either end, so both are found from the two positions. The distance is
    // that of the whole route, 100 units on one arm and 200 on the other, although the array takes
    // only 8 nodes.
    CRoadNetwork::FindRoute(0, CNodeAddress{}, route, &count, 8, &distance, nullptr, CVec3(x, y + 100, 0),
                            CVec3(x - 200, y, 0), 5, 10000, true, kExcludedRouteNode, false, false);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(distance, 300.0f);

    // Footpaths on both sides, joined across the streets by crossings.
    const float side = testkit::kSampleFootpathSide;
    // Two corners of the junction, both north of it, one on each side of the north-south street.
    // The link between them therefore has to be a crossing.
    const CNodeAddress a = CRoadNetwork::FindNearestNode(1, false, false, false, false, x - side, y + side, 0, 3);
    const CNodeAddress b = CRoadNetwork::FindNearestNode(1, false, false, false, false, x + side, y + side, 0, 3);
    ASSERT_FALSE(a.IsNone());
    ASSERT_FALSE(b.IsNone());
    EXPECT_TRUE(CRoadNetwork::IsCrossing(a, b));
    const CNodeAddress farEnd =
        CRoadNetwork::FindNearestNode(1, false, false, false, false, x + 150, y - side, 0, 3);
    ASSERT_FALSE(farEnd.IsNone());
    // Both ends are given as nodes here, so the positions are left at zero, and with no route
    // array only the distance is asked for. The far end is east of the junction on the south side
    // and `a` is north-west of it, so the way has to cross both streets.
    CRoadNetwork::FindRoute(1, farEnd, nullptr, &count, 0, &distance, &a, CVec3(0, 0, 0), CVec3(0, 0, 0), 5, 10000,
                            false, kExcludedRouteNode, false, false);
    EXPECT_GT(distance, 160.0f) << "round by the footpaths";
    // The network is static too: it is initialised again so that this test's areas are not left in
    // it for a later one.
    CRoadNetwork::Init();
}

// Adds a running scene to the written world, so that model streams can be read into clumps.
// Derived fixtures widen RegisterPlugins when their models need more extensions.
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
        // Made after the base's scene set-up and deleted before its tear-down, so the device
        // exists only while the scene does.
        device = new testkit::SceneDevice;
    }
    void TearDown() override
    {
        delete device;
        SceneTest::TearDown();
        OsBundleIndexReset();
    }
    testkit::TempFolders folders;
    // Null until SetUp gets that far. TearDown runs even after a failed SetUp, and deleting null
    // does nothing.
    testkit::SceneDevice* device = nullptr;
};

TEST_F(SampleModelsTest, EveryModelStreamReadsAsAClumpOfOneTexturedAtomic)
{
    const std::vector<ArchiveFile> files = ReadArchive(folders.DataFolder());
    for (size_t i = 0; i < testkit::SampleWorldModels().size(); i++) {
        SCOPED_TRACE(files[i].name);
        ReadStream in(files[i].bytes);
        uint32_t length = 0, version = 0;
        // Finds chunk 16 and leaves the stream at its contents, which is where the clump reader
        // takes over.
        ASSERT_TRUE(SgStreamFindChunk(in, 16, &length, &version));
        SgClump* clump = SgClumpStreamRead(in);
        ASSERT_NE(clump, nullptr);
        ASSERT_EQ(SgClumpGetNumAtomics(clump), 1);
        SgGeometry* g = GetFirstAtomic(clump)->geometry;
        ASSERT_NE(g, nullptr);
        // The ground is one quad; a tower has four walls and a roof.
        EXPECT_EQ(g->numTriangles, i == 0 ? 2 : 10);
        // A quad is two triangles, so the tower's five faces make the 10 above; they share two
        // materials.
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
        // Lives in a block of its own, so the scene has ended before the surface table is loaded:
        // the table needs none of it.
        testkit::SceneEngineScope scene;
        ASSERT_TRUE(scene.Ok());
        // Each format is loaded from nothing: the shutdown at the end of the round drops the
        // databases before the next format asks for the same names.
        for (int32_t format : {TEXDB_FORMAT_UNC, TEXDB_FORMAT_DXT, TEXDB_FORMAT_PVR, TEXDB_FORMAT_ETC}) {
            SCOPED_TRACE(format);
            TextureDatabase* db = TextureDatabase::Load("vrx3", format);
            ASSERT_NE(db, nullptr);
            for (const char* name : {"smp_grass", "smp_wall_a", "smp_wall_b", "smp_wall_c", "smp_roof"})
                EXPECT_GE(db->FindEntry(name, nullptr), 0) << name;
            for (const char* other : {"mobile", "txd", "vrx_int", "cutscene", "player", "menu"}) {
                TextureDatabase* loaded = TextureDatabase::Load(other, format);
                EXPECT_NE(loaded, nullptr) << other;
                // Most of these databases only have to load; the entries are checked for "mobile"
                // and "menu" alone. The null test is needed because EXPECT_NE does not stop the
                // loop.
                if (!loaded || (std::string(other) != "mobile" && std::string(other) != "menu"))
                    continue;
                const bool menu = std::string(other) == "menu";
                for (const std::string& name : menu ? testkit::SampleMenuTextures() : testkit::SampleWidgetTextures())
                    EXPECT_GE(loaded->FindEntry(name.c_str(), nullptr), 0) << name;
            }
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
    // Counts the data lines of a table and checks that each has the same number of columns. The
    // files are read by their full path, so this test never installs its folders.
    auto dataLines = [&](const char* rel, size_t columns) {
        const std::vector<uint8_t> bytes = testkit::ReadFile(folders.DataFolder() + "/" + rel);
        const std::string text(bytes.begin(), bytes.end());
        size_t count = 0, start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // The last line may come without a newline; it then runs to the end of the text.
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            // In a file with CRLF endings a blank line still holds its "\r", so that counts as
            // blank too. A line starting with a slash is a comment.
            if (line.empty() || line[0] == '/' || line == "\r")
                continue;
            size_t fields = 0;
            // Counts the places where a field begins: a character that is neither a space nor
            // "\r", at the line's start or after a space. "12 7 30\r" gives 3. Only spaces
            // separate, so a tab would be taken as part of a field.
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

// The car's handling line names a row of the handling table, so the car gets a record.
TEST(SampleTables, TheCarsHandlingNameIsARowOfTheTable)
{
    EXPECT_LT(FindHandlingId(testkit::SampleCarModel().handling), HANDLING_COUNT);
}

} // namespace

namespace {

// The people's and the car's model files, read with the skin and bone-hierarchy extensions.
class SamplePeopleTest : public SampleModelsTest {
protected:
    // Replaces the base's version, so its one call is repeated here. The extensions must be
    // attached before a model is read, or the names, node ids and skin data in its stream have
    // nothing to go to.
    void RegisterPlugins() override
    {
        testkit::AttachSceneObjectModules();
        ASSERT_NE(AttachFrameNodeNamePlugin(), 0);
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
        ASSERT_EQ(SgSkinPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
    }

    // Takes the archive name with its extension and reads the archive anew at each call. Null when
    // there is no such file or it holds no clump chunk; otherwise the clump is the caller's to
    // destroy or pass on.
    SgClump* ReadModel(const std::string& file)
    {
        for (const ArchiveFile& f : ReadArchive(folders.DataFolder())) {
            if (f.name != file)
                continue;
            ReadStream in(f.bytes);
            uint32_t length = 0, version = 0;
            if (!SgStreamFindChunk(in, 16, &length, &version))
                return nullptr;
            return SgClumpStreamRead(in);
        }
        return nullptr;
    }
};

// Goes depth first through the given frame, its later siblings and everything below them: a frame
// comes before its children, and its children before its next sibling. Null when no frame has the
// id.
SgFrame* FrameWithNodeId(SgFrame* frame, int32_t id)
{
    for (; frame; frame = frame->next) {
        if (SgFrameGetAnimNodeId(frame) == id)
            return frame;
        if (SgFrame* found = FrameWithNodeId(frame->child, id))
            return found;
    }
    return nullptr;
}

// The same walk by name. Frames without a name are passed over, the whole name has to match, and
// the first match wins.
SgFrame* FrameNamed(SgFrame* frame, const char* name)
{
    for (; frame; frame = frame->next) {
        const char* own = FrameGetNodeName(frame);
        if (own && std::strcmp(own, name) == 0)
            return frame;
        if (SgFrame* found = FrameNamed(frame->child, name))
            return found;
    }
    return nullptr;
}

} // namespace

// Every ped model hangs its skin from the whole ped skeleton: the hierarchy's push and pop flags give each bone the
// parent its frame has, every bone has its name, and each inverse bone matrix undoes the bone's rest position.
TEST_F(SamplePeopleTest, PedModelsCarryTheWholeSkeletonAndItsRestPose)
{
    const std::vector<testkit::SamplePedBone>& bones = testkit::SamplePedBones();
    std::vector<std::string> files = {std::string(testkit::kSamplePlayerModel) + ".dff"};
    // Ped 0 is passed over; the list already starts with the player's model.
    for (const testkit::SamplePed& p : testkit::SamplePeds())
        if (p.id != 0)
            files.push_back(std::string(p.name) + ".dff");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        SgClump* clump = ReadModel(file);
        ASSERT_NE(clump, nullptr);
        ASSERT_EQ(SgClumpGetNumAtomics(clump), 1);
        SgAtomic* atomic = GetFirstAtomic(clump);
        const SgSkin* skin = SgSkinGeometryGetSkin(atomic->geometry);
        ASSERT_NE(skin, nullptr);
        // Fatal, like the node count below: the loop uses one index for the hierarchy, the bone
        // table and the inverse matrices.
        ASSERT_EQ(SgSkinGetNumBones(skin), bones.size());
        const SgAnimHierarchy* hierarchy = GetClumpHierarchy(clump);
        ASSERT_NE(hierarchy, nullptr);
        ASSERT_EQ(hierarchy->numNodes, static_cast<int32_t>(bones.size()));

        // Rebuilds each node's parent from the flags alone. Take R (no flag), A (push), B (none),
        // C (pop), D (pop): A saves R and becomes the parent, B hangs from A and C from B, then
        // C's pop brings R back for D. D's own pop finds the stack empty, which is right only for
        // the last node. A parent of -1 stands for the clump's root frame.
        std::vector<int32_t> stack;
        int32_t parent = -1;
        for (int32_t i = 0; i < hierarchy->numNodes; i++) {
            const int32_t id = hierarchy->nodes[i].nodeId;
            EXPECT_EQ(id, bones[static_cast<size_t>(i)].id);
            EXPECT_STREQ(GetBoneName(id), bones[static_cast<size_t>(i)].name);
            SgFrame* frame = FrameWithNodeId(SgClumpGetFrame(clump), id);
            ASSERT_NE(frame, nullptr) << "bone " << id;
            SgFrame* up = SgFrameGetParent(frame);
            EXPECT_EQ(parent < 0 ? SgClumpGetFrame(clump) : FrameWithNodeId(SgClumpGetFrame(clump), parent), up)
                << "the parent of bone " << id;
            // Rest position: the frames' offsets summed up to the clump's root.
            SgV3d at = {0, 0, 0};
            // Summing the offsets gives the position only while no frame is rotated at rest. The
            // inverse matrix then holds the negated sum: a bone at (0, 0.1, 0.6) needs (0, -0.1,
            // -0.6).
            for (SgFrame* f = frame; f && f != SgClumpGetFrame(clump); f = SgFrameGetParent(f))
                at = SgV3dAdd(at, SgFrameGetMatrix(f)->pos);
            const SgMatrix& inverse = skin->inverseMatrices[i];
            EXPECT_NEAR(inverse.pos.x, -at.x, 1e-5f);
            EXPECT_NEAR(inverse.pos.y, -at.y, 1e-5f);
            EXPECT_NEAR(inverse.pos.z, -at.z, 1e-5f);
            switch (hierarchy->nodes[i].flags & (SG_ANIM_NODE_PUSH | SG_ANIM_NODE_POP)) {
            case SG_ANIM_NODE_PUSH: stack.push_back(parent); parent = id; break;
            case SG_ANIM_NODE_POP:
                // Only the last leaf pops back past the root.
                if (stack.empty()) {
                    EXPECT_EQ(i, hierarchy->numNodes - 1);
                    break;
                }
                parent = stack.back();
                stack.pop_back();
                break;
            case 0: parent = id; break;
            // Push and pop together mark a leaf with a sibling still to come: the parent stays as
            // it is for the next node.
            default: break;
            }
        }
        // Anything left here is a push without its pop, a node that announced a sibling which
        // never came.
        EXPECT_TRUE(stack.empty());
        // The feet stand 1 m below the model's origin.
        const SgSphere& bounds = atomic->geometry->morphTargets[0].boundingSphere;
        // Takes the lowest point of the bounding sphere for the feet. The sphere is wider than the
        // body, hence the margin of half a metre: a centre at 0.1 with radius 1.2 gives -1.1 and
        // passes.
        EXPECT_NEAR(bounds.center.z - bounds.radius, -1.0f, 0.5f);
        SgClumpDestroy(clump);
    }
}

// The car's frames carry the names the vehicle models look for.
TEST_F(SamplePeopleTest, TheCarHasItsBodyWheelsDoorsAndPositions)
{
    SgClump* car = ReadModel(std::string(testkit::SampleCarModel().name) + ".dff");
    ASSERT_NE(car, nullptr);
    for (const char* name : {"chassis", "wheel_rf_dummy", "wheel_rb_dummy", "wheel_lf_dummy", "wheel_lb_dummy",
                             "door_lf_dummy", "door_rf_dummy", "door_lf_ok", "bonnet_dummy", "boot_dummy",
                             "bump_front_dummy", "bump_rear_dummy", "ped_frontseat", "headlights", "taillights",
                             "exhaust", "engine"})
        EXPECT_NE(FrameNamed(SgClumpGetFrame(car), name), nullptr) << name;
    // The model wheel is the one atomic below the front right wheel's frame.
    SgFrame* wheel = FrameNamed(SgClumpGetFrame(car), "wheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(SgFrameGetParent(wheel), FrameNamed(SgClumpGetFrame(car), "wheel_rf_dummy"));
    SgClumpDestroy(car);
}

namespace {

// The player model as the reference skeleton (model 7) and the sample world's ped animation file loaded, as the
// start-up does; an instance of the model plays the clips.
class SampleMotionTest : public SamplePeopleTest {
protected:
    // The order matters: the store is cleared first, the player model goes in as the reference
    // skeleton, and only then are the animations loaded against it. The ped is an instance made
    // from that definition, separate from the model itself.
    void SetUp() override
    {
        SamplePeopleTest::SetUp();
        CModelDefStore::Clear();
        CAnimLibrary::StaticInit();
        CAnimLibrary::Initialise();
        SgClump* model = ReadModel(std::string(testkit::kSamplePlayerModel) + ".dff");
        ASSERT_NE(model, nullptr);
        CClumpModelDef* def = CModelDefStore::AddClump(testkit::kSampleReferencePed);
        def->SetName(testkit::kSamplePlayerModel);
        // From here on the model is left to the store; TearDown destroys only the instance and
        // lets ShutdownAll see to the rest.
        def->SetClump(model);
        ASSERT_TRUE(CAnimLibrary::Load());
        ped = reinterpret_cast<SgClump*>(def->CreateInstance());
        ASSERT_NE(ped, nullptr);
        CClumpAnimState* state = AnimClumpInitialise(ped);
        ASSERT_NE(state, nullptr);
        // The state keeps a pointer to the fixture's array, where each update leaves the root's
        // movement. The ped is destroyed in TearDown, before the array goes.
        state->rootMotion = rootMotion;
    }
    void TearDown() override
    {
        // Null when SetUp stopped early. The rest goes in the reverse order of SetUp: the ped with
        // its skin storage first, then the animations, the models and last the scene.
        if (ped) {
            ReleaseClumpSkinStorage(ped);
            SgClumpDestroy(ped);
        }
        CAnimLibrary::Shutdown();
        CAnimLibrary::StaticInit();
        CModelDefStore::ShutdownAll();
        CModelDefStore::Clear();
        SamplePeopleTest::TearDown();
    }

    // A failed assertion in here leaves only this helper: the calling test goes on, with the
    // failure recorded.
    void Play(int32_t group, int32_t anim)
    {
        CAnimBlendAssociation* a = AnimClumpAddAssociation(ped, group, anim);
        ASSERT_NE(a, nullptr) << "group " << group << " animation " << anim;
        a->flags |= ANIM_ASSOC_PLAYING;
    }
    // One update of `dt` seconds; the root's movement is added to `moved`.
    void Step(float dt)
    {
        // Cleared before each update, so the array holds this step's movement alone and nothing is
        // added to `moved` twice.
        rootMotion[0] = rootMotion[1] = rootMotion[2] = 0.0f;
        AnimClumpUpdate(ped, true, dt);
        for (int i = 0; i < 3; i++)
            moved[i] += rootMotion[i];
        // Has to follow the update: Bone reads the matrices worked out here and would otherwise
        // give the pose of the step before.
        UpdateClumpSkinMatrices(ped);
    }
    // A missing bone is recorded as a failure and read as the origin, so a test's loop can run on
    // without a null check.
    SgV3d Bone(int32_t id)
    {
        const SgMatrix* m = ClumpBoneMatrix(ped, id);
        EXPECT_NE(m, nullptr) << "bone " << id;
        return m ? m->pos : SgV3d{0, 0, 0};
    }

    SgClump* ped = nullptr;
    float rootMotion[3] = {0, 0, 0};
    // Grows with every Step until a test sets it back to zero.
    float moved[3] = {0, 0, 0};
};

} // namespace

// Walking moves the ped forward by the clip's stride each cycle, the feet swing forward and back in turn below the
// hips and stay near the ground, the head stays up; running and sprinting move it faster.
TEST_F(SampleMotionTest, WalkingStepsForwardOnTheGroundAtTheClipsPace)
{
    const struct {
        int32_t group, anim;
        const char* clip;
    } kMoves[] = {{0, 0, "Walk_civi"}, {54, 0, "player_walk"}, {54, 1, "player_run"}, {54, 2, "player_sprint"}};
    // Carried from one clip of group 54 to the next, so their order in the table, slowest first,
    // is part of the test.
    float lastSpeed = 0.0f;
    for (const auto& move : kMoves) {
        SCOPED_TRACE(move.clip);
        float length = 0, stride = 0;
        for (const testkit::SampleClipInfo& c : testkit::SamplePedClipInfos())
            if (std::strcmp(c.name, move.clip) == 0) {
                length = c.length;
                stride = c.stride;
            }
        // A clip name missing from the list leaves the length at 0 and stops the test here, before
        // the length is used as a divisor.
        ASSERT_GT(length, 0.0f);
        // Takes the previous clip off the ped, so that the two are not blended and the pace
        // measured is that of one clip.
        AnimClumpDestroyAssociations(ped);
        moved[0] = moved[1] = moved[2] = 0.0f;
        Play(move.group, move.anim);
        constexpr int kSteps = 60;
        // The 60 steps make exactly one cycle: a clip of 1.2 s is stepped by 0.02 s.
        const float dt = length / kSteps;
        // The extremes start far outside any pose, so the first step's values replace them.
        float leftMin = 1e9f, leftMax = -1e9f, lowest = 1e9f, highest = -1e9f, headLowest = 1e9f;
        float leadMin = 1e9f, leadMax = -1e9f;   // how far the left foot is ahead of the right
        for (int i = 0; i < kSteps; i++) {
            Step(dt);
            // Bone 43 is the left foot and 53 the right; y points forward and z up.
            const SgV3d left = Bone(43), right = Bone(53);
            leftMin = std::min(leftMin, left.y);
            leftMax = std::max(leftMax, left.y);
            lowest = std::min({lowest, left.z, right.z});
            highest = std::max({highest, left.z, right.z});
            headLowest = std::min(headLowest, Bone(5).z);
            leadMin = std::min(leadMin, left.y - right.y);
            leadMax = std::max(leadMax, left.y - right.y);
        }
        // The margin is 5% of the stride: for a stride of 1.5 the ped may end up 0.075 short or
        // over.
        EXPECT_NEAR(moved[1], stride, 0.05f * stride) << "one cycle moves the ped by the stride";
        EXPECT_NEAR(moved[0], 0.0f, 0.01f);
        EXPECT_GT(leftMax, 0.15f) << "the left foot swings forward";
        EXPECT_LT(leftMin, -0.15f) << "and back";
        EXPECT_GT(leadMax, 0.3f) << "the feet swing in turn";
        EXPECT_LT(leadMin, -0.3f) << "the feet swing in turn";
        EXPECT_GT(lowest, -1.05f) << "no foot below the ground";
        // Together with the line above, this keeps the lowest foot between -1.05 and -0.85, around
        // the ground 1 m below the model's origin.
        EXPECT_LT(lowest, -0.85f) << "a foot stays on the ground";
        EXPECT_LT(highest, -0.3f) << "no foot lifted above the knees' height";
        EXPECT_GT(headLowest, 0.5f) << "the head stays up";
        // The walk of group 0 is left out of the comparison, as it belongs to another set of moves
        // than the player's three.
        if (move.group == 54) {
            const float speed = stride / length;
            EXPECT_GT(speed, lastSpeed) << "walk, run, sprint: each faster";
            lastSpeed = speed;
        }
    }
}

// Sitting in the car puts the thighs level and the shins down.
TEST_F(SampleMotionTest, SittingPutsTheKneesForward)
{
    Play(0, 60);   // the car seat
    // One short update is enough to put the ped into the pose; nothing here depends on how the
    // clip goes on.
    Step(0.1f);
    for (int32_t knee : {42, 52}) {
        const SgV3d at = Bone(knee);
        // A standing leg has its knee almost straight below the hip. Well forward and at most 0.2
        // below the origin, the thigh must lie nearly level.
        EXPECT_GT(at.y, 0.35f) << "knee " << knee;
        EXPECT_GT(at.z, -0.2f) << "knee " << knee;
    }
    // In the walking test the lowest foot stays below -0.85, so a foot above -0.75 cannot belong
    // to a straight, standing leg.
    EXPECT_GT(Bone(43).z, -0.75f) << "the foot below the knee, not below the hips";
}
