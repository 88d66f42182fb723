/*
 * Drives the CTaskComplexProzzy task by hand against a small world of one client ped, one
 * prostitute ped and a car, and checks the decisions it returns. Tests either call a decision
 * method once on a prepared state, or step SuperviseChild frame by frame while a controlled clock
 * advances. The children are inert leaves that only carry a type number, so the outcome comes from
 * the parent task. Player record, cheat flag, input slot, brief queue and game mode are shared
 * statics, so setup puts them in a known state and teardown resets them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameRandom.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/ai/PedMind.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/ProstituteTasks.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/VehicleEntity.h"
#include "AttackTestSetup.h"
#include "TaskTestTasks.h"
#include "testkit/InputFakes.h"
#include "testkit/TaskTestWorld.h"
#include "Code/audio/PedVoiceEmitter.h"

namespace {

using testkit::TaskTestWorld;
using Prozzy = CTaskComplexProzzy;

constexpr int32_t kFreeServiceCheat = 98;
constexpr int32_t kVibrationRow = 29;   // "MOB_VIB"

// Builds a state in which the client qualifies: he drives an upright car with free seats, has 100
// money, and she stands 3.0 away. Each test then spoils or advances one part of it. The player
// record and the car point into members of this fixture, so those links have to be cut before the
// fixture is destroyed.
class ProstituteTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        // The frame arithmetic in the tests rests on this step giving 20 ms a frame, for example
        // 200 frames reaching 3980 ms.
        TaskTestWorld::SetTimeStep(1.0f);
        // Holds the money and must be read before the 100 below is written, because TearDown puts
        // it back. SetUp may run several times within one test, so each run has to find the
        // restored value.
        savedRecord = CPlayerRecord::ms_players[0].money;
        CPlayerRecord::ms_players[0].playerData = CPlayerData{};
        CPlayerRecord::ms_players[0].playerData.wanted = &wanted;
        CPlayerRecord::ms_players[0].money = 100;
        client = world.AddPed(0, false);
        client->playerData = &CPlayerRecord::ms_players[0].playerData;
        client->health = 50.0f;
        CPlayerRecord::ms_players[0].ped = client;
        CPlayerRecord::currentPlayer = 0;
        car = new CVehicleEntity;
        handling = CCarHandling{};
        car->handling = &handling;
        car->maxPassengers = 3;
        car->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
        client->Teleport(0.0f, 0.0f, 0.0f);
        SeatDriver(client, car);
        prostitute = world.AddPed(22, false);
        prostitute->Teleport(3.0f, 0.0f, 0.0f);
        // ClientCanDoBusiness turns him down without this leaf, as the "not driving" row shows by
        // deleting his tasks.
        client->mind->taskManager.AssignPrimary(new TestLeaf(-1, true, 709), 3);   // driving
        CScreenMessages::ClearBriefs();
        CCheatCodes::flags[kFreeServiceCheat] = 0;
        CGameApp::gameMode = 0;
        // A fixed seed makes the tests with random outcomes repeat the same sequence on each run.
        GameRandomSeed(7);
    }
    void TearDown() override
    {
        // The task goes first, while the peds, the car and the player data it works on still
        // exist.
        task.reset();
        client->mind->taskManager.DeleteAll();
        CPlayerData& data = CPlayerRecord::ms_players[0].playerData;
        // Tracked references are released while they still hold their peds; the whole CPlayerData
        // is overwritten further down, which would otherwise drop them while still registered.
        UntrackRef(data.currentProstitute);
        UntrackRef(data.lastProstitute);
        // Both peds leave before the car is deleted, so neither keeps a pointer to a destroyed
        // vehicle.
        LeaveVehicle(client);
        LeaveVehicle(prostitute);
        car->driver = nullptr;
        car->passengers[0] = nullptr;
        car->passengerCount = 0;
        delete car;
        CInputDevices::Shutdown();
        CScreenMessages::ClearBriefs();
        CCheatCodes::flags[kFreeServiceCheat] = 0;
        CGameApp::gameMode = 0;
        client->playerData = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[0].playerData = CPlayerData{};
        CPlayerRecord::ms_players[0].money = savedRecord;
    }
    // Puts a fresh device in slot 0 with no mapping held, so input from an earlier row or try
    // can't leak into the next. Tests never free the device; it is left to
    // CInputDevices::Shutdown, called here and in TearDown.
    testkit::FakeInputDevice* Device()
    {
        CInputDevices::Shutdown();
        auto* d = new testkit::FakeInputDevice(1);
        CInputDevices::handler[0] = d;
        return d;
    }
    // The business, with the child of the type standing in for the real step.
    Prozzy& Start(int32_t childType)
    {
        // Replacing the task deletes the previous one, so a reference from an earlier Start call
        // must not be used after this.
        task.reset(new Prozzy(client));
        task->SetChild(new TestLeaf(-1, true, childType));
        return *task;
    }
    // She sits in the car beside him.
    void Seat()
    {
        // The link is set from both sides by hand: her vehicle and flag, and the car's seat and
        // count. A count without her in the seat reads as a stranger riding along. The teleport
        // also brings her back within range after a test has moved her away.
        prostitute->SetVehicle(car);
        prostitute->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        car->passengers[0] = prostitute;
        car->passengerCount = 1;
        prostitute->Teleport(0.5f, 0.0f, 0.0f);
    }
    // Frames of supervision with the clock running.
    void Ride(Prozzy& p, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            // The clock moves after the call, so the first frame runs at the current time and n
            // frames span n - 1 steps: 200 frames end at 199 * 20 = 3980 ms.
            CTask* next = p.SuperviseChild(prostitute);
            // A different task, or null, replaces the child so that the next frame supervises the
            // new one. Tests calling SuperviseChild directly don't do this and must delete a new
            // task themselves.
            if (next != p.child)
                p.SetChild(next);
            TaskTestWorld::SetTime(TaskTestWorld::Time() + TaskTestWorld::FrameMs());
        }
    }
    // Empties her scanner so that a bystander from an earlier stage can't count as a crowd or as
    // police later in the same test.
    void ClearScanner()
    {
        for (CWorldEntity*& slot : prostitute->mind->pedScanner.entities)
            UntrackRef(slot);
    }
    // Rides until the service runs.
    void StartService(Prozzy& p)
    {
        Seat();
        p.waiting = true;
        // The quiet starts on the first frame and reaches 4000 ms on frame 201, so nine further
        // frames of service have run when this returns, about 180 ms.
        Ride(p, 210);   // 4000 ms of quiet, and a little more
        // A failed assertion here leaves only this helper; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(p.inService);
    }
    // Returns the keys in queue order and skips slots without text, so comparing the whole vector
    // catches missing, extra and reordered messages.
    static std::vector<std::string> Briefs()
    {
        std::vector<std::string> keys;
        for (const CScreenMessage& m : CScreenMessages::briefs)
            if (m.text)
                keys.emplace_back(m.key);
        return keys;
    }
    // Writes the ped straight into her scanner instead of waiting for a scan to find it. It takes
    // the first empty slot; with none free the ped exists in the world but she doesn't notice it.
    CPedEntity* AddBystander(int32_t type, float x)
    {
        CPedEntity* other = world.AddPed(type, false);
        other->Teleport(x, 0.0f, 0.0f);
        for (CWorldEntity*& slot : prostitute->mind->pedScanner.entities)
            if (!slot) {
                TrackRef(slot, other);
                break;
            }
        return other;
    }

    TaskTestWorld world;
    CPedEntity* client = nullptr;
    CPedEntity* prostitute = nullptr;
    CVehicleEntity* car = nullptr;
    CCarHandling handling{};
    CWantedState wanted{};
    int32_t savedRecord = 0;
    // Declared last so that it is destroyed first, even if TearDown didn't get to reset it.
    std::unique_ptr<Prozzy> task;   // deleted before the peds go
};

// Each row changes one condition of the qualifying setup, so a failing row points at the check
// concerned. The distance limit is inclusive: 10.0 passes and 10.1 doesn't, tried along different
// axes.
TEST_F(ProstituteTest, ClientQualifiesOnlyInAPlainCarHeDrivesAlone)
{
    struct Row {
        const char* what;
        std::function<void(ProstituteTest&)> change;
        bool qualifies;
    } rows[] = {
        {"as set up", [](ProstituteTest&) {}, true},
        {"she rides along", [](ProstituteTest& t) { t.Seat(); }, true},
        {"exactly 10.0 away", [](ProstituteTest& t) { t.prostitute->Teleport(10.0f, 0.0f, 0.0f); }, true},
        {"being arrested", [](ProstituteTest& t) { t.client->SetPedFlag(PED_FLAG_BEING_ARRESTED, true); }, false},
        {"not the current player", [](ProstituteTest&) { CPlayerRecord::ms_players[0].ped = nullptr; }, false},
        {"another prostitute's client",
         [](ProstituteTest& t) { TrackRef(CPlayerRecord::ms_players[0].playerData.currentProstitute, t.client); },
         false},
        {"not a car of category 1", [](ProstituteTest& t) { t.handling.modelFlags = 1u << 16; }, false},
        {"seats like a motorbike", [](ProstituteTest& t) { t.handling.modelFlags = 0x200; }, false},
        {"no passenger seat", [](ProstituteTest& t) { t.car->maxPassengers = 0; }, false},
        {"overturned", [](ProstituteTest& t) { t.car->GetFullMatrix().up = CVec3(0.0f, 0.0f, -1.0f); }, false},
        {"on its side", [](ProstituteTest& t) { t.car->GetFullMatrix().right = CVec3(0.0f, 0.0f, 1.0f); }, false},
        {"not driving", [](ProstituteTest& t) { t.client->mind->taskManager.DeleteAll(); }, false},
        {"not the driver", [](ProstituteTest& t) { t.car->driver = nullptr; }, false},
        {"someone else rides along",
         [](ProstituteTest& t) {
             // Only the count is raised and the seat stays without her, which sets this row apart
             // from "she rides along".
             t.car->passengerCount = 1;
         },
         false},
        {"more than 10.0 away", [](ProstituteTest& t) { t.prostitute->Teleport(0.0f, 10.1f, 0.0f); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Rebuilds the world state for each row. The order fits the framework's own calls: its
        // SetUp is undone by the first TearDown here, and its final TearDown undoes the last
        // SetUp.
        TearDown();
        SetUp();
        r.change(*this);
        EXPECT_EQ(Prozzy::ClientCanDoBusiness(prostitute, client), r.qualifies);
    }
}

TEST_F(ProstituteTest, FirstStepWalksToTheNearerFrontDoorAndMarksTheClient)
{
    Prozzy p(client);
    // The returned walk isn't attached to the task, so the test owns it and deletes it below.
    CTask* walk = p.MakeFirstChild(prostitute);
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->GetTypeId(), 907);
    delete walk;
    EXPECT_EQ(CPlayerRecord::ms_players[0].playerData.currentProstitute, prostitute);
    EXPECT_EQ(CPlayerRecord::ms_players[0].playerData.lastProstitute, prostitute);

    // A client that no longer qualifies gets no walk.
    car->driver = nullptr;
    // The player data still names her as the current prostitute, so the refusal comes from the
    // missing driver and not from a rival. The refusal shows twice: no child, and finish set.
    Prozzy refused(client);
    EXPECT_EQ(refused.MakeFirstChild(prostitute), nullptr);
    EXPECT_TRUE(refused.finish);
}

// Getting in needs a yes and at least 20 money, or the cheat. With 19 the child becomes null and
// two briefs appear, yet finish stays false. A no keeps the running offer (203) as child and only
// sets finish, so the type number alone can't tell it from no answer.
TEST_F(ProstituteTest, AnswerAndMoneyDecideWhetherSheGetsIn)
{
    struct Row {
        const char* what;
        int32_t answer;   // mapping held
        int32_t money;
        bool cheat;
        int32_t next;     // child type, -1 none
        std::vector<std::string> briefs;
        bool finish;
    } rows[] = {
        {"yes with 20", MAPPING_ACCEPT, 20, false, 700, {}, false},
        {"yes with 19", MAPPING_ACCEPT, 19, false, -1, {"PROS_06", "PROS_09"}, false},
        {"yes with nothing under the cheat", MAPPING_ACCEPT, 0, true, 700, {}, false},
        {"no", MAPPING_CANCEL, 100, false, 203, {}, true},
        {"no answer yet", -1, 100, false, 203, {}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CScreenMessages::ClearBriefs();
        CPlayerRecord::ms_players[0].money = r.money;
        CCheatCodes::flags[kFreeServiceCheat] = r.cheat ? 1 : 0;
        testkit::FakeInputDevice* device = Device();
        if (r.answer >= 0)
            device->down[r.answer] = 1.0f;
        Prozzy& p = Start(203);
        CTask* next = p.SuperviseChild(prostitute);
        EXPECT_EQ(next ? next->GetTypeId() : -1, r.next);
        // The task owns its current child; deleting that one here would free it twice. Only a
        // newly made child belongs to the test.
        if (next != p.child)
            delete next;
        EXPECT_EQ(Briefs(), r.briefs);
        EXPECT_EQ(p.finish, r.finish);
    }
    // An offer that timed out without a yes ends the business.
    Prozzy& p = Start(203);
    EXPECT_EQ(p.MakeNextChild(prostitute), nullptr);
}

TEST_F(ProstituteTest, ServiceStartsAfterFourQuietSecondsWithoutACrowd)
{
    Prozzy& p = Start(725);
    Seat();
    p.waiting = true;
    Ride(p, 200);   // 3980 ms
    EXPECT_FALSE(p.inService);
    // Frame 201 reaches 4000 ms and starts the service, and frame 202 takes the first 20 ms off,
    // hence kServiceMs - 20 below.
    Ride(p, 2);
    EXPECT_TRUE(p.inService);
    EXPECT_EQ(p.serviceTime, Prozzy::kServiceMs - 20);
    EXPECT_EQ(Briefs(), std::vector<std::string>{"PROS_02"});

    // With somebody within 20 she warns once and waits.
    CScreenMessages::ClearBriefs();
    Prozzy& q = Start(725);
    q.waiting = true;
    AddBystander(4, 18.0f);
    // She sits at 0.5, so the bystander is 17.5 away. The 300 frames last about 6 seconds, well
    // past the 4 needed, and the brief must still appear just once.
    Ride(q, 300);
    EXPECT_FALSE(q.inService);
    EXPECT_EQ(Briefs(), std::vector<std::string>{"PROS_01"});

    // A moving car keeps the quiet from starting.
    ClearScanner();
    CScreenMessages::ClearBriefs();
    Prozzy& r = Start(725);
    r.waiting = true;
    car->moveSpeed = CVec3(0.02f, 0.0f, 0.0f);   // 1.0 a second
    Ride(r, 300);
    EXPECT_FALSE(r.inService);
}

// Payments fall on whole seconds of service, so the frame counts are chosen to land between them:
// about 180 ms have run after StartService, 2180 after 100 more frames, then 3200 and 4220 after
// 51 each. That gives two payments, then one, then the last.
TEST_F(ProstituteTest, EachPaidSecondCostsTwoAndHealsTwoUntilDisturbed)
{
    Prozzy& p = Start(725);
    StartService(p);
    const float health = client->health;
    const int32_t money = CPlayerRecord::ms_players[0].money;
    Ride(p, 100);   // two seconds of service
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, money - 4);
    EXPECT_EQ(prostitute->money, 2);
    EXPECT_EQ(client->health, health + 4.0f);

    // Disturbed once, the service still costs but heals no more.
    p.disturbed = true;
    Ride(p, 51);
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, money - 6);
    EXPECT_EQ(client->health, health + 4.0f);

    // With less than 2 left the service ends at the next payment.
    CPlayerRecord::ms_players[0].money = 1;
    CScreenMessages::ClearBriefs();
    Ride(p, 51);
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 0);
    EXPECT_TRUE(p.finish);
    EXPECT_EQ(p.serviceTime, 0);
    EXPECT_EQ(Briefs(), (std::vector<std::string>{"PROS_06", "PROS_09"}));
}

// The player starts with nothing, which would end a paid service at its first payment. Here the
// same second adds 2 and the service goes on.
TEST_F(ProstituteTest, UnderTheCheatTheServicePaysThePlayer)
{
    CCheatCodes::flags[kFreeServiceCheat] = 1;
    CPlayerRecord::ms_players[0].money = 0;
    Prozzy& p = Start(725);
    StartService(p);
    Ride(p, 51);
    EXPECT_EQ(CPlayerRecord::ms_players[0].money, 2);
    EXPECT_FALSE(p.finish);
}

TEST_F(ProstituteTest, PoliceWithAClearLineRaiseTheWantedLevelOnlyFromZero)
{
    for (int32_t level : {0, 2}) {
        SCOPED_TRACE(level);
        wanted.level = level;
        Prozzy& p = Start(725);
        StartService(p);
        AddBystander(6, 15.0f);
        // Lets the next scan fall due at once, so two frames are enough to see the reaction.
        p.nextScan = 0;
        Ride(p, 2);
        EXPECT_EQ(wanted.level, level == 0 ? 1 : 2);
        // The service breaks off only when the level was raised from 0; at level 2 both the level
        // and the service stay as they were.
        EXPECT_EQ(p.inService, level != 0);
        // The officer stands within the 20 that counts as a crowd, so leaving him in would keep
        // the second pass from starting its service.
        ClearScanner();
    }
}

// The outcome is random, so the test counts over 200 tries, half with each pedal, and accepts 121
// to 179 resumes around the expected 150. Either way the service stops and is marked disturbed;
// what varies is whether she waits again with kResumeMs or finishes with 0.
TEST_F(ProstituteTest, PedalsGoBackToWaitingInAboutThreeCasesOfFour)
{
    int32_t resumed = 0;
    constexpr int32_t kTries = 200;
    for (int32_t i = 0; i < kTries; ++i) {
        Prozzy& p = Start(725);
        p.inService = true;
        p.firstServicePending = false;
        // Exactly 3000 is the lowest value that can still resume; 2999 in the second loop always
        // finishes.
        p.serviceTime = 3000;
        Device()->down[i % 2 ? MAPPING_ACCELERATE : MAPPING_BRAKE] = 1.0f;
        p.SuperviseChild(prostitute);
        EXPECT_FALSE(p.inService);
        EXPECT_TRUE(p.disturbed);
        if (p.finish) {
            EXPECT_EQ(p.serviceTime, 0);
        } else {
            EXPECT_TRUE(p.waiting);
            EXPECT_EQ(p.serviceTime, Prozzy::kResumeMs);
            ++resumed;
        }
    }
    EXPECT_GT(resumed, kTries * 6 / 10);
    EXPECT_LT(resumed, kTries * 9 / 10);

    // With less than 3000 ms left it always ends.
    for (int32_t i = 0; i < 20; ++i) {
        Prozzy& p = Start(725);
        p.inService = true;
        p.firstServicePending = false;
        p.serviceTime = 2999;
        Device()->down[MAPPING_ACCELERATE] = 1.0f;
        p.SuperviseChild(prostitute);
        EXPECT_TRUE(p.finish);
    }
}

// The rows sit on both sides of each limit: above 10000 ms the interval is 850, down to 5001 it is
// 450, down to 1001 it is 120, and from 1000 on it is 850 again with the rumble.
TEST_F(ProstituteTest, RockIntervalShortensAndReturnsWithARumbleInTheLastSecond)
{
    struct Row {
        int32_t serviceTime;
        int16_t interval;
        bool rumble;
    } rows[] = {{15000, 850, false}, {10001, 850, false}, {10000, 450, false}, {5001, 450, false},
                {5000, 120, false}, {1001, 120, false},   {1000, 850, true},   {500, 850, true}};
    CControlPad* pad = CControlPad::ForPlayer(0);
    const int32_t vibration = CMobileSettings::rows[kVibrationRow].value;
    // The player's vibration setting is switched on for the rumble rows and put back at the end.
    CMobileSettings::rows[kVibrationRow].value = 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.serviceTime);
        pad->rumbleDuration = 0;
        pad->rumbleUntil = 0;
        pad->rumbleLastStrength = 0;
        Prozzy& p = Start(725);
        p.inService = true;
        p.firstServicePending = false;
        p.serviceTime = static_cast<int16_t>(r.serviceTime);   // this frame's 20 ms come off after the rock
        // One frame of 20 ms uses this up, so a single call rocks the car and loads the next
        // interval.
        p.rockCountdown = 20;
        // Setting the last payment to now keeps a payment from falling into the same frame.
        p.lastPayment = TaskTestWorld::Time();
        p.SuperviseChild(prostitute);
        EXPECT_EQ(p.rockCountdown, r.interval);
        EXPECT_EQ(pad->rumbleDuration != 0, r.rumble);
        EXPECT_EQ(p.serviceTime, r.serviceTime - 20);
    }
    pad->rumbleDuration = 0;
    pad->rumbleUntil = 0;
    pad->rumbleLastStrength = 0;
    CMobileSettings::rows[kVibrationRow].value = vibration;
}

TEST_F(ProstituteTest, ClientDrivingOffOrOverturnedEndsTheBusinessAndSheGetsOut)
{
    for (bool overturn : {false, true}) {
        SCOPED_TRACE(overturn ? "overturned" : "driven off");
        Prozzy& p = Start(725);
        Seat();
        p.waiting = true;
        if (overturn)
            car->GetFullMatrix().up = CVec3(0.0f, 0.0f, -1.0f);
        else
            prostitute->Teleport(0.0f, 11.0f, 0.0f);
        CTask* next = p.SuperviseChild(prostitute);
        EXPECT_TRUE(p.finish);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetTypeId(), 704);
        delete next;
        if (overturn)
            car->GetFullMatrix().up = CVec3(0.0f, 0.0f, 1.0f);
    }

    // A service that ran out keeps her seated for its 3000 ms wait first.
    Prozzy& p = Start(725);
    p.finish = true;
    p.serviceTime = Prozzy::kWaitAfterServiceMs;
    // 148 frames take off 2960 of the 3000 ms. The direct call below leaves 20 and keeps the
    // child, and the one after it reaches 0 and returns the exit task.
    Ride(p, 148);
    EXPECT_EQ(p.SuperviseChild(prostitute), p.child);   // 20 ms left
    // A direct call doesn't move the clock as Ride does, so the test advances it by one frame
    // itself.
    TaskTestWorld::SetTime(TaskTestWorld::Time() + 20);
    CTask* next = p.SuperviseChild(prostitute);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetTypeId(), 704);
    delete next;
    EXPECT_EQ(CPedVoiceEmitter::moodOverride.baseMood, 9);
    // The clock hasn't moved since the call that set the mood, so the end time can be compared
    // exactly.
    EXPECT_EQ(CPedVoiceEmitter::moodOverride.endTime, TaskTestWorld::Time() + 120000) << "for two minutes";
}

}   // namespace
