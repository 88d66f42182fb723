#include "fuzz/FuzzSupport.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/DelayedEvents.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundZones.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/paths/CarRecordings.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTexture.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgTexture.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceConverter.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "OS/OsFile.h"
#include "OS/OsGLContext.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/CollisionWriter.h"
#include "testkit/Headless.h"
#include "testkit/HeadlessGL.h"
#include "testkit/LevelWriter.h"
#include "testkit/PlacementWriter.h"
#include "testkit/SceneDevice.h"
#include "testkit/ServiceCipherServer.h"
#include "testkit/TempFolders.h"
#include "online/Kinhall.h"
#include "online/QxTitleSecret.h"
#include "online/QxUtil.h"

// Leaks inside the host's driver and platform libraries are not ours (as in the test binaries).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libLLVM\n"
           "leak:libgallium\n"
           "leak:libEGL_mesa\n"
           "leak:libGLX_mesa\n"
           "leak:libglapi\n"
           "leak:swrast_dri\n"
           "leak:libSDL2\n"
           "leak:libopenal\n"
           "leak:libdbus\n"
           "leak:libX11\n";
}

// Freed blocks wait in a quarantine of 32 MiB instead of 256: that still spans many inputs' frees, so a use after free
// within an input is caught, while each input's allocations reuse memory that is still mapped and cached (the default
// roughly halves the inputs per second of the larger readers). ASAN_OPTIONS given at run time still override it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=32"; }

// The GL driver unloads its modules at display teardown; keeping them keeps leak reports attributable.
extern "C" int dlclose(void*) { return 0; }

// The harness's own loops over whole stores are not what fuzzing measures: they carry no coverage callbacks.
#if defined(__clang__)
#define FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_NO_COVERAGE
#endif
#if defined(__clang__) || defined(__GNUC__)
#define FUZZ_NO_ADDRESS_CHECKS __attribute__((no_sanitize("address", "undefined")))
#else
#define FUZZ_NO_ADDRESS_CHECKS
#endif

namespace fuzz {
namespace {

// The readers' messages go through the platform log; fuzzing does not read them, and writing millions of them slows
// every run.
const bool g_quietLog = [] {
    SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    return true;
}();

testkit::TempFolders& Folders()
{
    static testkit::TempFolders* folders = [] {
        // Every input is written to a file: in memory, the file system does not flush it to disk.
        struct stat shm {};
        if (!std::getenv("TMPDIR") && stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0)
            setenv("TMPDIR", "/dev/shm", 0);
        auto* f = new testkit::TempFolders;
        f->Install();
        OsBundleIndexReset();
        // The folders outlive every static of the process (nothing reads them after exit), but not the process: a
        // run that ends normally takes them away, so that thousands of runs do not fill the memory file system.
        static testkit::TempFolders* const atExit = f;
        std::atexit([] { testkit::RemoveTree(atExit->Root()); });
        return f;
    }();
    return *folders;
}

} // namespace

const std::string& DataFolder() { return Folders().DataFolder(); }
const std::string& UserFolder() { return Folders().UserFolder(); }

namespace {

// Writes over an existing file as it is; false when there is none yet.
bool WriteOver(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (done < size) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", path.c_str());
        std::abort();
    }
    return true;
}

} // namespace

void WriteDataFile(std::string_view relPath, const uint8_t* data, size_t size)
{
    // A file written over is opened as it is; only a new one needs its folders made and the folder listed again.
    if (WriteOver(Folders().DataFolder() + "/" + std::string(relPath), data, size))
        return;
    Folders().WriteData(relPath, std::vector<uint8_t>(data, data + size));
    OsBundleIndexReset();
}

void WriteUserFile(std::string_view relPath, const uint8_t* data, size_t size)
{
    if (!WriteOver(Folders().UserFolder() + "/" + std::string(relPath), data, size))
        Folders().WriteUser(relPath, std::vector<uint8_t>(data, data + size));
}

void WriteDataFile(std::string_view relPath, std::string_view text)
{
    WriteDataFile(relPath, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void RemoveDataFile(std::string_view relPath)
{
    const std::string path = Folders().DataFolder() + "/" + std::string(relPath);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return;
    testkit::RemoveTree(path);
    OsBundleIndexReset();
}

std::vector<std::vector<uint8_t>> SplitInput(const uint8_t* data, size_t size, size_t count)
{
    std::vector<std::vector<uint8_t>> parts(count);
    size_t at = 0;
    for (size_t i = 0; i < count; i++) {
        size_t n = size - at;
        if (i + 1 < count) {
            if (size - at < 2)
                break;
            n = static_cast<size_t>(data[at] | data[at + 1] << 8);
            at += 2;
            n = n < size - at ? n : size - at;
        }
        parts[i].assign(data + at, data + at + n);
        at += n;
    }
    return parts;
}

std::vector<uint8_t> JoinParts(const std::vector<std::vector<uint8_t>>& parts)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < parts.size(); i++) {
        const size_t n = parts[i].size() < 0xFFFF ? parts[i].size() : 0xFFFF;
        if (i + 1 < parts.size()) {
            out.push_back(static_cast<uint8_t>(n));
            out.push_back(static_cast<uint8_t>(n >> 8));
            out.insert(out.end(), parts[i].begin(), parts[i].begin() + static_cast<std::ptrdiff_t>(n));
        } else {
            out.insert(out.end(), parts[i].begin(), parts[i].end());
        }
    }
    return out;
}

const std::string& ServiceSalt()
{
    static const std::string salt = [] {
        uint8_t bytes[65];
        for (int32_t k = 0; k < 65; ++k)
            bytes[k] = static_cast<uint8_t>(k * 53 + 7);
        char out[96];
        int32_t n = 0;
        utilBase64Encode(bytes, 65, sizeof out, out, &n);
        return std::string(out, static_cast<size_t>(n));
    }();
    return salt;
}

std::vector<uint8_t> SealServiceReply(const std::string& body)
{
    static const testkit::ServiceCipherServer cipher(ServiceSalt());
    static const std::vector<uint8_t> nonce(16, 0x5A);
    return cipher.SealReply(std::vector<uint8_t>(body.begin(), body.end()), 64, nonce);
}

namespace {

class FuzzSecretProvider : public QxTitleSecretProvider {
public:
    QxKeySaltRecord* allocKeySalt() override { return new QxKeySaltRecord{ServiceSalt().c_str()}; }
    void freeKeySalt(QxKeySaltRecord* record) override { delete record; }
    const char* getTitleName() override { return "vrxqz"; }
    const char* getPlatformName() override { return "ios"; }
    const char* getVersion() override { return "1"; }
};

} // namespace

void UseServiceSalt()
{
    static FuzzSecretProvider provider;
    KinhallServices::SetTitleSecretProvider(&provider);
}

HttpFedReply ServiceReplyOf(int32_t status, const std::string& text, bool sealed)
{
    HttpFedReply reply;
    reply.status = status;
    reply.headerLines.push_back("HTTP/1.1 " + std::to_string(status) + " Fuzz\r\n");
    size_t cut = text.find("\n\n");
    size_t skip = 2;
    const size_t crlf = text.find("\r\n\r\n");
    if (crlf != std::string::npos && crlf < cut) {
        cut = crlf;
        skip = 4;
    }
    std::string body = text;
    if (cut != std::string::npos) {
        size_t from = 0;
        while (from < cut) {
            size_t end = text.find('\n', from);
            if (end == std::string::npos || end > cut)
                end = cut;
            std::string line = text.substr(from, end - from);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            reply.headerLines.push_back(line + "\r\n");
            from = end + 1;
        }
        body = text.substr(cut + skip);
    }
    reply.headerLines.push_back("\r\n");
    if (sealed) {
        const std::vector<uint8_t> bytes = SealServiceReply(body);
        body.assign(bytes.begin(), bytes.end());
    }
    reply.bodyPieces.push_back(body);
    return reply;
}

// Kept for the process: the driver stays loaded.
testkit::HeadlessGL* g_gl = nullptr;

bool RenderQueueRunning()
{
    static const bool running = [] {
        testkit::UseHeadlessDevices();
        g_gl = new testkit::HeadlessGL(64, 64);
        if (!g_gl->Ok())
            return false;
        testkit::KeepGLDriverLoaded();
        // Unthreaded: the commands run at their commits on the fuzzing thread, with no render thread polling beside it.
        OsMakeGLContextCurrent();
        if (!RenderQueue::Start(false))
            return false;
        RqAppendInit();
        RenderQueue::Flush(gRenderQueue);
        return true;
    }();
    return running;
}

void FinishRenderQueue()
{
    if (!gRenderQueue)
        return;
    // The texture names the recycler parked for reuse are deleted: the driver's storage of this input's textures is
    // freed within it, and the next input's textures do not depend on what this one left. The units then hold
    // nothing known.
    gRenderQueue->Begin(rqCleanup);
    gRenderQueue->Commit();
    RenderQueue::Finish(gRenderQueue);
    RqTextureUnitsReset();
}

bool SceneStarted(bool glDevice)
{
    static const bool started = [glDevice] {
        const bool gl = glDevice && RenderQueueRunning();
        static const SgMemoryFunctions memoryFuncs = {GameMalloc, GameFree, GameRealloc, GameCalloc};
        if (SgEngineInit(&memoryFuncs, 0, 0x400000) != 1)
            return false;
        int display = 0;
        if (CGameApp::AttachPlugins() != 1 || SgEngineOpen(&display) != 1 || SgEngineStart() != 1) {
            SgEngineTerm();
            return false;
        }
        if (!gl)
            new testkit::SceneDevice;   // kept for the process
        return true;
    }();
    return started;
}

namespace {

// The stores level files load into, empty; run at start and after each reset (the placement and collision stores
// only when they were shut down).
void OpenWorldStores(WorldParts parts)
{
    CArchiveReader::SetLastReadEnd(0);
    CResourceStreamer::ClearArchiveList();
    CTrackedRefStore::Init();
    CWorldGrid::scanCounter = 0;
    currentArea = 0;
    if (parts == WORLD_ALL) {
        CPlacementFiles::Init();
        CCollisionTests::Init();
    }
    CFileAccess::SelectDataFolder("");
}

// True when every slot of the pool is free (bit 7 of each flag byte), read 64 flags at a time. A reset scans up to
// some 100,000 flags: the scan carries no coverage callbacks and no sanitizer checks.
FUZZ_NO_COVERAGE FUZZ_NO_ADDRESS_CHECKS bool PoolEmpty(const CEntityPool* pool)
{
    constexpr uint64_t kFree = 0x8080808080808080u;
    const auto count = static_cast<size_t>(pool->m_count);
    const uint8_t* flags = pool->m_flags;
    size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        uint64_t all = kFree;
        for (size_t at = 0; at < 64; at += 8) {
            uint64_t word;
            std::memcpy(&word, flags + i + at, 8);
            all &= word;
        }
        if (all != kFree)
            return false;
    }
    for (; i < count; i++)
        if (!(flags[i] & 0x80))
            return false;
    return true;
}

struct NamedPool {
    CEntityPool** pool;
    const char* name;
};

// The entities of the world, then the list nodes that file them and the models' collision shapes.
const NamedPool kWorldPools[] = {{&CEntityPools::ms_pedPool, "ped"},
                                 {&CEntityPools::ms_vehiclePool, "vehicle"},
                                 {&CEntityPools::ms_buildingPool, "building"},
                                 {&CEntityPools::ms_objectPool, "object"},
                                 {&CEntityPools::ms_dummyPool, "dummy"},
                                 {&CEntityPools::ms_listNodePool, "list node"},
                                 {&CEntityPools::ms_dlistNodePool, "double list node"},
                                 {&CEntityPools::ms_sectorLinkPool, "sector link"},
                                 {&CEntityPools::ms_collisionShapePool, "collision shape"}};
constexpr size_t kEntityPoolCount = 5;

// The first of the first `count` world pools that still holds something, or null.
FUZZ_NO_COVERAGE const char* PoolLeftover(size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (!PoolEmpty(*kWorldPools[i].pool))
            return kWorldPools[i].name;
    return nullptr;
}

// An empty pool made as new: reuse counters back to 0 and the search from the start.
FUZZ_NO_COVERAGE void RenewPool(CEntityPool* pool)
{
    std::memset(pool->m_flags, 0x80, static_cast<size_t>(pool->m_count));
    pool->m_lastIndex = -1;
}

} // namespace

void EntityPoolsCreated()
{
    static const bool created = [] {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        return true;
    }();
    (void)created;
}

namespace {

// Whether any list of the world grid still holds a node. Some 15,000 list heads are read: without coverage callbacks
// or sanitizer checks.
FUZZ_NO_COVERAGE FUZZ_NO_ADDRESS_CHECKS bool GridHoldsNodes()
{
    for (const CWorldSector& sector : CWorldGrid::ms_sectors)
        if (sector.buildings || sector.dummies)
            return true;
    for (const CRepeatSector& repeat : CWorldGrid::ms_repeatSectors)
        if (repeat.vehicles || repeat.peds || repeat.objects)
            return true;
    for (const CEntityListNode* cell : CWorldGrid::ms_bigCells)
        if (cell)
            return true;
    return CWorldGrid::movingList || CWorldGrid::animatedObjectList;
}

// Every entity the pools hold goes as the grid's shut-down takes them, but without a walk over the whole grid: each
// leaves the world; when that leaves no node in the grid, the level-of-detail links let go and the entities are
// deleted, vehicles before peds (a vehicle only marks its occupants, which then go with the peds). The pools are walked
// once; at each step an entity another one took with it (its slot free again) is not reached. A node left in the grid
// (an entity moved without being linked again) makes the grid's own shut-down take them all instead.
FUZZ_NO_COVERAGE void DeletePooledEntities()
{
    CEntityPool* const pools[] = {CEntityPools::ms_vehiclePool, CEntityPools::ms_pedPool, CEntityPools::ms_objectPool,
                                  CEntityPools::ms_dummyPool, CEntityPools::ms_buildingPool};
    struct PoolSlot {
        CEntityPool* pool;
        int32_t index;
    };
    static std::vector<PoolSlot> slots;   // kept from one input to the next
    slots.clear();
    for (CEntityPool* pool : pools)
        if (pool)
            for (int32_t i = pool->NextInUse(0); i < pool->m_count; i = pool->NextInUse(i + 1))
                slots.push_back({pool, i});
    auto forEach = [&](auto&& fn) {
        for (const PoolSlot& slot : slots)
            if (slot.pool->IsInUse(slot.index))
                fn(static_cast<CWorldEntity*>(slot.pool->Slot(slot.index)));
    };
    forEach([](CWorldEntity* e) {
        e->RemoveFromWorld();
        if (e->IsPhysical())
            static_cast<CPhysicalEntity*>(e)->LeaveMovingList();
    });
    if (GridHoldsNodes()) {
        CWorldGrid::Shutdown();
    } else {
        forEach([](CWorldEntity* e) { UntrackRef(e->m_lod); });
        for (CPlayerRecord& record : CPlayerRecord::ms_players)
            CPlayerRecord::FreeOwnedRecords(&record.playerData);
    }
    // What the shut-down leaves: peds, vehicles and objects outside the world's lists.
    forEach([](CWorldEntity* e) { delete e; });
}

} // namespace

FUZZ_NO_COVERAGE void RemoveListedEntities()
{
    if (!PoolLeftover(kEntityPoolCount))
        return;
    CPlacementFiles::Shutdown();
    DeletePooledEntities();
}

FUZZ_NO_COVERAGE void ResetGameState()
{
    GameRandomSeed(1);
    // A command whose operands do not read leaves the parameters of the one before: not of an earlier input.
    std::memset(ScriptParams, 0, sizeof(ScriptParams));
    CGameCamera::Init();
    CTimeOfDay::Init(1000);
    CWeatherSystem::Init();
    CStatTracker::Init();
    CRadarMap::Init();
    CWorldMarkers::Init();
    CScreenMessages::Init();
    COnscreenCounters::Init();
    CFireRegistry::Init();
    CExplosionManager::Init();
    CKillFrenzy::Init();
    CGangWarManager::Init();
    CWantedState::ResetLimits();
    CDelayedEvents::ClearPeds();
    CDelayedEvents::ClearSquads();
    CFrameClock::gameTimeMs = 0;
    CFrameClock::timeStepRaw = 1.0f;   // 20 ms frames
    CSaveGame::saveFlowState = 0;
    CSaveGame::offerCheckpointSave = 0;
    CSaveGame::missionReplayWord = 0;
    CSaveGame::midMissionLoad = CSaveGame::missionStateLoad = 0;
    CSaveGame::pendingMissionText[0] = 0;
    CGameFlow::lastAutoSaveReason = 0;
    CScriptEngine::activeMissionPack = 0;
    CPlayerRecord::Get(0).Clear();
    CPlayerRecord::Get(1).Clear();
    CPlayerRecord::currentPlayer = 0;
    CControlPad::ResetAll();
    // The mission-audio slots forget what an earlier input loaded.
    CAudioSystem::script.Reset();
    for (int32_t slot = 0; slot < CScriptSoundEmitter::kSlots; ++slot)
        CAudioSystem::script.RestoreSlot(slot, CVec3(0.0f, 0.0f, 0.0f), 0, 0, 0);
}

FUZZ_NO_COVERAGE void RenewEmptyPools()
{
    for (CEntityPool* pool :
         {CEntityPools::ms_listNodePool, CEntityPools::ms_dlistNodePool, CEntityPools::ms_sectorLinkPool,
          CEntityPools::ms_pedPool, CEntityPools::ms_vehiclePool, CEntityPools::ms_buildingPool,
          CEntityPools::ms_objectPool, CEntityPools::ms_dummyPool, CEntityPools::ms_collisionShapePool,
          CEntityPools::ms_taskPool, CEntityPools::ms_eventPool, CEntityPools::ms_waypointListPool,
          CEntityPools::ms_routePool, CEntityPools::ms_nodeRoutePool, CEntityPools::ms_groupTaskPool,
          CEntityPools::ms_pedMindPool, CEntityPools::ms_attractorPool}) {
        if (pool && PoolEmpty(pool))
            RenewPool(pool);
    }
}

bool WorldStarted()
{
    static const bool started = [] {
        if (!SceneStarted(false))
            return false;
        DataFolder();
        // The read thread runs for the process; a reset closes the archives it reads.
        if (!CArchiveReader::Init(5))
            return false;
        CResourceStreamer::SetConverter(&GameResourceConverter());
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CModelDefStore::Clear();
        CTextureDictPool::Init();
        OpenWorldStores(WORLD_ALL);
        OsBundleIndexReset();
        return true;
    }();
    return started;
}

const char* const kCacheLevelLists[2] = {"DATA\\DEFAULT.DAT", "DATA\\CACHE.DAT"};

void WriteCacheLevel()
{
    static const bool written = [] {
        constexpr int32_t kHouse = 1000, kHouseLod = 1001, kTower = 1002, kTowerLod = 1003, kShed = 1004;
        WriteDataFile("data/DEFAULT.DAT", testkit::LevelFileWriter().Ide("DATA\\GEN.IDE").Text());
        WriteDataFile("data/GEN.IDE", testkit::IdeWriter().Object(kShed, "shed", "gen", 100, 0).Text());
        WriteDataFile("data/CACHE.DAT", testkit::LevelFileWriter()
                                            .Archive("MODELS\\CACHE.IMG")
                                            .Ide("DATA\\CACHE.IDE")
                                            .Ipl("DATA\\CACHE.IPL")
                                            .Text());
        WriteDataFile("data/CACHE.IDE", testkit::IdeWriter()
                                            .Object(kHouse, "house", "lvl", 120, 0)
                                            .Object(kHouseLod, "house_lod", "lvl", 900, 0)
                                            .Object(kTower, "tower", "lvl", 350, 0)
                                            .Object(kTowerLod, "tower_lod", "lvl", 900, 0)
                                            .Text());
        testkit::IplWriter ipl;
        ipl.Instance({kHouseLod, "house_lod", 0, 100, 100, 0});
        ipl.Instance({kTowerLod, "tower_lod", 0, -100, 50, 0});
        ipl.Instance({kShed, "shed", 0, 10, -20, 0});
        WriteDataFile("data/CACHE.IPL", ipl.Text());
        testkit::PlacementWriter stream;
        stream.Add({kHouse, "house", 0, 101, 99, 0, 0, 0, 0, 1, 0});
        stream.Add({kTower, "tower", 0, -101, 51, 0, 0, 0, 0, 1, 1});
        stream.Add({kTower, "tower", 0, -99, 49, 0, 0, 0, 0, 1, 1});
        stream.Add({kShed, "shed", 0, 30, 30, 0, 0, 0, 0, 1, -1});
        std::vector<uint8_t> collision;
        const struct {
            const char* name;
            int32_t id;
            float size;
        } shapes[] = {{"house", kHouse, 4.0f}, {"tower", kTower, 9.0f}, {"shed", kShed, 2.0f}};
        for (const auto& shape : shapes) {
            testkit::ColModel m;
            m.name = shape.name;
            m.modelId = static_cast<uint16_t>(shape.id);
            m.boxMin[0] = m.boxMin[1] = m.boxMin[2] = -shape.size;
            m.boxMax[0] = m.boxMax[1] = m.boxMax[2] = shape.size;
            m.radius = shape.size * 1.7f;
            m.spheres.push_back({0, 0, 0, shape.size});
            const std::vector<uint8_t> chunk = testkit::WriteCollisionChunk(m, 2);
            collision.insert(collision.end(), chunk.begin(), chunk.end());
        }
        testkit::ArchiveWriter archive;
        archive.Add("cache_stream0.ipl", stream.BuildBinary());
        archive.Add("cache_stream1.ipl", testkit::PlacementWriter().BuildBinary());
        archive.Add("cache.col", collision);
        const std::vector<uint8_t> img = archive.Build();
        WriteDataFile("texdb/CACHE.IMG", img.data(), img.size());
        return true;
    }();
    (void)written;
}

void LoadCacheLevel()
{
    CDataFileLoader::BeginLevelLoad(kCacheLevelLists[1]);
    CDataFileLoader::PrepareModelLoad();
    CDataFileLoader::LoadLevelFile(kCacheLevelLists[0]);
    CDataFileLoader::LoadLevelFile(kCacheLevelLists[1]);
    CDataFileLoader::FinishModelLoad();
    for (int32_t i = 0; i < CPlacementFiles::NUM_SLOTS; ++i)
        if (CPlacementFiles::GetSlot(i))
            CPlacementFiles::RequestFile(i);
    CResourceStreamer::LoadRequestedNow(false);
}

FUZZ_NO_COVERAGE void ResetWorld(WorldParts parts)
{
    // Taking placed entities away shuts the placement store down too: the whole world is reset then.
    const bool entitiesLeft = PoolLeftover(kEntityPoolCount) != nullptr;
    if (entitiesLeft)
        parts = WORLD_ALL;
    if (parts == WORLD_ALL) {
        // The stores the sections of a placement file fill.
        CPickupManager::Shutdown();
        CInteriorLinkMarkers::Shutdown();
        CStuntJumps::Shutdown();
        CZoneMap::Init();
        CAttributeZones::Reset();
        CGarageManager::Init();
        CParkedCarSpawners::Init();
        CSoundZones::Clear();
        CPlacementFiles::Shutdown();
    }
    // The grid is walked only when something placed in it is still there (the stores' shut-downs place nothing).
    if (entitiesLeft && PoolLeftover(kEntityPoolCount))
        DeletePooledEntities();
    if (parts == WORLD_ALL)
        CCollisionTests::Shutdown();
    // Definitions an IDE line replaced in the id table still hold their collision: every one lets it go.
    CModelDefStore::ReleaseAllCollision();
    bool modelsDefined = false;
    for (int32_t id = 0; id < CModelDefStore::IdEnd() && !modelsDefined; ++id)
        modelsDefined = CModelDefStore::Get(id) != nullptr;
    CResourceStreamer::FlushChannels();
    CResourceStreamer::Shutdown();
    // Recordings an archive registered and the streamer loaded, freed and forgotten as at shut-down.
    CCarRecordings::FreeAll();
    CCarRecordings::Init();
    CArchiveReader::SyncAll();
    CArchiveReader::CloseAllArchives();
    // The model store is emptied as testkit::ClearModelsAndDictionaries does, but only when it holds a model.
    if (modelsDefined)
        CModelDefStore::Clear();
    // The pool keeps its storage: only the slots taken are cleared.
    CTextureDictPool::Clear();
    if (!CTextureDictPool::IsCreated())
        CTextureDictPool::Init();
    TextureDatabaseShutdown();
    // A level file leaves the dictionary it gathered its textures in current.
    if (SgTexDictionary* current = SgTexDictionaryGetCurrent()) {
        SgTexDictionarySetCurrent(nullptr);
        SgTexDictionaryDestroy(current);
    }
    if (const char* pool = PoolLeftover(std::size(kWorldPools))) {
        std::fprintf(stderr, "fuzz: the %s pool still holds elements after the world was reset\n", pool);
        __builtin_trap();
    }
    // Every world pool is empty now: the handles the next input's entities get do not depend on this one.
    for (const NamedPool& named : kWorldPools)
        if (*named.pool)
            RenewPool(*named.pool);
    OpenWorldStores(parts);
}

void RunScriptFrames()
{
    for (int frame = 0; frame < 8; frame++) {
        CFrameClock::gameTimeMs += 20;
        CScriptEngine::Update();
    }
}

void EndScriptInput()
{
    CFileAccess::SelectDataFolder("");
    CPlayerRecord::Get(0).Clear();
    CPlayerRecord::Get(1).Clear();
    RemoveListedEntities();
}

} // namespace fuzz
