#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/WorldEntity.h"
#include "Code/render/RenderLists.h"
#include "Code/scene/ModelDef.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/worldfx/WorldRenderer.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/Headless.h"
#include "testkit/SampleWorld.h"
#include "Code/camera/GameCamera.h"
#include "testkit/TempFolders.h"
#include "tests/tools/SampleWorldChild.h"

// The heading block of the sample world, just ahead of the start view: listed by the world renderer's scan; not
// listed once the camera is beyond its draw distance (its model's draw distance made shorter than the camera's
// distance); listed again when it is restored; requested by the next scan once its model is unloaded; and listed again
// once the model is back. Each run is a child process (the game thread starts once per process) on a game clock that
// steps only while the game loop waits for its next frame.

namespace {

constexpr const char* kViewChildVariable = "VRX_WORLD_VIEW_CHILD";
constexpr const char* kViewReport = "view: ";
constexpr int32_t kViewSettleFrames = 60;

struct View {
    std::mutex lock;
    int32_t runningFrames = 0;
    std::vector<std::string> findings;
    float savedDrawDistance = 0.0f;
    // Read by the UI thread without the lock: it must never wait for a frame that waits for it.
    std::atomic<bool> done{false};
};
View* g_view = nullptr;

std::atomic<uint64_t> g_viewTicks{1000000};
uint64_t ViewTimer() { return g_viewTicks.load(); }
void ViewSleep(int32_t)
{
    g_viewTicks += 11112;
    OsSleepMicroseconds(20);
}

bool ViewInList(CWorldEntity* const* list, int32_t count, const CWorldEntity* e)
{
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == e)
            return true;
    return false;
}

// Whether the last scan filed the entity anywhere it is drawn from.
bool ViewListed(const CWorldEntity* e)
{
    if (ViewInList(CWorldRenderer::visibleList, CWorldRenderer::visibleCount, e) ||
        ViewInList(CWorldRenderer::lodList, CWorldRenderer::lodCount, e))
        return true;
    for (int32_t id : {RENDER_LIST_FADED, RENDER_LIST_FLAGGED, RENDER_LIST_SPECIAL_MODELS}) {
        const RenderList* list = GetRenderList(id);
        if (list && list->head.next)
            for (const RenderListNode* n = list->head.next; n != &list->tail; n = n->next)
                if (n->item == e)
                    return true;
    }
    return false;
}

int32_t ViewBlockModel()
{
    const testkit::SampleInstance in = testkit::SampleWorldInstances(testkit::kSampleSeed)[testkit::kSampleHeadingBlock];
    return testkit::SampleWorldModels()[static_cast<size_t>(in.model)].id;
}

// The placed heading block, or null.
CWorldEntity* ViewBlock()
{
    const testkit::SampleInstance in = testkit::SampleWorldInstances(testkit::kSampleSeed)[testkit::kSampleHeadingBlock];
    const CEntityPool* pool = CEntityPools::ms_buildingPool;
    for (int32_t i = 0; i < pool->m_count; ++i) {
        if (!pool->IsInUse(i))
            continue;
        auto* e = static_cast<CWorldEntity*>(pool->Slot(i));
        if (e->m_modelIndex == ViewBlockModel() && std::hypot(e->GetPosition().x - in.x, e->GetPosition().y - in.y) < 1.0f)
            return e;
    }
    return nullptr;
}

// The steps after the settling frames, one a frame; `before` runs ahead of the frame, the rest after it.
void ViewStep(View& v, bool before)
{
    // The frame about to run (before) or just run (after); step 0 is the first frame after the settling ones.
    const int32_t frame = before ? v.runningFrames + 1 : v.runningFrames;
    const int32_t step = frame - kViewSettleFrames - 1;
    CWorldEntity* block = ViewBlock();
    CModelDef* model = block ? block->GetModel() : nullptr;
    if (!model) {
        if (!before)
            v.findings.push_back("fault no block");
        v.done = !before;
        return;
    }
    if (before) {
        // What the last frame asked the streamer for is there before this one, except on the frame after the unload.
        if (step != 4)
            CResourceStreamer::LoadRequestedNow(false);
        return;
    }
    char line[96];
    switch (step) {
    case 0:
        std::snprintf(line, sizeof line, "near %d", ViewListed(block) ? 1 : 0);
        v.findings.push_back(line);
        v.savedDrawDistance = model->drawDistance;
        // 5 m seen by the scan, whatever the draw-distance setting scales it by.
        model->drawDistance = 5.0f / CGameCamera::lodDistanceScale;
        break;
    case 1:
        std::snprintf(line, sizeof line, "beyond %d %d", ViewListed(block) ? 1 : 0, block->m_renderObject ? 1 : 0);
        v.findings.push_back(line);
        model->drawDistance = v.savedDrawDistance;
        break;
    case 2:
        std::snprintf(line, sizeof line, "restored %d", ViewListed(block) ? 1 : 0);
        v.findings.push_back(line);
        break;
    case 3: {
        // Unload the block's model: every drawable of it goes first.
        const CEntityPool* pool = CEntityPools::ms_buildingPool;
        for (int32_t i = 0; i < pool->m_count; ++i) {
            auto* e = pool->IsInUse(i) ? static_cast<CWorldEntity*>(pool->Slot(i)) : nullptr;
            if (e && e->m_modelIndex == ViewBlockModel() && e->m_renderObject)
                e->DestroyDrawable();
        }
        CResourceStreamer::RemoveResource(ViewBlockModel());
        std::snprintf(line, sizeof line, "unloaded %d", CResourceStreamer::GetRecord(ViewBlockModel()).state);
        v.findings.push_back(line);
        break;
    }
    case 4: {
        // Requested, or already being read.
        const int32_t state = CResourceStreamer::GetRecord(ViewBlockModel()).state;
        const bool requested = state == RESSTATE_REQUESTED || state == RESSTATE_READING || state == RESSTATE_SECOND_HALF;
        std::snprintf(line, sizeof line, "requested %d %d %d", requested ? 1 : 0,
                      CWorldRenderer::urgentModelRequested ? 1 : 0, ViewListed(block) ? 1 : 0);
        v.findings.push_back(line);
        break;
    }
    case 7:
        std::snprintf(line, sizeof line, "reloaded %d", ViewListed(block) ? 1 : 0);
        v.findings.push_back(line);
        v.done = true;
        break;
    default:
        break;
    }
}

int32_t ViewRelay(int32_t code, void* argument)
{
    View* v = g_view;
    const bool running = code == 26 && v && CGameFlow::state == CGameFlow::kRunning;
    if (running) {
        std::lock_guard<std::mutex> hold(v->lock);
        if (v->runningFrames < kViewSettleFrames)
            CResourceStreamer::LoadRequestedNow(false);
        else if (!v->done)
            ViewStep(*v, true);
    }
    const int32_t answer = RelayAppEvent(code, argument);
    if (running) {
        std::lock_guard<std::mutex> hold(v->lock);
        if (!v->done) {
            v->runningFrames++;
            if (v->runningFrames > kViewSettleFrames)
                ViewStep(*v, false);
        }
    }
    return answer;
}

void ViewReport(const std::string& line)
{
    std::fprintf(stdout, "%s%s\n", kViewReport, line.c_str());
    std::fflush(stdout);
}

// The child: the sample world from start-up through the steps above, then the quit; its findings on stdout.
int RunView()
{
    View view;
    g_view = &view;
    SampleWorldHooks hooks;
    hooks.relay = ViewRelay;
    hooks.sleep = ViewSleep;
    hooks.timer = ViewTimer;
    hooks.done = [] { return g_view->done.load(); };
    hooks.report = ViewReport;
    const bool finished = RunSampleWorld(hooks);
    g_view = nullptr;
    ViewReport("frames " + std::to_string(view.runningFrames));
    if (!finished)
        return 1;
    for (const std::string& line : view.findings)
        ViewReport(line);
    return 0;
}

class ViewChild : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv(kViewChildVariable))
            std::exit(RunView());
    }
};
const ::testing::Environment* const g_viewChild = ::testing::AddGlobalTestEnvironment(new ViewChild);

ChildReport RunViewChild() { return RunChildReport("view-child", kViewChildVariable, kViewReport); }

TEST(WorldViewTest, ABlockBeyondItsDrawDistanceIsNotListedAndAnUnloadedOneIsRequested)
{
    const ChildReport run = RunViewChild();
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << run.All();
    EXPECT_EQ(run.Find("near"), "1") << run.All();
    EXPECT_EQ(run.Find("beyond"), "0 1") << "neither listed nor drawn, its drawable kept" << run.All();
    EXPECT_EQ(run.Find("restored"), "1") << run.All();
    EXPECT_EQ(run.Find("unloaded"), "0") << run.All();
    // Requested by the scan as a missing model ahead, and not listed meanwhile.
    EXPECT_EQ(run.Find("requested"), "1 1 0") << run.All();
    EXPECT_EQ(run.Find("reloaded"), "1") << run.All();
    for (const std::string& l : run.lines)
        EXPECT_NE(l.rfind("fault ", 0), 0u) << l;
}

} // namespace
