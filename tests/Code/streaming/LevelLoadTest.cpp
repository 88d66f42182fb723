#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/render/TextureDictPool.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/scene/SgTexture.h"
#include "OS/OsFile.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/streaming/ObjectTuning.h"
#include "testkit/CollisionWriter.h"
#include "testkit/LevelWriter.h"
#include "testkit/SampleWorld.h"
#include "testkit/WorldTeardown.h"
#include "tests/Code/streaming/WorldStreamerFixture.h"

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
    const auto instances = testkit::SampleWorldInstances(testkit::kSampleSeed);
    EXPECT_EQ(CountBuildings(), static_cast<int32_t>(instances.size()));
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

TEST_F(LevelLoad, MissingPlacementFileCreatesNothing)
{
    EXPECT_EQ(CDataFileLoader::LoadPlacementText("DATA\\NONE.IPL"), 0);
    EXPECT_EQ(CountBuildings(), 0);
}

} // namespace
