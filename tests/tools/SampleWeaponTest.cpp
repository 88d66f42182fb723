// The sample world's weapon, played: the pistol pickup spins where it is placed, the player standing on it collects
// it, and its shots at the parked car draw their effects and hurt the car until it burns, explodes and is left a
// wreck. The game runs in a child process (the game thread starts once per process) on a game clock that steps only
// while the loop waits for its next frame; the child reports what it saw, the parent checks the reports.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedAimPose.h"
#include "Code/audio/ExplosionSoundEmitter.h"
#include "Code/audio/SoundList.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/render/GamePlugins.h"
#include "Code/scene/SgClump.h"
#include "Code/script/ScriptEngine.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxDefinitions.h"
#include "OS/OsThread.h"
#include "testkit/SampleWeapon.h"
#include "testkit/SampleWorld.h"
#include "tests/tools/SampleWorldChild.h"
#include "tests/tools/TestChild.h"

namespace sample_weapon {

constexpr const char* kChildVariable = "VRX_SAMPLE_WEAPON_CHILD";
constexpr const char* kReport = "weapon: ";
// A hang guard on the scenario, in running frames (30 a second): the car burns 5 s before it blows up.
constexpr int32_t kLastFrame = 3000;
constexpr float kShootDistance = 7.0f;
// Rounds that set the car on fire: each that meets the body takes the pistol's damage of its 1000, and it burns
// below 250; a round may meet a wheel instead, and the car may take other damage on the way (a hang guard stops at
// 60).
constexpr int32_t kShotsToBurn = 750 / testkit::kSampleWeaponDamage + 1;
constexpr int32_t kMostShots = 60;

enum Phase { kWatchPickup, kCollect, kShoot, kAfterBlast, kDone };

struct Play : SamplePlay<Phase> {
    // The pickup.
    int32_t slot = -1;
    float lastAngle = 0.0f;
    int32_t turnSamples = 0;
    float turned = 0.0f;
    // The shooting.
    CVehicleEntity* car = nullptr;
    int32_t shots = 0, flashes = 0, smokes = 0;
    float healthBefore = 0.0f, healthAfterFirst = -1.0f;
    bool burning = false, fireEffectSeen = false;
};
Play* g_play = nullptr;

void Report(const std::string& line) { PrintSampleReport(kReport, line); }

std::string Num(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", v);
    return buffer;
}

// Live effects of a blueprint, by name.
int32_t CountEffects(const char* name)
{
    const uint32_t key = NameKeyUpperCase(name);
    int32_t n = 0;
    for (CIntrusiveListNode* node = gFxCore.effects.head; node; node = node->next)
        if (const auto* e = reinterpret_cast<CFxEffectInstance*>(node); e->blueprint && e->blueprint->nameKey == key)
            n++;
    return n;
}

CVehicleEntity* ParkedCar()
{
    static const uint16_t carVar = testkit::SampleMainScript().carVar;
    return CEntityPools::VehicleFromHandle(CScriptEngine::ReadGlobalInt(carVar));
}

void WatchPickup(Play& p)
{
    if (p.slot < 0)
        for (int32_t i = 0; i < CPickupManager::kCount; i++)
            if (CPickupManager::ms_pickups[i].kind == 2 &&
                CPickupManager::ms_pickups[i].model == testkit::kSampleWeaponModelId)
                p.slot = i;
    if (p.slot < 0) {
        if (p.phaseFrames > 120)
            Next(p, kDone);
        return;
    }
    CPickup& pickup = CPickupManager::ms_pickups[p.slot];
    // Watched once its model is in: the model waits for the pistol's animation block.
    CObjectEntity* object = pickup.object;
    if (!object || !object->m_renderObject)
        return;
    const CPlacementMatrix& m = object->GetFullMatrix();
    const float angle = std::atan2(m.right.y, m.right.x);
    if (p.turnSamples == 0) {
        const CVec3 at = object->GetPosition();
        p.lines["pickup"] = std::to_string(object->m_modelIndex) + " " + (object->m_renderObject ? "1" : "0") + " " +
                            Num(at.x) + " " + Num(at.y) + " " + Num(at.z);
    } else {
        float step = angle - p.lastAngle;
        step = std::remainder(step, 2.0f * static_cast<float>(M_PI));
        p.turned += step;
    }
    p.lastAngle = angle;
    if (++p.turnSamples == 30) {
        p.lines["turn"] = Num(p.turned);
        CPedEntity* player = CPlayerRecord::ms_players[0].ped;
        if (player) {
            const CVec3 at = pickup.GetPosition();
            player->Teleport(at.x, at.y, 1.0f);
        }
        Next(p, kCollect);
    }
}

void Collect(Play& p)
{
    const CPickup& pickup = CPickupManager::ms_pickups[p.slot];
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    const bool taken = (pickup.flags & CPickup::kCollected) != 0;
    if (!taken && p.phaseFrames < 90)
        return;
    if (player) {
        p.lines["collected"] = std::string(taken ? "1" : "0") + " " + std::to_string(pickup.kind) + " " +
                               (pickup.object ? "1" : "0") + " " +
                               std::to_string(static_cast<int64_t>(pickup.timer) - CFrameClock::gameTimeMs);
    }
    if (!taken || !player) {
        Next(p, kDone);
        return;
    }
    // A few frames for the pending weapon to reach his hand.
    if (p.phaseFrames < 20)
        return;
    const CWeaponInstance& w = player->weapons[testkit::kSampleWeaponSlot];
    p.lines["weapon"] = std::to_string(w.weaponType) + " " + std::to_string(w.ammoTotal) + " " +
                        std::to_string(w.ammoInClip) + " " + std::to_string(player->currentSlot);
    p.car = ParkedCar();
    if (!p.car) {
        Next(p, kDone);
        return;
    }
    // He stands south of the car, facing it.
    const CVec3 carAt = p.car->GetPosition();
    player->Teleport(carAt.x, carAt.y - kShootDistance, 1.0f);
    player->heading = player->desiredHeading = 0.0f;
    player->ApplyHeading();
    p.healthBefore = p.car->health;
    Next(p, kShoot);
}

void Shoot(Play& p)
{
    CPedEntity* player = CPlayerRecord::ms_players[0].ped;
    CVehicleEntity* car = p.car;
    p.flashes = std::max(p.flashes, CountEffects("gunflash"));
    p.smokes = std::max(p.smokes, CountEffects("gunsmoke"));
    p.burning |= car->health < 250.0f;
    p.fireEffectSeen |= car->fireFx != nullptr && CountEffects("fire_car") > 0;
    if (car->GetStatus() == VEHICLE_STATUS_WRECKED) {
        Next(p, kAfterBlast);
        return;
    }
    if (p.shots >= kMostShots) {
        Next(p, kDone);
        return;
    }
    if (p.phaseFrames < 5 || p.burning)
        return;
    CWeaponInstance& weapon = player->weapons[testkit::kSampleWeaponSlot];
    // More rounds when his run out, as the pickup gives when it is back.
    if (weapon.ammoTotal <= 0 && weapon.state != CWeaponInstance::STATE_FIRING)
        player->ReceiveWeapon(testkit::kSamplePickupType, 30);
    if (weapon.state != CWeaponInstance::STATE_READY)
        return;
    // The sample world has no gun animations, whose fire event makes the gun task shoot; the shot is the one that
    // task fires from the hand when the ped's bones are not posed: from 0.7 above his centre, his arm on the target.
    const CVec3 source = player->GetPosition() + CVec3(0.0f, 0.0f, 0.7f);
    player->bodyPose.state |= CPedAimPose::STATE_ON_TARGET;
    if (weapon.Fire(player, &source, &source, car, nullptr, nullptr))
        p.shots++;
    if (p.shots == 1 && p.healthAfterFirst < 0.0f)
        p.healthAfterFirst = car->health;
}

void AfterBlast(Play& p)
{
    CVehicleEntity* car = p.car;
    // The explosion of the car and its sound.
    if (p.phaseFrames == 2) {
        int32_t blasts = 0;
        std::string kinds;
        for (const CExplosion& e : CExplosionManager::ms_explosions)
            if (e.active && e.victim == car) {
                blasts++;
                kinds += " " + std::to_string(e.kind);
            }
        p.lines["explosion"] = std::to_string(blasts) + kinds;
        p.lines["effects"] = std::to_string(CountEffects("explosion_medium")) + " " +
                             std::to_string(CountEffects("explosion_fuel_car"));
        int32_t sounds = 0;
        for (const CSoundInstance& s : CSoundList::Get().entries)
            if (s.emitter && dynamic_cast<const CExplosionSoundEmitter*>(s.emitter))
                sounds++;
        p.lines["blast sound"] = std::to_string(sounds);
    }
    if (p.phaseFrames < 60)
        return;
    uint16_t flags = 0;
    if (SgClump* clump = reinterpret_cast<SgClump*>(car->m_renderObject))
        if (SgAtomic* atomic = GetFirstAtomic(clump))
            flags = GetAtomicFlags(atomic);
    // 0x4000: the atomics' burnt look.
    p.lines["wreck"] = std::to_string(car->GetStatus()) + " " + Num(car->health) + " " +
                       ((flags & 0x4000) ? "1" : "0");
    Next(p, kDone);
}

void Step(Play& p)
{
    switch (p.phase) {
    case kWatchPickup: WatchPickup(p); break;
    case kCollect: Collect(p); break;
    case kShoot: Shoot(p); break;
    case kAfterBlast: AfterBlast(p); break;
    case kDone: break;
    }
}

int32_t WeaponRelay(int32_t code, void* argument)
{
    return RelaySamplePlay(code, argument, g_play, Step, kLastFrame, true);
}

int RunWeaponChild()
{
    Play play;
    g_play = &play;
    SampleWorldHooks hooks;
    hooks.relay = WeaponRelay;
    hooks.sleep = SampleStepSleep;
    hooks.timer = SampleStepTimer;
    hooks.done = [] { return g_play->done.load(); };
    hooks.report = Report;
    const bool finished = RunSampleWorld(hooks);
    g_play = nullptr;
    // The shooting's totals, as they stood when the play ended.
    if (play.done) {
        play.lines["shots"] = std::to_string(play.shots) + " " + std::to_string(play.flashes) + " " +
                              std::to_string(play.smokes);
        play.lines["car"] = Num(play.healthBefore) + " " + Num(play.healthAfterFirst) + " " +
                            (play.burning ? "1" : "0") + " " + (play.fireEffectSeen ? "1" : "0");
    }
    for (const auto& [key, value] : play.lines)
        Report(key + " " + value);
    Report("frames " + std::to_string(play.frames));
    return finished ? 0 : 1;
}

const ::testing::Environment* const g_weaponChild =
    AddTestChildEntry(kChildVariable, [](const char*) { return RunWeaponChild(); });

TEST(SampleWeaponTest, ThePickupSpinsIsCollectedAndItsShotsBurnTheParkedCarToAWreck)
{
    const ChildReport run = RunChildReport("weapon-child", kChildVariable, kReport);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status << run.All();

    // The pickup's object stands where it is placed, with the pistol's model, drawable.
    int model = 0, drawn = 0;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(run.Find("pickup").c_str(), "%d %d %f %f %f", &model, &drawn, &x, &y, &z), 5) << run.All();
    EXPECT_EQ(model, testkit::kSampleWeaponModelId);
    EXPECT_EQ(drawn, 1);
    EXPECT_NEAR(x, testkit::kSamplePickup[0], 0.2f);
    EXPECT_NEAR(y, testkit::kSamplePickup[1], 0.2f);
    EXPECT_NEAR(z, testkit::kSamplePickup[2], 0.2f);

    // Standing on it, the player takes it: a regenerating pickup hides and comes back 30 s later.
    int taken = 0, kind = 0, object = 1;
    long regen = 0;
    ASSERT_EQ(std::sscanf(run.Find("collected").c_str(), "%d %d %d %ld", &taken, &kind, &object, &regen), 4)
        << run.All();
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(object, 0);
    EXPECT_GT(regen, 28000);
    EXPECT_LE(regen, 30000);
    // The pistol in its slot with the pickup's default rounds and a full clip, in his hand (he was unarmed).
    int type = 0, total = 0, clip = 0, current = 0;
    ASSERT_EQ(std::sscanf(run.Find("weapon").c_str(), "%d %d %d %d", &type, &total, &clip, &current), 4)
        << run.All();
    EXPECT_EQ(type, testkit::kSamplePickupType);
    EXPECT_EQ(total, 30);
    EXPECT_EQ(clip, testkit::kSampleWeaponClip);
    EXPECT_EQ(current, testkit::kSampleWeaponSlot);

    // The pickup spun while he watched it: about one turn in 2048 ms, 29 frame steps of 33.336 ms.
    EXPECT_NEAR(std::atof(run.Find("turn").c_str()), 29 * 33.336f * 0.0030566407f, 0.2f) << run.All();

    // Every round went off, through the reloads, with its muzzle effects, until the car caught fire.
    int shots = 0, flashes = 0, smokes = 0;
    ASSERT_EQ(std::sscanf(run.Find("shots").c_str(), "%d %d %d", &shots, &flashes, &smokes), 3) << run.All();
    EXPECT_GE(shots, kShotsToBurn * 3 / 4) << run.All();
    EXPECT_LT(shots, kMostShots) << run.All();
    EXPECT_GT(smokes, 0);

    // The shots hit the car's body: the first takes 25, the last sets it on fire with its fire drawn.
    float before = 0, afterFirst = 0;
    int burning = 0, fire = 0;
    ASSERT_EQ(std::sscanf(run.Find("car").c_str(), "%f %f %d %d", &before, &afterFirst, &burning, &fire), 4)
        << run.All();
    EXPECT_FLOAT_EQ(before, 1000.0f);
    EXPECT_FLOAT_EQ(afterFirst, 1000.0f - testkit::kSampleWeaponDamage);
    EXPECT_EQ(burning, 1);
    EXPECT_EQ(fire, 1);

    // Burnt out, it blows up once as a car does, with its fireball, its fuel jets (one to three, each drawing an
    // effect a frame) and the blast's sound: three layers at the car and the distant pair.
    EXPECT_EQ(run.Find("explosion"), "1 4") << run.All();
    int medium = 0, fuel = 0;
    ASSERT_EQ(std::sscanf(run.Find("effects").c_str(), "%d %d", &medium, &fuel), 2) << run.All();
    EXPECT_EQ(medium, 1);
    EXPECT_GE(fuel, 1);
    EXPECT_EQ(run.Find("blast sound"), "5") << run.All();

    // It is left a wreck: no health, with the burnt look.
    int status = 0, burnt = 0;
    float health = -1;
    ASSERT_EQ(std::sscanf(run.Find("wreck").c_str(), "%d %f %d", &status, &health, &burnt), 3) << run.All();
    EXPECT_EQ(status, VEHICLE_STATUS_WRECKED);
    EXPECT_FLOAT_EQ(health, 0.0f);
    EXPECT_EQ(burnt, 1);
}

} // namespace sample_weapon
