#include <gtest/gtest.h>

#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/peds/PedEntityInterim.h"
#include "Code/vehicles/VehicleEntityInterim.h"
#include "WorldTestEntities.h"

namespace {

class PlayerProcessTest : public ::testing::Test, public WorldFixtureBase {
protected:
    CPlayerRecord record;
    CPedEntity* ped = nullptr;
    CVehicleEntity* bike = nullptr;

    void SetUp() override
    {
        SetUpWorld();
        CStatTracker::Init();
        CFrameClock::timeStep = 1.0f;  // 20 ms frames
        CFrameClock::gameTimeMs = 0;
        CFrameClock::frameCounter = 1;
        CPlayerRecord::ms_hungerHour = -1;
        CPlayerRecord::ms_hungerWarned = 0;
        ped = new CPedEntity;
        bike = new CVehicleEntity;
        bike->handlingType = 9;
        record.ped = ped;
    }
    void TearDown() override
    {
        delete ped;
        delete bike;
        TearDownWorld();
    }
    void Ride(int frames)
    {
        ped->inVehicle = 1;
        ped->vehicle = bike;
        for (int i = 0; i < frames; ++i)
            record.Process(0);
    }
    void Wheels(uint8_t fl, uint8_t rl, uint8_t fr, uint8_t rr)
    {
        bike->wheelOnGround[0] = fl, bike->wheelOnGround[1] = rl, bike->wheelOnGround[2] = fr;
        bike->wheelOnGround[3] = rr;
    }
};

} // namespace

TEST_F(PlayerProcessTest, StuntsAreRecordedFromTheirThresholds)
{
    struct Case {
        const char* what;
        uint8_t handling;
        uint8_t wheels[4];   // front left, rear left, front right, rear right
        int frames;          // 20 ms each
        uint32_t CPlayerRecord::*last;
        uint32_t expected;
        int32_t stat;
    } cases[] = {
        {"wheelie of 4980 ms is not recorded", 9, {0, 1, 0, 1}, 249, &CPlayerRecord::bestWheelieTime, 0, 17},
        {"wheelie of 5000 ms is", 9, {0, 1, 0, 1}, 250, &CPlayerRecord::bestWheelieTime, 5000, 17},
        {"stoppie of 2000 ms is", 9, {1, 0, 1, 0}, 100, &CPlayerRecord::bestStoppieTime, 2000, 18},
        {"stoppie of 1980 ms is not", 9, {1, 0, 1, 0}, 99, &CPlayerRecord::bestStoppieTime, 0, 18},
        {"two wheels in a car", 0, {0, 0, 1, 1}, 100, &CPlayerRecord::bestTwoWheelsTime, 2000, 19},
    };
    for (const Case& c : cases) {
        record = CPlayerRecord();
        record.ped = ped;
        CStatTracker::Init();
        bike->handlingType = c.handling;
        Wheels(c.wheels[0], c.wheels[1], c.wheels[2], c.wheels[3]);
        Ride(c.frames);
        Wheels(1, 1, 1, 1);
        Ride(24);  // 480 ms of grace: still running
        EXPECT_EQ(record.*c.last, 0u) << c.what;
        Ride(1);   // 500 ms passes 499: the stunt ends
        EXPECT_EQ(record.*c.last, c.expected) << c.what;
        EXPECT_EQ(CStatTracker::GetValue(c.stat), static_cast<float>(c.expected / 1000)) << c.what;
        EXPECT_EQ(record.wheelieTime + record.stoppieTime + record.twoWheelsTime, 0u) << c.what;
        EXPECT_EQ(record.stuntGrace, 0u) << c.what;
    }
    // On foot everything is cleared at once.
    Wheels(0, 1, 0, 1);
    Ride(10);
    ped->inVehicle = 0;
    record.Process(0);
    EXPECT_EQ(record.wheelieTime, 0u);
}

TEST_F(PlayerProcessTest, MoneyDisplayStepsByDifference)
{
    struct Case {
        int32_t money, shown, next;
    } cases[] = {
        {50, 0, 1},        {51, 0, 42},         {1000, 0, 42},          {1001, 0, 123},
        {10001, 0, 1234},  {100001, 0, 12345},  {0, 100, 58},           {5, 3, 4},
        {1000000000, 999999990, 999999991},
    };
    for (const Case& c : cases) {
        record.money = c.money;
        record.displayedMoney = c.shown;
        record.Process(0);
        EXPECT_EQ(record.displayedMoney, c.next) << c.money << " from " << c.shown;
    }
    EXPECT_EQ(record.money, CPlayerRecord::kMoneyCap);
}

TEST_F(PlayerProcessTest, HungerAfterTwoDaysWarnsThenStarves)
{
    CTimeOfDay::hours = 0;
    record.Process(0);  // remembers the hour
    CStatTracker::SetValue(21, 30.0f);   // fat
    CStatTracker::SetValue(23, 20.0f);   // muscle
    auto nextHour = [&] {
        CTimeOfDay::hours = static_cast<uint8_t>((CTimeOfDay::hours + 1) % 24);
        record.Process(0);
    };
    for (int i = 0; i < 48; ++i)
        nextHour();
    EXPECT_EQ(record.hoursWithoutFood, 48);
    EXPECT_EQ(ped->lastSpeech, -1);
    nextHour();  // 49: warned only
    EXPECT_EQ(ped->lastSpeech, 337);
    EXPECT_EQ(CPlayerRecord::ms_hungerWarned, 1);
    EXPECT_FLOAT_EQ(CStatTracker::GetValue(21), 30.0f);
    nextHour();  // 50: fat drops, the muscle threshold becomes 74
    EXPECT_FLOAT_EQ(CStatTracker::GetValue(21), 5.0f);
    EXPECT_FLOAT_EQ(CStatTracker::GetValue(23), 20.0f);
    nextHour();  // 51: fat drops below zero
    EXPECT_FLOAT_EQ(CStatTracker::GetValue(21), -20.0f);
    for (int i = 0; i < 23; ++i)
        nextHour();  // to 74: muscle kept while the count is not past the threshold; health lost each hour
    EXPECT_FLOAT_EQ(CStatTracker::GetValue(23), 20.0f);
    EXPECT_NEAR(ped->health, 100.0f - 23 * 1.6f, 1e-3f);
    nextHour();  // 75: muscle drops
    EXPECT_FLOAT_EQ(CStatTracker::GetValue(23), 0.0f);
    nextHour();  // 76: nothing left to lose but health
    EXPECT_NEAR(ped->health, 100.0f - 24 * 1.6f, 1e-3f);
}
