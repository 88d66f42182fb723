/*
 * Writes a generated level into temporary folders once per benchmark run, then loads it repeatedly
 * into a world that is built and torn down around each load. Only LoadLevel runs with the timer
 * on. The pools, stores and streamer are global, so StartWorld and StopWorld must be called in
 * pairs. The benchmark argument chooses between loading without the level cache and replaying it.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/LevelCache.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamingSettings.h"
#include "OS/OsFile.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/CollisionWriter.h"
#include "testkit/LevelWriter.h"
#include "testkit/PlacementWriter.h"
#include "testkit/Rng.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"
#include "testkit/WorldTeardown.h"

namespace {

// A generated level of 20,000 instances: 5 areas, each a placement text file of 1,000 far (lod) instances and a
// streamed placement file of 1,400 near instances linked to them (these stay resident), and 8 streamed files of
// 1,000 instances of their own (read once for their bounds, then removed); 40 models with collision, 40 lod models.
// The entity pools hold 14,000 buildings, so the level is never resident whole.
constexpr int32_t kAreas = 5;
// Also the upper bound of the lod index that near instances carry, so the links stay inside their
// area's file.
constexpr int32_t kLodsPerArea = 1000;
constexpr int32_t kNearPerArea = 1400;
constexpr int32_t kLooseFiles = 8;
constexpr int32_t kPerLooseFile = 1000;
constexpr int32_t kModels = 40;
// Near models take ids 2000 to 2039 and their lod models 2040 to 2079.
constexpr int32_t kFirstModel = 2000;

void WriteLevel(const testkit::TempFolders& folders)
{
    // The fixed seed gives both benchmark arguments the same level. Adding, dropping or reordering
    // draws changes every placement after that point.
    testkit::SeededRng rng(0x1E7E1ULL);
    folders.WriteData("data/DEFAULT.DAT", testkit::LevelFileWriter().Comment("nothing shared").Text());
    testkit::IdeWriter ide;
    for (int32_t m = 0; m < kModels; ++m) {
        // Near model m and its lod lie kModels ids apart: m = 3 gives 2003 with a distance of 150
        // and 2043 with 1500.
        ide.Object(kFirstModel + m, "near" + std::to_string(m), "lvl", 150.0f, 0);
        ide.Object(kFirstModel + kModels + m, "far" + std::to_string(m), "lvl", 1500.0f, 0);
    }
    folders.WriteData("data/LEVEL.IDE", ide.Text());
    testkit::LevelFileWriter level;
    level.Archive("MODELS\\LEVEL.IMG").Ide("DATA\\LEVEL.IDE");

    testkit::ArchiveWriter archive;
    std::vector<uint8_t> collision;
    for (int32_t m = 0; m < kModels; ++m) {
        testkit::ColModel c;
        c.name = "near" + std::to_string(m);
        c.modelId = static_cast<uint16_t>(kFirstModel + m);
        c.spheres.push_back({0, 0, 0, 1});
        // Eight boxes side by side along x, each one unit wide: b = 0 covers -1 to 0 and b = 7
        // covers 6 to 7.
        for (int32_t b = 0; b < 8; ++b)
            c.boxes.push_back({-1.0f + static_cast<float>(b), -1, -1, static_cast<float>(b), 1, 1, 1, 0, 0});
        const std::vector<uint8_t> chunk = testkit::WriteCollisionChunk(c, 2);
        // The chunks of all 40 models are joined into one archive entry; each carries its own
        // model id and name.
        collision.insert(collision.end(), chunk.begin(), chunk.end());
    }
    archive.Add("level.col", collision);
    for (int32_t a = 0; a < kAreas; ++a) {
        // Areas start at x = -2000, -1100, -200, 700 and 1600. Instances spread over 800 units,
        // which leaves a gap of 100 between neighbours.
        const float ox = -2000.0f + 900.0f * static_cast<float>(a);
        testkit::IplWriter ipl;
        for (int32_t i = 0; i < kLodsPerArea; ++i) {
            const int32_t m = static_cast<int32_t>(rng.Next() % kModels);
            ipl.Instance({kFirstModel + kModels + m, "far" + std::to_string(m), 0, ox + rng.Float(0, 800),
                          rng.Float(-2000, 2000), 0});
        }
        const std::string base = "AREA" + std::to_string(a);
        folders.WriteData("data/" + base + ".IPL", ipl.Text());
        level.Ipl("DATA\\" + base + ".IPL");
        testkit::PlacementWriter stream;
        for (int32_t i = 0; i < kNearPerArea; ++i) {
            const int32_t m = static_cast<int32_t>(rng.Next() % kModels);
            // The last value is the index of a lod instance in the same area's text file. With
            // 1400 near instances and 1000 lods, some lods are shared.
            stream.Add({kFirstModel + m, "near" + std::to_string(m), 0, ox + rng.Float(0, 800), rng.Float(-2000, 2000),
                        0, 0, 0, 0, 1, static_cast<int32_t>(rng.Next() % kLodsPerArea)});
        }
        // The entry repeats the name of the area's text file, area0_stream0.ipl beside AREA0.IPL,
        // so rename the two together.
        archive.Add("area" + std::to_string(a) + "_stream0.ipl", stream.BuildBinary());
    }
    for (int32_t f = 0; f < kLooseFiles; ++f) {
        testkit::PlacementWriter stream;
        for (int32_t i = 0; i < kPerLooseFile; ++i) {
            const int32_t m = static_cast<int32_t>(rng.Next() % kModels);
            // A link of -1 means no lod: these files have no text file of their own to point into.
            stream.Add({kFirstModel + m, "near" + std::to_string(m), 0, rng.Float(-2500, 2500), rng.Float(-2500, 2500),
                        0, 0, 0, 0, 1, -1});
        }
        archive.Add("scene" + std::to_string(f) + ".ipl", stream.BuildBinary());
    }
    // Written last, because each area adds its own line to the level text.
    folders.WriteData("data/VRX.DAT", level.Text());
    // The level file lists this archive as MODELS\LEVEL.IMG although it is stored under texdb, so
    // a change of name has to be made in both places.
    folders.WriteData("texdb/LEVEL.IMG", archive.Build());
}

// Held in an optional so that the engine can be started and stopped for each load instead of
// living as long as the program.
std::optional<testkit::SceneEngineScope> g_engine;

// Clears what an earlier load left in the global archive list, read position, model store and file
// index, so each load starts from the same state.
void StartWorld()
{
    CArchiveReader::Init(5);
    CArchiveReader::SetLastReadEnd(0);
    CResourceStreamer::ClearArchiveList();
    g_engine.emplace(true);
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    CTrackedRefStore::Init();
    CPlacementFiles::Init();
    CModelDefStore::Clear();
    CTextureDictPool::Init();
    CCollisionTests::Init();
    CFileAccess::SelectDataFolder("");
    OsBundleIndexReset();
}

// The level's objects are released while their pools still exist, and the engine goes last, after
// the models and dictionaries.
void StopWorld()
{
    testkit::ReleaseLevelWorld();
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
    testkit::StopStreamer();
    testkit::ClearModelsAndDictionaries();
    g_engine.reset();
}

void LoadLevel()
{
    CDataFileLoader::BeginLevelLoad("DATA\\VRX.DAT");
    CDataFileLoader::PrepareModelLoad();
    CDataFileLoader::LoadLevelFile("DATA\\DEFAULT.DAT");
    CDataFileLoader::LoadLevelFile("DATA\\VRX.DAT");
    CDataFileLoader::FinishModelLoad();
}

// cached = 0: every start rebuilds the cache (the collision and streamed placement files are read); 1: the
// cache recorded by an earlier start is replayed.
void BM_LoadLevel20000(benchmark::State& state)
{
    const bool cached = state.range(0) != 0;
    testkit::TempFolders folders;
    WriteLevel(folders);
    folders.Install();
    // Despite its name, this flag is what selects replaying the recorded cache here. It is set
    // before the preparing load below, so that load runs under the same setting.
    CStreamingSettings::dontBuildPaths = cached;
    // The folders are new and hold no cache yet, so one full load outside the timed loop has to
    // leave one behind.
    if (cached) {
        StartWorld();
        LoadLevel();
        StopWorld();
    }
    for (auto _ : state) {
        state.PauseTiming();
        StartWorld();
        state.ResumeTiming();
        LoadLevel();
        state.PauseTiming();
        // Read before StopWorld destroys the pool. Each iteration overwrites the value, so the
        // last one is reported.
        state.counters["entities_at_start"] = CEntityPools::ms_buildingPool->CountInUse();
        StopWorld();
        state.ResumeTiming();
    }
    // The flag is global and would otherwise carry over into benchmarks that run later.
    CStreamingSettings::dontBuildPaths = false;
    state.counters["instances"] = kAreas * (kLodsPerArea + kNearPerArea) + kLooseFiles * kPerLooseFile;
}
// The iteration count is fixed because the untimed setup and teardown also take real time, which
// the library does not weigh when it picks a count itself.
BENCHMARK(BM_LoadLevel20000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
