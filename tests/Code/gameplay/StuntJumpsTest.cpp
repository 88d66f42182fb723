/*
 * Steps CStuntJumps::Update one frame at a time while a test places the car by hand, taking the
 * jump state from kWatching through kInFlight and kFinishing back to kWatching. The results are
 * read from static state: the jump's flags, the player's money, stats 144 and 145, the time scale,
 * camera requests, big messages and the sound log. SetUp gives the clock, stats, messages and
 * sounds a known start and registers two jumps after Init and Reset. TearDown drops the pool and
 * unlinks ped and car before deleting them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/peds/PedEntity.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"
#include "tests/Code/hud/KeyedTexts.h"
#include "testkit/FrontEndSoundLog.h"

namespace {

// A vehicle whose wheel contacts the test sets.
class JumpCar : public CVehicleEntity {
public:
    // Wheel contacts reported to the jump code; 0 reads as airborne, and a single wheel down
    // already prevents a take-off.
    int32_t wheels = 0;
    int32_t WheelsOnGround() override { return wheels; }
};
// JumpCar adds a field to CVehicleEntity and must still fit one slot of the vehicle pool, so a
// further field that makes it too large stops the build here.
static_assert(sizeof(JumpCar) <= CEntityPools::kVehicleSlotSize);

constexpr float kJumpB = 200.0f;   // x offset of the second jump
constexpr int32_t kRewardA = 500;
constexpr int32_t kRewardB = 300;
const CVec3 kCameraA(50.0f, 50.0f, 20.0f);

// The player drives an airborne car at 25 units per second (the clock at 20 ms a frame) near two jumps: A with its
// take-off box at (0..10, 0..10, 0..10) and landing box 100 further north, B the same 200 further east.
class StuntJumpsTest : public ::testing::Test, public WorldFixtureBase {
protected:
    CPedEntity* ped = nullptr;
    JumpCar* car = nullptr;
    // Handed to CTouchControls::widgets in SetUp and freed through DeleteAllWidgets, so the
    // fixture does not delete it itself.
    CHelpWidget* help = nullptr;
    KeyedTexts* texts = nullptr;
    float savedStats[2] = {};
    float savedTimeStep = 0.0f;

    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
        savedStats[0] = CStatTracker::ReadValue(144);
        savedStats[1] = CStatTracker::ReadValue(145);
        CStatTracker::WriteValue(144, 0.0f);
        CStatTracker::WriteValue(145, 0.0f);
        savedTimeStep = CFrameClock::timeStep;
        // A time step of 1.0 is a frame of 20 ms, so the speed of 0.5 per frame set below is 0.5 x
        // 50 = 25 units per second, above the 20 a take-off needs.
        CFrameClock::timeStep = 1.0f;
        CFrameClock::timeScale = 1.0f;
        CGameCamera::focusRequester = 0;
        CGameCamera::restoreRequest = false;
        FrontEndSoundLog::Clear();
        std::memset(CScreenMessages::bigMessages, 0, sizeof(CScreenMessages::bigMessages));
        texts = new KeyedTexts({{"USJ", "UNIQUE STUNT BONUS!"}, {"USJ_ALL", "ALL JUMPS DONE"}, {"REWARD", "$~1~"}});
        help = new CHelpWidget(nullptr, CLayoutPosition{320.0f, 100.0f, 200.0f, 40.0f});
        CTouchControls::widgets[CHelpWidget::kWidgetId] = help;

        // Reset empties the pool, so the two jumps land in slots 0 and 1, the numbers the tests
        // pass to Get.
        CStuntJumps::Init();
        CStuntJumps::Reset();
        ASSERT_EQ(CStuntJumps::AddJump(CVec3(0, 0, 0), CVec3(10, 10, 10), CVec3(0, 100, 0), CVec3(10, 110, 10),
                                       kCameraA, kRewardA),
                  0);
        ASSERT_EQ(CStuntJumps::AddJump(CVec3(kJumpB, 0, 0), CVec3(kJumpB + 10, 10, 10), CVec3(kJumpB, 100, 0),
                                       CVec3(kJumpB + 10, 110, 10), CVec3(250, 50, 20), kRewardB),
                  1);

        ped = new CPedEntity(0);
        ped->EnsureMatrix();
        CPlayerRecord::ms_players[0].ped = ped;
        car = new JumpCar;
        car->EnsureMatrix();
        car->moveSpeed = CVec3(0.0f, 0.5f, 0.0f);
        Board();
    }

    void TearDown() override
    {
        CStuntJumps::Shutdown();
        CFrameClock::timeScale = 1.0f;
        CFrameClock::timeStep = savedTimeStep;
        // The links between ped and car are undone while both objects still exist; after either
        // delete, Leave would work on freed memory.
        Leave();
        delete car;
        CPlayerRecord::ms_players[0].ped = nullptr;
        CPlayerRecord::ms_players[0].money = 0;
        CPlayerRecord::ms_players[0].stuntJumpsBlocked = 0;
        delete ped;
        CTouchControls::DeleteAllWidgets();
        delete texts;
        // The big messages hold pointers to the table's strings, not copies, so they are cleared
        // once texts is gone.
        std::memset(CScreenMessages::bigMessages, 0, sizeof(CScreenMessages::bigMessages));
        CStatTracker::WriteValue(144, savedStats[0]);
        CStatTracker::WriteValue(145, savedStats[1]);
        CGameCamera::focusRequester = 0;
        TearDownWorld();
    }

    void Board()
    {
        // Links both ways, ped to vehicle and car to driver. The driver link is the one a take-off
        // asks for: a ped that merely sits in the car starts no jump.
        RetargetRef(ped->vehicle, static_cast<CVehicleEntity*>(car));
        RetargetRef(car->driver, ped);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
    }
    void Leave()
    {
        UntrackRef(car->driver);
        UntrackRef(ped->vehicle);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
    }

    void At(float x, float y, int32_t wheels = 0)
    {
        // Height 5 lies within the 0 to 10 of the boxes, so x and y alone decide which box the car
        // is in.
        car->SetPosition(CVec3(x, y, 5.0f));
        car->wheels = wheels;
    }

    // Takes off from the jump at x, flies three frames and comes down at y; then runs the frames to the end of the
    // jump. True when the take-off started a jump.
    bool Jump(float x, float landY)
    {
        At(x + 5.0f, 5.0f);
        CStuntJumps::Update();
        if (CStuntJumps::state != CStuntJumps::kInFlight)
            return false;
        // y = 50 lies between the take-off box, which ends at 10, and the landing box, which
        // begins at 100. These three frames bring the timer to 60 ms.
        for (int32_t i = 0; i < 3; ++i) {
            At(x + 5.0f, 50.0f);
            CStuntJumps::Update();
        }
        At(x + 5.0f, landY, 4);
        // Two more frames reach 100 ms, the next one sees the landing and 15 more run out the 300
        // ms end. That makes 18 frames, so the limit of 40 matters only for a jump that does not
        // finish.
        for (int32_t i = 0; i < 40 && CStuntJumps::state != CStuntJumps::kWatching; ++i)
            CStuntJumps::Update();
        return true;
    }

    static int32_t Money() { return CPlayerRecord::ms_players[0].money; }
    static const CScreenMessage& Big(int32_t style) { return CScreenMessages::bigMessages[style][0]; }
};

TEST_F(StuntJumpsTest, OnlyAFastAirborneDrivenVehicleInATakeOffBoxStartsAJump)
{
    struct Case {
        const char* what;
        float speed;     // units per frame of 1/50 s
        int32_t wheels;
        float x;
        bool driving;
        uint8_t blocked;
        uint8_t enabled;
        bool starts;
    } cases[] = {
        {"20 units per second", 0.4f, 0, 5.0f, true, 0, 1, true},
        {"19.5 units per second", 0.39f, 0, 5.0f, true, 0, 1, false},
        {"a wheel on the ground", 0.5f, 1, 5.0f, true, 0, 1, false},
        {"outside every take-off box", 0.5f, 0, 15.0f, true, 0, 1, false},
        {"on the box's edge", 0.5f, 0, 10.0f, true, 0, 1, true},
        {"a passenger", 0.5f, 0, 5.0f, false, 0, 1, false},
        {"jumps blocked for the player", 0.5f, 0, 5.0f, true, 1, 1, false},
        {"jumps disabled", 0.5f, 0, 5.0f, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A row that started a jump leaves the state, the current jump and the slow motion behind,
        // so they are put back by hand. Jump 0 stays marked as found, and the row on the box's
        // edge shows that a found jump can start again.
        CStuntJumps::state = CStuntJumps::kWatching;
        CStuntJumps::current = nullptr;
        CFrameClock::timeScale = 1.0f;
        CStuntJumps::enabled = c.enabled;
        CPlayerRecord::ms_players[0].stuntJumpsBlocked = c.blocked;
        // Without the driver link the ped still has its vehicle and the in-vehicle flag, which
        // makes it a passenger.
        if (c.driving)
            RetargetRef(car->driver, ped);
        else
            UntrackRef(car->driver);
        // 0.4 x 50 = 20 units per second is just enough, 0.39 x 50 = 19.5 is not.
        car->moveSpeed = CVec3(0.0f, c.speed, 0.0f);
        At(c.x, 5.0f, c.wheels);
        CStuntJumps::Update();
        EXPECT_EQ(CStuntJumps::state, c.starts ? CStuntJumps::kInFlight : CStuntJumps::kWatching) << c.what;
        EXPECT_FLOAT_EQ(CFrameClock::timeScale, c.starts ? 0.3f : 1.0f) << c.what;
        EXPECT_EQ(CStuntJumps::current, c.starts ? CStuntJumps::Get(0) : nullptr) << c.what;
    }
}

TEST_F(StuntJumpsTest, ATakeOffSlowsTheGameMarksTheJumpFoundAndWatchesFromItsCamera)
{
    At(5.0f, 5.0f);
    CStuntJumps::Update();
    ASSERT_EQ(CStuntJumps::state, CStuntJumps::kInFlight);
    // The jump is marked and stat 144 counted at the take-off, so a jump that fails later still
    // counts as found.
    EXPECT_EQ(CStuntJumps::Get(0)->found, 1);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(144), 1.0f);
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 0.3f);
    EXPECT_FLOAT_EQ(CGameCamera::fixedViewPosition.x, kCameraA.x);
    EXPECT_FLOAT_EQ(CGameCamera::fixedViewPosition.z, kCameraA.z);
    EXPECT_EQ(CGameCamera::targetEntity, car);
    EXPECT_EQ(CGameCamera::requestedMode, 15);
    EXPECT_EQ(CGameCamera::requestedSwitchStyle, 2);
}

TEST_F(StuntJumpsTest, LandingInTheBoxPaysOnceAndARepeatOnlyShowsTheJump)
{
    ASSERT_TRUE(Jump(0.0f, 105.0f));
    EXPECT_EQ(CStuntJumps::state, CStuntJumps::kWatching);
    EXPECT_EQ(CStuntJumps::current, nullptr);
    EXPECT_EQ(CStuntJumps::Get(0)->completed, 1);
    EXPECT_EQ(CStuntJumps::completedCount, 1);
    EXPECT_EQ(Money(), kRewardA);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(145), 1.0f);
    EXPECT_EQ(FrontEndSoundLog::Last(), 43);
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 1.0f);
    EXPECT_TRUE(CGameCamera::restoreRequest);
    EXPECT_EQ(Big(4).text, CTextTable::Lookup("USJ"));
    EXPECT_EQ(Big(4).duration, 5000);
    EXPECT_EQ(Big(5).text, CTextTable::Lookup("REWARD"));
    EXPECT_EQ(Big(5).duration, 6000);
    EXPECT_EQ(Big(5).numbers[0], kRewardA);
    EXPECT_FALSE(CHudDisplay::IsHelpShown(CTextTable::Lookup("USJ_ALL")));

    // Again: the slow motion and the camera, no money and no second count.
    std::memset(CScreenMessages::bigMessages, 0, sizeof(CScreenMessages::bigMessages));
    FrontEndSoundLog::Clear();
    At(5.0f, 5.0f);
    CStuntJumps::Update();
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 0.3f);
    EXPECT_EQ(CGameCamera::requestedMode, 15);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(144), 1.0f);
    // Puts the state back so that Jump makes a take-off of its own; left in flight, its first
    // Update would carry on the jump begun above.
    CStuntJumps::state = CStuntJumps::kWatching;
    ASSERT_TRUE(Jump(0.0f, 105.0f));
    EXPECT_EQ(Money(), kRewardA);
    EXPECT_EQ(CStuntJumps::completedCount, 1);
    EXPECT_FLOAT_EQ(CStatTracker::ReadValue(145), 1.0f);
    EXPECT_EQ(FrontEndSoundLog::Last(), -1);
    EXPECT_EQ(Big(5).text, nullptr);
    EXPECT_FLOAT_EQ(CFrameClock::timeScale, 1.0f);
}

TEST_F(StuntJumpsTest, LandingOutsideLeavingTheCarOrAWreckEndsTheJumpUnpaid)
{
    enum How { kOutside, kLeave, kWreck, kSink };
    for (How how : {kOutside, kLeave, kWreck, kSink}) {
        // Each round registers the jumps anew, which clears found and completed from the round
        // before. The slot is taken from AddJump's answer, as a reset pool need not hand out slot
        // 0 first.
        CStuntJumps::Reset();
        const int32_t a = CStuntJumps::AddJump(CVec3(0, 0, 0), CVec3(10, 10, 10), CVec3(0, 100, 0),
                                               CVec3(10, 110, 10), kCameraA, kRewardA);
        ASSERT_GE(a, 0);
        CStuntJumps::AddJump(CVec3(kJumpB, 0, 0), CVec3(kJumpB + 10, 10, 10), CVec3(kJumpB, 100, 0),
                             CVec3(kJumpB + 10, 110, 10), kCameraA, kRewardB);
        At(5.0f, 5.0f);
        CStuntJumps::Update();
        ASSERT_EQ(CStuntJumps::state, CStuntJumps::kInFlight) << how;
        At(5.0f, 50.0f);
        if (how == kLeave)
            Leave();
        if (how == kWreck)
            car->SetStatus(VEHICLE_STATUS_WRECKED);
        if (how == kSink)
            car->vehicleFlags |= CVehicleEntity::kFlagUnderWater;
        // Leaving the car, a wreck and water end the flight in this one frame, without the 100 ms
        // that a landing waits for.
        CStuntJumps::Update();
        if (how == kOutside) {
            EXPECT_EQ(CStuntJumps::state, CStuntJumps::kInFlight);
            // y = 150 is beyond the landing box, which ends at 110. The timer stands at 20 ms, so
            // the fifth of the ten frames ends the flight and the other five add 100 ms, too
            // little to leave kFinishing.
            At(5.0f, 150.0f, 4);
            for (int32_t i = 0; i < 10; ++i)
                CStuntJumps::Update();
        }
        EXPECT_EQ(CStuntJumps::state, CStuntJumps::kFinishing) << how;
        for (int32_t i = 0; i < 20; ++i)
            CStuntJumps::Update();
        EXPECT_EQ(CStuntJumps::state, CStuntJumps::kWatching) << how;
        EXPECT_FLOAT_EQ(CFrameClock::timeScale, 1.0f) << how;
        EXPECT_EQ(CStuntJumps::Get(a)->completed, 0) << how;
        EXPECT_EQ(CStuntJumps::Get(a)->found, 1) << how;
        EXPECT_EQ(Money(), 0) << how;
        EXPECT_EQ(CStuntJumps::completedCount, 0) << how;
        // Undoes what the round did to the ped and the car, since the next round takes off with
        // the same pair.
        if (how == kLeave)
            Board();
        car->SetStatus(0);
        car->vehicleFlags = 0;
    }
}

TEST_F(StuntJumpsTest, TheLandingWaitsOneHundredMillisecondsAndTheEndThreeHundred)
{
    At(5.0f, 5.0f);
    CStuntJumps::Update();
    // On the ground at once: the first frames still count as flight (timer 0, 20, ..., 100).
    At(5.0f, 105.0f, 4);
    for (int32_t i = 0; i < 5; ++i) {
        CStuntJumps::Update();
        EXPECT_EQ(CStuntJumps::state, CStuntJumps::kInFlight) << i;
    }
    EXPECT_EQ(CStuntJumps::timer, 100u);
    // The timer already stands at 100 when this frame begins, so the wheels on the ground now
    // count. landed records the outcome here, well before the payment.
    CStuntJumps::Update();
    EXPECT_EQ(CStuntJumps::state, CStuntJumps::kFinishing);
    EXPECT_EQ(CStuntJumps::landed, 1);
    // 15 frames of 20 ms reach 300.
    for (int32_t i = 0; i < 14; ++i)
        CStuntJumps::Update();
    EXPECT_EQ(CStuntJumps::state, CStuntJumps::kFinishing);
    // The landing was good, yet the money comes only with the frame that ends the jump: 14 x 20 =
    // 280 ms is still short of 300.
    EXPECT_EQ(Money(), 0);
    CStuntJumps::Update();
    EXPECT_EQ(CStuntJumps::state, CStuntJumps::kWatching);
    EXPECT_EQ(Money(), kRewardA);
}

TEST_F(StuntJumpsTest, TheLastJumpToCompletePaysTenThousand)
{
    ASSERT_TRUE(Jump(kJumpB, 105.0f));
    EXPECT_EQ(Money(), kRewardB);
    ASSERT_TRUE(Jump(0.0f, 105.0f));
    // The 10000 takes the place of jump A's own 500: 300 + 10000, not 300 + 500 + 10000.
    EXPECT_EQ(Money(), kRewardB + 10000);
    EXPECT_EQ(CStuntJumps::completedCount, 2);
    EXPECT_EQ(Big(5).numbers[0], 10000);
    EXPECT_TRUE(CHudDisplay::IsHelpShown(CTextTable::Lookup("USJ_ALL")));
}

TEST_F(StuntJumpsTest, ThePoolHoldsTwoHundredAndFiftySixJumpsAndResetFreesThem)
{
    const CVec3 o(0, 0, 0);
    // Starts at 2 because SetUp took slots 0 and 1. The check on i also shows that a new pool
    // hands out its slots in rising order.
    for (int32_t i = 2; i < CStuntJumps::kPoolSize; ++i)
        ASSERT_EQ(CStuntJumps::AddJump(o, o, o, o, o, i), i);
    EXPECT_EQ(CStuntJumps::AddJump(o, o, o, o, o, 1), -1);
    EXPECT_EQ(CStuntJumps::jumpCount, CStuntJumps::kPoolSize);

    CStuntJumps::Get(3)->found = 1;
    CStuntJumps::completedCount = 4;
    CStuntJumps::Reset();
    EXPECT_EQ(CStuntJumps::jumpCount, 0);
    EXPECT_EQ(CStuntJumps::completedCount, 0);
    EXPECT_EQ(CStuntJumps::Get(3), nullptr);
    // The slot is used again with its flags cleared and its reuse counter stepped.
    const int32_t slot = CStuntJumps::AddJump(o, o, o, o, o, 7);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(CStuntJumps::Get(slot)->found, 0);
    // All 256 slots were filled once before Reset, so whichever slot comes back is on its second
    // use.
    EXPECT_EQ(CStuntJumps::pool->m_flags[slot], 2);

    // Without the pool the jumps and their counts are gone.
    CStuntJumps::Shutdown();
    EXPECT_EQ(CStuntJumps::jumpCount, 0);
    // AddJump answers -1 both for a full pool and for no pool, so a caller cannot tell the two
    // apart by the result.
    EXPECT_EQ(CStuntJumps::AddJump(o, o, o, o, o, 1), -1);
    EXPECT_EQ(CStuntJumps::Get(0), nullptr);
    CStuntJumps::Update();   // without a pool nothing happens
    EXPECT_EQ(CStuntJumps::state, CStuntJumps::kWatching);
}

} // namespace
