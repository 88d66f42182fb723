// The sample world's pistol fired as a person fires it: the player holds it, stands before the parked car facing
// it, touches the keyboard and holds the fire button the keyboard mapping gives; the gun task plays the pistol's fire
// clip and shoots at its fire time. The game runs in a child process on a game clock that steps only while the loop
// waits for its next frame; the child reports what it saw, the parent checks the reports.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/SgClump.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxDefinitions.h"
#include "OS/EAGLView.h"
#include "OS/IOSViewController.h"
#include "OS/OsApplication.h"
#include "OS/OsThread.h"
#include "testkit/SampleGunAnims.h"
#include "testkit/SampleWeapon.h"
#include "testkit/SampleWorld.h"
#include "tests/tools/SampleWorldChild.h"
#include "tests/tools/TestChild.h"

namespace sample_gun_keys {

constexpr const char* kChildVariable = "VRX_SAMPLE_GUN_KEYS_CHILD";
constexpr const char* kReport = "gunkeys: ";
// A hang guard on the scenario, in running frames (30 a second).
constexpr int32_t kLastFrame = 900;
// He stands this far south of the parked car.
constexpr float kShootDistance = 6.0f;
// The fire button held this many frames: a few loops of the fire clip.
constexpr int32_t kHoldFrames = 90;
// The frame of the hold phase the button goes down on.
constexpr int32_t kPressAt = 6;

enum Phase { kArm, kWaitBlock, kHold, kAfter, kDone };

struct Play : SamplePlay<Phase> {
    CVehicleEntity* car = nullptr;
    int32_t clipBefore = -1, totalBefore = -1;
    int32_t flashes = 0, smokes = 0;
    bool fireClip = false;
    // Pushed by the UI thread: 1 and 2 the fire button down and up, 3 and 4 a key with no binding down and up.
    std::atomic<int32_t> button{0};
};
Play* g_play = nullptr;

void Report(const std::string& line) { PrintSampleReport(kReport, line); }

int32_t CountEffects(const char* name)
{
    const uint32_t key = NameKeyUpperCase(name);
    int32_t n = 0;
    for (CIntrusiveListNode* node = gFxCore.effects.head; node; node = node->next)
        if (const auto* e = reinterpret_cast<CFxEffectInstance*>(node); e->blueprint && e->blueprint->nameKey == key)
            n++;
    return n;
}

void Arm(Play& p)
{
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    p.car = CEntityPools::VehicleFromHandle(CScriptEngine::ReadGlobalInt(testkit::SampleMainScript().carVar));
    if (!player || !p.car) {
        if (p.phaseFrames > 150)
            Next(p, kDone);
        return;
    }
    // The pistol through the ped's weapon call, chosen for his hand as an unarmed player's pickup chooses it; then
    // he stands south of the car, facing it.
    player->ReceiveWeapon(testkit::kSamplePickupType, 30);
    if (player->playerData)
        player->playerData->chosenWeaponSlot =
            static_cast<int8_t>(CPedEntity::SlotForWeaponType(testkit::kSamplePickupType));
    const CVec3 carAt = p.car->GetPosition();
    player->Teleport(carAt.x, carAt.y - kShootDistance, 1.0f);
    player->heading = player->desiredHeading = 0.0f;
    player->ApplyHeading();
    Next(p, kWaitBlock);
}

void WaitBlock(Play& p)
{
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    const CAnimBlock* block = CAnimLibrary::FindBlock(testkit::kSampleGunBlock);
    const bool loaded = block && block->loaded;
    const bool inHand = player->currentSlot == testkit::kSampleWeaponSlot;
    if ((!loaded || !inHand || p.phaseFrames < 30) && p.phaseFrames < 300)
        return;
    p.lines["ready"] = std::string(block ? "1" : "0") + " " + (loaded ? "1" : "0") + " " + (inHand ? "1" : "0");
    const CWeaponInstance& w = player->weapons[testkit::kSampleWeaponSlot];
    p.clipBefore = w.ammoInClip;
    p.totalBefore = w.ammoTotal;
    Next(p, kHold);
}

void Watch(Play& p)
{
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    p.flashes = std::max(p.flashes, CountEffects("gunflash"));
    p.smokes = std::max(p.smokes, CountEffects("gunsmoke"));
    if (SgClump* clump = reinterpret_cast<SgClump*>(player->m_renderObject))
        if (const CAnimBlendAssociation* a = AnimClumpGetAssociation(clump, 224))
            p.fireClip |= a->clip && a->blendAmount > 0.0f;
}

void Hold(Play& p)
{
    Watch(p);
    // A key first: the keyboard takes the controls over from the touch screen, as for a person who reaches for it.
    if (p.phaseFrames == 1)
        p.button = 3;
    else if (p.phaseFrames == 3)
        p.button = 4;
    else if (p.phaseFrames == kPressAt)
        p.button = 1;
    if (p.phaseFrames < kPressAt + kHoldFrames)
        return;
    p.button = 2;
    Next(p, kAfter);
}

void After(Play& p)
{
    Watch(p);
    if (p.phaseFrames < 30)
        return;
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    const CWeaponInstance& w = player->weapons[testkit::kSampleWeaponSlot];
    p.lines["ammo"] = std::to_string(p.clipBefore) + " " + std::to_string(p.totalBefore) + " " +
                      std::to_string(w.ammoInClip) + " " + std::to_string(w.ammoTotal);
    p.lines["effects"] = std::to_string(p.flashes) + " " + std::to_string(p.smokes) + " " + (p.fireClip ? "1" : "0");
    Next(p, kDone);
}

void Step(Play& p)
{
    switch (p.phase) {
    case kArm: Arm(p); break;
    case kWaitBlock: WaitBlock(p); break;
    case kHold: Hold(p); break;
    case kAfter: After(p); break;
    case kDone: break;
    }
}

int32_t GunRelay(int32_t code, void* argument)
{
    return RelaySamplePlay(code, argument, g_play, Step, kLastFrame, true);
}

int RunGunChild()
{
    Play play;
    g_play = &play;
    SampleWorldHooks hooks;
    hooks.relay = GunRelay;
    hooks.sleep = SampleStepSleep;
    hooks.timer = SampleStepTimer;
    hooks.done = [] {
        if (const int32_t b = g_play->button.exchange(0); b == 1 || b == 2)
            PushSampleFireButton(b == 1);
        else if (b)
            PushSampleKey(SDL_SCANCODE_P, b == 3);
        DispatchSampleEvents();
        return g_play->done.load();
    };
    hooks.report = Report;
    const bool finished = RunSampleWorld(hooks);
    g_play = nullptr;
    for (const auto& [key, value] : play.lines)
        Report(key + " " + value);
    Report("frames " + std::to_string(play.frames));
    return finished ? 0 : 1;
}

const ::testing::Environment* const g_gunChild =
    AddTestChildEntry(kChildVariable, [](const char*) { return RunGunChild(); });

TEST(SampleGunKeysTest, TheFireButtonFiresThePistolThroughItsFireClipWithItsEffects)
{
    const ChildReport run = RunChildReport("gun-keys-child", kChildVariable, kReport);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << run.All();

    // The pistol's animation block came in with its model, and the pistol is in his hand.
    EXPECT_EQ(run.Find("ready"), "1 1 1") << run.All();
    // Holding the button fired rounds from the clip, through the fire clip, with the muzzle's flash and smoke.
    int clipBefore = 0, totalBefore = 0, clipAfter = 0, totalAfter = 0;
    ASSERT_EQ(std::sscanf(run.Find("ammo").c_str(), "%d %d %d %d", &clipBefore, &totalBefore, &clipAfter,
                          &totalAfter),
              4)
        << run.All();
    EXPECT_EQ(clipBefore, testkit::kSampleWeaponClip);
    EXPECT_LT(clipAfter, clipBefore) << run.All();
    EXPECT_EQ(totalBefore - totalAfter, clipBefore - clipAfter) << run.All();
    int flashes = 0, smokes = 0, fireClip = 0;
    ASSERT_EQ(std::sscanf(run.Find("effects").c_str(), "%d %d %d", &flashes, &smokes, &fireClip), 3) << run.All();
    EXPECT_EQ(fireClip, 1) << run.All();
    EXPECT_GT(flashes + smokes, 0) << run.All();
}

} // namespace sample_gun_keys
