/*
 * Tests the on-screen touch controls by scripting fingers on a fake platform and reading back
 * which widget owns a touch, what it reports and how it changes. A scripted frame advances the
 * fake clock, runs the touch pass, asks the widgets, updates them and then advances the platform;
 * asking is what keeps a widget live. The widget table, touch slots, settings, render size and
 * input devices are global, so the fixture sets up a known state before a test and puts it back or
 * clears it afterwards. The first group of tests covers touch routing and the widget tables, the
 * second the answers of single widgets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "Code/Core/EntityPools.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/hud/widgets/GaugeWidgets.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/peds/PedEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/SceneUtils.h"
#include "testkit/InputFakes.h"
#include "testkit/TouchFakes.h"

namespace {

using testkit::FakeTouchPlatform;

// Screen 2000 x 1400: sx = sy = 3.125 and a swipe threshold of exactly 30 pixels.
constexpr float kScale = 3.125f;
// Converts screen pixels to layout units, so tests can place widgets and fingers in the same pixel
// coordinates. L(200) is 64, which the 3.125 scale turns back into 200 pixels.
constexpr float L(float pixels) { return pixels / kScale; }

using FakeHandler = testkit::FakeInputDevice;

// A region that counts its draws.
class CountingRegion : public CTouchRegion {
public:
    // The rectangle is arbitrary because no test puts a finger on this region; only the flags and
    // the action id matter to its users.
    CountingRegion(uint32_t flags, int32_t action) : CTouchRegion(nullptr, {0, 0, 10, 10}, flags, action) {}
    void Draw() override { ++draws; }
    int32_t draws = 0;
};

// Fixture that owns the global state the controls work on. Tests place widgets straight into the
// table with new and leave the cleanup to TearDown, so a failed assertion that ends a test early
// still leaves nothing behind for the next one.
class TouchControlsTest : public ::testing::Test {
protected:
    // kA has to stay lower than kB, because the tie case expects the lower id to win when a finger
    // is equally far from both centres.
    static constexpr int32_t kA = 10, kB = 11, kRegion = 20;

    // Saves the globals before changing them. The settings rows must be filled before their values
    // are copied, otherwise the copy would not hold the values that TearDown has to restore.
    void SetUp() override
    {
        savedWidth = renderWidth;
        savedHeight = renderHeight;
        renderWidth = 2000;
        renderHeight = 1400;
        // The rows are static and outlive a single test, so a missing first key marks them as not
        // yet filled and Init is skipped once they are.
        if (!CMobileSettings::rows[0].key)
            CMobileSettings::Init();
        for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
            savedSettings[i] = CMobileSettings::rows[i].value;
        Reset();
        CTouchControls::touchCount = 4;
    }
    // Widgets go first, while the slots, devices and player they may relate to still exist. The
    // rest then returns to neutral values or to what SetUp saved.
    void TearDown() override
    {
        CTouchControls::DeleteAllWidgets();
        Reset();
        CInputDevices::Shutdown();
        CControlPad::ForPlayer(0)->disableFlags = 0;
        MenuManager::count = 0;
        CWeaponData::photoFlash = 0;
        // Only tests that called MakePlayer have a ped. The player record is cleared before the
        // ped is deleted so it never points at a dead object, and the pools go last, in the
        // reverse of the order in which MakePlayer created them.
        if (ped) {
            CPlayerRecord::ms_players[0].ped = nullptr;
            delete ped;
            CMatrixLinkPool::Shutdown();
            CEntityPools::Destroy();
        }
        for (int32_t i = 0; i < CMobileSettings::kRowCount; ++i)
            CMobileSettings::rows[i].value = savedSettings[i];
        renderWidth = savedWidth;
        renderHeight = savedHeight;
    }
    static void Reset()
    {
        for (CTouchSlotState& s : CTouchControls::slots)
            s = CTouchSlotState{};
        CTouchControls::pinchOwner = nullptr;
        CTouchControls::pinchStarted = 0;
        // Starts the controls' clock at the fake platform's time, so the first frame of a test is
        // measured from there and not from the time the previous test ended.
        CTouchControls::now = FakeTouchPlatform::time;
    }

    // Buttons A and B (radius 40, hit scale 2) centred at (200, 200) and (300, 200); a region over x 80..320,
    // y 260..380.
    void TwoButtonsAndARegion(uint32_t regionFlags = 0)
    {
        // The rectangles give a centre and half extents. The buttons have a normal circle of 40
        // pixels and, with hit scale 2, an expanded one of 80, so their expanded circles overlap
        // between x 220 and 280 on the line joining the centres.
        CTouchControls::widgets[kA] = new CTouchButton(nullptr, {L(200), L(200), L(40), L(40)}, 0, 0, 0);
        CTouchControls::widgets[kB] = new CTouchButton(nullptr, {L(300), L(200), L(40), L(40)}, 0, 0, 0);
        CTouchControls::widgets[kRegion] = new CTouchRegion(nullptr, {L(200), L(320), L(120), L(60)}, regionFlags, 0);
        A()->hitScale = B()->hitScale = 2.0f;
        // Asking and updating once makes the widgets live before the first touch pass; a finger
        // put down in the next frame could not find an owner otherwise.
        Ask();
        CTouchControls::UpdateAll();
    }
    static CTouchWidget* A() { return CTouchControls::widgets[kA]; }
    static CTouchWidget* B() { return CTouchControls::widgets[kB]; }
    static CTouchWidget* Region() { return CTouchControls::widgets[kRegion]; }
    // Called for its side effect: the answers are dropped, and asking with 1 keeps the three
    // widgets live for the coming frame. Some tests run it with these ids empty in the table, so
    // asking for an empty entry has to be harmless.
    static void Ask()
    {
        for (int32_t id : {kA, kB, kRegion})
            CTouchControls::IsWidgetTouched(id, nullptr, 1);
    }
    // One frame: the platform advances, the touch pass runs, the widgets are asked and updated.
    static void Frame(bool ask = true)
    {
        // The order matters. The clock moves before the touch pass so the pass sees 0.02 seconds
        // elapse, asking comes before UpdateAll so that the update finds the request, and the
        // platform advances last, after the frame has read its touch state.
        FakeTouchPlatform::time += 0.02;
        CTouchControls::ProcessTouches();
        if (ask)
            Ask();
        CTouchControls::UpdateAll();
        FakeTouchPlatform::Advance();
    }
    // Puts the finger down and runs one frame, but does not lift it. The caller has to call Up and
    // run another frame to end the touch.
    static void Tap(int32_t slot, int32_t x, int32_t y)
    {
        FakeTouchPlatform::Down(slot, x, y);
        Frame();
    }
    static CTouchWidget* Owner(int32_t slot) { return CTouchControls::slots[slot].owner; }

    // The pools have to exist before the ped is created. TearDown recognises the player by the ped
    // pointer and takes all of this down again.
    void MakePlayer()
    {
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        ped = new CPedEntity(0);
        CPlayerRecord::ms_players[0].ped = ped;
    }
    // The result of FindRow is used directly as an index, so the key must name an existing row.
    // TearDown restores the old value.
    static void SetSetting(const char* key, int32_t value)
    {
        CMobileSettings::rows[CMobileSettings::FindRow(key)].value = value;
    }

    // Not used by name, since the tests go through static members. As a member it is constructed
    // before SetUp and destroyed after TearDown, so the fake platform exists for both.
    FakeTouchPlatform platform;
    int32_t savedWidth = 0, savedHeight = 0;
    // Holds plain values by row index, so it is valid only as long as the rows keep their order
    // during a test.
    int32_t savedSettings[CMobileSettings::kRowCount] = {};
    CPedEntity* ped = nullptr;
};

// Follows the lifetime that asking gives a widget. Frames run with false skip the asking, so the
// region lives only on the number passed in the last request.
TEST_F(TouchControlsTest, WidgetsLiveOnlyWhileAsked)
{
    TwoButtonsAndARegion();
    Frame(false);   // the region was asked with 1 frame: gone after one pass
    EXPECT_FALSE(Region()->isEnabled);

    CTouchControls::IsWidgetTouched(kRegion, nullptr, 2);
    Frame(false);
    EXPECT_TRUE(Region()->isEnabled);
    FakeTouchPlatform::Down(0, 200, 350);
    Frame(false);   // still live in the second pass: it takes the touch
    EXPECT_EQ(Owner(0), Region());
    EXPECT_FALSE(Region()->isEnabled);
    FakeTouchPlatform::Up(0);
    Frame(false);
    // Same spot as before, but the region has expired. Button A is 150 pixels away, beyond its
    // expanded circle of 80, so no widget takes the touch.
    FakeTouchPlatform::Down(1, 200, 350);
    Frame(false);
    EXPECT_EQ(Owner(1), nullptr);

    // Asked with 1 every frame: never drops.
    for (int32_t i = 0; i < 5; ++i) {
        Frame();
        EXPECT_TRUE(A()->isEnabled);
    }
}

// Puts one finger on chosen spots and checks who takes it. The release at the end of a round
// matters, because the next round reuses slot 0 and has to begin a new touch there.
TEST_F(TouchControlsTest, TouchBetweenButtonsGoesToTheNearerCentreAndOnATieToTheLowerId)
{
    struct Case {
        int32_t x, y;
        int32_t owner;
    };
    const Case cases[] = {
        {245, 200, kA},       // 45 from A, 55 from B: neither normal circle, both expanded ones
        {255, 200, kB},       // the other way round
        {250, 200, kA},       // equal distances: the lower id
        {200, 200, kA},       // inside A's normal circle
        {200, 270, kA},       // on the region, inside A's expanded circle: handed to the button
        {200, 350, kRegion},  // on the region only
        {600, 600, -1},       // on nothing
    };
    TwoButtonsAndARegion();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Tap(0, c.x, c.y);
        EXPECT_EQ(Owner(0), c.owner < 0 ? nullptr : CTouchControls::widgets[c.owner]);
        // The slot is active even for the touch at 600, 600 that no widget owns: tracking a finger
        // does not depend on finding an owner.
        EXPECT_EQ(CTouchControls::slots[0].active, 1);
        FakeTouchPlatform::Up(0);
        Frame();
        EXPECT_EQ(Owner(0), nullptr);
    }
}

// A release counts if the finger lifts inside the owner's expanded area, or anywhere if the owner
// carries the flag. Both settings are run through the same two drags.
TEST_F(TouchControlsTest, ReleaseNeedsTheExpandedRectUnlessTheOwnerReleasesAnywhere)
{
    TwoButtonsAndARegion();
    for (const bool anywhere : {false, true}) {
        SCOPED_TRACE(anywhere);
        A()->flags = anywhere ? (A()->flags | WF_RELEASE_ANYWHERE) : (A()->flags & ~WF_RELEASE_ANYWHERE);
        // Inside the expanded circle: released.
        Tap(0, 200, 200);
        // 70 pixels from A's centre: outside the normal circle of 40, inside the expanded one of
        // 80.
        FakeTouchPlatform::Down(0, 270, 200);
        Frame();
        FakeTouchPlatform::Up(0);
        Frame();
        EXPECT_TRUE(CTouchControls::IsWidgetReleased(kA, nullptr, 1));
        // The release answer lasts for one frame, so the same question is false after another one.
        Frame();
        EXPECT_FALSE(CTouchControls::IsWidgetReleased(kA, nullptr, 1));
        // Dragged out of it: released only with the flag.
        Tap(0, 200, 200);
        // 90 pixels from A and only 10 from B. The touch still belongs to A, so B must not report
        // a release although the finger lifts on top of it.
        FakeTouchPlatform::Down(0, 290, 200);
        Frame();
        FakeTouchPlatform::Up(0);
        Frame();
        EXPECT_EQ(CTouchControls::IsWidgetReleased(kA, nullptr, 1), anywhere);
        EXPECT_EQ(CTouchControls::IsWidgetReleased(kB, nullptr, 1), false);
        // Lets the release expire before the next round, where it could be mistaken for a new one.
        Frame();
    }
}

// Checks both sides of the 30 pixel threshold: a drag of exactly 30 is no swipe, one of 31 is.
// Screen y grows downwards, so a positive dy is a swipe down.
TEST_F(TouchControlsTest, SwipeNeedsMoreThanTheThreshold)
{
    TwoButtonsAndARegion();
    struct Case {
        int32_t dx, dy;
        bool swiped, left, right, up, down;
    };
    const Case cases[] = {
        {30, 0, false, false, false, false, false}, {31, 0, true, false, true, false, false},
        {-31, 0, true, true, false, false, false},  {0, 30, false, false, false, false, false},
        {0, 31, true, false, false, false, true},   {0, -31, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Tap(0, 200, 200);
        FakeTouchPlatform::Down(0, 200 + c.dx, 200 + c.dy);
        Frame();
        FakeTouchPlatform::Up(0);
        // Opens the frame by hand instead of calling Frame, so the swipe can be read right after
        // the touch pass and before the widgets are updated. The calls after the checks complete
        // the same frame.
        FakeTouchPlatform::time += 0.02;
        CTouchControls::ProcessTouches();
        EXPECT_EQ(CTouchControls::slots[0].swiped == A(), c.swiped);
        EXPECT_EQ(A()->IsSwipedLeft(), c.left);
        EXPECT_EQ(A()->IsSwipedRight(), c.right);
        EXPECT_EQ(A()->IsSwipedUp(), c.up);
        EXPECT_EQ(A()->IsSwipedDown(), c.down);
        EXPECT_EQ(A()->IsSwiped(), c.swiped);
        Ask();
        CTouchControls::UpdateAll();
        FakeTouchPlatform::Advance();
        // One more frame without a finger, so the swipe of this case is gone before the next case
        // starts in the same slot.
        Frame();
    }
}

// The search for a pinch owner happens once, when two fingers are down, and is latched by
// pinchStarted even if it finds nobody. The latch opens again when fewer than two fingers remain.
TEST_F(TouchControlsTest, PinchNeedsOneOwnerOfBothTouchesAndAThirdFingerDoesNotRestartIt)
{
    TwoButtonsAndARegion();
    // Both fingers on the region: it owns both and is pinched.
    FakeTouchPlatform::Down(0, 100, 350);
    FakeTouchPlatform::Down(1, 300, 350);
    Frame();
    EXPECT_EQ(CTouchControls::pinchOwner, Region());
    EXPECT_TRUE(CTouchControls::IsWidgetPinched(kRegion, 0, 1));
    // The fingers are at x 100 and 300 on the same line, so the distance is 200 in pixels, not in
    // layout units.
    EXPECT_FLOAT_EQ(Region()->GetPinchDistance(), 200.0f);
    FakeTouchPlatform::Up(0);
    FakeTouchPlatform::Up(1);
    Frame();
    EXPECT_EQ(CTouchControls::pinchOwner, nullptr);
    EXPECT_EQ(CTouchControls::pinchStarted, 0);

    // One finger handed to button A: the region owns only one of the two, so nothing is pinched ...
    FakeTouchPlatform::Down(0, 100, 350);
    // This spot lies on the region but also 70 pixels from A's centre, inside its expanded circle,
    // so the button gets the finger.
    FakeTouchPlatform::Down(1, 200, 270);
    Frame();
    EXPECT_EQ(Owner(1), A());
    EXPECT_EQ(CTouchControls::pinchOwner, nullptr);
    EXPECT_EQ(CTouchControls::pinchStarted, 1);
    // ... and a third finger on the region does not search again, nor does lifting the finger on A.
    FakeTouchPlatform::Down(2, 300, 350);
    Frame();
    FakeTouchPlatform::Up(1);
    Frame();
    // Fingers 0 and 2 now both rest on the region, which would make a pinch if they had come down
    // together. The latch from the first search prevents it.
    EXPECT_EQ(CTouchControls::CountTouches(), 2);
    EXPECT_EQ(CTouchControls::pinchOwner, nullptr);
    // Finger 2 stays down. Going from two fingers to one is enough to clear the latch.
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_EQ(CTouchControls::pinchStarted, 0);
}

// A position of exactly 0, 0 is treated as no usable reading, so neither the step to it nor the
// step away from it may count as movement.
TEST_F(TouchControlsTest, DeltaIsZeroWhenATouchBeginsAndWhenItReadsTheOrigin)
{
    TwoButtonsAndARegion();
    FakeTouchPlatform::Down(0, 200, 350);
    Frame();
    EXPECT_FLOAT_EQ(CTouchControls::GetTouchDelta(0).x, 0.0f);
    FakeTouchPlatform::Down(0, 207, 340);
    Frame();
    EXPECT_FLOAT_EQ(CTouchControls::GetTouchDelta(0).x, 7.0f);
    EXPECT_FLOAT_EQ(CTouchControls::GetTouchDelta(0).y, -10.0f);
    // Taken literally, this step from 207, 340 would be a jump of -207, -340.
    FakeTouchPlatform::Down(0, 0, 0);
    Frame();
    EXPECT_FLOAT_EQ(CTouchControls::GetTouchDelta(0).x, 0.0f);
    EXPECT_FLOAT_EQ(CTouchControls::GetTouchDelta(0).y, 0.0f);
    FakeTouchPlatform::Down(0, 50, 60);
    Frame();   // from the origin: still no jump
    EXPECT_FLOAT_EQ(CTouchControls::GetTouchDelta(0).x, 0.0f);
    FakeTouchPlatform::Up(0);
    Frame();
    FakeTouchPlatform::Down(0, 300, 300);
    Frame();   // a new touch far away starts at zero
    EXPECT_FLOAT_EQ(CTouchControls::GetTouchDelta(0).x, 0.0f);
}

// With pad 0 disabled, a widget answers only if it carries the live-when-locked flag. Both buttons
// are touched beforehand, so the different answers come from the flag and not from the fingers.
TEST_F(TouchControlsTest, WhilePadZeroIsLockedOnlyLiveWhenLockedWidgetsAnswer)
{
    TwoButtonsAndARegion();
    B()->flags |= WF_LIVE_WHEN_LOCKED;
    FakeTouchPlatform::Down(0, 200, 200);
    FakeTouchPlatform::Down(1, 300, 200);
    Frame();
    CControlPad::ForPlayer(0)->disableFlags = 1;
    // Clears the state left by the earlier frames, so the check after the request shows that
    // asking a locked widget does not enable it.
    A()->isEnabled = 0;
    A()->enableFrames = 0;
    EXPECT_FALSE(CTouchControls::IsWidgetTouched(kA, nullptr, 1));
    EXPECT_FALSE(A()->isEnabled);
    EXPECT_TRUE(CTouchControls::IsWidgetTouched(kB, nullptr, 1));
    // Nonzero start values prove that the drag query writes zeros for a locked widget. For an id
    // outside the table the outputs stay untouched instead.
    float x = 5.0f, y = 5.0f;
    CTouchControls::GetWidgetDrag(kA, &x, &y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    CTouchControls::UpdateAll();
    EXPECT_FALSE(A()->isEnabled);
    EXPECT_TRUE(B()->isEnabled);
}

// The early pass takes widgets without the late flag and the late pass those with it. A widget
// whose action is bound on the current device is left out unless it has the draw-with-device flag.
TEST_F(TouchControlsTest, DrawPassesSplitByTheLateFlagAndSkipWidgetsADeviceServes)
{
    auto* early = new CountingRegion(0, 0);
    auto* late = new CountingRegion(WF_LATE_DRAW, 0);
    auto* served = new CountingRegion(0, 3);
    auto* servedShown = new CountingRegion(WF_DRAW_WITH_DEVICE, 3);
    CTouchControls::widgets[1] = early;
    CTouchControls::widgets[2] = late;
    CTouchControls::widgets[3] = served;
    CTouchControls::widgets[4] = servedShown;
    auto* handler = new FakeHandler;
    handler->bound = {3};
    // The handler has to sit in the slot that currentSlot selects, here 0, for its binding of
    // action 3 to affect the drawing.
    CInputDevices::handler[0] = handler;
    CInputDevices::currentSlot = 0;

    // Both passes run before the counts are read, so a count of 1 also shows that a widget is not
    // drawn in both of them.
    CTouchControls::DrawPass(0);
    CTouchControls::DrawPass(1);
    EXPECT_EQ(early->draws, 1);
    EXPECT_EQ(late->draws, 1);
    EXPECT_EQ(served->draws, 0);
    EXPECT_EQ(servedShown->draws, 1);

    // A photo flash and an open menu are tried one at a time. The count staying at 1 shows that
    // either of them alone stops the pass.
    CWeaponData::photoFlash = 1;
    CTouchControls::DrawPass(0);
    CWeaponData::photoFlash = 0;
    MenuManager::count = 1;
    CTouchControls::DrawPass(0);
    EXPECT_EQ(early->draws, 1);
}

// Covers an id below the table, one just above the highest id used in these tests, and one far
// beyond. Queries give false, zero or null, and setters and deletion must return without touching
// the neighbouring memory.
TEST_F(TouchControlsTest, IdsOutsideTheTableAnswerNothingAndChangeNothing)
{
    TwoButtonsAndARegion();
    for (int32_t id : {-1, 190, 100000}) {
        SCOPED_TRACE(id);
        // Recognisable start values show whether an output was written; the queries below have to
        // leave them alone.
        CVec2 v(3.0f, 4.0f);
        EXPECT_FALSE(CTouchControls::IsWidgetTouched(id, &v, 5));
        EXPECT_EQ(v.x, 3.0f);
        EXPECT_FALSE(CTouchControls::IsWidgetReleased(id, nullptr, 5));
        EXPECT_FALSE(CTouchControls::IsWidgetDoubleTapped(id, 1, 5));
        EXPECT_FALSE(CTouchControls::IsWidgetLongPressed(id, 5));
        EXPECT_FALSE(CTouchControls::IsWidgetSwipedLeft(id, 5));
        EXPECT_FALSE(CTouchControls::IsWidgetPinched(id, 0, 5));
        EXPECT_EQ(CTouchControls::GetWidgetValue(id), 0.0f);
        float x = 1.0f, y = 2.0f;
        CTouchControls::GetWidgetDrag(id, &x, &y);
        EXPECT_EQ(x, 1.0f);
        CTouchControls::SetWidgetValue(id, 7.0f);
        CTouchControls::SetWidgetFlags(id, 0xffffffff);
        CTouchControls::SetWidgetTexture(id, "x");
        CTouchControls::ResetTapHistory(id);
        CTouchControls::DeleteWidget(id);
        EXPECT_EQ(CTouchControls::GetWidgetLayoutRect(id, &x, &y, &x, &y), 0);
        EXPECT_EQ(CTouchControls::GetWidget(id), nullptr);
    }
    EXPECT_NE(A(), nullptr);
}

// Slots and the pinch state hold plain pointers to widgets, so deletion has to clear them all or a
// later pass would follow a dangling one.
TEST_F(TouchControlsTest, DeletingAWidgetClearsTheTouchTables)
{
    TwoButtonsAndARegion();
    FakeTouchPlatform::Down(0, 100, 350);
    FakeTouchPlatform::Down(1, 300, 350);
    Frame();
    ASSERT_EQ(CTouchControls::pinchOwner, Region());
    // Set by hand because the fingers only make the region an owner and a pinch owner. This way
    // the released and swiped entries are covered as well.
    CTouchControls::slots[2].released = Region();
    CTouchControls::slots[3].swiped = Region();
    CTouchControls::DeleteWidget(kRegion);
    for (const CTouchSlotState& s : CTouchControls::slots) {
        EXPECT_EQ(s.owner, nullptr);
        EXPECT_EQ(s.released, nullptr);
        EXPECT_EQ(s.swiped, nullptr);
    }
    EXPECT_EQ(CTouchControls::pinchOwner, nullptr);
    // Runs a frame with the fingers lifting from slots whose owner has gone, which the touch pass
    // has to cope with.
    FakeTouchPlatform::Up(0);
    FakeTouchPlatform::Up(1);
    Frame();
}

// Checks which widgets exist for a steering mode and a control scheme, and that swapping a set
// while a finger rests on one of its widgets clears that ownership. UpdateAll picks up a new
// steering mode by itself, while the scheme is changed through an explicit rebuild.
TEST_F(TouchControlsTest, SetsFollowTheSteeringModeAndControlSchemeWhileWidgetsOwnTouches)
{
    MakePlayer();
    SetSetting("FEC_TOU", 0);
    SetSetting("FEC_STE", 0);
    CTouchControls::Init();
    // Both positions are set after Init and before the widgets are created, so the stick and the
    // button lie apart on the screen and one finger can be put on each.
    CTouchControls::layoutPositions[2] = {L(1500), L(1000), L(60), L(60)};    // ACCELERATE
    CTouchControls::layoutPositions[121] = {L(300), L(1000), L(200), L(200)}; // VEHICLE_STEER_ANALOG
    CTouchControls::CreateWidgets();
    EXPECT_STREQ(CTouchControls::widgets[172]->GetTypeTag(), "Steer");
    for (int32_t id : {2, 34, 31})
        EXPECT_NE(CTouchControls::widgets[id], nullptr) << id;
    for (int32_t id : {5, 6, 158, 168, 173, 32})
        EXPECT_EQ(CTouchControls::widgets[id], nullptr) << id;
    EXPECT_STREQ(CTouchControls::widgets[175]->GetTypeTag(), "Look");
    EXPECT_STREQ(CTouchControls::widgets[167]->GetTypeTag(), "Move");
    EXPECT_STREQ(CTouchControls::widgets[3]->GetTypeTag(), "BTN");
    EXPECT_STREQ(CTouchControls::widgets[159]->GetTypeTag(), "Replay");
    EXPECT_EQ(CTouchControls::widgets[159]->actionId, 108);
    for (const auto& [id, tag] : {std::pair<int32_t, const char*>{176, "Timers"}, {177, "Race"}, {178, "Race Results"},
                                  {180, "Wager"}, {181, "Pool"}, {184, "Rte Spin"}, {189, "Save Notify"}}) {
        EXPECT_STREQ(CTouchControls::widgets[id]->GetTypeTag(), tag);
        EXPECT_FALSE(CTouchControls::widgets[id]->IsRegion()) << id;
    }
    EXPECT_STREQ(CTouchControls::widgets[0]->GetTypeTag(), "BTN EC");
    EXPECT_EQ(CTouchControls::widgets[3]->flags, 0x40u | WF_ROUND | WF_SQUARE);
    EXPECT_EQ(CTouchControls::widgets[3]->actionId, 6);
    EXPECT_EQ(CTouchControls::widgets[80]->flags & WF_LATE_DRAW, 0u);
    EXPECT_EQ(CTouchControls::widgets[81]->flags & WF_LATE_DRAW, 0u);
    EXPECT_FLOAT_EQ(CTouchControls::widgets[76]->hitScale, 3.0f);
    EXPECT_FLOAT_EQ(CTouchControls::widgets[78]->hitScale, 1.75f);
    EXPECT_FLOAT_EQ(CTouchControls::widgets[121]->fadeRate, 9999.9f);
    EXPECT_NE(CTouchControls::widgets[109]->glow, nullptr);
    EXPECT_STREQ(CTouchControls::textureNames[32], "hud_crouch");
    EXPECT_STREQ(CTouchControls::textureNames[3], "brake");

    // Fingers on the stick and on the accelerate button while the sets change.
    for (int32_t id : {172, 2})
        CTouchControls::IsWidgetTouched(id, nullptr, 5);
    CTouchControls::UpdateAll();
    // These pointers are only for placing the fingers. They dangle once the steps below replace
    // the widgets, so they must not be used after that.
    const CTouchWidget* stick = CTouchControls::widgets[172];
    const CTouchWidget* accelerate = CTouchControls::widgets[2];
    // Turns the layout centre back into pixels: the accelerate button at 480 layout units gives
    // 1500.
    FakeTouchPlatform::Down(0, static_cast<int32_t>(stick->layoutRect.x * kScale),
                            static_cast<int32_t>(stick->layoutRect.y * kScale));
    FakeTouchPlatform::Down(1, static_cast<int32_t>(accelerate->layoutRect.x * kScale),
                            static_cast<int32_t>(accelerate->layoutRect.y * kScale));
    CTouchControls::ProcessTouches();
    EXPECT_NE(Owner(0), nullptr);
    EXPECT_NE(Owner(1), nullptr);

    struct Step {
        int32_t mode;
        int32_t present, absent;
    };
    // Modes 2 and 3 share widget 173, so that step must keep it. The last step returns to mode 0
    // and checks that the first stick is created again.
    const Step steps[] = {{1, 5, 172}, {2, 173, 5}, {3, 173, 5}, {0, 172, 173}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.mode);
        SetSetting("FEC_STE", s.mode);
        CTouchControls::UpdateAll();
        EXPECT_NE(CTouchControls::widgets[s.present], nullptr);
        EXPECT_EQ(CTouchControls::widgets[s.absent], nullptr);
        // Widget 6 comes and goes together with widget 5, in mode 1 only.
        EXPECT_EQ(CTouchControls::widgets[6] != nullptr, s.mode == 1);
        FakeTouchPlatform::Advance();
        CTouchControls::ProcessTouches();
    }
    EXPECT_EQ(Owner(0), nullptr);   // the stick the finger was on went away with mode 1

    SetSetting("FEC_TOU", 1);
    CTouchControls::RebuildControlSchemeWidgets();
    // The second finger never lifted. It lost its owner because the new scheme has no accelerate
    // button.
    EXPECT_EQ(Owner(1), nullptr);
    for (int32_t id : {158, 168})
        EXPECT_NE(CTouchControls::widgets[id], nullptr) << id;
    for (int32_t id : {2, 34, 31})
        EXPECT_EQ(CTouchControls::widgets[id], nullptr) << id;
    // Scheme 5 has neither the buttons of scheme 0 nor those of scheme 1.
    SetSetting("FEC_TOU", 5);
    CTouchControls::RebuildControlSchemeWidgets();
    for (int32_t id : {2, 34, 31, 158, 168})
        EXPECT_EQ(CTouchControls::widgets[id], nullptr) << id;
    FakeTouchPlatform::Up(0);
    FakeTouchPlatform::Up(1);
    CTouchControls::ProcessTouches();
}

// One layout position can feed a single widget or a whole group. Different numbers in the four
// fields make it visible which field and which source a widget received.
TEST_F(TouchControlsTest, ApplyLayoutCopiesTheAdjustablePositions)
{
    MakePlayer();
    CTouchControls::Init();
    CTouchControls::CreateWidgets();
    CTouchControls::layoutPositions[110] = {1, 2, 3, 4};   // HYDRAULICS
    CTouchControls::layoutPositions[38] = {5, 6, 7, 8};    // MISSION_START_AND_MISSION_CANCEL
    CTouchControls::ApplyLayout();
    EXPECT_FLOAT_EQ(CTouchControls::widgets[12]->layoutRect.halfHeight, 4.0f);
    for (int32_t id : {25, 28, 42, 68, 69, 71, 70, 72, 66})
        EXPECT_FLOAT_EQ(CTouchControls::widgets[id]->layoutRect.x, 5.0f) << id;
    // Widget 73 is next to the group in the table but not part of it, so its position has to stay
    // as it was.
    EXPECT_FLOAT_EQ(CTouchControls::widgets[73]->layoutRect.x, 0.0f);
}

// ---- Widget answers ----

class TouchWidgetTest : public TouchControlsTest {};

// At 1280 x 896 a layout unit is 2 pixels, so the radius of 24 becomes 48 and, with hit scale
// 1.75, the expanded one 84. The points lie 0.1 pixel on either side of those limits.
TEST_F(TouchWidgetTest, RoundButtonHitTestsScaleWithTheScreen)
{
    renderWidth = 1280;
    renderHeight = 896;
    CTouchButton button(nullptr, {100, 100, 24, 24}, 0, 0, 0);
    button.hitScale = 1.75f;
    const CVec2 c(200.0f, 200.0f);
    EXPECT_TRUE(button.HitTest({c.x + 47.9f, c.y}, false));
    EXPECT_FALSE(button.HitTest({c.x + 48.1f, c.y}, false));
    EXPECT_TRUE(button.HitTest({c.x, c.y - 83.9f}, true));
    EXPECT_FALSE(button.HitTest({c.x, c.y - 84.1f}, true));
}

TEST_F(TouchWidgetTest, DoubleTapNeedsTouchBeginsWithinTheWindow)
{
    TwoButtonsAndARegion();
    for (const double gap : {0.30, 0.34}) {
        SCOPED_TRACE(gap);
        CTouchControls::ResetTapHistory(kA);
        // Frame adds 0.02 before the touch pass, so the clock is set that much early. The second
        // touch is timed the same way below.
        FakeTouchPlatform::time = 9.98;   // the first touch begins at 10.0
        Tap(0, 200, 200);
        FakeTouchPlatform::Up(0);
        Frame();
        FakeTouchPlatform::time = 10.0 + gap - 0.02;   // the next frame begins the second touch at +gap
        Tap(0, 200, 200);
        FakeTouchPlatform::time += 0.001;   // asked later in the frame
        EXPECT_EQ(CTouchControls::IsWidgetDoubleTapped(kA, 0, 1), gap < 0.33);
        FakeTouchPlatform::Up(0);
        Frame();
    }
    // The feedback ring appears where the second tap landed.
    CTapFeedbackRing::DeleteAll();
    CTouchControls::ResetTapHistory(kA);
    Tap(0, 200, 200);
    FakeTouchPlatform::Up(0);
    Frame();
    Tap(0, 200, 200);
    FakeTouchPlatform::time += 0.01;
    EXPECT_TRUE(CTouchControls::IsWidgetDoubleTapped(kA, 1, 1));
    ASSERT_NE(CTapFeedbackRing::first, nullptr);
    // The ring stores its centre in layout units: 200 of 2000 pixels becomes 64 of 640.
    EXPECT_FLOAT_EQ(CTapFeedbackRing::first->centre.x, 200.0f / 2000.0f * 640.0f);
    CTapFeedbackRing::DeleteAll();
    FakeTouchPlatform::Up(0);
    Frame();
}

// A drift of 9 pixels keeps the hold time running, one of 10 resets it. The extra frame before the
// drift lets some hold time build up, so that a reset can be seen.
TEST_F(TouchWidgetTest, HoldStopsWhenTheTouchDriftsTenPixels)
{
    TwoButtonsAndARegion();
    for (const int32_t drift : {9, 10}) {
        SCOPED_TRACE(drift);
        Tap(0, 200, 200);
        Frame();
        EXPECT_GT(A()->holdTime, 0.0f);
        FakeTouchPlatform::Down(0, 200 + drift, 200);
        Frame();
        EXPECT_EQ(A()->holdTime > 0.0f, drift < 10);
        FakeTouchPlatform::Up(0);
        Frame();
    }
}

// A touched button with this style bit drops to 153, 204, 153, that is 60, 80 and 60 percent of
// 255. The untouched button stays white, and A returns to white after the finger lifts.
TEST_F(TouchWidgetTest, StyleBitZeroTintsATouchedButtonGreen)
{
    TwoButtonsAndARegion();
    static_cast<CTouchButton*>(A())->buttonStyle = 1;
    Tap(0, 200, 200);
    EXPECT_EQ(A()->colour.r, 153);
    EXPECT_EQ(A()->colour.g, 204);
    EXPECT_EQ(A()->colour.b, 153);
    EXPECT_EQ(B()->colour.r, 255);
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_EQ(A()->colour.r, 255);
    EXPECT_EQ(A()->colour.g, 255);
}

TEST_F(TouchWidgetTest, ProgressRingFillsOverTheLongPress)
{
    TwoButtonsAndARegion();
    A()->AttachGlow(nullptr, 0, CColourRgba(255, 255, 255, 255), 0);
    CTouchProgressRing* ring = A()->glow;
    struct Case {
        float hold, progress;
    };
    for (const Case& c : {Case{0.3f, 0.0f}, Case{0.675f, 0.5f}, Case{1.05f, 1.0f}, Case{2.0f, 1.0f}}) {
        // Update adds the frame time of 0.02 to the hold, so the start value is that much lower
        // than the hold being tested.
        A()->holdTime = c.hold - 0.02f;
        CTouchControls::frameTime = 0.02;
        FakeTouchPlatform::Down(0, 200, 200);
        // Builds a held, unmoved touch by hand. Equal begin and current positions matter, because
        // drift would reset the hold time; the owner is cleared again at the end of the test.
        CTouchControls::slots[0].owner = A();
        CTouchControls::slots[0].begin = CTouchControls::slots[0].current = CVec2(200.0f, 200.0f);
        A()->touchIndex = 0;
        A()->isHeld = 1;
        A()->Update();
        EXPECT_NEAR(ring->progress, c.progress, 1e-4f) << c.hold;
    }
    // The ring has 16 segments and a started one counts as whole: 0.01 of 16 is 0.16, which shows
    // one segment.
    for (const auto& [progress, segments] : {std::pair{0.0f, 0}, {0.01f, 1}, {0.5f, 8}, {1.0f, 16}}) {
        ring->progress = progress;
        EXPECT_EQ(ring->SegmentCount(), segments) << progress;
    }
    CTouchControls::slots[0].owner = nullptr;
}

// Alpha falls linearly from 128 at size 30 to 0 at size 60, so the midpoint 45 gives 64. The ring
// is taken off the list once it has grown past 60.
TEST_F(TouchWidgetTest, TapRingFadesFromSizeThirtyAndGoesAtSixty)
{
    CTapFeedbackRing::Create(1000.0f, 700.0f, nullptr);
    CTapFeedbackRing* ring = CTapFeedbackRing::first;
    ASSERT_NE(ring, nullptr);
    EXPECT_FLOAT_EQ(ring->centre.x, 320.0f);
    EXPECT_FLOAT_EQ(ring->centre.y, 224.0f);
    ring->ringSize = 30.0f;
    EXPECT_EQ(ring->Alpha(), 128);
    ring->ringSize = 45.0f;
    EXPECT_EQ(ring->Alpha(), 64);
    ring->ringSize = 60.0f;
    EXPECT_EQ(ring->Alpha(), 0);
    // A nonzero frame time is needed for the ring to grow past 60 in the update that follows. The
    // loop further down relies on it too.
    CTouchControls::frameTime = 0.01;
    CTapFeedbackRing::UpdateAll();   // past 60: removed
    EXPECT_EQ(CTapFeedbackRing::first, nullptr);
    EXPECT_EQ(CTapFeedbackRing::last, nullptr);

    // Grown from nothing: gone after a finite run of frames.
    CTapFeedbackRing::Create(10.0f, 10.0f, nullptr);
    int32_t frames = 0;
    // The limit of 1000 makes a ring that never ends fail the test instead of hanging it.
    while (CTapFeedbackRing::first && frames < 1000) {
        CTapFeedbackRing::UpdateAll();
        ++frames;
    }
    EXPECT_LT(frames, 1000);
}

// The stick's reach is 0.45 of the region's half width, 135 pixels here. The finger goes twice as
// far, to x 570, which is still inside the region; the knob stops at 135 and the output at the
// full 128.
TEST_F(TouchWidgetTest, MoveStickClampsToItsRadius)
{
    auto* move = new CTouchMoveRegion(nullptr, {L(300), L(700), L(300), L(300)});
    CTouchControls::widgets[167] = move;
    // Frame asks only for the two buttons and the plain region, so the stick is asked here with 5
    // to stay live through the frames below.
    CTouchControls::IsWidgetTouched(167, nullptr, 5);
    CTouchControls::UpdateAll();
    const float r = 0.45f * 300.0f;
    Tap(0, 300, 700);
    FakeTouchPlatform::Down(0, static_cast<int32_t>(300 + 2 * r), 700);
    Frame(false);
    CVec2 out(0.0f, 0.0f);
    EXPECT_TRUE(CTouchControls::IsWidgetTouched(167, &out, 1));
    EXPECT_NEAR(move->knobPos.x - move->basePos.x, r, 1e-3f);
    EXPECT_NEAR(out.x, 128.0f, 1e-3f);
    EXPECT_NEAR(out.y, 0.0f, 1e-3f);
    EXPECT_NEAR(move->stickAngle, 3.14159265f / 2.0f, 1e-4f);   // right is a quarter turn from up
    FakeTouchPlatform::Up(0);
    Frame(false);
}

// A bound controller drives the region even without a finger: the stick values times 128 give 64
// and -32. Once the devices are shut down, the same widget reports touch drags.
TEST_F(TouchWidgetTest, LookRegionWithAControllerBindingReportsTheStickAndIgnoresTouch)
{
    auto* look = new CTouchLookRegion({L(1000), L(700), L(1000), L(700)});
    CTouchControls::widgets[175] = look;
    auto* handler = new FakeHandler;
    handler->down = {{28, 0.5f}, {29, -0.25f}};
    CInputDevices::handler[0] = handler;
    CVec2 out(0.0f, 0.0f);
    EXPECT_TRUE(CTouchControls::IsWidgetTouched(175, &out, 1));   // no touch at all
    EXPECT_FLOAT_EQ(out.x, 64.0f);
    EXPECT_FLOAT_EQ(out.y, -32.0f);

    // Without the binding a drag reports five times its movement.
    CInputDevices::Shutdown();
    CTouchControls::IsWidgetTouched(175, nullptr, 5);
    CTouchControls::UpdateAll();
    Tap(0, 1000, 700);
    // Moves 10 pixels right and 10 up, which the factor of five turns into 50 and -50.
    FakeTouchPlatform::Down(0, 1010, 690);
    Frame(false);
    EXPECT_TRUE(CTouchControls::IsWidgetTouched(175, &out, 1));
    EXPECT_FLOAT_EQ(out.x, 50.0f);
    EXPECT_FLOAT_EQ(out.y, -50.0f);
    FakeTouchPlatform::Up(0);
    Frame(false);
}

// The key stands in for a touch on the flagged button, but an enabled radar, widget 161, takes
// that away. A radar that exists but is disabled counts as absent.
TEST_F(TouchWidgetTest, ConfirmKeyReleasesOnlyWhileTheRadarIsAbsentOrDisabled)
{
    TwoButtonsAndARegion();
    A()->flags |= WF_CONFIRM_KEY;
    struct Case {
        const char* what;
        bool radar, radarEnabled, released;
    };
    const Case cases[] = {
        {"no radar", false, false, true},
        {"radar disabled", true, false, true},
        {"radar enabled", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the radar from the previous case; deleting null in the first one does nothing.
        // No touch owns this widget, so there are no slots to clear.
        delete CTouchControls::widgets[161];
        CTouchControls::widgets[161] = c.radar ? new CountingRegion(0, 0) : nullptr;
        if (c.radar) {
            CTouchControls::widgets[161]->isEnabled = c.radarEnabled ? 1 : 0;
        }
        FakeTouchPlatform::key0 = 2;
        EXPECT_EQ(CTouchControls::IsWidgetTouched(kA, nullptr, 1), c.released);
        FakeTouchPlatform::key0 = 0;
        EXPECT_EQ(CTouchControls::IsWidgetReleased(kA, nullptr, 1), c.released);
        FakeTouchPlatform::key0 = 1;
        EXPECT_FALSE(CTouchControls::IsWidgetReleased(kA, nullptr, 1));
    }
    // With the radar gone the key would count as a release again, so the false answer here comes
    // from the menu's input cooldown alone.
    MenuManager::inputCooldown = 3;
    delete CTouchControls::widgets[161];
    CTouchControls::widgets[161] = nullptr;
    FakeTouchPlatform::key0 = 0;
    EXPECT_FALSE(CTouchControls::IsWidgetReleased(kA, nullptr, 1));
    MenuManager::inputCooldown = 0;
    EXPECT_TRUE(CTouchControls::IsConfirmKeyWidgetEnabled());
}

} // namespace
