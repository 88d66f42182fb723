// A camera sweep across a 2 km x 2 km placement grid: map-model requests, reads, conversions under a memory budget
// and evictions, frame by frame through the streamer's update.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceStreamer.h"
#include "testkit/ArchiveWriter.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgFrame.h"
#include "testkit/PlacementWriter.h"
#include "Code/scene/SgEngine.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"

namespace {

constexpr int32_t kModels = 300;
constexpr int32_t kFirstModel = 1000;
constexpr float kWorldHalf = 1000.0f; // 2 km square around the origin
// 2000 / 25 gives 80 placements a side, 6400 in the whole grid and 400 in each of the 16 parts.
constexpr float kSpacing = 25.0f;
constexpr int32_t kTiles = 4;         // 4 x 4 streamed placement parts of 500 m
constexpr float kStep = 8.0f;         // camera movement per frame

// A model whose drawable is a bare atomic with its own new frame and no geometry set, so the sweep
// measures streaming and not model parsing. When the atomic cannot be made, the null is passed on.
class SweepModel : public CAtomicModelDef {
public:
    SgObject* CreateInstance() override
    {
        SgAtomic* atomic = SgAtomicCreate();
        if (atomic)
            SgAtomicSetFrame(atomic, SgFrameCreate());
        return reinterpret_cast<SgObject*>(atomic);
    }
};

// The streamer's way into the game, cut down to models and placements. Lookups for texture
// dictionaries, collision, animations, recordings and scripts answer -1, so the sweep's models
// bring in no such resources.
class SweepConverter : public CResourceConverter {
public:
    // Written by the benchmark before each streamer update and handed out by GetWorldView.
    CStreamerWorldView view;

    int32_t GetModelType(int32_t id) override { return CModelDefStore::Get(id) ? 1 : 0; }
    int32_t GetModelAnimBlock(int32_t) override { return -1; }
    int32_t GetModelRefCount(int32_t id) override
    {
        const CModelDef* def = CModelDefStore::Get(id);
        return def ? def->refCount : 0;
    }
    int32_t GetModelTexDictSlot(int32_t) override { return -1; }
    bool ModelHasSceneObject(int32_t) override { return false; }
    void SetModelAlpha(int32_t, uint8_t) override {}
    int32_t FindModelByName(const char* name) override
    {
        // The digits after the m are the offset from the first model: atoi stops at a dot, so
        // "m12.dff" and "m12" both give 1012.
        return name[0] == 'm' ? kFirstModel + std::atoi(name + 1) : -1;
    }
    int32_t FindOrAddTexDictSlot(const char*, const char*) override { return -1; }
    bool TexDictSlotHasDictionary(int32_t) override { return false; }
    int32_t AddCollisionSlot(const char*) override { return -1; }
    int32_t FindOrAddPlacementSlot(const char* name) override
    {
        // An existing slot is reused, so asking twice for the same name does not add a second one.
        const int32_t slot = CPlacementFiles::FindSlot(name);
        return slot >= 0 ? slot : CPlacementFiles::AddSlot(name);
    }
    int32_t RegisterAnimBlock(const char*) override { return -1; }
    int32_t CarRecordingIndex(const char*) override { return -1; }
    int32_t AddStreamedScript(const char*) override { return -1; }
    bool Convert(EResourceKind kind, int32_t index, const uint8_t* data, uint32_t size, const char*) override
    {
        if (kind == RESOURCE_PLACEMENT)
            return CPlacementFiles::LoadFile(index, data, size);
        // Model data is only a fill pattern, so it is counted as loaded without being read.
        // Placements return above and stay out of the count.
        ++loads;
        return true;
    }
    void Release(EResourceKind kind, int32_t index) override
    {
        // Convert builds nothing for a model, so only placements have something to undo here.
        if (kind == RESOURCE_PLACEMENT)
            CPlacementFiles::UnloadFile(index);
    }
    bool IsCutsceneRunning() override { return false; }
    bool IsSmallDevice() override { return true; }
    void FlushRenderCleanup() override {}
    void UpdateTextureResidency() override {}
    void GetWorldView(CStreamerWorldView& out) override { out = view; }

    int64_t loads = 0;
};

struct SweepWorld {
    testkit::SceneEngineScope engine{true};
    testkit::TempFolders folders;
    SweepConverter conv;
    // Owns the definitions. CModelDefStore holds raw pointers to them, and the streamer is given
    // the address of conv, so this object has to live as long as either is in use.
    std::vector<std::unique_ptr<SweepModel>> models;

    SweepWorld()
    {
        testkit::ArchiveWriter w;
        for (int32_t m = 0; m < kModels; ++m) {
            auto def = std::make_unique<SweepModel>();
            def->drawDistance = 150.0f;
            CModelDefStore::ms_models[kFirstModel + m] = def.get();
            models.push_back(std::move(def));
            // Sizes differ from model to model: 16 for m0, 63 for m47, then 16 again for m48. The
            // pattern byte wraps, so m256 is filled with 0 like m0.
            w.AddPattern("m" + std::to_string(m) + ".dff", 16 + m % 48, static_cast<uint8_t>(m));
        }
        const float tile = 2.0f * kWorldHalf / kTiles;
        int32_t n = 0;
        for (int32_t ty = 0; ty < kTiles; ++ty) {
            for (int32_t tx = 0; tx < kTiles; ++tx) {
                testkit::PlacementWriter pw;
                // The upper bounds are exclusive, so a placement on the border between two parts
                // belongs to just one of them. The first part covers -1000 to -525 in 20 steps on
                // each axis.
                for (float y = -kWorldHalf + ty * tile; y < -kWorldHalf + (ty + 1) * tile; y += kSpacing) {
                    for (float x = -kWorldHalf + tx * tile; x < -kWorldHalf + (tx + 1) * tile; x += kSpacing) {
                        testkit::PlacementInstance i;
                        // n runs on across the parts. As 37 and 300 share no factor, 300
                        // placements in a row use 300 different models: 1000, 1037, 1074 and so
                        // on, with n = 9 giving 333 % 300 = 33, model 1033. Neighbours therefore
                        // need separate loads.
                        i.modelId = kFirstModel + (n++ * 37) % kModels;
                        i.x = x;
                        i.y = y;
                        pw.Add(i);
                    }
                }
                // Parts are numbered row by row, so ty = 2, tx = 1 becomes grid_stream9.ipl. The
                // name starts with that of the level file registered at the end of the
                // constructor; change the two together.
                w.Add("grid_stream" + std::to_string(ty * kTiles + tx) + ".ipl", pw.BuildBinary());
            }
        }
        // The archive has to be on disk and the folders installed before the streamer is told of
        // SWEEP.IMG below.
        folders.WriteData("SWEEP.IMG", w.Build());
        folders.Install();

        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        currentArea = 0;
        CArchiveReader::Init(5);
        CResourceStreamer::SetConverter(&conv);
        // Comes before AddArchive, since clearing afterwards would drop the sweep's own archive.
        CResourceStreamer::ClearArchiveList();
        CPlacementFiles::Init();
        CResourceStreamer::AddArchive("SWEEP.IMG", 1);
        CResourceStreamer::Init();
        // A tight budget, so that the sweep keeps evicting.
        CResourceStreamer::SetMemoryBudget(6u * 1024u * 1024u);
        CPlacementFiles::RegisterLevelFile("DATA\\MAPS\\grid.IPL", -1, nullptr, 0);
        conv.view.hasPlayer = true;
    }
};

SweepWorld& World()
{
    // Built on the first call and kept until the process ends, so a repeated run finds the models
    // and placements already streamed in by the one before.
    static SweepWorld w;
    return w;
}

void BM_StreamingCameraSweep(benchmark::State& state)
{
    SweepWorld& w = World();
    // The counters keep running for the life of the process, so their starting values are taken
    // here and subtracted at the end.
    const int64_t requests0 = CResourceStreamer::RequestCount();
    const int64_t loads0 = w.conv.loads;
    const int32_t evictions0 = CResourceStreamer::EvictionCount();
    uint64_t peak = 0;
    float direction = 1.0f;
    for (auto _ : state) {
        // One diagonal pass across the grid, drawables made around the camera as a renderer would.
        for (float t = -kWorldHalf + 50.0f; t <= kWorldHalf - 50.0f; t += kStep) {
            // t goes from -950 to 946 in 238 frames, which takes the camera from (-950, -475) to
            // (946, 473). With the direction turned, the next pass starts at (950, 475), close to
            // where this one stopped, so there is no jump across the map.
            const CVec3 p(t * direction, t * 0.5f * direction, 0.0f);
            // Set before Update, which would otherwise work with the position of the previous
            // frame.
            w.conv.view.cameraPosition = p;
            w.conv.view.playerPosition = p;
            CResourceStreamer::Update();
            CResourceStreamer::CreateDrawablesAround(p);
            // Sampled once a frame after both calls, so a short rise within a call does not show.
            peak = std::max(peak, CResourceStreamer::MemoryInUse());
        }
        direction = -direction;
    }
    // Runs after the timed loop, so its own time is not measured, while the counters below are
    // read once it has returned.
    CResourceStreamer::FlushChannels();
    // kIsRate divides the difference by the measured time, so runs of different length can be
    // compared.
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(CResourceStreamer::RequestCount() - requests0), benchmark::Counter::kIsRate);
    state.counters["loads/s"] = benchmark::Counter(static_cast<double>(w.conv.loads - loads0), benchmark::Counter::kIsRate);
    state.counters["evictions/s"] = benchmark::Counter(
        static_cast<double>(CResourceStreamer::EvictionCount() - evictions0), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["budget_MB"] = static_cast<double>(CResourceStreamer::MemoryBudget()) / (1024.0 * 1024.0);
}
// Four passes, two in each direction.
BENCHMARK(BM_StreamingCameraSweep)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
