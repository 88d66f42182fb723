#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/audio/SoundZones.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/Occlusion.h"
#include "Code/render/TextureDictPool.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsFile.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/streaming/ObjectTuning.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/CollisionWriter.h"
#include "testkit/LevelWriter.h"
#include "testkit/SampleWorld.h"
#include "testkit/WorldTeardown.h"
#include "tests/Code/streaming/WorldStreamerFixture.h"
#include "tests/TestConstants.h"

namespace {

class LevelLoad : public WorldStreamerFixture {
protected:
    void SetUp() override
    {
        WorldStreamerFixture::SetUp();
        CModelDefStore::Clear();
        CTextureDictPool::Init();
        CFileAccess::SelectDataFolder("");
        OsBundleIndexReset();
    }
    void TearDown() override
    {
        // A level's interior links sit in a tree whose lists come from the entity pools: they go first, as at the
        // game's shut-down.
        CInteriorLinkMarkers::Shutdown();
        WorldStreamerFixture::TearDown();
        testkit::ClearModelsAndDictionaries();
        OsBundleIndexReset();
    }
    void Write(const std::string& path, const std::string& text)
    {
        m_folders.WriteData(path, text);
        OsBundleIndexReset();
    }
    int32_t CountBuildings() { return CEntityPools::ms_buildingPool->CountInUse(); }
};

TEST_F(LevelLoad, WholeSampleLevel)
{
    std::string error;
    ASSERT_TRUE(testkit::WriteSampleWorld(m_folders.DataFolder(), testkit::kSampleSeed, &error)) << error;
    OsBundleIndexReset();

    CDataFileLoader::LoadLevelFile("DATA\\DEFAULT.DAT");
    CDataFileLoader::LoadLevelFile("DATA\\VRX.DAT");

    for (const testkit::SampleModel& m : testkit::SampleWorldModels()) {
        const CModelDef* def = CModelDefStore::Get(m.id);
        ASSERT_NE(def, nullptr) << m.name;
        EXPECT_STREQ(def->name, m.name);
    }
    for (const testkit::SampleStreetPiece& piece : testkit::SampleStreetPieces()) {
        const CModelDef* def = CModelDefStore::Get(piece.model.id);
        ASSERT_NE(def, nullptr) << piece.model.name;
        EXPECT_STREQ(def->name, piece.model.name);
    }
    const auto instances = testkit::SampleWorldInstances(testkit::kSampleSeed);
    EXPECT_EQ(CountBuildings(), static_cast<int32_t>(instances.size() + testkit::SampleStreetPieces().size()));
    EXPECT_EQ(CPlacementFiles::SkippedInstances(), 0);
    EXPECT_STREQ(CResourceStreamer::GetArchiveListEntry(0).name, "TEXDB\\VRX3.IMG");

    // Every instance stands where its line put it, with its model, and is in the world grid.
    const testkit::SampleInstance& first = instances.front();
    const int32_t firstModel = testkit::SampleWorldModels()[static_cast<size_t>(first.model)].id;
    int32_t found = 0;
    CWorldGrid::ScanRect(CRectF{first.x - 1.0f, first.y + 1.0f, first.x + 1.0f, first.y - 1.0f}, ~0u,
                         [](CWorldEntity*, void* user) {
                             ++*static_cast<int32_t*>(user);
                             return true;
                         },
                         &found);
    EXPECT_GE(found, 1) << "model " << firstModel;
}

TEST_F(LevelLoad, PlacementTextSectionsAndLodLinks)
{
    Write("data/T.IDE", "objs\n100 near generic 100 0\n101 far generic 1000 0\n102 tree generic 100 0\nend\n");
    // 0 and 1 share the lod 2; 3 is the only child of 4; the path section ends the file before 5.
    Write("data/T.IPL", "# placements\n"
                        "inst\n"
                        "100, near, 0, 10, 10, 0, 0, 0, 0, 1, 2\n"
                        "102, tree, 0, 12, 10, 0, 0, 0, 0, 1, 2\n"
                        "101, far, 0, 11, 10, 0, 0, 0, 0, 1, -1\n"
                        "100, near, 0, 50, 50, 0, 0, 0, 0, 1, 4\n"
                        "101, far, 0, 50, 50, 0, 0, 0, 0, 1, -1\n"
                        "100, near, 0, 50, 50, 0, 0, 0, 0, 1, 99\n"
                        "end\n"
                        "path\n"
                        "0 0 x\n"
                        "end\n"
                        "inst\n"
                        "100, near, 0, 90, 90, 0, 0, 0, 0, 1, -1\n"
                        "end\n");
    CDataFileLoader::LoadObjectDefs("DATA\\T.IDE");
    EXPECT_EQ(CDataFileLoader::LoadPlacementText("DATA\\T.IPL"), 6);
    ASSERT_EQ(CountBuildings(), 6);
    CWorldEntity* e[6] = {};
    int32_t n = 0;
    for (int32_t i = 0; i < CEntityPools::ms_buildingPool->m_count && n < 6; ++i)
        if (CEntityPools::ms_buildingPool->IsInUse(i))
            e[n++] = static_cast<CWorldEntity*>(CEntityPools::ms_buildingPool->Slot(i));
    ASSERT_EQ(n, 6);
    // The first of two children of a lod, its model without the non-colliding flag, loses its link; the second is
    // then the only child and keeps it.
    EXPECT_EQ(e[0]->m_lod, nullptr);
    EXPECT_EQ(e[1]->m_lod, e[2]);
    EXPECT_EQ(e[2]->m_lodUsers, 1);
    // A single child keeps it; the lod and the far model do not collide.
    EXPECT_EQ(e[3]->m_lod, e[4]);
    EXPECT_EQ(e[4]->m_lodUsers, 1);
    EXPECT_TRUE(e[4]->m_flags & ENTITY_FLAG_NON_COLLIDING);
    EXPECT_TRUE(e[2]->m_flags & ENTITY_FLAG_NON_COLLIDING);
    // An index past the file's instances links nothing.
    EXPECT_EQ(e[5]->m_lod, nullptr);
}

// Lod indices that lead back to the instance would make a loop no walk up the links ever leaves: the link that
// closes it is refused.
TEST_F(LevelLoad, LodLinksThatWouldCloseALoopAreRefused)
{
    Write("data/L.IDE", "objs\n100 near generic 100 0\nend\n");
    // 0 and 1 name each other; 2, 3 and 4 form a ring of three.
    Write("data/L.IPL", "inst\n"
                        "100, near, 0, 10, 10, 0, 0, 0, 0, 1, 1\n"
                        "100, near, 0, 11, 10, 0, 0, 0, 0, 1, 0\n"
                        "100, near, 0, 50, 50, 0, 0, 0, 0, 1, 3\n"
                        "100, near, 0, 51, 50, 0, 0, 0, 0, 1, 4\n"
                        "100, near, 0, 52, 50, 0, 0, 0, 0, 1, 2\n"
                        "end\n");
    CDataFileLoader::LoadObjectDefs("DATA\\L.IDE");
    EXPECT_EQ(CDataFileLoader::LoadPlacementText("DATA\\L.IPL"), 5);
    CWorldEntity* e[5] = {};
    int32_t n = 0;
    for (int32_t i = 0; i < CEntityPools::ms_buildingPool->m_count && n < 5; ++i)
        if (CEntityPools::ms_buildingPool->IsInUse(i))
            e[n++] = static_cast<CWorldEntity*>(CEntityPools::ms_buildingPool->Slot(i));
    ASSERT_EQ(n, 5);
    EXPECT_EQ(e[0]->m_lod, e[1]);
    EXPECT_EQ(e[1]->m_lod, nullptr);
    EXPECT_EQ(e[2]->m_lod, e[3]);
    EXPECT_EQ(e[3]->m_lod, e[4]);
    EXPECT_EQ(e[4]->m_lod, nullptr);
    EXPECT_EQ(e[0]->m_lodUsers, 0);
    EXPECT_EQ(e[1]->m_lodUsers, 1);
}

TEST_F(LevelLoad, CollisionBufferFindsModelsAndExtendsTheRange)
{
    Write("data/C.IDE", "objs\n300 crate generic 100 0\n310 wall generic 100 0\n320 lamp generic 100 0\nend\n");
    CDataFileLoader::LoadObjectDefs("DATA\\C.IDE");
    CCollisionTests::Init();
    const int32_t slot = CCollisionFiles::AddSlot("town");
    ASSERT_GE(slot, 0);

    testkit::ColModel crate;   // found by a matching id
    crate.name = "crate";
    crate.modelId = 300;
    crate.spheres.push_back({0, 0, 0, 1});
    testkit::ColModel wall;    // a wrong id: found by name
    wall.name = "wall";
    wall.modelId = 320;
    testkit::ColModel unknown;
    unknown.name = "nothing";
    std::vector<uint8_t> file;
    for (const auto& [model, version] : {std::pair{&crate, 1}, {&wall, 2}, {&unknown, 0}}) {
        const std::vector<uint8_t> chunk = testkit::WriteCollisionChunk(*model, version);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    CModelDef* crateDef = CModelDefStore::Get(300);
    crateDef->SetCollision(new CCollisionShape, true);   // replaced, not leaked (ASan reports a leak)
    const std::vector<uint8_t> tail = {'X', 'X', 'X', 'X', 1, 0, 0, 0, 0};
    file.insert(file.end(), tail.begin(), tail.end());

    EXPECT_TRUE(CDataFileLoader::LoadCollisionBuffer(file.data(), static_cast<uint32_t>(file.size()), slot));
    const CCollisionFileSlot* s = CCollisionFiles::GetSlot(slot);
    EXPECT_EQ(s->firstModel, 300);
    EXPECT_EQ(s->lastModel, 310);
    ASSERT_NE(crateDef->colShape, nullptr);
    EXPECT_EQ(crateDef->colShape->slot, slot);
    ASSERT_NE(CModelDefStore::Get(310)->colShape, nullptr);
    EXPECT_EQ(CModelDefStore::Get(320)->colShape, nullptr);

    // A buffer cut inside a chunk stops the walk without reading past it.
    EXPECT_TRUE(CDataFileLoader::LoadCollisionBuffer(file.data(), 40, slot));
    for (int32_t id : {300, 310, 320})
        CModelDefStore::Get(id)->ReleaseCollision();
    CCollisionTests::Shutdown();
}

TEST_F(LevelLoad, TextureDictionaryLinesThatReadNothingMergeNothing)
{
    Write("data/BAD.TXD", "not a scene stream at all");
    Write("data/T.DAT", "TEXDICTION DATA\\BAD.TXD\nTEXDICTION DATA\\MISSING.TXD\n");
    SgTexDictionary* mine = SgTexDictionaryCreate();
    SgTexDictionarySetCurrent(mine);
    CDataFileLoader::LoadLevelFile("DATA\\T.DAT");
    EXPECT_EQ(SgTexDictionaryGetCurrent(), mine);
    int32_t count = 0;
    SgTexDictionaryForEachTexture(mine, [](SgTexture* t, void* n) { ++*static_cast<int32_t*>(n); return t; }, &count);
    EXPECT_EQ(count, 0);
    SgTexDictionarySetCurrent(nullptr);
    SgTexDictionaryDestroy(mine);
}

TEST_F(LevelLoad, SetUpStepsRunOnceBeforeTheFirstPlacementFile)
{
    Write("data/T.IDE", testkit::IdeWriter().Object(500, "crate", "generic", 100, 0).Object(501, "kmb_deadarm", "generic", 100, 0).Text());
    testkit::ObjectDataLine crate;
    crate.model = "crate";
    crate.v[0] = 50.0f;
    Write("data/OBJECT.DAT", testkit::ObjectDataText({crate}));
    Write("data/A.IPL", testkit::IplWriter().Instance({500, "crate", 0, 10, 10, 0}).Text());
    Write("data/B.IPL", testkit::IplWriter().Instance({500, "crate", 0, 20, 20, 0}).Text());
    Write("data/VRX.DAT",
          testkit::LevelFileWriter().Ide("DATA\\T.IDE").Ipl("DATA\\A.IPL").Ipl("DATA\\B.IPL").Text());
    CDataFileLoader::LoadLevelFile("DATA\\VRX.DAT");
    // The object data was read before the first placement: both crates are dynamic objects (dummies).
    EXPECT_EQ(CModelDefStore::Get(500)->objectTuning, 5);
    EXPECT_EQ(CEntityPools::ms_dummyPool->CountInUse(), 2);
    EXPECT_EQ(CountBuildings(), 0);
    EXPECT_EQ(CObjectTuningStore::ms_count, 6);
    EXPECT_EQ(CModelIdTable::ids[CModelIdTable::DeadArm], 501);
    CModelIdTable::Reset();
}

// Knows a model file's name only once the model store defines the model, as the game's converter does.
class StoreNamedConverter : public WorldConverter {
public:
    int32_t FindModelByName(const char* name) override
    {
        int32_t id = -1;
        return CModelDefStore::FindByName(name, &id) ? id : -1;
    }
};

TEST_F(LevelLoad, ModelsDefinedAfterTheFirstPlacementFileStream)
{
    StoreNamedConverter converter;
    CResourceStreamer::SetConverter(&converter);
    testkit::ArchiveWriter archive;
    archive.AddPattern("crate.dff", 1, 1);
    archive.AddPattern("kmb_deadarm.dff", 3, 2);
    m_folders.WriteData("data/TEST.IMG", archive.Build());
    Write("data/T.IDE", testkit::IdeWriter().Object(500, "crate", "generic", 100, 0).Text());
    Write("data/LATE.IDE", testkit::IdeWriter().Object(501, "kmb_deadarm", "generic", 100, 0).Text());
    testkit::ObjectDataLine crate, arm;
    crate.model = "crate";
    crate.v[0] = 50.0f;
    arm.model = "kmb_deadarm";
    arm.v[0] = 70.0f;
    Write("data/OBJECT.DAT", testkit::ObjectDataText({crate, arm}));
    Write("data/A.IPL", testkit::IplWriter().Instance({500, "crate", 0, 10, 10, 0}).Text());
    Write("data/B.IPL", testkit::IplWriter().Instance({501, "kmb_deadarm", 0, 20, 20, 0}).Text());
    Write("data/VRX.DAT", testkit::LevelFileWriter()
                              .Archive("DATA\\TEST.IMG")
                              .Ide("DATA\\T.IDE")
                              .Ipl("DATA\\A.IPL")
                              .Ide("DATA\\LATE.IDE")
                              .Ipl("DATA\\B.IPL")
                              .Text());
    CDataFileLoader::LoadLevelFile("DATA\\VRX.DAT");

    // Both models have their files, sized as the archive says, and the late one streams in.
    ASSERT_TRUE(CResourceStreamer::HasArchiveEntry(500));
    ASSERT_TRUE(CResourceStreamer::HasArchiveEntry(501));
    EXPECT_EQ(CResourceStreamer::GetRecord(501).sectors, 3u);
    EXPECT_EQ(CModelIdTable::ids[CModelIdTable::DeadArm], 501);
    // The object data reaches the late model too: both instances are dynamic objects.
    EXPECT_EQ(CModelDefStore::Get(500)->objectTuning, 5);
    EXPECT_EQ(CModelDefStore::Get(501)->objectTuning, 6);
    EXPECT_EQ(CEntityPools::ms_dummyPool->CountInUse(), 2);
    EXPECT_EQ(CountBuildings(), 0);
    CResourceStreamer::RequestResource(501, 0);
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_EQ(CResourceStreamer::GetRecord(501).state, RESSTATE_LOADED);
    EXPECT_EQ(converter.CountFor(501), 1);

    testkit::StopStreamer();
    CResourceStreamer::SetConverter(&m_world);
    CModelIdTable::Reset();
}

// Also hands collision files to the collision store, as the game's converter does.
class StoreCollidingConverter : public StoreNamedConverter {
public:
    int32_t AddCollisionSlot(const char* name) override { return CCollisionFiles::AddSlot(name); }
    bool Convert(EResourceKind kind, int32_t index, const uint8_t* data, uint32_t size, const char* texDb) override
    {
        const bool converted = StoreNamedConverter::Convert(kind, index, data, size, texDb);
        return kind == RESOURCE_COLLISION ? CCollisionFiles::LoadFile(index, data, size) : converted;
    }
    void Release(EResourceKind kind, int32_t index) override
    {
        StoreNamedConverter::Release(kind, index);
        if (kind == RESOURCE_COLLISION)
            CCollisionFiles::UnloadFile(index);
    }
};

// A collision file of sphere models named without a model id: only the name finds them.
std::vector<uint8_t> LateLineCollisionFile(std::initializer_list<const char*> names)
{
    std::vector<uint8_t> file;
    for (const char* name : names) {
        testkit::ColModel model;
        model.name = name;
        model.spheres.push_back({0, 0, 0, 1});
        const std::vector<uint8_t> chunk = testkit::WriteCollisionChunk(model, 2);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

int32_t LateLineCollisionSlot(const char* name)
{
    for (int32_t i = 1; i < CCollisionFiles::NUM_SLOTS; ++i)
        if (CCollisionFiles::GetSlot(i) && std::strcmp(CCollisionFiles::GetSlotName(i), name) == 0)
            return i;
    return -1;
}

bool LateLineSlotCovers(int32_t slot, float x, float y)
{
    const CCollisionFileSlot* s = CCollisionFiles::GetSlot(slot);
    return s && s->minX <= x && x <= s->maxX && s->minY <= y && y <= s->maxY;
}

// Streams through a store-named, collision-storing converter; the collision store is live.
class LateLevelLines : public LevelLoad {
protected:
    void SetUp() override
    {
        LevelLoad::SetUp();
        CResourceStreamer::SetConverter(&m_converter);
        CCollisionTests::Init();
    }
    void TearDown() override
    {
        CWorldGrid::Shutdown();   // the entities leave the grid by their shapes' footprints
        for (int32_t id = 0; id < CModelDefStore::kCount; ++id)
            if (CModelDef* def = CModelDefStore::Get(id))
                def->ReleaseCollision();
        CCollisionTests::Shutdown();
        testkit::StopStreamer();
        CResourceStreamer::SetConverter(&m_world);
        CModelIdTable::Reset();
        LevelLoad::TearDown();
    }
    StoreCollidingConverter m_converter;
};

TEST_F(LateLevelLines, ArchiveListedAfterTheFirstPlacementFileIsRead)
{
    testkit::ArchiveWriter early;
    early.AddPattern("crate.dff", 1, 1);
    m_folders.WriteData("data/EARLY.IMG", early.Build());
    // The barrel's file is larger than any file of the archives read at the set-up.
    testkit::ArchiveWriter late;
    late.AddPattern("barrel.dff", 6, 2);
    late.AddPattern("kmb_deadarm.dff", 1, 3);
    late.Add("yard.col", LateLineCollisionFile({"barrel"}));
    m_folders.WriteData("data/LATE.IMG", late.Build());
    Write("data/T.IDE", testkit::IdeWriter()
                            .Object(500, "crate", "generic", 100, 0)
                            .Object(502, "barrel", "generic", 100, 0)
                            .Text());
    Write("data/LATE.IDE", testkit::IdeWriter().Object(501, "kmb_deadarm", "generic", 100, 0).Text());
    Write("data/A.IPL", testkit::IplWriter().Instance({500, "crate", 0, 10, 10, 0}).Text());
    Write("data/B.IPL", testkit::IplWriter().Instance({502, "barrel", 0, 300, 300, 0}).Text());
    Write("data/VRX.DAT", testkit::LevelFileWriter()
                              .Archive("DATA\\EARLY.IMG")
                              .Ide("DATA\\T.IDE")
                              .Ipl("DATA\\A.IPL")
                              .Archive("DATA\\LATE.IMG")
                              .Ide("DATA\\LATE.IDE")
                              .Ipl("DATA\\B.IPL")
                              .Archive("DATA\\EARLY.IMG")
                              .Text());
    CDataFileLoader::LoadLevelFile("DATA\\VRX.DAT");

    // The early archive named again keeps its one entry; the late one's files are bound to it.
    EXPECT_STREQ(CResourceStreamer::GetArchiveListEntry(1).name, "DATA\\LATE.IMG");
    EXPECT_EQ(CResourceStreamer::GetArchiveListEntry(2).name[0], '\0');
    ASSERT_TRUE(CResourceStreamer::HasArchiveEntry(502));
    EXPECT_EQ(CResourceStreamer::GetRecord(502).archive, 1);
    EXPECT_EQ(CResourceStreamer::GetRecord(502).sectors, 6u);
    // A model defined later still finds its file among the late archive's unclaimed ones.
    ASSERT_TRUE(CResourceStreamer::HasArchiveEntry(501));
    EXPECT_EQ(CModelIdTable::ids[CModelIdTable::DeadArm], 501);
    EXPECT_EQ(CResourceStreamer::GetRecord(500).archive, 0);

    // The larger file streams in rather than being given up for the buffer's size.
    CResourceStreamer::RequestResource(502, 0);
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_EQ(CResourceStreamer::GetRecord(502).state, RESSTATE_LOADED);
    EXPECT_FALSE(CResourceStreamer::IsResourceBad(502));
    EXPECT_EQ(m_converter.CountFor(502), 1);

    // The late archive's collision file was read once: the barrel has its shape and the file covers its placement.
    const int32_t yard = LateLineCollisionSlot("yard");
    ASSERT_GT(yard, 0);
    const CCollisionShape* shape = CModelDefStore::Get(502)->colShape;
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->slot, yard);
    EXPECT_TRUE(LateLineSlotCovers(yard, 300, 300));
}

TEST_F(LateLevelLines, ModelsDefinedAfterTheFirstPlacementFileGetStreamedCollision)
{
    testkit::ArchiveWriter archive;
    archive.AddPattern("crate.dff", 1, 1);
    archive.AddPattern("lamp.dff", 1, 2);
    archive.Add("town.col", LateLineCollisionFile({"crate", "lamp"}));
    m_folders.WriteData("data/TEST.IMG", archive.Build());
    Write("data/T.IDE", testkit::IdeWriter().Object(500, "crate", "generic", 100, 0).Text());
    Write("data/LATE.IDE", testkit::IdeWriter().Object(503, "lamp", "generic", 100, 0).Text());
    Write("data/A.IPL", testkit::IplWriter().Instance({500, "crate", 0, 10, 10, 0}).Text());
    Write("data/B.IPL", testkit::IplWriter().Instance({503, "lamp", 0, 400, 400, 0}).Text());
    Write("data/VRX.DAT", testkit::LevelFileWriter()
                              .Archive("DATA\\TEST.IMG")
                              .Ide("DATA\\T.IDE")
                              .Ipl("DATA\\A.IPL")
                              .Ide("DATA\\LATE.IDE")
                              .Ipl("DATA\\B.IPL")
                              .Text());
    CDataFileLoader::LoadLevelFile("DATA\\VRX.DAT");

    // As the early crate: a shape from the file, the file's range and area holding the lamp and its placement.
    const int32_t town = LateLineCollisionSlot("town");
    ASSERT_GT(town, 0);
    CModelDef* lamp = CModelDefStore::Get(503);
    ASSERT_NE(lamp->colShape, nullptr);
    EXPECT_EQ(lamp->colShape->slot, town);
    EXPECT_EQ(CCollisionFiles::GetSlot(town)->firstModel, 500);
    EXPECT_EQ(CCollisionFiles::GetSlot(town)->lastModel, 503);
    EXPECT_TRUE(LateLineSlotCovers(town, 400, 400));
    // The file was dropped after the load; streamed in around the lamp, it fills the lamp's shape again.
    EXPECT_EQ(lamp->colShape->data, nullptr);
    CCollisionFiles::RequestAround(true, 400, 400);
    CResourceStreamer::LoadRequestedNow(false);
    ASSERT_NE(lamp->colShape->data, nullptr);
    EXPECT_EQ(lamp->colShape->data->numSpheres, 1);
}

// A line after the placements that changes the collision of a placed model (here a definition file naming the
// model again, whose new definition has no shape yet): the entity leaves the cells of its old footprint, so that
// taking it out of the world leaves no cell listing it.
TEST_F(LateLevelLines, APlacedModelWhoseCollisionALaterLineChangesLeavesNoCellListingIt)
{
    testkit::ColModel wide;
    wide.name = "crate";
    for (int32_t axis = 0; axis < 3; ++axis) {
        wide.boxMin[axis] = -160.0f;
        wide.boxMax[axis] = 160.0f;
    }
    wide.radius = 230.0f;
    wide.spheres.push_back({0, 0, 0, 160});
    testkit::ArchiveWriter archive;
    archive.AddPattern("crate.dff", 1, 1);
    archive.Add("town.col", testkit::WriteCollisionChunk(wide, 2));
    m_folders.WriteData("data/TEST.IMG", archive.Build());
    Write("data/T.IDE", testkit::IdeWriter().Object(500, "crate", "generic", 100, 0).Text());
    Write("data/A.IPL", testkit::IplWriter().Instance({500, "crate", 0, 10, 10, 0}).Text());
    Write("data/VRX.DAT", testkit::LevelFileWriter()
                              .Archive("DATA\\TEST.IMG")
                              .Ide("DATA\\T.IDE")
                              .Ipl("DATA\\A.IPL")
                              .Ide("DATA\\T.IDE")
                              .Text());
    auto cellsListing = [](const CWorldEntity* e) {
        int32_t n = 0;
        for (const CWorldSector& sector : CWorldGrid::ms_sectors)
            for (const CEntityListNode* node = sector.buildings; node; node = node->next)
                n += node->item == e;
        for (const CEntityListNode* cell : CWorldGrid::ms_bigCells)
            for (const CEntityListNode* node = cell; node; node = node->next)
                n += node->item == e;
        return n;
    };
    CDataFileLoader::LoadLevelFile("DATA\\VRX.DAT");

    ASSERT_EQ(CountBuildings(), 1);
    CEntityPool* pool = CEntityPools::ms_buildingPool;
    CWorldEntity* crate = nullptr;
    for (int32_t i = 0; i < pool->m_count && !crate; ++i)
        if (pool->IsInUse(i))
            crate = static_cast<CWorldEntity*>(pool->Slot(i));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetCollisionShape(), nullptr);
    EXPECT_EQ(cellsListing(crate), 1);
    crate->RemoveFromWorld();
    EXPECT_EQ(cellsListing(crate), 0);
}

TEST_F(LevelLoad, EverySectionOfAPlacementFileReachesItsStore)
{
    CAttributeZones::Reset();
    CSoundZones::Clear();
    CGarageManager::Init();
    CInteriorLinkMarkers::Init();
    CPickupManager::Init();
    CStuntJumps::Init();
    CStuntJumps::Reset();
    COcclusion::Reset();
    CEnvironmentCycle::colourBoxCount = 0;
    CParkedCarSpawners::Init();
    const uint16_t zonesBefore = CZoneMap::navZoneCount + CZoneMap::zoneInfoCount + CZoneMap::mapZoneCount;

    Write("data/T.IDE", testkit::IdeWriter().Object(500, "crate", "generic", 100, 0).Text());
    testkit::IplWriter ipl;
    ipl.Instance({500, "crate", 0, 10, 10, 0})
        .Line("mult", "anything at all")
        .Zone("BEACH", 0, -100, -100, -10, 100, 100, 50, 1, "BEACH")
        .CullZone({100, 50, 5, 0, 10, 0, -5, 0, 10}, 0x0890, 0)
        .MirrorZone({-100, 50, 5, 0, 10, 0, -5, 0, 10}, 2, 0, 0.5f, -0.25f, 1.5f)
        .Occluder({1, 2, 3, 10, 20, 30, 45, 0, 0}, 1)
        .Garage({1, 2, 3, 4, 5, 6, 7, 8}, 5, 16, "bodLawN")
        .Garage({1, 2, 3, 4, 5, 6, 7, 8}, 5, 16, "")                    // 10 values: ignored
        .EntryExit({1, 2, 3, 90, 4, 5, 6, 7, 8, 9, 180}, 3, 0x1004, "SVLAS", 1, 2, 20, 6)
        .Pickup(22, 1, 2, 3)
        .Pickup(30, 4, 5, 6)                                            // excluded type
        .Pickup(60, 4, 5, 6)                                            // no such type
        .ParkedCar(5, 6, 7, 1.5f, 400, 1, 2, 3, 50, 10, 0, 24)
        .Line("cars", "5 6 7 1.5 400 1 2 3 50 10 0")                    // 11 values: ignored
        .StuntJump({1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 20, 21, 22}, 500)
        .ColourBox({0, 0, 0, 10, 10, 10}, 300, 21, {50, 80, 1, 0.5f})
        .Line("tcyc", "0 0 0 10 10 10 300 21 50 80 0.25")
        .AudioBox("club", 7, 1, {0, 0, 0, 10, 10, 10})
        .AudioSphere("bar", 8, 0, 1, 2, 3, 4);
    Write("data/ROOMint.ipl", ipl.Text());
    Write("data/HALLINT.IPL", testkit::IplWriter().Occluder({1, 2, 3, 10, 20, 30, 45, 0, 0}, 2).Text());
    Write("data/VRX.DAT", testkit::LevelFileWriter()
                              .Ide("DATA\\T.IDE")
                              .Ipl("DATA\\HALLINT.IPL")
                              .Ipl("DATA\\ROOMint.ipl")
                              .Text());
    CDataFileLoader::LoadLevelFile("DATA\\VRX.DAT");

    EXPECT_EQ(CountBuildings() + CEntityPools::ms_dummyPool->CountInUse(), 1);
    EXPECT_EQ(CZoneMap::navZoneCount + CZoneMap::zoneInfoCount + CZoneMap::mapZoneCount, zonesBefore + 2);
    // Culling boxes: 0x0890 makes a render box and an attribute box of 0x0010; the 14-value line a mirror.
    EXPECT_EQ(CAttributeZones::renderZoneCount, 1);
    ASSERT_EQ(CAttributeZones::zoneCount, 1);
    EXPECT_EQ(CAttributeZones::FlagsAt(100, 50, 5), 0x0010u);
    ASSERT_EQ(CAttributeZones::mirrorZoneCount, 1);
    EXPECT_EQ(CAttributeZones::FindMirrorZone(-100, 50, 5), &CAttributeZones::mirrorZones[0]);
    EXPECT_EQ(CAttributeZones::mirrorZones[0].normalY, 50);
    EXPECT_FLOAT_EQ(CAttributeZones::mirrorZones[0].planeOffset, 1.5f);

    // Occluders: centred on half the height; only the lower-case "int" file is an interior.
    ASSERT_EQ(COcclusion::interiorCount, 1);
    ASSERT_EQ(COcclusion::worldCount, 1);
    const COccluder& room = COcclusion::interiorOccluders[0];
    EXPECT_EQ(room.z, (3 + 15) * 4);   // quarter units
    EXPECT_EQ(room.width, 10 * 4);
    EXPECT_EQ(room.length, 20 * 4);
    EXPECT_EQ(room.rotationZ, 32);   // 45 degrees in 256ths of a turn
    EXPECT_TRUE(room.link & COcclusion::kLinkFlag);
    CDataFileLoader::LoadPlacementText("DATA\\HALLINT.IPL");
    EXPECT_EQ(COcclusion::worldCount, 2);
    EXPECT_EQ(COcclusion::interiorCount, 1);
    COcclusion::Reset();

    ASSERT_EQ(CGarageManager::ms_count, 1u);
    const CGarage& garage = CGarageManager::ms_garages[0];
    EXPECT_EQ(garage.type, 16);
    EXPECT_STREQ(garage.name, "bodLawN");
    EXPECT_EQ(garage.flags, 0x28);   // placement flags 1 and 4: a swinging door not counted for the player
    EXPECT_FLOAT_EQ(garage.topZ, 8);
    CGarageManager::Init();

    // Entry-exit: the name without its quotes; the low byte of the flags is set on the made marker.
    ASSERT_EQ(CInteriorLinkMarkers::UsedCount(), 1);
    const CInteriorLinkMarker& marker = *CInteriorLinkMarkers::GetMarker(0);
    EXPECT_EQ(marker.area, 3);
    EXPECT_EQ(marker.flags, 0x1004u);   // switchable and off, so not enabled; nothing of that name to link with
    EXPECT_EQ(marker.extraColours, 1);
    EXPECT_EQ(marker.populationKind, 2);
    EXPECT_EQ(marker.openHour, 0);      // a switchable marker is open all day
    EXPECT_EQ(marker.closeHour, 24);
    EXPECT_EQ(std::string(marker.name, 5), "SVLAS");
    EXPECT_FLOAT_EQ(marker.left, 1 - 4 * 0.5f);
    EXPECT_FLOAT_EQ(marker.baseHeight, 3 + 1);
    EXPECT_FLOAT_EQ(marker.rotation, 90 * kPi / 180);
    EXPECT_FLOAT_EQ(marker.exitX, 7);
    EXPECT_FLOAT_EQ(marker.exitZ, 9 + 1);
    EXPECT_FLOAT_EQ(marker.exitHeading, 180);
    CInteriorLinkMarkers::Shutdown();

    // Pickups: type 22 only, as a kind-2 pickup of its model.
    const CPickup& pickup = CPickupManager::ms_pickups[0];
    EXPECT_EQ(CPickupManager::ms_pickups[1].kind, 0);
    EXPECT_EQ(pickup.model, 351);
    EXPECT_EQ(pickup.kind, 2);
    EXPECT_EQ(pickup.amount, 0u);
    EXPECT_EQ(pickup.TextKind(), 0);
    EXPECT_EQ(pickup.position[2], 24);
    CPickupManager::Shutdown();

    // The parked car: an enabled spot in eighths, its heading in 1/256 turns, flags 3 as both switches.
    ASSERT_EQ(CParkedCarSpawners::spotCount, 1);
    const CParkedCarSpawner& spot = CParkedCarSpawners::spots[0];
    EXPECT_EQ(spot.model, 400);
    EXPECT_EQ(spot.x, 40);
    EXPECT_EQ(spot.z, 56);
    EXPECT_EQ(spot.heading, 61);
    EXPECT_EQ(spot.spawnerFlags, CParkedCarSpawners::kFlagSpawnAnywhere | CParkedCarSpawners::kFlagIgnoreLimit);
    EXPECT_EQ(spot.alarmChance, 50);
    EXPECT_EQ(spot.lockChance, 10);
    EXPECT_EQ(spot.param2, 24);
    EXPECT_EQ(spot.spawnsLeft, -1);
    CParkedCarSpawners::Init();

    ASSERT_EQ(CStuntJumps::jumpCount, 1);
    const CStuntJump* jump = CStuntJumps::Get(0);
    ASSERT_NE(jump, nullptr);
    EXPECT_FLOAT_EQ(jump->takeOffMax.z, 6);
    EXPECT_FLOAT_EQ(jump->landingMin.x, 11);
    EXPECT_FLOAT_EQ(jump->camera.y, 21);
    EXPECT_EQ(jump->reward, 500);
    CStuntJumps::Shutdown();

    // Colour boxes: the full line's twelfth value is its lod value; the short line's eleventh takes its place.
    ASSERT_EQ(CEnvironmentCycle::colourBoxCount, 2);
    const CColourBox& box = CEnvironmentCycle::colourBoxes[1];
    EXPECT_EQ(box.farClip, 300);
    EXPECT_EQ(box.extraColourSet, 21);
    EXPECT_FLOAT_EQ(box.strength, 0.5f);
    EXPECT_FLOAT_EQ(box.falloff, 80);
    EXPECT_EQ(box.lod, 8) << "lod value 0.25 x 32";
    EXPECT_FLOAT_EQ(box.maxZ, 10);

    ASSERT_EQ(CSoundZones::boxCount, 1);
    ASSERT_EQ(CSoundZones::sphereCount, 1);
    EXPECT_STREQ(CSoundZones::boxes[0].name, "club");
    EXPECT_EQ(CSoundZones::boxes[0].flags & 1, 1);
    EXPECT_EQ(CSoundZones::boxes[0].maxCorner[0], 80);
    EXPECT_EQ(CSoundZones::spheres[0].id, 8);
    EXPECT_EQ(CSoundZones::spheres[0].flags & 1, 0);
    EXPECT_FLOAT_EQ(CSoundZones::spheres[0].radius, 4);
    CAttributeZones::Reset();
}

// An instance placed wholly outside the world is listed in no cell of the grid; taking the world down must still
// delete it, or its building slot stays taken for good.
TEST_F(LevelLoad, WorldShutdownTakesInstancesPlacedOutsideTheWorld)
{
    Write("data/O.IDE", "objs\n100 near generic 100 0\nend\n");
    Write("data/O.IPL", "inst\n"
                        "100, near, 0, 10, 10, 0, 0, 0, 0, 1, -1\n"
                        "100, near, 0, 5000, -150, 0, 0, 0, 0, 1, -1\n"
                        "100, near, 0, 20, -9000, 0, 0, 0, 0, 1, -1\n"
                        "end\n");
    CDataFileLoader::LoadObjectDefs("DATA\\O.IDE");
    EXPECT_EQ(CDataFileLoader::LoadPlacementText("DATA\\O.IPL"), 3);
    EXPECT_EQ(CountBuildings(), 3);
    CWorldGrid::Shutdown();
    EXPECT_EQ(CountBuildings(), 0);
    EXPECT_EQ(CEntityPools::ms_listNodePool->CountInUse(), 0);
}

TEST_F(LevelLoad, MissingPlacementFileCreatesNothing)
{
    EXPECT_EQ(CDataFileLoader::LoadPlacementText("DATA\\NONE.IPL"), 0);
    EXPECT_EQ(CountBuildings(), 0);
}

} // namespace
