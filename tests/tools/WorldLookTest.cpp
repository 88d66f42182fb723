#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Core/AppEvents.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/EnvironmentCycleTables.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsDevice.h"
#include "OS/OsGLContext.h"
#include "OS/OsThread.h"
#include "testkit/SampleWorld.h"
#include "tests/tools/FrameReadBack.h"
#include "tests/tools/SampleWorldChild.h"
#include "tests/tools/ScreenPoint.h"

// The sample world's look by the clock: with the weather held, the game's clock is set to noon, dusk and midnight
// and the frame read back each time. The sky follows the sample colour cycle's sky colours for the hour, the clouds
// are drawn by day, the light is darker at night, the lamp on the tower glows where it stands, and the player and
// the car darken the ground under them by day. One child process (the game thread starts once per process) on a
// game clock that steps only while the game loop waits for its next frame.

namespace {

constexpr const char* kLookChildVariable = "VRX_WORLD_LOOK_CHILD";
constexpr const char* kLookReport = "look: ";
constexpr int16_t kLookWeather = 1;  // a clear sky with the low cloud ring
constexpr int32_t kLookSettleFrames = 60;
constexpr int32_t kLookMoveCarAt = 30;
// Where the car is put: a little left of the start and ahead of it, clear of the player.
constexpr float kLookCarAt[2] = {-3.0f, -51.0f};

// Where the player stands for a picture: at the start looking north (the car beside him), at the start looking
// south (open sky ahead) or before the tower with the lamp, looking north at it.
enum LookPlace { kLookAtStart, kLookSouth, kLookAtLamp };
constexpr float kLookPlaces[3][3] = {{0.0f, -60.0f, 0.0f}, {0.0f, -60.0f, 3.14159265f}, {0.0f, -22.0f, 0.0f}};

// The pictures, in the order they are taken: each with its clock, place, switches and the running frames it waits
// (for the camera and the fades) before it is asked for.
enum LookPicture {
    kLookShadowsOn,
    kLookShadowsOff,
    kLookSkyNoon,
    kLookSkyNoonNoClouds,
    kLookSkyDusk,
    kLookSkyNight,
    kLookLampNoon,
    kLookLampNight,
    kLookPictures
};
struct LookStep {
    const char* name;
    int32_t hours, minutes;
    LookPlace place;
    bool clouds, shadows;
    int32_t frames;
};
constexpr LookStep kLookSteps[kLookPictures] = {
    {"noon-shadows", 12, 0, kLookAtStart, true, true, 30},
    {"noon-no-shadows", 12, 0, kLookAtStart, true, false, 8},
    {"noon-sky", 12, 0, kLookSouth, true, true, 30},
    {"noon-sky-no-clouds", 12, 0, kLookSouth, false, true, 8},
    {"dusk-sky", 21, 0, kLookSouth, true, true, 20},
    {"night-sky", 0, 0, kLookSouth, true, true, 20},
    {"noon-lamp", 12, 0, kLookAtLamp, true, true, 30},
    {"night-lamp", 0, 0, kLookAtLamp, true, true, 20},
};
// The running frame a step starts at.
constexpr int32_t LookStepFrom(int32_t step)
{
    int32_t from = kLookSettleFrames + 1;
    for (int32_t i = 0; i < step; ++i)
        from += kLookSteps[i].frames;
    return from;
}

struct LookView {
    SgMatrix camera{};
    SgV2d window{}, offset{};
    bool kept = false;
};

struct LookRun {
    std::mutex lock;
    int32_t runningFrames = 0;
    std::vector<std::string> findings;
    // The sample colour cycle as written, for the held weather: ambient (columns 1-3), sky top and bottom (10-15)
    // per hour slot.
    int32_t table[8][9] = {};
    int32_t tableSlots = 0;
    LookView views[kLookPictures];
    CVec3 carCorners[4];
    CVec3 players[kLookPictures];
    std::atomic<int32_t> capture{-1};
    std::vector<uint8_t> pictures[kLookPictures];
    int32_t width = 0, height = 0;
    std::atomic<bool> done{false};
};
LookRun* g_lookRun = nullptr;

std::atomic<uint64_t> g_lookTicks{1000000};
uint64_t LookTimer() { return g_lookTicks.load(); }
void LookSleep(int32_t)
{
    g_lookTicks += 11112;
    OsSleepMicroseconds(20);
}

CVehicleEntity* LookScriptCar()
{
    static const uint16_t carVar = testkit::SampleMainScript().carVar;
    return CEntityPools::VehicleFromHandle(CScriptEngine::ReadGlobalInt(carVar));
}

// The written colour cycle's ambient and sky columns of the held weather's eight hour slots, read as the file's own
// text: data lines after the comment lines, 8 per weather row.
void LookReadTable(LookRun& r, const std::string& dataFolder)
{
    std::ifstream in(dataFolder + "/data/TIMECYC.DAT");
    int32_t line = 0;
    for (std::string text; std::getline(in, text);) {
        const size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos || text[first] == '/')
            continue;
        const int32_t row = line / 8, slot = line % 8;
        ++line;
        if (row != kLookWeather)
            continue;
        std::istringstream values(text);
        std::vector<double> columns;
        for (double v; values >> v;)
            columns.push_back(v);
        if (columns.size() < 15)
            return;
        constexpr size_t kColumns[9] = {0, 1, 2, 9, 10, 11, 12, 13, 14};
        for (int32_t c = 0; c < 9; ++c)
            r.table[slot][c] = static_cast<int32_t>(columns[kColumns[c]]);
        ++r.tableSlots;
    }
}

// The clouds of every weather switched off (the cloud layers' amount and the low ring's colour) or back on.
uint8_t g_lookCloudTable[4][CYCLE_SLOTS][CYCLE_ROWS];
void LookClouds(bool on)
{
    constexpr int32_t columns[4] = {31, 32, 33, 49};
    for (int32_t k = 0; k < 4; ++k)
        for (int32_t s = 0; s < CYCLE_SLOTS; ++s)
            for (int32_t w = 0; w < CYCLE_ROWS; ++w) {
                uint8_t& cell = environmentCycleTables.bytes[columns[k]][s][w];
                if (on) {
                    cell = g_lookCloudTable[k][s][w];
                } else {
                    g_lookCloudTable[k][s][w] = cell;
                    cell = 0;
                }
            }
}

// What the game holds at a picture: the clock, the weather, the cycle's colours, the lamp's corona and the view.
void LookRecord(LookRun& r, int32_t picture)
{
    const std::string name = kLookSteps[picture].name;
    const CEnvironmentRecord& c = CEnvironmentCycle::current;
    char line[256];
    std::snprintf(line, sizeof line, "state %s %d %d %d %d %u %u %u %u %u %u %.4f %.4f %.4f", name.c_str(),
                  CTimeOfDay::hours, CTimeOfDay::minutes, CWeatherSystem::oldWeatherType,
                  CWeatherSystem::newWeatherType, c.skyTop[0], c.skyTop[1], c.skyTop[2], c.skyBottom[0],
                  c.skyBottom[1], c.skyBottom[2], c.rawAmbient[0], c.rawAmbient[1], c.rawAmbient[2]);
    r.findings.push_back(line);
    // The lamp's corona: the one the registry holds at the lamp's place, its intensity and colour.
    const CVec3 lamp(testkit::kSampleLampAt[0], testkit::kSampleLampAt[1], testkit::kSampleLampAt[2]);
    int32_t intensity = -1, colour[3] = {};
    for (const CCorona& k : CCoronaRegistry::coronas)
        if (k.id != 0 && k.texture && (CCoronaRegistry::WorldPosition(k) - lamp).Length() < 0.5f) {
            intensity = k.intensity;
            colour[0] = k.red, colour[1] = k.green, colour[2] = k.blue;
        }
    std::snprintf(line, sizeof line, "lamp-corona %s %d %d %d %d", name.c_str(), intensity, colour[0], colour[1],
                  colour[2]);
    r.findings.push_back(line);
    LookView& v = r.views[picture];
    if (SgCamera* camera = CGameCamera::sceneCamera; camera && SgCameraGetFrame(camera)) {
        v.camera = *SgFrameGetWorldMatrix(SgCameraGetFrame(camera));
        v.window = camera->viewWindow;
        v.offset = camera->viewOffset;
        v.kept = true;
    }
    if (const CPedEntity* player = CPlayerRecord::ms_players[0].ped)
        r.players[picture] = player->GetPosition();
    if (picture != kLookShadowsOn)
        return;
    r.findings.push_back("shadow-setting " + std::to_string(CMobileSettings::GetValue(CMobileSettings::kShadows)));
    CVehicleEntity* car = LookScriptCar();
    if (!car) {
        r.findings.push_back("fault no car");
        return;
    }
    const CPlacementMatrix& m = car->GetFullMatrix();
    const CVec3 p = car->GetPosition();
    const CCollisionShape* shape = car->GetCollisionShape();
    const float hx = shape ? shape->box.max.x : 1.0f, hy = shape ? shape->box.max.y : 2.0f;
    for (int32_t k = 0; k < 4; ++k) {
        const float sx = (k & 1) ? hx : -hx, sy = (k & 2) ? hy : -hy;
        r.carCorners[k] = CVec3(p.x + m.right.x * sx + m.forward.x * sy, p.y + m.right.y * sx + m.forward.y * sy,
                                p.z - car->GetBaseHeight());
    }
}

void LookPlacePlayer(LookPlace place)
{
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    if (!player)
        return;
    const float* at = kLookPlaces[place];
    player->Teleport(at[0], at[1], 1.0f);
    player->heading = player->desiredHeading = at[2];
    player->ApplyHeading();
    CGameCamera::RestoreToPlayer();
    CGameCamera::AlignBehindPlayer();
}

// Ahead of each frame: the loads, the car's move and each step's clock, place and switches; after it, the picture
// asked for.
int32_t LookRelay(int32_t code, void* argument)
{
    LookRun* r = g_lookRun;
    const bool running = code == 26 && r && CGameFlow::state == CGameFlow::kRunning;
    if (running) {
        std::lock_guard<std::mutex> hold(r->lock);
        const int32_t frame = r->runningFrames + 1;
        if (frame <= kLookSettleFrames)
            CResourceStreamer::LoadRequestedNow(false);
        if (frame == kLookMoveCarAt) {
            if (CVehicleEntity* car = LookScriptCar())
                CTrafficControl::TeleportVehicle(car, 0, true, kLookCarAt[0], kLookCarAt[1], -100.0f);
            // The classic setting: the player's own shadow and blob shadows under the cars.
            CMobileSettings::rows[CMobileSettings::kShadows].value = 1;
            CWeatherSystem::SetWeatherImmediately(kLookWeather);
        }
        for (int32_t p = 0; p < kLookPictures; ++p) {
            const LookStep& step = kLookSteps[p];
            if (frame != LookStepFrom(p))
                continue;
            CTimeOfDay::SetTime(step.hours, step.minutes, 0);
            if (p == 0 || step.place != kLookSteps[p - 1].place)
                LookPlacePlayer(step.place);
            if (p > 0 && step.clouds != kLookSteps[p - 1].clouds)
                LookClouds(step.clouds);
            CShadowStore::shadowsDisabled = step.shadows ? 0 : 1;
        }
    }
    const int32_t answer = RelayAppEvent(code, argument);
    if (running) {
        std::lock_guard<std::mutex> hold(r->lock);
        const int32_t frame = ++r->runningFrames;
        for (int32_t p = 0; p < kLookPictures; ++p)
            if (frame == LookStepFrom(p) + kLookSteps[p].frames - 1) {
                LookRecord(*r, p);
                r->capture = p;
            }
    }
    return answer;
}

// Just before a swap, on the thread that draws: the picture asked for.
void LookPictureHook()
{
    LookRun* r = g_lookRun;
    const int32_t which = r ? r->capture.load() : -1;
    if (which < 0)
        return;
    const int32_t width = OsScreenWidth(), height = OsScreenHeight();
    if (width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> rgba = ReadShownFrame(width, height);
    r->width = width;
    r->height = height;
    r->pictures[which] = std::move(rgba);
    r->capture = -1;
    if (which == kLookPictures - 1)
        r->done = true;
}

// A world point on the screen (pixels, y from the top); false behind the camera.
bool LookOnScreen(const LookRun& r, const LookView& v, const CVec3& w, float* x, float* y)
{
    return ScreenPoint(v.camera, v.window, v.offset, r.width, r.height, w, x, y);
}

const uint8_t* LookPixel(const LookRun& r, int32_t picture, int32_t x, int32_t y)
{
    return &r.pictures[picture][(static_cast<size_t>(r.height - 1 - y) * static_cast<size_t>(r.width) +
                                 static_cast<size_t>(x)) * 4];
}

int32_t LookSum(const uint8_t* p) { return p[0] + p[1] + p[2]; }

// The pictures' findings. The sky: the top eighth of the frame (the HUD included), pixel by pixel in hex.
void LookSkyPixels(LookRun& r, int32_t picture)
{
    std::string line = std::string("sky ") + kLookSteps[picture].name + " ";
    char hex[8];
    for (int32_t y = 0; y < r.height / 8; ++y)
        for (int32_t x = 0; x < r.width; ++x) {
            const uint8_t* p = LookPixel(r, picture, x, y);
            std::snprintf(hex, sizeof hex, "%02x%02x%02x", p[0], p[1], p[2]);
            line += hex;
        }
    r.findings.push_back(line);
}

// The light: the mean brightness of the player's body on the screen (a box 0.5 wide about his middle).
void LookPlayerLight(LookRun& r, int32_t picture)
{
    const CVec3 p = r.players[picture];
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int32_t k = 0; k < 8; ++k) {
        const CVec3 corner(p.x + ((k & 1) ? 0.25f : -0.25f), p.y + ((k & 2) ? 0.25f : -0.25f),
                           p.z + ((k & 4) ? 0.5f : -0.5f));
        float x = 0.0f, y = 0.0f;
        if (LookOnScreen(r, r.views[picture], corner, &x, &y))
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    double sum = 0.0;
    int32_t count = 0;
    for (int32_t y = std::max(0, static_cast<int32_t>(y0)); y < std::min(r.height, static_cast<int32_t>(y1)); ++y)
        for (int32_t x = std::max(0, static_cast<int32_t>(x0)); x < std::min(r.width, static_cast<int32_t>(x1)); ++x, ++count)
            sum += LookSum(LookPixel(r, picture, x, y));
    char line[96];
    std::snprintf(line, sizeof line, "player-light %s %d %.1f", kLookSteps[picture].name, count,
                  count ? sum / count : 0.0);
    r.findings.push_back(line);
}

// The clouds: pixels of the frame's upper half that change when the clouds are switched off, and how many of them
// are whiter with the clouds: brighter (the low ring is added to the sky) or greyer, less blue over red (the cloud
// layers are blended over it).
void LookCloudPixels(LookRun& r)
{
    int32_t changed = 0, whiter = 0;
    for (int32_t y = 0; y < r.height / 2; ++y)
        for (int32_t x = 0; x < r.width; ++x) {
            const uint8_t* a = LookPixel(r, kLookSkyNoon, x, y);
            const uint8_t* b = LookPixel(r, kLookSkyNoonNoClouds, x, y);
            int32_t d = 0;
            for (int32_t ch = 0; ch < 3; ++ch)
                d += std::abs(a[ch] - b[ch]);
            if (d < 16)
                continue;
            ++changed;
            whiter += LookSum(a) > LookSum(b) || a[2] - a[0] < b[2] - b[0] ? 1 : 0;
        }
    r.findings.push_back("cloud-pixels " + std::to_string(changed) + " " + std::to_string(whiter));
}

// A ground box's pixels darker (and brighter) with shadows than without, a screen box `skip` left out.
void LookShadowBox(LookRun& r, const char* name, const CVec3 (&corners)[4], const float* skip)
{
    const LookView& v = r.views[kLookShadowsOn];
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const CVec3& corner : corners) {
        float x = 0.0f, y = 0.0f;
        if (!LookOnScreen(r, v, corner, &x, &y)) {
            r.findings.push_back(std::string("fault the ") + name + "'s ground is behind the camera");
            return;
        }
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    int32_t darker = 0, brighter = 0, looked = 0;
    const int32_t left = std::max(0, static_cast<int32_t>(x0) - 1), right = std::min(r.width, static_cast<int32_t>(x1) + 2);
    const int32_t top = std::max(0, static_cast<int32_t>(y0) - 1), bottom = std::min(r.height, static_cast<int32_t>(y1) + 2);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            if (fx >= skip[0] && fx <= skip[2] && fy >= skip[1] && fy <= skip[3])
                continue;
            // The zone's name fading out in the lower right corner.
            if (x >= r.width * 3 / 5 && y >= r.height - 12)
                continue;
            const int32_t a = LookSum(LookPixel(r, kLookShadowsOn, x, y));
            const int32_t b = LookSum(LookPixel(r, kLookShadowsOff, x, y));
            ++looked;
            darker += a + 24 <= b ? 1 : 0;
            brighter += a >= b + 24 ? 1 : 0;
        }
    r.findings.push_back(std::string("shadow ") + name + " " + std::to_string(looked) + " " + std::to_string(darker) +
                         " " + std::to_string(brighter));
}

// The car's footprint and the ground round the player (2.5 each way, the sun's shadow falls beside him), with the
// player's body left out of both.
void LookShadows(LookRun& r)
{
    const CVec3 p = r.players[kLookShadowsOn];
    float body[4] = {1e9f, 1e9f, -1e9f, -1e9f};
    for (int32_t k = 0; k < 8; ++k) {
        const CVec3 corner(p.x + ((k & 1) ? 0.6f : -0.6f), p.y + ((k & 2) ? 0.6f : -0.6f), p.z + ((k & 4) ? 1.2f : -1.2f));
        float x = 0.0f, y = 0.0f;
        if (LookOnScreen(r, r.views[kLookShadowsOn], corner, &x, &y))
            body[0] = std::min(body[0], x - 3), body[1] = std::min(body[1], y - 3), body[2] = std::max(body[2], x + 3),
            body[3] = std::max(body[3], y + 3);
    }
    LookShadowBox(r, "car", r.carCorners, body);
    const float ground = p.z - 1.0f;
    const CVec3 round[4] = {CVec3(p.x - 2.5f, p.y - 2.5f, ground), CVec3(p.x + 2.5f, p.y - 2.5f, ground),
                            CVec3(p.x - 2.5f, p.y + 2.5f, ground), CVec3(p.x + 2.5f, p.y + 2.5f, ground)};
    LookShadowBox(r, "player", round, body);
}

// The lamp: the brightest pixel within 3 pixels of its place on the screen, the median of a ring 7 to 10 pixels
// round it and the brightest pixel's colour.
void LookLamp(LookRun& r, int32_t picture)
{
    const CVec3 lamp(testkit::kSampleLampAt[0], testkit::kSampleLampAt[1], testkit::kSampleLampAt[2]);
    float lx = 0.0f, ly = 0.0f;
    if (!LookOnScreen(r, r.views[picture], lamp, &lx, &ly) || lx < 0 || ly < 0 || lx >= r.width || ly >= r.height) {
        r.findings.push_back(std::string("fault the lamp is off the screen at ") + kLookSteps[picture].name);
        return;
    }
    int32_t peak = 0, peakAt[2] = {0, 0};
    std::vector<int32_t> ring;
    for (int32_t y = static_cast<int32_t>(ly) - 10; y <= static_cast<int32_t>(ly) + 10; ++y)
        for (int32_t x = static_cast<int32_t>(lx) - 10; x <= static_cast<int32_t>(lx) + 10; ++x) {
            if (x < 0 || y < 0 || x >= r.width || y >= r.height)
                continue;
            const float d = std::hypot(static_cast<float>(x) + 0.5f - lx, static_cast<float>(y) + 0.5f - ly);
            const int32_t s = LookSum(LookPixel(r, picture, x, y));
            if (d <= 3.0f && s > peak)
                peak = s, peakAt[0] = x, peakAt[1] = y;
            else if (d >= 7.0f && d <= 10.0f)
                ring.push_back(s);
        }
    std::sort(ring.begin(), ring.end());
    const int32_t around = ring.empty() ? 0 : ring[ring.size() / 2];
    const uint8_t* p = LookPixel(r, picture, peakAt[0], peakAt[1]);
    char line[160];
    std::snprintf(line, sizeof line, "lamp %s %d %d %d %d %d", kLookSteps[picture].name, peak, around, p[0], p[1],
                  p[2]);
    r.findings.push_back(line);
}

void LookCompare(LookRun& r)
{
    for (int32_t p = 0; p < kLookPictures; ++p)
        if (!r.views[p].kept || r.pictures[p].empty() || r.pictures[p].size() != r.pictures[0].size()) {
            r.findings.push_back(std::string("fault no picture ") + kLookSteps[p].name);
            return;
        }
    for (int32_t p : {kLookSkyNoon, kLookSkyDusk, kLookSkyNight}) {
        LookSkyPixels(r, p);
        LookPlayerLight(r, p);
    }
    LookCloudPixels(r);
    LookShadows(r);
    for (int32_t p : {kLookLampNoon, kLookLampNight})
        LookLamp(r, p);
    for (int32_t s = 0; s < 8 && r.tableSlots == 8; ++s) {
        std::string line = "table " + std::to_string(s);
        for (int32_t c = 0; c < 9; ++c)
            line += " " + std::to_string(r.table[s][c]);
        r.findings.push_back(line);
    }
}

void LookReportLine(const std::string& line)
{
    std::fprintf(stdout, "%s%s\n", kLookReport, line.c_str());
    std::fflush(stdout);
}

// The child: the sample world from start-up through the pictures, then the quit; its findings on stdout.
int RunLookChild()
{
    LookRun run;
    g_lookRun = &run;
    SampleWorldHooks hooks;
    hooks.relay = LookRelay;
    hooks.sleep = LookSleep;
    hooks.timer = LookTimer;
    hooks.done = [] { return g_lookRun->done.load(); };
    hooks.report = LookReportLine;
    hooks.prepare = [&run](const std::string& dataFolder) { LookReadTable(run, dataFolder); };
    OsSetOverlayHook(LookPictureHook);
    const bool finished = RunSampleWorld(hooks);
    OsSetOverlayHook(nullptr);
    g_lookRun = nullptr;
    LookReportLine("frames " + std::to_string(run.runningFrames));
    if (!finished)
        return 1;
    LookCompare(run);
    for (const std::string& line : run.findings)
        LookReportLine(line);
    return 0;
}

class LookChild : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv(kLookChildVariable))
            std::exit(RunLookChild());
    }
};
const ::testing::Environment* const g_lookChild = ::testing::AddGlobalTestEnvironment(new LookChild);

// One child run for all the tests below.
const ChildReport& LookReport()
{
    static const ChildReport run = RunChildReport("look-child", kLookChildVariable, kLookReport);
    return run;
}

#define LOOK_CHILD_RAN(run)                                                                                            \
    ASSERT_TRUE(WIFEXITED((run).status) && WEXITSTATUS((run).status) == 0) << "status " << (run).status << (run).All(); \
    for (const std::string& l : (run).lines)                                                                            \
    ASSERT_NE(l.rfind("fault ", 0), 0u) << l

// What the sample colour cycle gives for a clock: the sky top and bottom and the ambient table values, blended
// between the hour slots (which begin at 0, 5, 6, 7, 12, 19, 20 and 22) as the cycle does.
struct LookExpected {
    float top[3], bottom[3], ambient[3];
};
bool LookExpectedAt(const ChildReport& run, int32_t hours, int32_t minutes, LookExpected* out)
{
    int32_t table[8][9] = {};
    for (int32_t s = 0; s < 8; ++s) {
        std::istringstream line(run.Find("table " + std::to_string(s)));
        for (int32_t& v : table[s])
            if (!(line >> v))
                return false;
    }
    constexpr int32_t kSlotHours[9] = {0, 5, 6, 7, 12, 19, 20, 22, 24};
    const float t = static_cast<float>(hours) + static_cast<float>(minutes) / 60.0f;
    int32_t s = 0;
    while (s < 7 && t >= static_cast<float>(kSlotHours[s + 1]))
        ++s;
    const int32_t n = (s + 1) & 7;
    const float f = (t - static_cast<float>(kSlotHours[s])) / static_cast<float>(kSlotHours[s + 1] - kSlotHours[s]);
    for (int32_t c = 0; c < 3; ++c) {
        out->ambient[c] = static_cast<float>(table[s][c]) * (1.0f - f) + static_cast<float>(table[n][c]) * f;
        out->top[c] = static_cast<float>(table[s][3 + c]) * (1.0f - f) + static_cast<float>(table[n][3 + c]) * f;
        out->bottom[c] = static_cast<float>(table[s][6 + c]) * (1.0f - f) + static_cast<float>(table[n][6 + c]) * f;
    }
    return true;
}

// The sky pictures looking south over open ground, with their clocks.
struct LookSkyCase {
    int32_t picture;
    int32_t hours, minutes;
};
constexpr LookSkyCase kLookSkyCases[] = {{kLookSkyNoon, 12, 0}, {kLookSkyDusk, 21, 0}, {kLookSkyNight, 0, 0}};

// At noon, dusk and midnight the game's colour record holds the sample cycle's sky and ambient for the hour, and
// most of the frame's top eighth is drawn in the sky's colours between its top and bottom (the HUD takes the rest);
// the three skies' colour spans do not overlap, so each picture matches its own hour (a few dark HUD pixels aside).
TEST(WorldLookTest, TheSkyFollowsTheColourCycleByTheClock)
{
    const ChildReport& run = LookReport();
    LOOK_CHILD_RAN(run);
    LookExpected expected[3];
    for (int32_t k = 0; k < 3; ++k)
        ASSERT_TRUE(LookExpectedAt(run, kLookSkyCases[k].hours, kLookSkyCases[k].minutes, &expected[k])) << run.All();
    for (int32_t k = 0; k < 3; ++k) {
        const LookSkyCase& c = kLookSkyCases[k];
        const std::string name = kLookSteps[c.picture].name;
        int32_t hours = -1, minutes = -1, oldType = -1, newType = -1;
        uint32_t top[3] = {}, bottom[3] = {};
        float ambient[3] = {};
        ASSERT_EQ(std::sscanf(run.Find("state " + name).c_str(), "%d %d %d %d %u %u %u %u %u %u %f %f %f", &hours,
                              &minutes, &oldType, &newType, &top[0], &top[1], &top[2], &bottom[0], &bottom[1],
                              &bottom[2], &ambient[0], &ambient[1], &ambient[2]),
                  13)
            << name << run.All();
        EXPECT_EQ(hours, c.hours) << name;
        EXPECT_EQ(minutes, c.minutes) << name;
        EXPECT_EQ(oldType, kLookWeather) << name;
        EXPECT_EQ(newType, kLookWeather) << name;
        for (int32_t ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(top[ch], expected[k].top[ch], 1.0f) << name << " channel " << ch;
            EXPECT_NEAR(bottom[ch], expected[k].bottom[ch], 1.0f) << name << " channel " << ch;
            EXPECT_NEAR(ambient[ch] * 255.0f, expected[k].ambient[ch], 1.0f) << name << " channel " << ch;
        }
        // The pixels: how many fall in each hour's sky span (a margin of 12 per channel).
        const std::string hex = run.Find("sky " + name);
        ASSERT_FALSE(hex.empty()) << name;
        const size_t pixels = hex.size() / 6;
        size_t inSpan[3] = {};
        for (size_t i = 0; i < pixels; ++i) {
            int32_t rgb[3];
            for (int32_t ch = 0; ch < 3; ++ch)
                rgb[ch] = std::stoi(hex.substr(i * 6 + static_cast<size_t>(ch) * 2, 2), nullptr, 16);
            for (int32_t e = 0; e < 3; ++e) {
                bool inside = true;
                for (int32_t ch = 0; ch < 3; ++ch) {
                    const float lo = std::min(expected[e].top[ch], expected[e].bottom[ch]) - 12.0f;
                    const float hi = std::max(expected[e].top[ch], expected[e].bottom[ch]) + 12.0f;
                    inside = inside && rgb[ch] >= lo && rgb[ch] <= hi;
                }
                inSpan[e] += inside ? 1 : 0;
            }
        }
        EXPECT_GE(inSpan[k] * 2, pixels) << name << ": " << inSpan[k] << " of " << pixels << " sky pixels";
        for (int32_t e = 0; e < 3; ++e) {
            if (e != k) {
                EXPECT_LE(inSpan[e] * 10, inSpan[k])
                    << name << " drawn in the sky of " << kLookSteps[kLookSkyCases[e].picture].name;
            }
        }
    }
}

// By day the low cloud ring and the cloud layers are drawn: switching the clouds off changes the sky, and where it
// changes the clouds were whiter than the blue sky behind them.
TEST(WorldLookTest, CloudsShowByDay)
{
    const ChildReport& run = LookReport();
    LOOK_CHILD_RAN(run);
    int32_t changed = 0, whiter = 0;
    ASSERT_EQ(std::sscanf(run.Find("cloud-pixels").c_str(), "%d %d", &changed, &whiter), 2) << run.All();
    EXPECT_GE(changed, 200) << "the clouds cover too little of the sky";
    EXPECT_GE(whiter * 10, changed * 9) << whiter << " of " << changed;
}

// The world's light follows the clock: the player, lit by the cycle's ambient and directional light, is darker at
// dusk than at noon and darker still at midnight.
TEST(WorldLookTest, ThePlayerIsLitLessAtNight)
{
    const ChildReport& run = LookReport();
    LOOK_CHILD_RAN(run);
    float light[3] = {};
    for (int32_t k = 0; k < 3; ++k) {
        const std::string name = kLookSteps[kLookSkyCases[k].picture].name;
        int32_t count = 0;
        ASSERT_EQ(std::sscanf(run.Find("player-light " + name).c_str(), "%d %f", &count, &light[k]), 2) << run.All();
        EXPECT_GT(count, 10) << name;
    }
    EXPECT_LT(light[1], light[0] * 0.9f) << "dusk " << light[1] << " noon " << light[0];
    EXPECT_LT(light[2], light[0] * 0.6f) << "night " << light[2] << " noon " << light[0];
}

// The lamp on the tower (lit day and night by its flags) keeps its corona at full intensity in the lamp's colour
// scaled by the cycle's sprite brightness, and at night glows where it stands: a warm bright spot on the dark wall.
TEST(WorldLookTest, TheLampGlowsWhereItStands)
{
    const ChildReport& run = LookReport();
    LOOK_CHILD_RAN(run);
    for (int32_t picture : {kLookLampNoon, kLookLampNight}) {
        const std::string name = kLookSteps[picture].name;
        int32_t intensity = 0, colour[3] = {};
        ASSERT_EQ(std::sscanf(run.Find("lamp-corona " + name).c_str(), "%d %d %d %d", &intensity, &colour[0],
                              &colour[1], &colour[2]),
                  4)
            << run.All();
        EXPECT_EQ(intensity, 255) << name;
        // The sample cycle's sprite brightness is 0.5 (5 tenths).
        for (int32_t ch = 0; ch < 3; ++ch)
            EXPECT_EQ(colour[ch], static_cast<int32_t>(0.5f * testkit::kSampleLampColour[ch])) << name << " " << ch;
    }
    int32_t peak = 0, around = 0, rgb[3] = {};
    ASSERT_EQ(std::sscanf(run.Find("lamp night-lamp").c_str(), "%d %d %d %d %d", &peak, &around, &rgb[0], &rgb[1],
                          &rgb[2]),
              5)
        << run.All();
    EXPECT_GE(peak, around + 200) << "no glow at the lamp: " << peak << " against " << around;
    EXPECT_GE(rgb[0], rgb[2]) << "the glow is not the lamp's warm white";
}

// By day the player's own shadow and the car's blob shadow darken the ground beside them: the frame drawn with
// shadows is darker there than the one drawn without (the player's body left out of both boxes).
TEST(WorldLookTest, ThePlayerAndTheCarShadeTheGroundByDay)
{
    const ChildReport& run = LookReport();
    LOOK_CHILD_RAN(run);
    EXPECT_EQ(run.Find("shadow-setting"), "1");
    for (const char* who : {"car", "player"}) {
        int32_t looked = 0, darker = 0, brighter = 0;
        ASSERT_EQ(std::sscanf(run.Find(std::string("shadow ") + who).c_str(), "%d %d %d", &looked, &darker, &brighter),
                  3)
            << run.All();
        EXPECT_GT(looked, 0) << who;
        EXPECT_GE(darker, 20) << "the ground by the " << who << " is not darker with shadows";
        EXPECT_LE(brighter, darker / 4) << who;
    }
}

} // namespace
