#include "fuzz/FuzzSupport.h"

#include <SDL2/SDL.h>
#include <cstring>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/TextureDatabase.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgEngine.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/PlacementFiles.h"
#include "Code/streaming/ResourceConverter.h"
#include "Code/streaming/ResourceStreamer.h"
#include "OS/OsFile.h"
#include "OS/OsGLContext.h"
#include "testkit/Headless.h"
#include "testkit/HeadlessGL.h"
#include "testkit/SceneDevice.h"
#include "testkit/TempFolders.h"
#include "testkit/WorldTeardown.h"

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

// The GL driver unloads its modules at display teardown; keeping them keeps leak reports attributable.
extern "C" int dlclose(void*) { return 0; }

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
        auto* f = new testkit::TempFolders;
        f->Install();
        OsBundleIndexReset();
        return f;
    }();
    return *folders;
}

} // namespace

const std::string& DataFolder() { return Folders().DataFolder(); }

void WriteDataFile(std::string_view relPath, const uint8_t* data, size_t size)
{
    Folders().WriteData(relPath, std::vector<uint8_t>(data, data + size));
    OsBundleIndexReset();
}

void WriteDataFile(std::string_view relPath, std::string_view text)
{
    Folders().WriteData(relPath, text);
    OsBundleIndexReset();
}

void RemoveDataFile(std::string_view relPath)
{
    testkit::RemoveTree(Folders().DataFolder() + "/" + std::string(relPath));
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
        OsMakeGLContextCurrent();
        OsReleaseGLContext();
        if (!RenderQueue::Start())
            return false;
        RqAppendInit();
        RenderQueue::Flush(gRenderQueue);
        return true;
    }();
    return running;
}

void FinishRenderQueue()
{
    if (gRenderQueue)
        RenderQueue::Finish(gRenderQueue);
}

SceneScope::SceneScope(bool glDevice) : m_glDevice(glDevice && RenderQueueRunning())
{
    static const SgMemoryFunctions memoryFuncs = {GameMalloc, GameFree, GameRealloc, GameCalloc};
    if (SgEngineInit(&memoryFuncs, 0, 0x400000) != 1)
        return;
    if (CGameApp::AttachPlugins() != 1 || SgEngineOpen(&m_display) != 1 || SgEngineStart() != 1) {
        SgEngineTerm();
        return;
    }
    if (!m_glDevice)
        m_device = new testkit::SceneDevice;
    m_ok = true;
}

SceneScope::~SceneScope()
{
    if (!m_ok)
        return;
    delete static_cast<testkit::SceneDevice*>(m_device);
    if (m_glDevice)
        FinishRenderQueue();
    SgEngineStop();
    SgEngineClose();
    SgEngineTerm();
    if (m_glDevice)
        FinishRenderQueue();
}

WorldScope::WorldScope() : m_scene(false)
{
    DataFolder();
    CArchiveReader::Init(5);
    CArchiveReader::SetLastReadEnd(0);
    CResourceStreamer::ClearArchiveList();
    CResourceStreamer::SetConverter(&GameResourceConverter());
    CEntityPools::Create();
    CMatrixLinkPool::Init();
    CTrackedRefStore::Init();
    CWorldGrid::scanCounter = 0;
    currentArea = 0;
    CPlacementFiles::Init();
    CCollisionTests::Init();
    CCollisionFiles::Init();
    CModelDefStore::Clear();
    CTextureDictPool::Init();
    CFileAccess::SelectDataFolder("");
    OsBundleIndexReset();
}

WorldScope::~WorldScope()
{
    testkit::ReleaseLevelWorld();
    CCollisionFiles::Shutdown();
    CMatrixLinkPool::Shutdown();
    CEntityPools::Destroy();
    testkit::StopStreamer();
    CResourceStreamer::SetConverter(nullptr);
    testkit::ClearModelsAndDictionaries();
    TextureDatabaseShutdown();
    currentArea = 0;
}

} // namespace fuzz
