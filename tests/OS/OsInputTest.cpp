/*
 * Drives touch, keyboard and controller input through the posting functions and checks it at two
 * stages. Events reach RecordingSink and the raw touch slots as they are posted, while the state a
 * game frame reads moves on when Frame replays the queued changes. In that frame state 2 is just
 * pressed, 3 held, 0 just released and 1 up. The controller tests reuse the same fixture and feed
 * whole sets of readings to the poll step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/Headless.h"

namespace {

// One sink call flattened to plain numbers, so that tests can compare events of different record
// types. Fields that a code does not fill stay 0.
struct SinkEvent {
    uint32_t code;
    int32_t a = 0, b = 0, c = 0; // slot/pad, button or kind, phase/connected/bit
};
std::vector<SinkEvent> g_events;

// The code decides the record's real type, so it must be tested before the cast: 1 and 2 are key
// press and release, 3 a touch move, 4 a touch button, 5 a controller connecting or leaving, 6 and
// 7 a controller button press and release.
void RecordingSink(uint32_t code, const void* record)
{
    SinkEvent e{code};
    if (code == 4) {
        const auto* r = static_cast<const OsTouchButtonRecord*>(record);
        e.a = r->slot, e.b = r->button, e.c = r->phase;
    } else if (code == 3) {
        e.a = static_cast<const OsTouchMoveRecord*>(record)->slot;
    } else if (code == 5) {
        const auto* r = static_cast<const OsGamepadConnectRecord*>(record);
        e.a = r->pad, e.b = r->kind, e.c = r->connected;
    } else if (code == 6 || code == 7) {
        const auto* r = static_cast<const OsGamepadButtonRecord*>(record);
        e.a = r->pad, e.b = r->kind, e.c = r->bit;
    } else if (code == 1 || code == 2) {
        const auto* r = static_cast<const OsKeyEventRecord*>(record);
        e.a = r->keyId, e.b = r->character;
    }
    g_events.push_back(e);
}

class OsInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OsTimeInit();
        OsInputReset();
        g_events.clear();
        OsSetPlatformEventSink(RecordingSink);
        // Touch times start at the real uptime but then advance by the dt given to Touch, so the
        // gaps between events are exact and no test has to sleep.
        now = OsSystemUptime();
        OsTouchIdleUpdate(0.016); // the second refresh frees the raw slots
    }
    void TearDown() override
    {
        // The sink goes first, so nothing the reset might post is recorded.
        OsSetPlatformEventSink(nullptr);
        OsInputReset();
    }
    // Phase 2 is a press, 3 a move and 0 a release. The clock moves before the event is posted, so
    // a dt of 0 gives the event the same time as the one before it.
    void Touch(int32_t phase, float x, float y, double dt = 0.01)
    {
        now += dt;
        OsTouchEvent(phase, x, y, now, 0.0f);
    }
    void Refresh() { OsTouchIdleUpdate(0.016); }
    void Frame() { OsInputFrameAdvance(1); }
    int32_t RawState(int32_t slot) { return OsTouchRawSlot(slot).state; }
    double now = 0.0;
};

// Both changes are queued before the first Frame, yet each gets a frame of its own: 2, then 0,
// then 1 once nothing is left. Without that spreading, a tap shorter than a frame would be missed.
TEST_F(OsInputTest, TapShowsPressedThenReleasedInTheNextFrame)
{
    Touch(2, 500, 300);
    Touch(0, 500, 300);
    Frame();
    EXPECT_EQ(OsTouchGetState(0, 0), 2);
    Frame();
    EXPECT_EQ(OsTouchGetState(0, 0), 0);
    Frame();
    EXPECT_EQ(OsTouchGetState(0, 0), 1);
    int32_t x = 0, y = 0;
    ASSERT_EQ(OsTouchGetPosition(0, &x, &y, nullptr), 1);
    EXPECT_EQ(x, 500);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(OsTouchGetPosition(4, &x, &y, nullptr), 0);
    EXPECT_EQ(OsTouchGetState(4, 0), -1);
    EXPECT_EQ(OsTouchGetState(0, 3), -1);
    EXPECT_EQ(OsTouchSlotKind(3), 2);
    EXPECT_EQ(OsTouchSlotKind(4), -1);
}

TEST_F(OsInputTest, PressReleasePressInOneFrameSpreadsOverThreeFrames)
{
    Touch(2, 400, 300);
    Touch(0, 400, 300);
    // The release leaves the raw slot at 0, and a refresh brings it back to 1, free for the next
    // press. The three queued changes then show as 2, 0, 2, and the fourth frame turns the last
    // press into 3.
    Refresh();
    Touch(2, 400, 300);
    Frame();
    EXPECT_EQ(OsTouchGetState(0, 0), 2);
    Frame();
    EXPECT_EQ(OsTouchGetState(0, 0), 0);
    Frame();
    EXPECT_EQ(OsTouchGetState(0, 0), 2);
    Frame();
    EXPECT_EQ(OsTouchGetState(0, 0), 3);
}

TEST_F(OsInputTest, DoubleTapNeedsTheSameSpotWithinAQuarterSecond)
{
    struct Case {
        float secondX;
        double gap;
        int32_t doubleTap;
    } cases[] = {
        {500, 0.1, 1},           // same spot, quick
        {500 + 103, 0.1, 0},     // more than a tenth of 1024 away
        {500 + 101, 0.1, 1},     // within a tenth
        {500, 0.4, 0},           // too slow
    };
    for (const Case& c : cases) {
        // Clears the previous case's taps, so that its last release cannot pair with this case's
        // first tap. The reset also takes the raw slots out of use, hence the refresh after it.
        OsInputReset();
        Refresh();
        Touch(2, 500, 300);
        Touch(0, 500, 300);
        Frame();
        Frame();
        EXPECT_EQ(OsTouchGetDoubleTap(0, 0), 0);
        Refresh();
        Touch(2, c.secondX, 300, c.gap);
        // Released at the time of its press, so the gap is the whole time between the two
        // releases. The distance limit is 102.4, which 103 exceeds and 101 does not. The flag
        // shows in the frame that reports this release, and for that frame only.
        Touch(0, c.secondX, 300, 0.0);
        Frame();
        EXPECT_EQ(OsTouchGetDoubleTap(0, 0), 0);
        Frame();
        EXPECT_EQ(OsTouchGetDoubleTap(0, 0), c.doubleTap) << c.secondX << " " << c.gap;
        Frame();
        EXPECT_EQ(OsTouchGetDoubleTap(0, 0), 0);
    }
}

// The spot of a release is where the last frame left the pointer: a finger dragged away and lifted in one frame
// is released where it was, so a tap at the place it was lifted is no double tap.
TEST_F(OsInputTest, DoubleTapComparesThePositionTheLastFrameApplied)
{
    Touch(2, 100, 300);
    Frame();
    Touch(3, 600, 300);
    Touch(0, 600, 300);
    Frame();
    // The move and the release are applied in the same frame: a move does not use up a frame as a
    // press or release does. The release spot stays 100, so the tap at 600 below is 500 away,
    // beyond the 102.4 limit, although it comes quickly enough.
    EXPECT_EQ(OsTouchGetState(0, 0), 0);
    Refresh();
    Touch(2, 600, 300, 0.05);
    Touch(0, 600, 300, 0.0);
    Frame();
    Frame();
    EXPECT_EQ(OsTouchGetState(0, 0), 0);
    EXPECT_EQ(OsTouchGetDoubleTap(0, 0), 0);
}

TEST_F(OsInputTest, SecondFingerWithinThirtyPixelsMovesTheHeldSlot)
{
    Touch(2, 100, 100);
    Refresh();
    Touch(2, 130, 100); // exactly 30 px: a move
    EXPECT_EQ(RawState(0), 3);
    EXPECT_EQ(RawState(1), 1);
    EXPECT_FLOAT_EQ(OsTouchRawSlot(0).x, 130.0f);
    // Measured from 130, where the move above left slot 0, not from the 100 of the first press.
    Touch(2, 161, 100); // 31 px: a new finger
    EXPECT_EQ(RawState(1), 2);
    Frame();
    EXPECT_EQ(OsTouchGetState(0, 0), 2);
    EXPECT_EQ(OsTouchGetState(1, 0), 2);
    int32_t x = 0, y = 0;
    OsTouchGetPosition(0, &x, &y, nullptr);
    EXPECT_EQ(x, 130);
}

TEST_F(OsInputTest, FifthFingerTakesTheNearestHeldSlotOrIsDropped)
{
    // Spaced 200 px apart, so that none is taken as a move of a neighbour and all four slots fill.
    const float xs[4] = {100, 300, 500, 700};
    for (float x : xs)
        Touch(2, x, 100);
    Refresh();
    for (int32_t s = 0; s < 4; ++s)
        ASSERT_EQ(RawState(s), 3);

    // Slot 2 at (500, 100) is about 301 px away and slot 3 at (700, 100) about 350. The slot taken
    // over goes back to raw state 2 and posts a fresh press event.
    Touch(2, 520, 400); // nearest is slot 2, well within 1000 px
    EXPECT_EQ(RawState(2), 2);
    EXPECT_FLOAT_EQ(OsTouchRawSlot(2).x, 520.0f);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back().code, 4u);
    EXPECT_EQ(g_events.back().a, 2);
    EXPECT_EQ(g_events.back().c, 2);

    Refresh();
    g_events.clear();
    // The nearest is slot 2, now at (520, 400), still about 3593 px away. A dropped finger posts
    // no event and leaves the slots as they were.
    Touch(2, 3000, 3000); // every held finger is farther than 1000 px
    EXPECT_TRUE(g_events.empty());
    for (int32_t s = 0; s < 4; ++s)
        EXPECT_EQ(RawState(s), 3);
}

TEST_F(OsInputTest, FingerHeldStillForThirtySecondsIsReleased)
{
    Touch(2, 200, 200);
    Frame();
    OsTouchIdleUpdate(29.0);
    EXPECT_EQ(RawState(0), 3);
    g_events.clear();
    // Elapsed time adds up over calls: 29.0 + 1.5 passes the 30 second limit that 29.0 alone did
    // not. The forced release posts an event and reaches the frame state just as a lifted finger
    // would.
    OsTouchIdleUpdate(1.5);
    EXPECT_EQ(RawState(0), 0);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].code, 4u);
    EXPECT_EQ(g_events[0].c, 0);
    Frame();
    EXPECT_EQ(OsTouchGetState(0, 0), 0);
}

TEST_F(OsInputTest, TouchBeforeTheSlotsAreFreedIsDropped)
{
    // A reset leaves the raw slots at 0, not yet free, and no refresh follows here, so the press
    // finds no slot and posts nothing.
    OsInputReset();
    Touch(2, 100, 100);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(RawState(0), 0);
}

TEST_F(OsInputTest, TypedCharactersBecomeKeyPairs)
{
    for (uint32_t ch : {uint32_t('a'), 8u, 9u, 10u})
        OsKeyboardInjectKey(ch);
    // Key id and character for each input. The newline, 10, arrives as 13, while the others keep
    // their value. Each character posts a press and a release, hence 8 events for 4 characters.
    const int32_t expect[4][2] = {{68, 'a'}, {26, 8}, {27, 9}, {53, 13}};
    ASSERT_EQ(g_events.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g_events[2 * i].code, 1u);
        EXPECT_EQ(g_events[2 * i + 1].code, 2u);
        EXPECT_EQ(g_events[2 * i].a, expect[i][0]);
        EXPECT_EQ(g_events[2 * i].b, expect[i][1]);
    }
    Frame();
    EXPECT_EQ(OsKeyGetState(68), 2);
    EXPECT_TRUE(OsKeyJustPressed(68));
    EXPECT_TRUE(OsKeyIsDown(68));
    Frame();
    EXPECT_EQ(OsKeyGetState(68), 0);
    EXPECT_FALSE(OsKeyIsDown(68));
}

TEST_F(OsInputTest, OutOfRangeKeysAndButtonsNeverIndexTheTables)
{
    // Most of these ids lie just past an edge: keys run from 0 to 99, button bits from 0 to 15,
    // pads from 0 to 3. Key and controller reads outside the range answer 1, the same as up,
    // whereas touch reads give -1.
    const OsKeyEventRecord bad{100, 0}, negative{-1, 0};
    OsPostInputEvent(1, &bad);
    OsPostInputEvent(1, &negative);
    OsKeyboardHardwareKey(5000, 1, 0);
    const OsGamepadButtonRecord badBit{0, 9, 16}, badPad{4, 9, 0};
    OsPostInputEvent(6, &badBit);
    OsPostInputEvent(6, &badPad);
    const OsTouchButtonRecord badSlot{7, 0, 1, 1, 0.0, 0.0f, 2}, badButton{0, 3, 1, 1, 0.0, 0.0f, 2};
    OsPostInputEvent(4, &badSlot);
    OsPostInputEvent(4, &badButton);
    Frame();
    EXPECT_EQ(OsKeyGetState(100), 1);
    EXPECT_EQ(OsKeyGetState(-1), 1);
    EXPECT_EQ(OsGamepadGetKeyState(0, 16), 1);
    EXPECT_EQ(OsGamepadGetKeyState(4, 0), 1);
    for (int32_t k = 0; k < 100; ++k)
        ASSERT_EQ(OsKeyGetState(k), 1);
    EXPECT_EQ(OsTouchGetState(0, 0), 1);
}

TEST_F(OsInputTest, PresentStepAdvanceStopsOnceTheGameThreadAdvances)
{
    OsKeyboardHardwareKey(30, 1, 'w');
    OsInputFrameAdvance(0);
    EXPECT_EQ(OsKeyGetState(30), 2);
    OsInputFrameAdvance(1);
    EXPECT_EQ(OsKeyGetState(30), 3);
    OsKeyboardHardwareKey(30, 0, 'w');
    // After the first advance with 1, an advance with 0 changes nothing: the queued release waits
    // and the key still reads 3 until the next advance with 1.
    OsInputFrameAdvance(0);
    EXPECT_EQ(OsKeyGetState(30), 3);
    OsInputFrameAdvance(1);
    EXPECT_EQ(OsKeyGetState(30), 0);
}

TEST_F(OsInputTest, ChangesQueuedFromAnotherThreadAreAllReplayed)
{
    // Taps posted from another thread while this one advances: every one is seen exactly once.
    struct Arg {
        int taps;
    } arg{300};
    OsThread* t = OsThreadCreate(
        [](void* p) {
            for (int i = 0; i < static_cast<Arg*>(p)->taps; ++i) {
                OsKeyboardHardwareKey(40, 1, 0);
                OsKeyboardHardwareKey(40, 0, 0);
            }
        },
        &arg, 0, "UI", 0, 1);
    ASSERT_NE(t, nullptr);
    int pressed = 0, released = 0;
    auto step = [&] {
        Frame();
        pressed += OsKeyGetState(40) == 2;
        released += OsKeyGetState(40) == 0;
    };
    for (int i = 0; i < 200; ++i)
        step();
    OsThreadJoin(t);
    OsThreadDestroy(t);
    // After the join nothing more is queued. One change is replayed per frame, so 300 taps need at
    // most 600 frames, which bounds the loop; it ends early once every release has been seen.
    for (int i = 0; i < 2 * arg.taps && released < arg.taps; ++i)
        step();
    EXPECT_EQ(pressed, arg.taps);
    EXPECT_EQ(released, arg.taps);
}

// ---- Controllers ----

class OsGamepadTest : public OsInputTest {
protected:
    void SetUp() override
    {
        testkit::UseHeadlessDevices();
        OsInputTest::SetUp();
        OsGamepadDetect();
        for (OsGamepadReading& r : readings)
            r = OsGamepadReading{};
    }
    // One reading per pad. A default reading means no controller there: putting one back after a
    // connected reading counts as a disconnect.
    OsGamepadReading readings[OS_GAMEPADS];
};

TEST_F(OsGamepadTest, ExtendedProfileButtonsAndAxes)
{
    OsGamepadReading& r = readings[1];
    r.profile = 2;
    r.a = 1.0f;
    r.b = 0.125f; // not above the threshold
    r.leftShoulder = 0.2f;
    r.dpadUp = 1.0f;
    r.dpadRight = 1.0f;
    r.leftX = 0.5f;
    r.leftY = 0.25f;
    r.rightY = -0.75f;
    r.rightTrigger = 0.9f;
    OsGamepadApplyPoll(readings);
    // Four inputs set a bit: a, the left shoulder and two d-pad directions. b at 0.125 sets none,
    // and the right trigger at 0.9 shows up only as axis 69. Stick Y values change sign on the way
    // to their axes.
    const uint32_t expected = (1u << 0) | (1u << 6) | (1u << 8) | (1u << 11);
    for (int32_t bit = 0; bit < 16; ++bit)
        EXPECT_EQ(OsGamepadButtonDown(1, bit), (expected >> bit) & 1u) << bit;
    EXPECT_FLOAT_EQ(OsGamepadGetAxis(1, 64), 0.5f);
    EXPECT_FLOAT_EQ(OsGamepadGetAxis(1, 65), -0.25f);
    EXPECT_FLOAT_EQ(OsGamepadGetAxis(1, 67), 0.75f);
    EXPECT_FLOAT_EQ(OsGamepadGetAxis(1, 69), 0.9f);
    EXPECT_FLOAT_EQ(OsGamepadGetAxis(1, 70), 0.0f);
    EXPECT_FLOAT_EQ(OsGamepadGetAxis(0, 64), 0.0f);
    int32_t kind = 0;
    EXPECT_EQ(OsGamepadGetType(1, &kind), 1);
    EXPECT_EQ(kind, 9);
    EXPECT_EQ(OsGamepadGetType(0, &kind), 0);
    // OsGamepadButtonDown follows the poll at once, but OsGamepadGetKeyState needs a frame to
    // replay the press.
    Frame();
    EXPECT_EQ(OsGamepadGetKeyState(1, 0), 2);
    EXPECT_EQ(OsGamepadGetKeyState(1, 1), 1);
}

TEST_F(OsGamepadTest, StandardProfileDpadDrivesTheLeftStick)
{
    readings[0].profile = 1;
    readings[0].dpadRight = 0.6f;
    readings[0].dpadUp = 0.2f;
    readings[0].leftTrigger = 1.0f; // not read with this profile
    OsGamepadApplyPoll(readings);
    EXPECT_FLOAT_EQ(OsGamepadGetAxis(0, 64), 1.0f); // 0.6 x 1.75 clamped
    // Up is negative on this axis: 0.2 x 1.75 = 0.35, negated. The d-pad feeds the stick here, so
    // button bit 8 stays clear below.
    EXPECT_FLOAT_EQ(OsGamepadGetAxis(0, 65), -0.35f);
    EXPECT_FLOAT_EQ(OsGamepadGetAxis(0, 68), 0.0f);
    EXPECT_EQ(OsGamepadButtonDown(0, 8), 0);
    int32_t kind = 0;
    EXPECT_EQ(OsGamepadGetType(0, &kind), 1);
    EXPECT_EQ(kind, 10);
}

TEST_F(OsGamepadTest, ConnectionIsReportedBeforeButtonsAndDisconnectLetsGo)
{
    readings[2].profile = 2;
    readings[2].x = 1.0f;
    OsGamepadApplyPoll(readings);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].code, 5u);
    EXPECT_EQ(g_events[0].a, 2);
    EXPECT_EQ(g_events[0].b, 9);
    EXPECT_EQ(g_events[0].c, 1);
    EXPECT_EQ(g_events[1].code, 6u);
    EXPECT_EQ(g_events[1].c, 2);

    OsGamepadApplyPoll(readings); // nothing changed
    EXPECT_EQ(g_events.size(), 2u);
    Frame();
    Frame();
    EXPECT_EQ(OsGamepadGetKeyState(2, 2), 3);

    // Dropping the reading while x is held posts the disconnect first and then a release for bit
    // 2, so the button does not stay stuck down.
    readings[2] = OsGamepadReading{};
    OsGamepadApplyPoll(readings);
    ASSERT_EQ(g_events.size(), 4u);
    EXPECT_EQ(g_events[2].code, 5u);
    EXPECT_EQ(g_events[2].c, 0);
    EXPECT_EQ(g_events[3].code, 7u);
    Frame();
    EXPECT_EQ(OsGamepadGetKeyState(2, 2), 0);
    EXPECT_EQ(OsGamepadButtonDown(2, 2), 0);
    EXPECT_FLOAT_EQ(OsGamepadGetAxis(2, 64), 0.0f);
}

TEST_F(OsGamepadTest, PausePressSetsBitFourForOnePoll)
{
    OsGamepadPauseHandler(0); // no controller seen yet: no handler
    readings[0].profile = 2;
    OsGamepadApplyPoll(readings);
    EXPECT_EQ(OsGamepadButtonDown(0, 4), 0);
    // With a controller now known, the press is kept until the next poll, which sets bit 4; the
    // poll after that clears it without any release being reported.
    OsGamepadPauseHandler(0);
    OsGamepadApplyPoll(readings);
    EXPECT_EQ(OsGamepadButtonDown(0, 4), 1);
    OsGamepadApplyPoll(readings);
    EXPECT_EQ(OsGamepadButtonDown(0, 4), 0);
    EXPECT_EQ(OsGamepadDeviceKind(3), 11);
    EXPECT_EQ(OsGamepadDeviceKind(7), 9);
}

} // namespace
