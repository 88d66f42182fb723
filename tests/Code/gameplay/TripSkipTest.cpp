/*
 * Takes the trip skip through offer, skip, arrival and end by setting the game clock by hand and
 * running single updates. The fixture puts a ped in the first player record, and Drive seats it in
 * a car for the tests that need one. The skip's state, the clock, the pad flags and the camera
 * fade are static and shared between tests, so SetUp gives them known values, and TearDown drops
 * the references and puts back the time of day and the list ends. The usual order in a test is
 * Offer, Take, then Step.
 */
#include <gtest/gtest.h>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/widgets/ButtonWidgets.h"
#include "Code/input/ControlPad.h"
#include "Code/peds/PedEntity.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamerState.h"
#include "Code/vehicles/VehicleEntity.h"
#include "tests/Code/Core/WorldTestEntities.h"

namespace {

// The player on foot at the origin of an empty world at 10:00 on day 1, the clock at 100000 ms; the trip skip idle.
class TripSkipTest : public ::testing::Test, public WorldFixtureBase {
protected:
    CPedEntity* ped = nullptr;
    CVehicleEntity* car = nullptr;
    uint8_t savedHours = 0, savedMinutes = 0, savedWeekday = 0;
    CResourceRecord savedEnds[4];
    // The same index pairs an entry here with its copy in savedEnds, so saving and restoring must
    // both walk this order.
    static constexpr int32_t kListEnds[4] = {kLoadedListHead, kLoadedListTail, kRequestListHead, kRequestListTail};

    void SetUp() override
    {
        SetUpWorld();
        ResetPlayerRecords();
        // Empty load and request lists for the blocking loads at the destination.
        for (int32_t i = 0; i < 4; ++i)
            savedEnds[i] = Streamer().records[kListEnds[i]];
        // A head linked straight to its tail is an empty list. Only the inner links change; the
        // full records were copied above.
        Streamer().records[kLoadedListHead].next = kLoadedListTail;
        Streamer().records[kLoadedListTail].prev = kLoadedListHead;
        Streamer().records[kRequestListHead].next = kRequestListTail;
        Streamer().records[kRequestListTail].prev = kRequestListHead;
        CFrameClock::gameTimeMs = 100000;
        savedHours = CTimeOfDay::hours;
        savedMinutes = CTimeOfDay::minutes;
        savedWeekday = CTimeOfDay::weekday;
        // The tests count arrival times from 10:00, so changing this start changes the hours and
        // minutes they expect.
        CTimeOfDay::SetTime(10, 0, 1);
        ped = new CPedEntity(0);
        ped->EnsureMatrix();
        ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        CPlayerRecord::ms_players[0].ped = ped;
        CControlPad::ForPlayer(0)->disableFlags = 0;
        CTripSkip::state = CTripSkip::kNone;
        CGameCamera::fading = false;
        currentArea = 0;
    }

    void TearDown() override
    {
        CTripSkip::state = CTripSkip::kNone;
        // The reference goes before the car is deleted, since an offer may have named that very
        // car.
        UntrackRef(CTripSkip::requiredVehicle);
        if (car) {
            // Undoes Drive while the car still exists: first the ped's tracked pointer, then its
            // flag, and only then the car itself.
            CVehicleEntity::Track(ped->vehicle, static_cast<CVehicleEntity*>(nullptr));
            ped->SetPedFlag(PED_FLAG_IN_VEHICLE, false);
            delete car;
        }
        // The record must not keep pointing at the ped once it is deleted.
        CPlayerRecord::ms_players[0].ped = nullptr;
        delete ped;
        CControlPad::ForPlayer(0)->disableFlags = 0;
        CGameCamera::fading = false;
        CTimeOfDay::SetTime(savedHours, savedMinutes, savedWeekday);
        for (int32_t i = 0; i < 4; ++i)
            Streamer().records[kListEnds[i]] = savedEnds[i];
        TearDownWorld();
    }

    // The player drives a vehicle of the kind (physics class 11: not settled on the ground).
    CVehicleEntity* Drive(int32_t kind)
    {
        // The fixture owns the car through this one pointer and TearDown deletes it, so call Drive
        // at most once in a test.
        car = new CVehicleEntity;
        car->EnsureMatrix();
        car->physicsClass = 11;
        car->vehicleKind = kind;
        car->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
        CVehicleEntity::Track(ped->vehicle, car);
        ped->SetPedFlag(PED_FLAG_IN_VEHICLE, true);
        return car;
    }

    static void Step(uint32_t ms)
    {
        // The clock moves first, so the update sees the new time. However large ms is, only one
        // update runs.
        CFrameClock::gameTimeMs += ms;
        CTripSkip::Update();
    }
};

TEST_F(TripSkipTest, AnOfferLapsesNearTheDestinationOrAfterThirtyFiveSeconds)
{
    struct Case {
        bool vehicleOnly;
        float playerX;
        uint32_t wait;
        int32_t state;
    } cases[] = {
        {false, 0.0f, 1000, CTripSkip::kOffered},            // far and early: stands
        {false, 976.0f, 1000, CTripSkip::kNone},             // within 25 of (1000, 0)
        {false, 975.0f, 1000, CTripSkip::kOffered},          // exactly 25 away: stands
        {true, 990.0f, 1000, CTripSkip::kVehicleOffer},      // a vehicle-only offer does not lapse by distance
        {false, 0.0f, 35000, CTripSkip::kOffered},           // 35 s is not yet past
        {false, 0.0f, 35001, CTripSkip::kNone},
        {true, 0.0f, 35001, CTripSkip::kNone},
    };
    // The clock runs on from row to row, and each Offer replaces whatever the last row left and
    // starts its own time. The fifth row is offered at 104000 ms and judged at 139000, exactly
    // 35000 later, so it still stands; one more millisecond in the sixth ends it.
    for (const Case& c : cases) {
        ped->SetPosition(CVec3(c.playerX, 0.0f, 1.0f));
        CTripSkip::Offer(c.vehicleOnly, nullptr, false, 1000.0f, 0.0f, 5.0f, 90.0f);
        Step(c.wait);
        EXPECT_EQ(CTripSkip::state, c.state) << c.vehicleOnly << " " << c.playerX << " " << c.wait;
    }
}

TEST_F(TripSkipTest, CancelKeepsAVehicleOfferOnlyWhenAsked)
{
    CTripSkip::Offer(true, nullptr, false, 100.0f, 0.0f, 0.0f, 0.0f);
    CTripSkip::Cancel(1);
    EXPECT_EQ(CTripSkip::state, CTripSkip::kVehicleOffer);
    CTripSkip::Cancel(0);
    EXPECT_EQ(CTripSkip::state, CTripSkip::kNone);

    CTripSkip::Offer(false, nullptr, false, 100.0f, 0.0f, 0.0f, 0.0f);
    // The same argument that kept the vehicle offer above does not keep an offer for the road.
    CTripSkip::Cancel(1);
    EXPECT_EQ(CTripSkip::state, CTripSkip::kNone);

    // A skip under way fades back in and gives the pad back.
    Drive(0);
    CTripSkip::Offer(false, nullptr, false, 100.0f, 0.0f, 0.0f, 0.0f);
    CTripSkip::Take();
    ASSERT_EQ(CTripSkip::state, CTripSkip::kSkipping);
    EXPECT_NE(CControlPad::ForPlayer(0)->disableFlags & CTripSkip::kPadSkipBit, 0);
    // No Step has run since Take, so this cancels during the fade-out, before any move to the
    // destination.
    CTripSkip::Cancel(0);
    EXPECT_EQ(CTripSkip::state, CTripSkip::kNone);
    EXPECT_TRUE(CGameCamera::IsFadeActive());
    EXPECT_EQ(CGameCamera::fadeDirection, 1);
    EXPECT_EQ(CControlPad::ForPlayer(0)->disableFlags & CTripSkip::kPadSkipBit, 0);
}

TEST_F(TripSkipTest, AvailabilityByVehicleKindRequiredVehicleAreaAndFade)
{
    CTripSkip::Offer(false, nullptr, false, 500.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(CTripSkip::IsAvailable()) << "on foot";
    CVehicleEntity* v = Drive(0);
    for (int32_t kind = 0; kind <= 11; ++kind) {
        v->vehicleKind = kind;
        const bool allowed = kind == 0 || kind == 1 || kind == 2 || kind == 9 || kind == 10;
        EXPECT_EQ(CTripSkip::IsAvailable(), allowed) << kind;
    }
    // The loop ends on kind 11, which is refused. Without an allowed kind here the area and fade
    // checks would pass for the wrong reason.
    v->vehicleKind = 0;
    currentArea = 1;
    EXPECT_FALSE(CTripSkip::IsAvailable()) << "inside an interior";
    currentArea = 0;
    CGameCamera::fading = true;
    EXPECT_FALSE(CTripSkip::IsAvailable()) << "while the camera fades";
    CGameCamera::fading = false;

    CVehicleEntity other;
    CTripSkip::Offer(true, &other, false, 500.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(CTripSkip::IsAvailable()) << "not the required vehicle";
    // Same call with the player's own car: only the required vehicle differs from the refusal
    // above.
    CTripSkip::Offer(true, v, false, 500.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(CTripSkip::IsAvailable());
    UntrackRef(CTripSkip::requiredVehicle);
}

// The skip button shows only while the skip can be taken: an offer for the road stands on foot without it.
TEST_F(TripSkipTest, TheSkipButtonShowsOnlyWhileTheSkipIsAvailable)
{
    CTouchButton button(nullptr, CLayoutPosition{0.0f, 0.0f, 10.0f, 10.0f}, 1, 0x2004, 41);
    CTouchControls::widgets[41] = &button;
    CTripSkip::Offer(false, nullptr, false, 500.0f, 0.0f, 0.0f, 0.0f);
    Step(20);
    EXPECT_EQ(button.isEnabled, 0) << "on foot";
    Drive(0);
    Step(20);
    EXPECT_EQ(button.isEnabled, 1) << "in a car";
    // The button lives on the stack, so its slot is emptied before it goes out of scope. The
    // checks above are EXPECT, so a failed one still reaches this line.
    CTouchControls::widgets[41] = nullptr;
}

TEST_F(TripSkipTest, ATakenSkipMovesTheVehicleAdvancesTheClockAndFadesBackIn)
{
    CVehicleEntity* v = Drive(0);
    CTripSkip::Offer(false, nullptr, false, 1000.0f, 0.0f, 4.0f, 90.0f);
    CTripSkip::Take();
    ASSERT_EQ(CTripSkip::state, CTripSkip::kSkipping);
    EXPECT_EQ(CGameCamera::fadeDirection, 0);
    // One update past the fade-out does the whole move: position, heading, speed, time of day and
    // the start of the fade-in.
    Step(600);
    EXPECT_EQ(CTripSkip::state, CTripSkip::kArriving);
    EXPECT_NEAR(v->GetPosition().x, 1000.0f, 1e-3f);
    EXPECT_NEAR(v->GetPosition().y, 0.0f, 1e-3f);
    // Offer takes the heading in degrees, 90 here, while GetHeading answers in radians.
    EXPECT_NEAR(v->GetHeading(), 3.14159265f / 2.0f, 1e-4f);
    const CVec3 forward = v->m_matrix->forward * 0.4f;
    EXPECT_NEAR(v->moveSpeed.x, forward.x, 1e-5f);
    EXPECT_NEAR(v->moveSpeed.y, forward.y, 1e-5f);
    // 1000 / 20 + 23 = 73 minutes.
    EXPECT_EQ(CTimeOfDay::hours, 11);
    // 73 minutes from 10:00 carry one hour and leave 13.
    EXPECT_EQ(CTimeOfDay::minutes, 13);
    EXPECT_EQ(CGameCamera::fadeDirection, 1);
    // The pad stays held during the fade-in and is given back only when the state returns to none.
    EXPECT_NE(CControlPad::ForPlayer(0)->disableFlags & CTripSkip::kPadSkipBit, 0);
    Step(1500);
    EXPECT_EQ(CTripSkip::state, CTripSkip::kArriving) << "the fade-in lasts 1.5 s";
    Step(1);
    EXPECT_EQ(CTripSkip::state, CTripSkip::kNone);
    EXPECT_EQ(CControlPad::ForPlayer(0)->disableFlags & CTripSkip::kPadSkipBit, 0);
}

TEST_F(TripSkipTest, WithoutAFadeTheArrivalIsTakenOnce)
{
    Drive(0);
    // The destination is only 20 away, inside the 25 at which an update drops a road offer, so
    // Take must come before the first Step.
    CTripSkip::Offer(false, nullptr, true, 20.0f, 0.0f, 0.0f, 0.0f);
    // Asking too early answers false and leaves the offer in place, as the Take below relies on.
    EXPECT_FALSE(CTripSkip::TakeArrival());
    CTripSkip::Take();
    Step(600);
    EXPECT_EQ(CTripSkip::state, CTripSkip::kArrived);
    EXPECT_EQ(CControlPad::ForPlayer(0)->disableFlags & CTripSkip::kPadSkipBit, 0);
    // 20 / 20 + 23 = 24 minutes.
    EXPECT_EQ(CTimeOfDay::hours, 10);
    EXPECT_EQ(CTimeOfDay::minutes, 24);
    EXPECT_TRUE(CTripSkip::TakeArrival());
    // The first call used up the arrival and set the state back to none, so a second caller gets
    // nothing.
    EXPECT_FALSE(CTripSkip::TakeArrival());
    EXPECT_EQ(CTripSkip::state, CTripSkip::kNone);
}

TEST_F(TripSkipTest, OnFootThePlayerLandsOneUnitAboveTheGround)
{
    CTripSkip::Offer(true, nullptr, false, 300.0f, 40.0f, 0.0f, 0.0f);
    ped->SetPosition(CVec3(0.0f, 0.0f, 1.0f));
    // On foot only a swimming player may take a vehicle-only offer; move the state on directly.
    CTripSkip::state = CTripSkip::kSkipping;
    CTripSkip::startTime = static_cast<int32_t>(CFrameClock::gameTimeMs);
    // One millisecond is enough here: Take was passed over, so no fade-out is running.
    Step(1);
    EXPECT_NEAR(ped->GetPosition().x, 300.0f, 1e-3f);
    EXPECT_NEAR(ped->GetPosition().y, 40.0f, 1e-3f);
    // The height comes from the ground under the destination, not from the 0 given to Offer.
    EXPECT_NEAR(ped->GetPosition().z, CWorldGrid::GroundHeightAt(300.0f, 40.0f) + 1.0f, 1e-3f);
}

} // namespace
