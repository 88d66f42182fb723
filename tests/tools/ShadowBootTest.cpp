#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/camera/GameCamera.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/ShadowStore.h"
#include "OS/OsDevice.h"
#include "OS/OsGLContext.h"
#include "OS/OsThread.h"
#include "testkit/SampleWorld.h"
#include "tests/tools/FrameReadBack.h"
#include "tests/tools/SampleWorldChild.h"
#include "tests/tools/ScreenPoint.h"

// The sample world's car casts its blob shadow onto the ground: the main script's car is moved into the start view,
// and the frame drawn with shadows is darker on the ground round the car's base than the frame drawn without them.
// One child process (the game thread starts once per process) on a game clock that steps only while the game loop
// waits for its next frame.

namespace {

constexpr const char* kShadowChildVariable = "VRX_SHADOW_BOOT_CHILD";
constexpr const char* kShadowReport = "shadow: ";
constexpr int32_t kShadowSettleFrames = 60;
constexpr int32_t kShadowMoveCarAt = 30;
constexpr int32_t kShadowOnUntil = kShadowSettleFrames + 20;  // shadows drawn up to this running frame
constexpr int32_t kShadowOffUntil = kShadowOnUntil + 20;      // then none up to this one
// Where the car is put: a little left of the start and ahead of it, clear of the player and the fire.
constexpr float kShadowCarAt[2] = {-3.0f, -51.0f};

struct ShadowRun {
    std::mutex lock;
    int32_t runningFrames = 0;
    std::vector<std::string> findings;
    // The camera and the car at the frame the "on" picture was asked for.
    SgMatrix camera{};
    SgV2d window{}, offset{};
    CVec3 carCorners[4];
    CVec3 player;
    bool viewKept = false;
    // Pictures asked of the drawing thread (1: with shadows, 2: without) and what it read, RGBA rows bottom first.
    std::atomic<int32_t> capture{0};
    std::vector<uint8_t> pictures[2];
    int32_t width = 0, height = 0;
    std::atomic<bool> done{false};
};
ShadowRun* g_shadowRun = nullptr;

std::atomic<uint64_t> g_shadowTicks{1000000};
uint64_t ShadowTimer() { return g_shadowTicks.load(); }
void ShadowSleep(int32_t)
{
    g_shadowTicks += 11112;
    OsSleepMicroseconds(20);
}

CVehicleEntity* ShadowScriptCar()
{
    static const uint16_t carVar = testkit::SampleMainScript().carVar;
    return CEntityPools::VehicleFromHandle(CScriptEngine::ReadGlobalInt(carVar));
}

// What the game holds of the car's shadow: its cached static shadow's polygons and whether it uses the car texture.
void ShadowRecord(ShadowRun& r)
{
    CVehicleEntity* car = ShadowScriptCar();
    if (!car) {
        r.findings.push_back("fault no car");
        return;
    }
    int32_t polygons = 0;
    bool carTexture = false;
    for (const CStaticShadow& s : CShadowStore::staticShadows)
        if (s.polygons && s.key == CShadowStore::KeyOf(car, 1)) {
            carTexture = s.texture && s.texture == CShadowStore::textures[CShadowStore::TEX_CAR];
            for (const CShadowPolygon* p = s.polygons; p; p = p->next)
                ++polygons;
        }
    r.findings.push_back("setting " + std::to_string(CMobileSettings::GetValue(CMobileSettings::kShadows)));
    r.findings.push_back("car-shadow " + std::to_string(polygons > 0 ? 1 : 0) + " " + (carTexture ? "1" : "0"));
    // The blob's rectangle on the ground: the car's collision footprint.
    const CPlacementMatrix& m = car->GetFullMatrix();
    const CVec3 p = car->GetPosition();
    const CCollisionShape* shape = car->GetCollisionShape();
    const float hx = shape ? shape->box.max.x : 1.0f, hy = shape ? shape->box.max.y : 2.0f;
    for (int32_t k = 0; k < 4; ++k) {
        const float sx = (k & 1) ? hx : -hx, sy = (k & 2) ? hy : -hy;
        r.carCorners[k] = CVec3(p.x + m.right.x * sx + m.forward.x * sy, p.y + m.right.y * sx + m.forward.y * sy,
                                p.z - car->GetBaseHeight());
    }
    if (const CPedEntity* player = CPlayerRecord::ms_players[0].ped)
        r.player = player->GetPosition();
    if (SgCamera* camera = CGameCamera::sceneCamera; camera && SgCameraGetFrame(camera)) {
        r.camera = *SgFrameGetWorldMatrix(SgCameraGetFrame(camera));
        r.window = camera->viewWindow;
        r.offset = camera->viewOffset;
        r.viewKept = true;
    }
}

// Ahead of the frame: the loads, the car's move and the shadows' switch; after it, the pictures asked for.
int32_t ShadowRelay(int32_t code, void* argument)
{
    ShadowRun* r = g_shadowRun;
    const bool running = code == 26 && r && CGameFlow::state == CGameFlow::kRunning;
    if (running) {
        std::lock_guard<std::mutex> hold(r->lock);
        const int32_t frame = r->runningFrames + 1;
        if (frame <= kShadowSettleFrames)
            CResourceStreamer::LoadRequestedNow(false);
        if (frame == kShadowMoveCarAt) {
            if (CVehicleEntity* car = ShadowScriptCar())
                CTrafficControl::TeleportVehicle(car, 0, true, kShadowCarAt[0], kShadowCarAt[1], -100.0f);
            // The classic setting: cars cast blob shadows (the high one gives them real-time shadows).
            CMobileSettings::rows[CMobileSettings::kShadows].value = 1;
        }
        CShadowStore::shadowsDisabled = frame > kShadowOnUntil && frame <= kShadowOffUntil ? 1 : 0;
    }
    const int32_t answer = RelayAppEvent(code, argument);
    if (running) {
        std::lock_guard<std::mutex> hold(r->lock);
        const int32_t frame = ++r->runningFrames;
        if (frame == kShadowOnUntil - 5) {
            ShadowRecord(*r);
            r->capture = 1;
        } else if (frame == kShadowOffUntil - 5) {
            r->capture = 2;
        }
    }
    return answer;
}

// Just before a swap, on the thread that draws: the picture asked for.
void ShadowPicture()
{
    ShadowRun* r = g_shadowRun;
    const int32_t which = r ? r->capture.load() : 0;
    if (which == 0)
        return;
    const int32_t width = OsScreenWidth(), height = OsScreenHeight();
    if (width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> rgba = ReadShownFrame(width, height);
    r->width = width;
    r->height = height;
    r->pictures[which - 1] = std::move(rgba);
    r->capture = 0;
    if (which == 2)
        r->done = true;
}

// A world point on the screen (pixels, y from the top); false behind the camera.
bool ShadowOnScreen(const ShadowRun& r, const CVec3& w, float* x, float* y)
{
    return ScreenPoint(r.camera, r.window, r.offset, r.width, r.height, w, x, y);
}

// The pixels of the screen box round the car's footprint on the ground (one pixel wider each way, the player's box
// left out) that are darker with shadows than without.
void ShadowCompare(ShadowRun& r)
{
    const std::vector<uint8_t>& on = r.pictures[0];
    const std::vector<uint8_t>& off = r.pictures[1];
    if (!r.viewKept || on.empty() || on.size() != off.size()) {
        r.findings.push_back("fault no pictures");
        return;
    }
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const CVec3& corner : r.carCorners) {
        float x = 0.0f, y = 0.0f;
        if (!ShadowOnScreen(r, corner, &x, &y)) {
            r.findings.push_back("fault the car is behind the camera");
            return;
        }
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // The player: a box 1.2 wide and 2.4 high about his position, with a margin.
    float px0 = 1e9f, py0 = 1e9f, px1 = -1e9f, py1 = -1e9f;
    for (int32_t k = 0; k < 8; ++k) {
        const CVec3 corner(r.player.x + ((k & 1) ? 0.6f : -0.6f), r.player.y + ((k & 2) ? 0.6f : -0.6f),
                           r.player.z + ((k & 4) ? 1.2f : -1.2f));
        float x = 0.0f, y = 0.0f;
        if (ShadowOnScreen(r, corner, &x, &y))
            px0 = std::min(px0, x - 3), py0 = std::min(py0, y - 3), px1 = std::max(px1, x + 3), py1 = std::max(py1, y + 3);
    }
    int32_t darker = 0, brighter = 0, looked = 0;
    const int32_t left = std::max(0, static_cast<int32_t>(x0) - 1), right = std::min(r.width, static_cast<int32_t>(x1) + 2);
    const int32_t top = std::max(0, static_cast<int32_t>(y0) - 1), bottom = std::min(r.height, static_cast<int32_t>(y1) + 2);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            if (fx >= px0 && fx <= px1 && fy >= py0 && fy <= py1)
                continue;
            const size_t at = (static_cast<size_t>(r.height - 1 - y) * static_cast<size_t>(r.width) + x) * 4;
            int32_t a = 0, b = 0;
            for (int32_t ch = 0; ch < 3; ++ch)
                a += on[at + ch], b += off[at + ch];
            ++looked;
            darker += a + 24 <= b ? 1 : 0;
            brighter += a >= b + 24 ? 1 : 0;
        }
    char box[96];
    std::snprintf(box, sizeof box, "box %.1f %.1f %.1f %.1f", x0, y0, x1, y1);
    r.findings.push_back(box);
    r.findings.push_back("pixels " + std::to_string(looked) + " " + std::to_string(darker) + " " +
                         std::to_string(brighter));
}

void ShadowReportLine(const std::string& line)
{
    std::fprintf(stdout, "%s%s\n", kShadowReport, line.c_str());
    std::fflush(stdout);
}

// The child: the sample world from start-up through the two pictures, then the quit; its findings on stdout.
int RunShadowChild()
{
    ShadowRun run;
    g_shadowRun = &run;
    SampleWorldHooks hooks;
    hooks.relay = ShadowRelay;
    hooks.sleep = ShadowSleep;
    hooks.timer = ShadowTimer;
    hooks.done = [] { return g_shadowRun->done.load(); };
    hooks.report = ShadowReportLine;
    OsSetOverlayHook(ShadowPicture);
    const bool finished = RunSampleWorld(hooks);
    OsSetOverlayHook(nullptr);
    g_shadowRun = nullptr;
    ShadowReportLine("frames " + std::to_string(run.runningFrames));
    if (!finished)
        return 1;
    ShadowCompare(run);
    for (const std::string& line : run.findings)
        ShadowReportLine(line);
    return 0;
}

class ShadowChild : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv(kShadowChildVariable))
            std::exit(RunShadowChild());
    }
};
const ::testing::Environment* const g_shadowChild = ::testing::AddGlobalTestEnvironment(new ShadowChild);

TEST(ShadowBootTest, TheSampleCarsBlobShadowDarkensTheGroundRoundIt)
{
    const ChildReport run = RunChildReport("shadow-child", kShadowChildVariable, kShadowReport);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << run.All();
    for (const std::string& l : run.lines)
        EXPECT_NE(l.rfind("fault ", 0), 0u) << l;
    // The start's shadow setting draws blob shadows; the standing car keeps one projected onto the ground, with the
    // car's texture of the sample data.
    EXPECT_EQ(run.Find("setting"), "1") << run.All();
    EXPECT_EQ(run.Find("car-shadow"), "1 1") << run.All();
    int32_t looked = 0, darker = 0, brighter = 0;
    ASSERT_EQ(std::sscanf(run.Find("pixels").c_str(), "%d %d %d", &looked, &darker, &brighter), 3) << run.All();
    EXPECT_GT(looked, 0) << run.All();
    EXPECT_GE(darker, 4) << "the ground round the car is not darker with shadows" << run.All();
    EXPECT_LE(brighter, darker / 4) << run.All();
}

} // namespace
