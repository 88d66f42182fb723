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
#include "Code/audio/AudioDevice.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsFile.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/Headless.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/LoopbackSound.h"
#include "tests/tools/SampleWorldChild.h"
#include "tests/tools/TestChild.h"

// The street around the start of the sample world: the population puts walkers on the footpaths and cars with
// drivers on the roads, and they move. Each run is a child process (the game thread starts once per process) on a
// game clock that steps only while the game loop waits for its next frame, with a fixed random seed from the first
// running frame and model requests loaded before each frame, so two runs make the same street.

namespace {


constexpr const char* kChildVariable = "VRX_STREET_CHILD";
constexpr const char* kReport = "street: ";
constexpr int32_t kFrames = 600;          // 20 s of game time at the 30 frames a second the loop keeps
constexpr int32_t kSampleEvery = 30;
constexpr uint32_t kSeed = 20240611;

// A street ped or traffic car seen in one pool slot since a frame, from a place.
struct Tracked {
    bool live = false;
    int32_t since = 0;
    float x = 0, y = 0;
};

struct Street {
    std::mutex lock;
    int32_t runningFrames = 0;
    std::vector<Tracked> peds, cars;
    int32_t pedsMoved = 0, carsMoved = 0, pedsSeen = 0, carsSeen = 0, carsWithDrivers = 0;
    std::vector<std::string> faults;
    std::string finalPositions;
    // Read by the UI thread without the lock: it must never wait for a frame that waits for it.
    std::atomic<bool> done{false};
};
Street* g_street = nullptr;

// The buildings of the sample world (every instance but the ground tiles), with a margin: their footprints, the
// leaning block's widened by its lean.
bool InsideBuilding(float x, float y, std::string* which)
{
    const std::vector<testkit::SampleModel>& models = testkit::SampleWorldModels();
    for (const testkit::SampleInstance& in : testkit::SampleWorldInstances(testkit::kSampleSeed)) {
        if (in.model == 0)
            continue;
        const testkit::SampleModel& m = models[static_cast<size_t>(in.model)];
        const float h = in.headingDegrees * static_cast<float>(M_PI) / 180.0f;
        const float dx = x - in.x, dy = y - in.y;
        const float lx = dx * std::cos(h) + dy * std::sin(h), ly = -dx * std::sin(h) + dy * std::cos(h);
        const float lean = m.height * std::fabs(std::sin(in.tiltDegrees * static_cast<float>(M_PI) / 180.0f));
        constexpr float kMargin = 0.3f;
        if (std::fabs(lx) < m.halfX + kMargin && std::fabs(ly) < m.halfY + lean + kMargin) {
            *which = m.name;
            return true;
        }
    }
    return false;
}

// Street peds on foot and traffic cars: their slots followed frame by frame; places checked every sample frame.
void LookAtStreet(Street& s, bool sample)
{
    const CEntityPool* pedPool = CEntityPools::ms_pedPool;
    const CEntityPool* carPool = CEntityPools::ms_vehiclePool;
    s.peds.resize(static_cast<size_t>(pedPool->m_count));
    s.cars.resize(static_cast<size_t>(carPool->m_count));
    char line[160];
    auto follow = [&](Tracked& t, bool live, const CVec3& at, bool isPed, int32_t slot) {
        if (!live) {
            t.live = false;
            return;
        }
        if (!t.live) {
            t = {true, s.runningFrames, at.x, at.y};
            (isPed ? s.pedsSeen : s.carsSeen)++;
        }
        // A ped made this frame has not had its first step yet: its place is checked from the next sample on.
        if (!sample || (isPed && t.since == s.runningFrames))
            return;
        // Peds stand 1 m above the ground (the tiles' top is at 0); cars on their wheels.
        const float low = isPed ? 0.8f : 0.3f, high = isPed ? 1.3f : 1.5f;
        if (at.z < low || at.z > high) {
            std::snprintf(line, sizeof line, "%s %d at height %.2f at (%.1f, %.1f)", isPed ? "ped" : "car", slot,
                          at.z, at.x, at.y);
            s.faults.push_back(line);
        }
        std::string building;
        if (InsideBuilding(at.x, at.y, &building)) {
            std::snprintf(line, sizeof line, "%s %d inside %s at (%.1f, %.1f)", isPed ? "ped" : "car", slot,
                          building.c_str(), at.x, at.y);
            s.faults.push_back(line);
        }
    };
    for (int32_t i = 0; i < pedPool->m_count; i++) {
        const CPedEntity* ped =
            pedPool->IsInUse(i) ? static_cast<const CPedEntity*>(pedPool->Slot(i)) : nullptr;
        const bool street = ped && !ped->IsPlayerType() && !ped->IsInVehicle();
        follow(s.peds[static_cast<size_t>(i)], street, street ? ped->GetPosition() : CVec3(), true, i);
    }
    for (int32_t i = 0; i < carPool->m_count; i++) {
        const CVehicleEntity* car =
            carPool->IsInUse(i) ? static_cast<const CVehicleEntity*>(carPool->Slot(i)) : nullptr;
        const bool traffic = car && car->creationSource == 1;
        follow(s.cars[static_cast<size_t>(i)], traffic, traffic ? car->GetPosition() : CVec3(), false, i);
    }
}

// At the end: who moved at least 1 m over at least 2 s, the cars with drivers, and everyone's place.
void Conclude(Street& s)
{
    std::ostringstream places;
    places.setf(std::ios::fixed);
    places.precision(3);
    auto moved = [&](const Tracked& t, const CVec3& at) {
        return s.runningFrames - t.since >= 60 && std::hypot(at.x - t.x, at.y - t.y) >= 1.0f;
    };
    for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; i++)
        if (s.peds[static_cast<size_t>(i)].live) {
            const CVec3 at = static_cast<const CPedEntity*>(CEntityPools::ms_pedPool->Slot(i))->GetPosition();
            s.pedsMoved += moved(s.peds[static_cast<size_t>(i)], at) ? 1 : 0;
            places << " p" << i << "(" << at.x << "," << at.y << "," << at.z << ")";
        }
    for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; i++)
        if (s.cars[static_cast<size_t>(i)].live) {
            const CVehicleEntity* car = static_cast<const CVehicleEntity*>(CEntityPools::ms_vehiclePool->Slot(i));
            const CVec3 at = car->GetPosition();
            s.carsMoved += moved(s.cars[static_cast<size_t>(i)], at) ? 1 : 0;
            s.carsWithDrivers += car->driver ? 1 : 0;
            places << " c" << i << "(" << at.x << "," << at.y << "," << at.z << ")";
        }
    s.finalPositions = places.str();
}

int32_t StreetRelay(int32_t code, void* argument)
{
    Street* s = g_street;
    const bool running = code == 26 && s && CGameFlow::state == CGameFlow::kRunning;
    if (running) {
        std::lock_guard<std::mutex> hold(s->lock);
        if (s->runningFrames == 0)
            GameRandomSeed(kSeed);
        // What the last frame asked the streamer and the bank loader for is there before this one, however busy the
        // machine is (the sounds draw on the game's random numbers too).
        CResourceStreamer::LoadRequestedNow(false);
        while (CAudioDevice::bankLoader && CSoundBankLoader::PendingCount() > 0) {
            CAudioDevice::bankLoader->Update();
            OsSleepMicroseconds(100);
        }
    }
    const int32_t answer = RelayAppEvent(code, argument);
    if (running) {
        // A frame's worth of sound, so that sounds end after the same frames in every run.
        loopback_sound::Render(735);
        std::lock_guard<std::mutex> hold(s->lock);
        if (!s->done) {
            s->runningFrames++;
            LookAtStreet(*s, s->runningFrames % kSampleEvery == 0);
            if (s->runningFrames == kFrames) {
                Conclude(*s);
                s->done = true;
            }
        }
    }
    return answer;
}

void Report(const std::string& line)
{
    std::fprintf(stdout, "%s%s\n", kReport, line.c_str());
    std::fflush(stdout);
}

// The child: the sample world from start-up to 20 s of running game, then the quit; its findings on stdout.
int RunStreet()
{
    Street street;
    g_street = &street;
    SampleWorldHooks hooks;
    hooks.relay = StreetRelay;
    hooks.sleep = SampleStepSleep;
    hooks.timer = SampleStepTimer;
    hooks.done = [] { return g_street->done.load(); };
    hooks.report = Report;
    loopback_sound::Use();
    const bool finished = RunSampleWorld(hooks);
    loopback_sound::Release();
    g_street = nullptr;
    Report("frames " + std::to_string(street.runningFrames));
    if (!finished)
        return 1;
    Report("peds " + std::to_string(street.pedsSeen) + " " + std::to_string(street.pedsMoved));
    Report("cars " + std::to_string(street.carsSeen) + " " + std::to_string(street.carsMoved) + " " +
           std::to_string(street.carsWithDrivers));
    for (const std::string& f : street.faults)
        Report("fault " + f);
    Report("places" + street.finalPositions);
    return 0;
}

const ::testing::Environment* const g_streetChild =
    AddTestChildEntry(kChildVariable, [](const char*) { return RunStreet(); });

ChildReport RunChild() { return RunChildReport("street-child", kChildVariable, kReport); }

TEST(StreetTest, WalkersAndTrafficAppearMoveAndRepeatOnTheSameSeed)
{
    const ChildReport first = RunChild();
    ASSERT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0)
        << "status " << first.status << first.All();
    ASSERT_EQ(first.Find("frames"), std::to_string(kFrames)) << first.All();

    int pedsSeen = 0, pedsMoved = 0, carsSeen = 0, carsMoved = 0, drivers = 0;
    ASSERT_EQ(std::sscanf(first.Find("peds").c_str(), "%d %d", &pedsSeen, &pedsMoved), 2) << first.All();
    ASSERT_EQ(std::sscanf(first.Find("cars").c_str(), "%d %d %d", &carsSeen, &carsMoved, &drivers), 3)
        << first.All();
    EXPECT_GE(pedsMoved, 1) << "no street ped walked" << first.All();
    EXPECT_GE(carsMoved, 1) << "no traffic car drove" << first.All();
    EXPECT_GE(drivers, 1) << "no traffic car has a driver" << first.All();
    for (const std::string& l : first.lines)
        EXPECT_NE(l.rfind("fault ", 0), 0u) << l;

    // The same seed and the same frames make the same street.
    const ChildReport second = RunChild();
    ASSERT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 0)
        << "status " << second.status << second.All();
    EXPECT_FALSE(first.Find("places").empty());
    EXPECT_EQ(first.Find("places"), second.Find("places"));
}

} // namespace
