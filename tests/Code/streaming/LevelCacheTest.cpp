/*
 * Checks that a level loaded from the recorded cache gives the same world as one built from its
 * data files. WriteLevel makes a small level in temporary folders, LoadLevel runs the loading
 * steps in order and returns the cache mode, and Capture turns the result into plain values that
 * survive a restart. The first load records CINFO.BIN; after Restart the second one should replay
 * it. Further tests change the data or the cache and expect a new recording, and the last one
 * drives the cache directly with a single shape.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/render/TextureDictPool.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/LevelCache.h"
#include "Code/streaming/StreamingSettings.h"
#include "OS/OsFile.h"
#include "testkit/CollisionWriter.h"
#include "testkit/LevelWriter.h"
#include "testkit/PlacementWriter.h"
#include "testkit/WorldTeardown.h"
#include "tests/Code/streaming/WorldStreamerFixture.h"

namespace {

// Routes collision files to the collision-file store as well.
class LevelConverter : public WorldConverter {
public:
    // The slot number comes from the collision-file store, so the index later handed to Convert
    // and Release is one of that store's slots.
    int32_t AddCollisionSlot(const char* name) override { return CCollisionFiles::AddSlot(name); }
    bool Convert(EResourceKind kind, int32_t index, const uint8_t* data, uint32_t size, const char* texDb) override
    {
        // Collision data goes to the collision-file store alone; the base converter never sees it.
        if (kind == RESOURCE_COLLISION)
            return CCollisionFiles::LoadFile(index, data, size);
        return WorldConverter::Convert(kind, index, data, size, texDb);
    }
    void Release(EResourceKind kind, int32_t index) override
    {
        // Unlike Convert, this goes on to the base class after unloading, so the base is told of
        // each release.
        if (kind == RESOURCE_COLLISION)
            CCollisionFiles::UnloadFile(index);
        WorldConverter::Release(kind, index);
    }
};

// An entity as plain values. The lod is kept as a model number because its address differs from
// one load to the next.
struct EntityView {
    int32_t model;
    float x, y, z;
    int32_t lodModel;
    // The order covers the same five values as the equality below, so sorted lists of equal
    // entities compare equal whatever order the pools filled in.
    bool operator<(const EntityView& o) const
    {
        return std::tie(model, x, y, z, lodModel) < std::tie(o.model, o.x, o.y, o.z, o.lodModel);
    }
    bool operator==(const EntityView& o) const
    {
        return model == o.model && x == o.x && y == o.y && z == o.z && lodModel == o.lodModel;
    }
};

// What the cache has to bring back for a model: its flags and draw distance as they stand after
// the load, and the bounds and slot of its shape.
struct ModelView {
    uint16_t flags;
    float drawDistance;
    bool hasShape;
    float boxMin[3], boxMax[3], radius;
    uint8_t slot;
};

struct WorldView {
    std::vector<EntityView> entities;
    std::vector<ModelView> models;
    std::vector<std::vector<float>> collisionAreas;
    std::vector<std::vector<float>> placementBounds;
    // Whether the lod and the house point at one and the same shape. Equal bounds would not show
    // this, so the pointers are compared while both are alive.
    bool lodSharesHouseShape = false;
};

constexpr int32_t kHouse = 1000, kHouseLod = 1001, kTower = 1002, kTowerLod = 1003, kShed = 1004;

class LevelCacheTest : public WorldStreamerFixture {
protected:
    void SetUp() override
    {
        WorldStreamerFixture::SetUp();
        // The base SetUp runs first, then this converter takes over, so collision files reach the
        // real store.
        CResourceStreamer::SetConverter(&m_levelConverter);
        CModelDefStore::Clear();
        CTextureDictPool::Init();
        CCollisionTests::Init();
        CFileAccess::SelectDataFolder("");
        OsBundleIndexReset();
        // Replay is allowed only while this is set; the test for a cache that no longer fits
        // clears it to force a recording.
        CStreamingSettings::dontBuildPaths = true;
    }
    void TearDown() override
    {
        CStreamingSettings::dontBuildPaths = false;
        // The level's world is released before the base fixture is torn down, and the models and
        // dictionaries follow after it.
        testkit::ReleaseLevelWorld();
        WorldStreamerFixture::TearDown();
        testkit::ClearModelsAndDictionaries();
        OsBundleIndexReset();
    }

    // Calling this again with another shed distance changes only the text of GEN.IDE, which makes
    // the recorded cache out of date.
    void WriteLevel(float shedDistance = 100.0f)
    {
        m_folders.WriteData("data/DEFAULT.DAT", testkit::LevelFileWriter().Ide("DATA\\GEN.IDE").Text());
        // The shed is defined by the default file and the other models by the level file, so the
        // level depends on files named in both.
        m_folders.WriteData("data/GEN.IDE", testkit::IdeWriter().Object(kShed, "shed", "gen", shedDistance, 0).Text());
        m_folders.WriteData("data/VRX.DAT", testkit::LevelFileWriter()
                                                .Archive("MODELS\\LEVEL.IMG")
                                                .Ide("DATA\\LEVEL.IDE")
                                                .Ipl("DATA\\LEVEL.IPL")
                                                .Text());
        m_folders.WriteData("data/LEVEL.IDE", testkit::IdeWriter()
                                                  .Object(kHouse, "house", "lvl", 120, 0)
                                                  .Object(kHouseLod, "house_lod", "lvl", 900, 0)
                                                  .Object(kTower, "tower", "lvl", 350, 0)
                                                  .Object(kTowerLod, "tower_lod", "lvl", 900, 0)
                                                  .Text());
        // The order matters: house_lod is instance 0, tower_lod instance 1 and the shed instance
        // 2, and the streamed instances refer to their lods by these numbers.
        testkit::IplWriter ipl;
        ipl.Instance({kHouseLod, "house_lod", 0, 100, 100, 0});
        ipl.Instance({kTowerLod, "tower_lod", 0, -100, 50, 0});
        ipl.Instance({kShed, "shed", 0, 10, -20, 0});
        m_folders.WriteData("data/LEVEL.IPL", ipl.Text());

        testkit::PlacementWriter stream;
        // The last number is the lod's index in the text file: 0 for the house, 1 for both towers
        // and -1 for the shed, which has none.
        stream.Add({kHouse, "house", 0, 101, 99, 0, 0, 0, 0, 1, 0});
        stream.Add({kTower, "tower", 0, -101, 51, 0, 0, 0, 0, 1, 1});
        stream.Add({kTower, "tower", 0, -99, 49, 0, 0, 0, 0, 1, 1});
        stream.Add({kShed, "shed", 0, 30, 30, 0, 0, 0, 0, 1, -1});
        // All three collision chunks are joined into one file, so a single slot covers several
        // models. The lods get no chunk of their own.
        std::vector<uint8_t> collision;
        for (const auto& [name, id, size] : {std::tuple{"house", kHouse, 4.0f}, {"tower", kTower, 9.0f}, {"shed", kShed, 2.0f}}) {
            testkit::ColModel m;
            m.name = name;
            m.modelId = static_cast<uint16_t>(id);
            m.boxMin[0] = m.boxMin[1] = m.boxMin[2] = -size;
            m.boxMax[0] = m.boxMax[1] = m.boxMax[2] = size;
            m.radius = size * 1.7f;
            m.spheres.push_back({0, 0, 0, size});
            const std::vector<uint8_t> chunk = testkit::WriteCollisionChunk(m, 2);
            collision.insert(collision.end(), chunk.begin(), chunk.end());
        }
        testkit::ArchiveWriter archive;
        archive.Add("level_stream0.ipl", stream.BuildBinary());
        // A file that places nothing still takes a slot, and its record must fit on replay as
        // well.
        archive.Add("level_stream1.ipl", testkit::PlacementWriter().BuildBinary());   // places nothing
        archive.Add("level.col", collision);
        m_folders.WriteData("texdb/LEVEL.IMG", archive.Build());
        OsBundleIndexReset();
    }

    int32_t LoadLevel()
    {
        // The steps keep this order: begin, prepare, the default file, the level file, finish. The
        // default file goes first because the level's placements use the shed it defines.
        CDataFileLoader::BeginLevelLoad("DATA\\VRX.DAT");
        CDataFileLoader::PrepareModelLoad();
        // The mode is read before the data files load, since it can still change during a load
        // when a record does not fit.
        const int32_t mode = CLevelCache::Mode();
        CDataFileLoader::LoadLevelFile("DATA\\DEFAULT.DAT");
        CDataFileLoader::LoadLevelFile("DATA\\VRX.DAT");
        CDataFileLoader::FinishModelLoad();
        return mode;
    }

    // Brings in every streamed placement file, as the player's approach would.
    void StreamAllPlacements()
    {
        for (int32_t i = 0; i < CPlacementFiles::NUM_SLOTS; ++i)
            if (CPlacementFiles::GetSlot(i))
                CPlacementFiles::RequestFile(i);
        // The requests above only queue the files; this call loads them before it returns.
        CResourceStreamer::LoadRequestedNow(false);
    }

    // Copies the world into values without pointers, so the result can be compared after
    // everything it came from has been torn down.
    WorldView Capture()
    {
        WorldView v;
        // Buildings and dummies go into one list, so which pool an entity is in does not count in
        // the comparison.
        for (CEntityPool* pool : {CEntityPools::ms_buildingPool, CEntityPools::ms_dummyPool})
            for (int32_t i = 0; pool && i < pool->m_count; ++i)
                if (pool->IsInUse(i)) {
                    const CWorldEntity* e = static_cast<CWorldEntity*>(pool->Slot(i));
                    const CVec3 p = e->GetPosition();
                    // An entity without a lod gets -1.
                    v.entities.push_back({e->m_modelIndex, p.x, p.y, p.z, e->m_lod ? e->m_lod->m_modelIndex : -1});
                }
        std::sort(v.entities.begin(), v.entities.end());
        for (int32_t id : {kHouse, kHouseLod, kTower, kTowerLod, kShed}) {
            const CModelDef* def = CModelDefStore::Get(id);
            // Without a shape the bounds, radius and slot stay zero, so two models that both lack
            // one compare equal.
            ModelView m{def->flags, def->drawDistance, def->colShape != nullptr, {}, {}, 0, 0};
            if (def->colShape) {
                const CCollisionShape& s = *def->colShape;
                const CVec3 mn = s.box.min, mx = s.box.max;
                std::memcpy(m.boxMin, &mn, sizeof(m.boxMin));
                std::memcpy(m.boxMax, &mx, sizeof(m.boxMax));
                m.radius = s.sphere.radius;
                m.slot = s.slot;
            }
            v.models.push_back(m);
        }
        v.lodSharesHouseShape = CModelDefStore::Get(kHouseLod)->colShape == CModelDefStore::Get(kHouse)->colShape;
        // The walk starts at slot 1 and leaves slot 0 out. The model range is turned to float so
        // that it fits in the same row; numbers of this size convert exactly.
        for (int32_t i = 1; i < CCollisionFiles::NUM_SLOTS; ++i)
            if (const CCollisionFileSlot* s = CCollisionFiles::GetSlot(i))
                v.collisionAreas.push_back({s->minX, s->maxY, s->maxX, s->minY, float(s->firstModel), float(s->lastModel)});
        for (int32_t i = 0; i < CPlacementFiles::NUM_SLOTS; ++i)
            if (const CPlacementSlot* s = CPlacementFiles::GetSlot(i))
                v.placementBounds.push_back({s->bounds[0], s->bounds[1], s->bounds[2], s->bounds[3]});
        return v;
    }

    // Stands for closing and starting the game. The written files and CINFO.BIN stay on disk,
    // which the replays rely on. It ends in SetUp, as the framework runs TearDown once more after
    // the test.
    void Restart()
    {
        TearDown();
        SetUp();
    }

    LevelConverter m_levelConverter;
};

// Compares the parts one by one, so a failure names the part that differs. The sizes of the model
// lists are asserted first because the loop indexes both.
void ExpectSameWorld(const WorldView& a, const WorldView& b)
{
    EXPECT_EQ(a.entities.size(), b.entities.size());
    EXPECT_TRUE(a.entities == b.entities);
    ASSERT_EQ(a.models.size(), b.models.size());
    for (size_t i = 0; i < a.models.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.models[i].flags, b.models[i].flags);
        EXPECT_EQ(a.models[i].drawDistance, b.models[i].drawDistance);
        EXPECT_EQ(a.models[i].hasShape, b.models[i].hasShape);
        // The bounds must agree bit for bit, with no rounding allowed; even 0 and -0 would differ
        // here.
        EXPECT_EQ(0, std::memcmp(a.models[i].boxMin, b.models[i].boxMin, sizeof(a.models[i].boxMin)));
        EXPECT_EQ(0, std::memcmp(a.models[i].boxMax, b.models[i].boxMax, sizeof(a.models[i].boxMax)));
        EXPECT_EQ(a.models[i].radius, b.models[i].radius);
        EXPECT_EQ(a.models[i].slot, b.models[i].slot);
    }
    EXPECT_EQ(a.collisionAreas, b.collisionAreas);
    EXPECT_EQ(a.placementBounds, b.placementBounds);
    EXPECT_EQ(a.lodSharesHouseShape, b.lodSharesHouseShape);
}

TEST_F(LevelCacheTest, WholeLevelReplayedFromTheCacheGivesTheSameWorld)
{
    WriteLevel();
    ASSERT_EQ(LoadLevel(), CLevelCache::MODE_RECORDING);
    const std::string cacheFile = m_folders.UserFolder() + "/CINFO.BIN";
    ASSERT_TRUE(testkit::FileExists(cacheFile));
    const WorldView recorded = Capture();
    // The level as built: the streamed file was read and its instances linked to their lods.
    EXPECT_EQ(recorded.entities.size(), 7u);
    EXPECT_TRUE(recorded.lodSharesHouseShape);
    // The flag and the distance are results of the load: the tower's line gives 350 and the
    // finished model has 400. The replay must bring back such changed values.
    EXPECT_TRUE(CModelDefStore::Get(kTower)->flags & CModelDef::FLAG_NON_COLLIDING);
    EXPECT_EQ(CModelDefStore::Get(kTower)->drawDistance, 400.0f);

    Restart();
    // The files are the same, so the cache recorded above is taken this time.
    ASSERT_EQ(LoadLevel(), CLevelCache::MODE_REPLAYING);
    EXPECT_FALSE(CLevelCache::IsStale());   // every record fitted, the empty file's too
    // Before anything streams: the shapes hold their bounds but no data, and the streamed file was not read.
    const CCollisionShape* house = CModelDefStore::Get(kHouse)->colShape;
    // The shape must exist at once, with the house's box reaching to 4, although its collision
    // data has not been read.
    ASSERT_NE(house, nullptr);
    EXPECT_EQ(house->data, nullptr);
    EXPECT_EQ(house->box.max.x, 4.0f);
    // Only the three instances of the text file exist until the placements are streamed; the other
    // four come with the next call.
    EXPECT_EQ(CEntityPools::ms_buildingPool->CountInUse(), 3);
    StreamAllPlacements();
    ExpectSameWorld(recorded, Capture());
}

TEST_F(LevelCacheTest, ACacheThatNoLongerFitsTheDataIsRecordedAgain)
{
    enum Change { DATA_FILE, CUT_SHORT, GARBAGE, NOT_ALLOWED };
    const std::pair<Change, const char*> cases[] = {{DATA_FILE, "a named file changed"},
                                                    {CUT_SHORT, "the cache is cut short"},
                                                    {GARBAGE, "the cache is garbage"},
                                                    {NOT_ALLOWED, "replay is not allowed"}};
    for (const auto& [change, what] : cases) {
        SCOPED_TRACE(what);
        // Each case begins with an empty cache file, so the cache left by the case before cannot
        // be replayed.
        m_folders.WriteUser("CINFO.BIN", "");
        WriteLevel();
        ASSERT_EQ(LoadLevel(), CLevelCache::MODE_RECORDING);
        Restart();
        const std::string cacheFile = m_folders.UserFolder() + "/CINFO.BIN";
        if (change == DATA_FILE) {
            // The shed's draw distance goes from 100 to 150 in GEN.IDE; the cache itself is not
            // touched.
            WriteLevel(150.0f);
        } else if (change == CUT_SHORT) {
            std::vector<uint8_t> bytes = testkit::ReadFile(cacheFile);
            // Seven bytes off the end leave the start of the file intact, so the loss lies in the
            // last part.
            bytes.resize(bytes.size() - 7);
            m_folders.WriteUser("CINFO.BIN", bytes);
        } else if (change == GARBAGE) {
            m_folders.WriteUser("CINFO.BIN", "not a cache");
        } else {
            // This comes after Restart because SetUp sets the flag to true. The next Restart sets
            // it again, which lets the new recording replay.
            CStreamingSettings::dontBuildPaths = false;
        }
        EXPECT_EQ(LoadLevel(), CLevelCache::MODE_RECORDING);
        // The new recording replays on the next start.
        Restart();
        EXPECT_EQ(LoadLevel(), CLevelCache::MODE_REPLAYING);
        Restart();
    }
}

TEST_F(LevelCacheTest, ShapeRecordsForModelsThatAreGoneAreNotReplayed)
{
    const int32_t slot = CCollisionFiles::AddSlot("crates");
    ASSERT_GE(slot, 0);
    CModelDefStore::AddAtomic(50)->SetName("crate");
    // No file names are passed, so the calls to Begin in this test all describe the same data.
    // With no cache yet, the first one records.
    CLevelCache::Begin(nullptr, 0);
    ASSERT_EQ(CLevelCache::Mode(), CLevelCache::MODE_RECORDING);
    CCollisionShape shape;
    shape.box.Set(CVec3(-1, -2, -3), CVec3(1, 2, 3));
    shape.sphere.Set(CVec3(0, 0, 0), 4.0f);
    shape.slot = static_cast<uint8_t>(slot);
    // The shape is recorded for model 50 by number and box, and End closes the recording so that
    // the next Begin finds it.
    CLevelCache::RecordShape(50, shape);
    CLevelCache::End();

    CLevelCache::Begin(nullptr, 0);
    ASSERT_EQ(CLevelCache::Mode(), CLevelCache::MODE_REPLAYING);
    EXPECT_TRUE(CLevelCache::ReplayShapes());
    const CCollisionShape* replayed = CModelDefStore::Get(50)->colShape;
    // The model had no shape of its own, as the recorded one was a local. The shape found here was
    // made by the replay.
    ASSERT_NE(replayed, nullptr);
    EXPECT_EQ(replayed->box.max.z, 3.0f);
    EXPECT_EQ(replayed->sphere.radius, 4.0f);
    EXPECT_EQ(CCollisionFiles::GetSlot(slot)->firstModel, 50);
    CLevelCache::End();
    // The model gives its shape back before the store is cleared.
    CModelDefStore::Get(50)->ReleaseCollision();

    // The same data key, but the model is gone: nothing is replayed and the load records instead.
    CModelDefStore::Clear();
    CLevelCache::Begin(nullptr, 0);
    // The mode is still replaying here: Begin accepts the cache by its key, and only ReplayShapes
    // notices that model 50 is missing and switches to recording.
    ASSERT_EQ(CLevelCache::Mode(), CLevelCache::MODE_REPLAYING);
    EXPECT_FALSE(CLevelCache::ReplayShapes());
    EXPECT_EQ(CLevelCache::Mode(), CLevelCache::MODE_RECORDING);
    CLevelCache::End();
}

} // namespace
