/*
 * Steps the phone and goggles tasks through frames in a small test world and checks the leaf
 * task's type number, the stowed weapon, the two busy flags and the night-vision switch. A test
 * puts a task into primary slot 3, runs frames until an expected leaf appears, and then reads the
 * ped's state. In the phone tests the leaves run 1602, 1601, 1603, with 202 as a wait after an
 * interruption. The weapon records, the player record and the night-vision switch are static, so
 * the fixture restores or resets them after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Code/Core/PlayerRecord.h"
#include "Code/ai/Event.h"
#include "Code/ai/PedMind.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedEntity.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgFrame.h"
#include "Code/tasks/PedTaskManager.h"
#include "Code/tasks/PhoneAndGogglesTasks.h"
#include "Code/worldfx/PostProcessing.h"
#include "TaskTestTasks.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/WeaponSoundLog.h"

namespace {

using testkit::TaskTestWorld;
using Phone = CTaskComplexUseMobilePhone;

constexpr int32_t kPistol = 22;
constexpr int32_t kPistolSlot = 2;
constexpr int32_t kNightVision = 44;
constexpr int32_t kGogglesSlot = 11;
constexpr int32_t kGogglesGroup = 32;

// A bare event with a chosen type, passed by address to RequestAbort. Copy returns null, so it
// suits calls that just read the event.
class PhoneTestEvent : public CEvent {
public:
    explicit PhoneTestEvent(int32_t type) : type(type) {}
    int32_t TypeId() const override { return type; }
    int32_t PriorityLevel() const override { return 50; }
    CEvent* Copy() const override { return nullptr; }
    int32_t type;
};

class PhoneAndGogglesTest : public ::testing::Test {
protected:
    // The phone-out anim runs 2 s, so that the phone goes away inside it (at 1.566 s).
    PhoneAndGogglesTest() : world({{146, 2.0f}}, {kGogglesGroup}) {}
    void SetUp() override
    {
        ASSERT_TRUE(world.Ok());
        TaskTestWorld::SetTimeStep(1.0f);
        for (int32_t type : {0, kPistol, kNightVision})
            savedRecords[type] = CWeaponData::ms_records[type];
        CWeaponData::ms_records[0].slot = 0;
        CWeaponData::ms_records[kPistol].slot = kPistolSlot;
        CWeaponData::ms_records[kPistol].modelId1 = -1;
        CWeaponData::ms_records[kNightVision].slot = kGogglesSlot;
        CWeaponData::ms_records[kNightVision].modelId1 = -1;
        CPlayerRecord::ms_players[0].playerData = CPlayerData{};
        ped = world.AddPed(0, false);
        ped->playerData = &CPlayerRecord::ms_players[0].playerData;
        CPlayerRecord::ms_players[0].ped = ped;
        ped->weapons[kPistolSlot].weaponType = kPistol;
        ped->weapons[kPistolSlot].ammoTotal = 20;
        ped->currentSlot = kPistolSlot;
    }
    void TearDown() override
    {
        // The tasks go first, while the ped still has its playerData and the edited records:
        // taking a phone task away puts the weapon back in the hand.
        ped->mind->taskManager.DeleteAll();
        for (auto& [type, record] : savedRecords)
            CWeaponData::ms_records[type] = record;
        CPostProcessing::nightVision = 0;
        ped->playerData = nullptr;
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[0].playerData = CPlayerData{};
    }
    Phone* GivePhone(int32_t talkMs)
    {
        // The manager takes over the task, so the pointer is good only as long as the phone holds
        // primary slot 3.
        auto* phone = new Phone(talkMs);
        ped->mind->taskManager.AssignPrimary(phone, 3);
        return phone;
    }
    int32_t Leaf() const
    {
        // With no task running there is no leaf, and -1 stands for that, so RunUntil(-1) waits for
        // the whole task to end.
        const CTask* leaf = ped->mind->taskManager.CurrentLeaf();
        return leaf ? leaf->GetTypeId() : -1;
    }
    bool Busy() const { return ped->HasPedFlag(PED_FLAG2_NO_LOOK_AROUND) && ped->HasPedFlag(PED_FLAG2_PHONE_BUSY); }
    // Not the opposite of Busy(): with just one of the two flags set both return false, so a
    // half-cleared state fails either check.
    bool Idle() const { return !ped->HasPedFlag(PED_FLAG2_NO_LOOK_AROUND) && !ped->HasPedFlag(PED_FLAG2_PHONE_BUSY); }
    // The pistol in the hand and nothing stored.
    void ExpectArmed() const
    {
        EXPECT_EQ(ped->CurrentWeaponType(), kPistol);
        EXPECT_EQ(ped->stowedWeaponType, CPedEntity::kNoWeaponType);
    }
    // Frames until the leaf has the type; false when it does not come within the limit.
    bool RunUntil(int32_t type, int32_t limit = 400)
    {
        // The leaf is tested before a frame is run, so a type that is already there costs no time.
        // The test after the loop covers the state left by the last frame. At 20 ms a frame the
        // default limit of 400 is eight seconds.
        for (int32_t i = 0; i < limit; ++i) {
            if (Leaf() == type)
                return true;
            world.Frame();
        }
        return Leaf() == type;
    }

    TaskTestWorld world;
    WeaponSoundLog sounds;
    CPedEntity* ped = nullptr;
    std::map<int32_t, CWeaponData> savedRecords;
};

TEST_F(PhoneAndGogglesTest, EndlessCallTalksUntilHungUpAndGivesTheWeaponBack)
{
    Phone* phone = GivePhone(-1);
    world.Frame();
    EXPECT_EQ(Leaf(), 1602);
    EXPECT_TRUE(Busy());
    EXPECT_EQ(ped->stowedWeaponType, kPistol);
    EXPECT_EQ(ped->CurrentWeaponType(), 0);
    ASSERT_TRUE(RunUntil(1601));
    world.Frames(300);   // six seconds: still talking
    EXPECT_EQ(Leaf(), 1601);

    // HangUp does not remove the task at once: the phone-away leaf 1603 has to run to its end
    // before slot 3 is empty and the pistol is back.
    phone->HangUp(ped);
    world.Frames(2);
    EXPECT_EQ(Leaf(), 1603);
    ASSERT_TRUE(RunUntil(-1));
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr);
    ExpectArmed();
    EXPECT_TRUE(Idle());
}

TEST_F(PhoneAndGogglesTest, InterruptedCallResumesASecondAfterThePhoneWentAway)
{
    Phone* phone = GivePhone(200);
    ASSERT_TRUE(RunUntil(1601));
    const PhoneTestEvent event(30);
    // The request is refused but remembered: interrupted is set, the phone goes away, and a wait
    // follows before the call resumes.
    EXPECT_FALSE(phone->RequestAbort(ped, ABORT_URGENCY_ASK, &event));
    EXPECT_TRUE(phone->interrupted);
    ASSERT_TRUE(RunUntil(1603));
    ASSERT_TRUE(RunUntil(202));
    ExpectArmed();   // the weapon came back with the phone put away
    EXPECT_TRUE(Busy());
    // 45 frames make 900 ms, still inside the one-second wait; ten more make 1100 ms, past it.
    world.Frames(45);
    EXPECT_EQ(Leaf(), 202);
    world.Frames(10);
    EXPECT_EQ(Leaf(), 1602);   // the call resumes
    EXPECT_FALSE(phone->interrupted);
    EXPECT_EQ(ped->stowedWeaponType, kPistol);

    // An order to the player ends the call at once.
    const PhoneTestEvent order(58);
    EXPECT_TRUE(phone->RequestAbort(ped, ABORT_URGENCY_URGENT, &order));
}

TEST_F(PhoneAndGogglesTest, HangUpDuringTheWaitEndsTheTaskWhenTheWaitFinishes)
{
    Phone* phone = GivePhone(200);
    ASSERT_TRUE(RunUntil(1601));
    const PhoneTestEvent event(30);
    phone->RequestAbort(ped, ABORT_URGENCY_ASK, &event);
    ASSERT_TRUE(RunUntil(202));
    // Hanging up clears both flags at once, yet the wait leaf keeps running; when it ends, the
    // task ends with it instead of taking the phone out again.
    phone->HangUp(ped);
    EXPECT_TRUE(Idle());
    world.Frames(45);
    EXPECT_EQ(Leaf(), 202);
    world.Frames(10);
    EXPECT_EQ(ped->mind->taskManager.GetPrimary(3), nullptr);
    ExpectArmed();
}

TEST_F(PhoneAndGogglesTest, PhoneOutOfTheHandGivesTheWeaponBackWhenTheTaskStops)
{
    struct Row {
        const char* what;
        bool immediate;   // else the task is replaced by an assignment without being asked
    } rows[] = {{"immediate abort", true}, {"replaced", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ped->currentSlot = kPistolSlot;
        Phone* phone = GivePhone(5000);
        ASSERT_TRUE(RunUntil(1601));
        EXPECT_EQ(ped->CurrentWeaponType(), 0);
        if (r.immediate)
            EXPECT_TRUE(phone->RequestAbort(ped, ABORT_URGENCY_IMMEDIATE, nullptr));
        else
            ped->mind->taskManager.AssignPrimary(new TestLeaf(-1), 3);
        // No frame is run in between, so the weapon and the flags must be restored inside the
        // abort or the replacement itself.
        ExpectArmed();
        EXPECT_TRUE(Idle());
        EXPECT_EQ(ped->playerData->actionTaken, 0);
        ped->mind->taskManager.DeleteAll();
        ExpectArmed();
    }
}

TEST_F(PhoneAndGogglesTest, GogglesGoOnWithTheirSoundAndComeOff)
{
    ped->weapons[kGogglesSlot].weaponType = kNightVision;
    ped->currentSlot = kGogglesSlot;   // the goggles are the weapon in hand
    ped->mind->taskManager.AssignPrimary(new CTaskComplexUseGoggles, 3);
    world.Frame();
    EXPECT_EQ(Leaf(), 1605);
    ASSERT_TRUE(RunUntil(-1));
    EXPECT_EQ(ped->weapons[kGogglesSlot].reserved8, 1);
    EXPECT_EQ(CPostProcessing::nightVision, 1);
    EXPECT_EQ(sounds.SoundIndices(), (std::vector<int16_t>{64, 64})) << "the goggles' sound on both sides";

    // Worn goggles come off.
    ped->gogglesClump = SgClumpCreate();
    // The clump is supplied by hand; with gogglesClump set the same task type chooses leaf 1606 in
    // place of 1605, and it must leave the pointer null.
    SgClumpSetFrame(ped->gogglesClump, SgFrameCreate());
    sounds.Clear();
    ped->mind->taskManager.AssignPrimary(new CTaskComplexUseGoggles, 3);
    world.Frame();
    EXPECT_EQ(Leaf(), 1606);
    ASSERT_TRUE(RunUntil(-1));
    EXPECT_EQ(ped->gogglesClump, nullptr);
    EXPECT_EQ(ped->weapons[kGogglesSlot].reserved8, 0);
    EXPECT_EQ(CPostProcessing::nightVision, 0);
    EXPECT_TRUE(sounds.Sounds().empty());
}

}   // namespace
