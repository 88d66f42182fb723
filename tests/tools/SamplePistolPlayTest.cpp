// The sample world's pistol played by keys and mouse alone: the player walks onto the pickup, the pistol shows in
// his hand and on the HUD, a short click of the fire button fires one round with its flash, holding the button fires
// once a loop of the fire clip, and with the crosshair kept on the parked car he shoots it until it burns and blows
// up, his aim never locking on to a passer-by; no click or release of the fire button, with bare fists or the pistol,
// makes him jump, and after a punch he walks on. The game runs in a child process on a game clock that steps only
// while the loop waits for its next frame, with models streamed in by the game's own streamer; the game thread
// decides the input a person would give from what the frame shows, the UI thread pushes it through SDL, and the
// frames are read back before their swap.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldEntity.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/widgets/HudWidgets.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/EAGLView.h"
#include "OS/IOSViewController.h"
#include "OS/OsGLContext.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/SampleWeapon.h"
#include "testkit/SampleWorld.h"
#include "tests/tools/FrameReadBack.h"
#include "tests/tools/SampleWorldChild.h"
#include "tests/tools/TestChild.h"
#include "tests/tools/ViewAim.h"

namespace sample_pistol_play {

constexpr const char* kChildVariable = "VRX_SAMPLE_PISTOL_PLAY_CHILD";
constexpr const char* kReport = "pistol: ";
// A hang guard on the scenario, in running frames (30 a second).
constexpr int32_t kLastFrame = 3600;
// The fire button of the click is down this many frames: a tenth of a second.
constexpr int32_t kClickFrames = 3;
// Frames the button is held to measure the fire rate.
constexpr int32_t kHoldFrames = 100;

// The leap a jump starts.
constexpr int32_t kLeapTask = 211;

enum Phase { kStart, kFistClick, kWalk, kArmed, kFaceCar, kClick, kHold, kBurn, kDone };

struct Play : SamplePlay<Phase>, SampleInput {
    CVehicleEntity* car = nullptr;
    int32_t lastClip = -1, lastTotal = -1;
    int32_t clickShots = 0;
    std::vector<int32_t> holdShotFrames;
    int32_t burnShots = 0;
    bool burning = false;
    int32_t carRolled = 0;
    // Frames with a leap under way while the fire button is clicked, held and let go (bare fists, then the pistol).
    int32_t fistLeaps = 0, pistolLeaps = 0;
    // Frames the pistol's aim is locked on to a ped instead of the car while he shoots at it.
    int32_t pedLockFrames = 0;
};
Play* g_play = nullptr;

void Report(const std::string& line) { PrintSampleReport(kReport, line); }

CPedEntity* Player() { return CPlayerRecord::ms_players[0].ped; }

bool Leaping()
{
    const CPedEntity* ped = Player();
    return ped && ped->mind && ped->mind->taskManager.FindCurrentTaskOfType(kLeapTask);
}

bool LockedOnPed()
{
    const CPedEntity* ped = Player();
    return ped && ped->target && ped->target->GetType() == ENTITY_TYPE_PED;
}

// ---- what the renderer draws of the pistol in his hand: its atomics' draws, counted through their callbacks ----

struct DrawCounts {
    std::atomic<int32_t> body{0};
    std::atomic<int32_t> flash{0};   // draws of the flash atomic while it shows (alpha above 0)
    SgAtomic* bodyAtomic = nullptr;
    SgAtomic* flashAtomic = nullptr;
    SgAtomicCallback bodyDraw = nullptr;
    SgAtomicCallback flashDraw = nullptr;
    float handGap = -1.0f;   // distance of the drawn pistol from his right hand
};
DrawCounts g_draws;

SgAtomic* CountBody(SgAtomic* atomic)
{
    g_draws.body++;
    if (CPedEntity* ped = Player())
        if (const SgMatrix* hand = ped->BoneMatrix(24)) {
            const SgMatrix* at = SgFrameGetWorldMatrix(SgClumpGetFrame(ped->weaponClump));
            g_draws.handGap = std::hypot(at->pos.x - hand->pos.x, at->pos.y - hand->pos.y, at->pos.z - hand->pos.z);
        }
    return g_draws.bodyDraw(atomic);
}

SgAtomic* CountFlash(SgAtomic* atomic)
{
    const SgGeometry* g = atomic->geometry;
    if (g && g->matList.count > 0 && g->matList.materials[0] && g->matList.materials[0]->colour.alpha > 0)
        g_draws.flash++;
    return g_draws.flashDraw(atomic);
}

// Wraps the draws of the atomics of the pistol in his hand (once it is there).
void WatchPistolDraws(CPedEntity* ped)
{
    SgClump* clump = ped->weaponClump;
    if (!clump || g_draws.bodyAtomic)
        return;
    SgFrameObject* flash = ped->muzzleFlashFrame ? GetFirstObject(ped->muzzleFlashFrame) : nullptr;
    for (SgLink* l = clump->atomics.next; l != &clump->atomics; l = l->next) {
        SgAtomic* a = SG_LINK_OWNER(l, SgAtomic, inClump);
        if (reinterpret_cast<SgFrameObject*>(a) == flash) {
            g_draws.flashAtomic = a;
            g_draws.flashDraw = a->renderCallback ? a->renderCallback : SgAtomicRender;
            a->renderCallback = CountFlash;
        } else if (!g_draws.bodyAtomic) {
            g_draws.bodyAtomic = a;
            g_draws.bodyDraw = a->renderCallback ? a->renderCallback : SgAtomicRender;
            a->renderCallback = CountBody;
        }
    }
}

// ---- the pictures: the HUD's weapon box read back just before a swap, on the thread that draws ----

std::mutex g_pictureLock;
std::string g_pictureWanted;
CWidgetRect g_pictureBox{};
std::map<std::string, int32_t> g_iconPixels;   // per label: pixels of the icon's gold in the weapon box

// The icon's gold: bright red and green, little blue.
bool IconGold(const uint8_t* p) { return p[0] > 170 && p[1] > 120 && p[2] < 120 && p[0] > p[2] + 90; }

void PictureHook()
{
    std::string label;
    CWidgetRect box;
    {
        std::lock_guard<std::mutex> hold(g_pictureLock);
        label.swap(g_pictureWanted);
        box = g_pictureBox;
    }
    const int32_t width = OsScreenWidth(), height = OsScreenHeight();
    if (label.empty() || width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> rgba = ReadShownFrame(width, height);
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::min(box.left, box.right)));
    const int32_t x1 = std::min(width - 1, static_cast<int32_t>(std::max(box.left, box.right)));
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::min(box.top, box.bottom)));
    const int32_t y1 = std::min(height - 1, static_cast<int32_t>(std::max(box.top, box.bottom)));
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; y++)
        for (int32_t x = x0; x <= x1; x++)
            n += IconGold(&rgba[(static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + x) * 4]);
    std::lock_guard<std::mutex> hold(g_pictureLock);
    g_iconPixels[label] = n;
}

// Asks for the weapon box of the frame drawn next.
void WantPicture(const std::string& label)
{
    auto* panel = static_cast<CPlayerInfoWidget*>(CTouchControls::GetWidget(CPlayerInfoWidget::kWidgetId));
    std::lock_guard<std::mutex> hold(g_pictureLock);
    g_pictureWanted = label;
    g_pictureBox = panel ? panel->infoBox : CWidgetRect{};
}

int32_t IconPixels(const std::string& label)
{
    std::lock_guard<std::mutex> hold(g_pictureLock);
    const auto it = g_iconPixels.find(label);
    return it == g_iconPixels.end() ? -1 : it->second;
}

// ---- a person's eye and hand: turn the view toward a point with the mouse, walk with the forward key ----

// Mouse motion that turns the view toward the errors.
void Steer(Play& p, float heading, float pitch)
{
    p.moveX = -view_aim::MousePixels(heading);
    p.moveY = -view_aim::MousePixels(pitch);
}

// The view while walking: the camera's look.
void LookToward(Play& p, const CVec3& at, float* heading)
{
    float pitch = 0.0f;
    view_aim::LookError(at, heading, &pitch);
    Steer(p, *heading, 0.0f);
}

// The crosshair's aim line toward the point, from where he shoots.
bool AimToward(Play& p, const CVec3& at, float* heading, float* pitch)
{
    if (!view_aim::CrosshairError(*Player(), at, heading, pitch))
        return false;
    Steer(p, *heading, *pitch);
    return true;
}

void CountRounds(Play& p, int32_t* fired)
{
    const CWeaponInstance& w = Player()->weapons[testkit::kSampleWeaponSlot];
    if (p.lastTotal >= 0 && w.ammoTotal < p.lastTotal)
        *fired += p.lastTotal - w.ammoTotal;
    p.lastTotal = w.ammoTotal;
    p.lastClip = w.ammoInClip;
}

// ---- the scenario ----

void Start(Play& p)
{
    CPedEntity* player = Player();
    p.car = CEntityPools::VehicleFromHandle(CScriptEngine::ReadGlobalInt(testkit::SampleMainScript().carVar));
    if (!player || !p.car || !SamplePistolPickupShown()) {
        if (p.phaseFrames > 300)
            Next(p, kDone);
        return;
    }
    if (p.HandToKeyboard(p.phaseFrames))
        return;
    if (p.phaseFrames == 40)
        WantPicture("unarmed");
    if (p.phaseFrames == 45)
        Next(p, kFistClick);
}

// A click of the fire button with bare fists: a punch, no jump when the button comes up, and he walks on after it.
void FistClick(Play& p)
{
    p.fire = p.phaseFrames >= 1 && p.phaseFrames <= kClickFrames;
    p.fistLeaps += Leaping() ? 1 : 0;
    if (p.phaseFrames >= 45)
        Next(p, kWalk);
}

void Walk(Play& p)
{
    CPedEntity* player = Player();
    const CVec3 pickup(testkit::kSamplePickup[0], testkit::kSamplePickup[1], testkit::kSamplePickup[2]);
    const CVec3 at = player->GetPosition();
    float heading = 0.0f;
    LookToward(p, pickup, &heading);
    const bool near = std::hypot(pickup.x - at.x, pickup.y - at.y) < 0.3f;
    p.forward = std::fabs(heading) < 0.35f && !near;
    const bool armed = player->currentSlot == testkit::kSampleWeaponSlot && player->weaponClump &&
                       player->weapons[testkit::kSampleWeaponSlot].weaponType == testkit::kSamplePickupType;
    if (armed || p.phaseFrames > 600) {
        p.forward = false;
        p.moveX = p.moveY = 0;
        p.lines["walked"] = std::string(armed ? "1" : "0") + " " + std::to_string(p.phaseFrames);
        Next(p, armed ? kArmed : kDone);
    }
}

void Armed(Play& p)
{
    CPedEntity* player = Player();
    WatchPistolDraws(player);
    if (p.phaseFrames == 30)
        WantPicture("armed");
    if (p.phaseFrames < 40)
        return;
    char line[96];
    std::snprintf(line, sizeof line, "%d %.3f", g_draws.body.load(), g_draws.handGap);
    p.lines["in hand"] = line;
    const CWeaponInstance& w = player->weapons[testkit::kSampleWeaponSlot];
    p.lastClip = w.ammoInClip;
    p.lastTotal = w.ammoTotal;
    p.lines["rounds"] = std::to_string(w.ammoInClip) + " " + std::to_string(w.ammoTotal);
    Next(p, kFaceCar);
}

// Turns to the car and walks toward it until it is a few metres off.
void FaceCar(Play& p)
{
    const CVec3 car = p.car->GetPosition();
    const CVec3 at = Player()->GetPosition();
    float heading = 0.0f;
    LookToward(p, car, &heading);
    const float distance = std::hypot(car.x - at.x, car.y - at.y);
    p.forward = std::fabs(heading) < 0.35f && distance > 8.0f;
    if ((std::fabs(heading) < 0.1f && distance <= 8.0f) || p.phaseFrames > 300) {
        p.forward = false;
        p.lines["facing"] = std::to_string(distance);
        Next(p, kClick);
    }
}

CVec3 CarMark(const Play& p) { return p.car->GetPosition() + CVec3(0.0f, 0.0f, 0.2f); }

void Click(Play& p)
{
    float heading = 0.0f, pitch = 0.0f;
    // The crosshair comes up with the first press; the click is short, the aim is kept on the car after it.
    p.fire = p.phaseFrames >= 1 && p.phaseFrames <= kClickFrames;
    if (p.phaseFrames > kClickFrames)
        AimToward(p, CarMark(p), &heading, &pitch);
    CountRounds(p, &p.clickShots);
    p.pistolLeaps += Leaping() ? 1 : 0;
    p.pedLockFrames += LockedOnPed() ? 1 : 0;
    if (p.phaseFrames < 45)
        return;
    p.lines["click"] = std::to_string(p.clickShots) + " " + std::to_string(g_draws.flash.load());
    Next(p, kHold);
}

void Hold(Play& p)
{
    float heading = 0.0f, pitch = 0.0f;
    p.fire = p.phaseFrames <= kHoldFrames;
    AimToward(p, CarMark(p), &heading, &pitch);
    int32_t fired = 0;
    CountRounds(p, &fired);
    p.pistolLeaps += Leaping() ? 1 : 0;
    p.pedLockFrames += LockedOnPed() ? 1 : 0;
    for (int32_t i = 0; i < fired; i++)
        p.holdShotFrames.push_back(p.phaseFrames);
    if (p.phaseFrames < kHoldFrames + 20)
        return;
    std::string frames;
    for (int32_t f : p.holdShotFrames)
        frames += " " + std::to_string(f);
    p.lines["hold"] = std::to_string(p.holdShotFrames.size()) + frames;
    p.lines["leaps"] = std::to_string(p.fistLeaps) + " " + std::to_string(p.pistolLeaps);
    Next(p, kBurn);
}

// Fires with the crosshair on the car until it burns, then watches it blow up.
void Burn(Play& p)
{
    CVehicleEntity* car = p.car;
    float heading = 0.0f, pitch = 0.0f;
    AimToward(p, CarMark(p), &heading, &pitch);
    CountRounds(p, &p.burnShots);
    p.pedLockFrames += LockedOnPed() ? 1 : 0;
    p.burning |= car->health < 250.0f;
    if (car->GetStatus() != VEHICLE_STATUS_WRECKED && car->m_matrix && car->m_matrix->up.z < 0.5f)
        p.carRolled = 1;
    // Fired while the crosshair is on the car; should the view swing away the button is let go until the car is in
    // the crosshair again.
    const bool onCar = std::fabs(heading) < 0.15f && std::fabs(pitch) < 0.15f;
    p.fire = onCar && !p.burning && car->GetStatus() != VEHICLE_STATUS_WRECKED;
    const CWeaponInstance& w = Player()->weapons[testkit::kSampleWeaponSlot];
    if (car->GetStatus() == VEHICLE_STATUS_WRECKED || p.phaseFrames > 1800 || (w.ammoTotal <= 0 && !p.burning)) {
        p.fire = false;
        char line[128];
        std::snprintf(line, sizeof line, "%d %d %d %d %.1f %d", p.burnShots, p.burning ? 1 : 0,
                      car->GetStatus() == VEHICLE_STATUS_WRECKED ? 1 : 0, p.carRolled, car->health, w.ammoTotal);
        p.lines["burn"] = line;
        p.lines["ped lock"] = std::to_string(p.pedLockFrames);
        Next(p, kDone);
    }
}

void Step(Play& p)
{
    switch (p.phase) {
    case kStart: Start(p); break;
    case kFistClick: FistClick(p); break;
    case kWalk: Walk(p); break;
    case kArmed: Armed(p); break;
    case kFaceCar: FaceCar(p); break;
    case kClick: Click(p); break;
    case kHold: Hold(p); break;
    case kBurn: Burn(p); break;
    case kDone: break;
    }
}

int32_t PlayRelay(int32_t code, void* argument) { return RelaySamplePlay(code, argument, g_play, Step, kLastFrame); }

// ---- the UI thread: the wanted input through SDL, to the view and the key handler as the host's loop hands it ----

bool HandOverInput()
{
    g_play->HandOver();
    return g_play->done.load();
}

int RunPlayChild()
{
    Play play;
    g_play = &play;
    SampleWorldHooks hooks;
    hooks.relay = PlayRelay;
    hooks.sleep = SampleStepSleep;
    hooks.timer = SampleStepTimer;
    hooks.done = HandOverInput;
    hooks.report = Report;
    OsSetOverlayHook(PictureHook);
    const bool finished = RunSampleWorld(hooks);
    OsSetOverlayHook(nullptr);
    g_play = nullptr;
    for (const auto& [key, value] : play.lines)
        Report(key + " " + value);
    Report("icon " + std::to_string(IconPixels("unarmed")) + " " + std::to_string(IconPixels("armed")));
    Report("frames " + std::to_string(play.frames));
    return finished ? 0 : 1;
}

const ::testing::Environment* const g_playChild =
    AddTestChildEntry(kChildVariable, [](const char*) { return RunPlayChild(); });

TEST(SamplePistolPlayTest, WalkedOntoThePistolItShowsAndShootsTheParkedCarToAWreckByKeysAndMouse)
{
    const ChildReport run = RunChildReport("pistol-play-child", kChildVariable, kReport);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << run.All();

    // Walked onto the pickup with the forward key and the mouse's view, he holds the pistol with the pickup's rounds.
    EXPECT_EQ(run.Find("walked").substr(0, 1), "1") << run.All();
    EXPECT_EQ(run.Find("rounds"), std::to_string(testkit::kSampleWeaponClip) + " 30") << run.All();
    // It is drawn every frame, at his right hand.
    int draws = 0;
    float gap = -1.0f;
    ASSERT_EQ(std::sscanf(run.Find("in hand").c_str(), "%d %f", &draws, &gap), 2) << run.All();
    EXPECT_GE(draws, 30) << run.All();
    EXPECT_GE(gap, 0.0f) << run.All();
    EXPECT_LT(gap, 0.01f) << run.All();
    // The HUD's weapon box shows the fist before and the pistol's gold icon after.
    int unarmed = -1, armed = -1;
    ASSERT_EQ(std::sscanf(run.Find("icon").c_str(), "%d %d", &unarmed, &armed), 2) << run.All();
    EXPECT_EQ(unarmed, 0) << run.All();
    EXPECT_GT(armed, 20) << run.All();

    // A tenth of a second on the fire button fires one round, with the gun flash in his hand.
    int clickShots = 0, flashDraws = 0;
    ASSERT_EQ(std::sscanf(run.Find("click").c_str(), "%d %d", &clickShots, &flashDraws), 2) << run.All();
    EXPECT_EQ(clickShots, 1) << run.All();
    EXPECT_GT(flashDraws, 0) << run.All();

    // Neither the punch's click nor the pistol's click and hold ends in a jump.
    EXPECT_EQ(run.Find("leaps"), "0 0") << run.All();

    // Held, it fires once a loop of the fire clip: every half second (15 frames), from the loop start (10 frames)
    // to its end (25).
    std::istringstream hold(run.Find("hold"));
    int count = 0;
    hold >> count;
    std::vector<int> at(static_cast<size_t>(std::max(count, 0)));
    for (int& f : at)
        hold >> f;
    ASSERT_GE(count, 6) << run.All();
    EXPECT_LE(at[0], 15) << run.All();
    for (size_t i = 1; i < at.size(); i++)
        EXPECT_NEAR(at[i] - at[i - 1], 15, 1) << run.All();

    // With the crosshair kept on the car he burns it and it blows up, with rounds of the pickup's to spare; the
    // hits push it without rolling it over.
    int shots = 0, burning = 0, wrecked = 0, rolled = 1, left = -1;
    float health = -1.0f;
    ASSERT_EQ(std::sscanf(run.Find("burn").c_str(), "%d %d %d %d %f %d", &shots, &burning, &wrecked, &rolled,
                          &health, &left),
              6)
        << run.All();
    EXPECT_EQ(burning, 1) << run.All();
    EXPECT_EQ(wrecked, 1) << run.All();
    EXPECT_EQ(rolled, 0) << run.All();
    // The aim never swings from the car to a passer-by or a driver on the street.
    EXPECT_EQ(run.Find("ped lock"), "0") << run.All();
    EXPECT_GE(left, 0) << run.All();
}

} // namespace sample_pistol_play
