/*
 * Checks the two choice panels and the gang panel, from their geometry through touch, stick and
 * key input to the draws they record. Input goes in through the fake touch platform or a pad put
 * in handler slot 0, Frame runs the widgets, and the tests read selection, enabled state and
 * rectangles. A selection of -1 means that no option is chosen. The gang panel depends on other
 * widgets: it follows the polls of buttons 106 to 111 and in turn hides the replay button, so
 * those are placed along with it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Code/hud/widgets/ActionWidgets.h"
#include "Code/hud/widgets/ChoiceWidgets.h"
#include "Code/hud/widgets/ReplayWidget.h"
#include "testkit/Im2DRecording.h"
#include "tests/Code/hud/WidgetFixture.h"

namespace {

using testkit::FakeTouchPlatform;

// A pad that serves the menu keys and the stick itself; the stick's sign is set by the test.
class ChoiceStickDevice : public IconDevice {
public:
    // The tests use 60 as menu down, 61 as menu up and 31 as the stick axis.
    ChoiceStickDevice() : IconDevice(1) { handled = {60, 61, 31}; }
    // Also looks at bound, so that a test can add a further action, such as 56 for accept, on top
    // of the three fixed ones.
    bool IsActionBound(int32_t a) const override { return handled.count(a) != 0 || bound.count(a) != 0; }
    bool IsActionAxisPositive(int32_t a) const override { return a == 31 && stick > 0; }
    bool IsActionAxisNegative(int32_t a) const override { return a == 31 && stick < 0; }
    int32_t stick = 0;
};

// Adds a steering panel that stays enabled for a whole test and a replaceable pad. The fixture
// owns the pad: UsePad allocates it and TearDown deletes it.
class ChoiceWidgetsTest : public WidgetFixture {
protected:
    void TearDown() override
    {
        // The handler slot is switched back before the delete so that it never points at a freed
        // pad. In tests without a pad the delete gets null, which does nothing.
        CInputDevices::handler[0] = savedPad;
        delete pad;
        // 0 is the state that counts as a release of key zero; going back to 1 here keeps it from
        // reaching the next test, even if a test ended early.
        FakeTouchPlatform::key0 = 1;
        WidgetFixture::TearDown();
    }
    ChoiceStickDevice& UsePad()
    {
        // Call this at most once in a test, since a second call would store the first pad as the
        // one to restore.
        savedPad = CInputDevices::handler[0];
        pad = new ChoiceStickDevice;
        CInputDevices::handler[0] = pad;
        return *pad;
    }
    // The steering choice over 340..940 x 48..848: options 0, 1 and 2 from y 268.9, 488.8 and 668.9.
    CTouchSteeringChoice* Steering()
    {
        auto* w = Place(64, new CTouchSteeringChoice({320.0f, 224.0f, 150.0f, 200.0f}));
        // The large count keeps the panel enabled through every frame a test runs, so the tests
        // need not poll it again.
        CTouchControls::IsWidgetTouched(64, nullptr, 100000);
        Frame();
        Frame();
        return w;
    }
    ChoiceStickDevice* pad = nullptr;
    CInputDevice* savedPad = nullptr;
};

TEST_F(ChoiceWidgetsTest, RectanglesSplitTheScreenRect)
{
    CTouchSteeringChoice* steer = Steering();
    // Five rows share the height of 800 with four gaps of one pixel, which leaves 796. The offsets
    // 48, 49, 50 and 51 count the gaps passed so far: option 0 starts at 50 + 0.275 * 796 = 268.9.
    const float a = 800.0f - 4.0f;
    EXPECT_FLOAT_EQ(steer->titleRect.top, 48.0f);
    EXPECT_FLOAT_EQ(steer->titleRect.bottom, 48.0f + 0.175f * a);
    EXPECT_FLOAT_EQ(steer->textRect.top, 49.0f + 0.175f * a);
    EXPECT_FLOAT_EQ(steer->optionRects[0].top, 50.0f + 0.275f * a);
    EXPECT_FLOAT_EQ(steer->optionRects[1].top, 51.0f + 0.55f * a);
    EXPECT_NEAR(steer->optionRects[2].bottom, 848.0f, 1e-3f);
    EXPECT_FLOAT_EQ(steer->optionRects[2].left, 340.0f);
    EXPECT_FLOAT_EQ(steer->optionRects[2].right, 940.0f);

    auto* layout = Place(65, new CTouchLayoutChoice({320.0f, 224.0f, 100.0f, 100.0f}));   // 440..840 x 248..648
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(layout->titleRect.bottom, 248.0f + 60.0f);
    // This panel has no gap between its options: both edges lie at 248 + 225 = 473.
    EXPECT_FLOAT_EQ(layout->optionRects[0].bottom, 248.0f + 225.0f);
    EXPECT_FLOAT_EQ(layout->optionRects[1].top, 248.0f + 225.0f);
    EXPECT_FLOAT_EQ(layout->optionRects[1].bottom, 648.0f);
    EXPECT_EQ(layout->selection, -1);
    EXPECT_EQ(layout->fadeRate, 1024.0f);
}

// The option follows the finger only while it stays in the option where it began.
TEST_F(ChoiceWidgetsTest, TouchSelectsTheOptionItBeganOn)
{
    CTouchSteeringChoice* steer = Steering();
    FakeTouchPlatform::Down(0, 600, 550);   // option 1
    Frame();
    EXPECT_EQ(steer->touchOption, 1);
    EXPECT_EQ(steer->selection, 1);
    // A second Down of finger 0 without an Up is a move of the same touch. touchOption keeps the
    // row where it began, so option 0 is not taken over and the selection drops to -1.
    FakeTouchPlatform::Down(0, 600, 400);   // slid onto option 0
    Frame();
    EXPECT_EQ(steer->selection, -1);
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_TRUE(CTouchControls::IsWidgetReleased(64, nullptr, 1));
    EXPECT_EQ(steer->selection, -1) << "released on another option";
    // One more frame shows that the ended touch does not bring the selection back.
    Frame();
    EXPECT_EQ(steer->selection, -1);

    FakeTouchPlatform::Down(0, 600, 700);   // option 2, released there
    Frame();
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_TRUE(CTouchControls::IsWidgetReleased(64, nullptr, 1));
    EXPECT_EQ(steer->selection, 2);

    FakeTouchPlatform::Down(0, 600, 100);   // the title: no option
    Frame();
    // touchOption marks "none" with 255, whereas selection uses -1.
    EXPECT_EQ(steer->touchOption, 255);
    EXPECT_EQ(steer->selection, -1);
    // Still the same touch, as there was no Up after the title; option 2 would be selected if this
    // were a new one.
    FakeTouchPlatform::Down(0, 600, 700);
    Frame();
    EXPECT_EQ(steer->selection, -1) << "a touch that began outside every option selects nothing";
    FakeTouchPlatform::Up(0);
    Frame();
}

// Holding the stick steps 0, 1, 2, 0 with more than 0.25 s between steps; the menu keys step once and wrap.
TEST_F(ChoiceWidgetsTest, StickAndMenuKeysStepTheSelection)
{
    CTouchSteeringChoice* steer = Steering();
    ChoiceStickDevice& dev = UsePad();
    // The long frame also lets the step delay run out, so the stick takes effect in the very first
    // frame of the loop.
    Frame(1.0);
    EXPECT_EQ(steer->selection, 0) << "a device that serves the menu makes the selection at least 0";
    dev.stick = 1;
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < 40; ++i) {
        Frame(0.1);
        // Records changes only. Two frames make 0.2 s, which is too short, and three make 0.3 s,
        // so steps fall on frames 1, 4, 7 up to 40: fourteen entries.
        if (seen.empty() || seen.back() != steer->selection)
            seen.push_back(steer->selection);
    }
    // 4 s at 0.1 s a frame: a step every third frame.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2}));
    dev.stick = 0;
    Frame(1.0);
    const int32_t before = steer->selection;
    dev.released = {61};
    Frame();
    // Adding 2 modulo 3 is one step back without going negative: the loop ended on 2, so up gives
    // (2 + 2) % 3 = 1.
    EXPECT_EQ(steer->selection, (before + 2) % 3) << "up from " << before;
    // A frame without the key separates the two presses, and the selection is then set by hand to
    // start the wrap from 0.
    dev.released.clear();
    Frame();
    steer->selection = 0;
    dev.released = {61};
    Frame();
    EXPECT_EQ(steer->selection, 2) << "up wraps to the last option";
    dev.released = {60};
    Frame();
    EXPECT_EQ(steer->selection, 0) << "down wraps to 0";
}

TEST_F(ChoiceWidgetsTest, KeyZeroAndAcceptRelease)
{
    CTouchSteeringChoice* steer = Steering();
    steer->selection = 2;
    // IsReleased is called directly with no frame in between, so it must itself set the selection
    // to 0 when it sees the key.
    FakeTouchPlatform::key0 = 0;
    EXPECT_TRUE(steer->IsReleased());
    EXPECT_EQ(steer->selection, 0);
    FakeTouchPlatform::key0 = 1;

    auto* layout = Place(65, new CTouchLayoutChoice({320.0f, 224.0f, 100.0f, 100.0f}));
    ChoiceStickDevice& dev = UsePad();
    // A pad that serves the menu does not by itself confirm the panel; that takes the release of
    // action 56 set below.
    EXPECT_FALSE(layout->IsReleased());
    dev.bound = {56};
    dev.released = {56};
    EXPECT_TRUE(layout->IsReleased());
    EXPECT_TRUE(steer->IsReleased());
    // Accept confirms the current choice and leaves the selection as it was.
    EXPECT_EQ(steer->selection, 0);
}

// The panel shows while a gang button does, lays the six out on its two squares, lets the yes/no pair hide the
// other four and hides the replay button meanwhile.
TEST_F(ChoiceWidgetsTest, GangPanelPlacesAndHidesButtons)
{
    auto* replay = Place(159, new CReplayWidget({600.0f, 40.0f, 20.0f, 20.0f}));
    for (int32_t id = 106; id <= 111; ++id)
        Place(id, new CTouchButton("hud_x", CLayoutPosition{100.0f, 100.0f, 10.0f, 10.0f}, 0, 0, 0));
    auto* gang = Place(105, new CTouchGangPanel({320.0f, 224.0f, 100.0f, 50.0f}));   // 440..840 x 348..548
    Frame();
    EXPECT_EQ(gang->isEnabled, 0);
    EXPECT_EQ(replay->hidden[1], 0);

    CTouchControls::IsWidgetTouched(108, nullptr, 2);
    Frame();
    EXPECT_EQ(gang->isEnabled, 1);
    EXPECT_EQ(replay->hidden[1], 1);
    // d = 10, s = 160: left square 450..610, right 670..830, both 378..538.
    for (int32_t id = 106; id <= 111; ++id) {
        // Even ids go left and odd ids right, so three buttons share each square. The squares keep
        // d from the panel's outer sides and bottom: 440 + 10 = 450, 840 - 10 = 830 and 548 - 10 =
        // 538.
        const CWidgetRect& r = CTouchControls::widgets[id]->screenRect;
        EXPECT_FLOAT_EQ(r.left, id % 2 == 0 ? 450.0f : 670.0f) << id;
        EXPECT_FLOAT_EQ(r.right, id % 2 == 0 ? 610.0f : 830.0f) << id;
        EXPECT_FLOAT_EQ(r.top, 378.0f) << id;
        EXPECT_FLOAT_EQ(r.bottom, 538.0f) << id;
    }
    EXPECT_FLOAT_EQ(gang->pictureRect.left, 444.5f);
    EXPECT_FLOAT_EQ(gang->pictureRect.right, 644.5f);
    EXPECT_FLOAT_EQ(gang->pictureRect.top, 358.0f);
    EXPECT_FLOAT_EQ(gang->pictureRect.bottom, 402.0f);
    EXPECT_EQ(CTouchControls::widgets[108]->isEnabled, 1);

    // 110 + 111 is 221, so 221 - yesNo is the other one of the pair. Everything but that one is
    // polled, which proves that 106 to 109 are hidden although they were asked for.
    for (int32_t yesNo : {110, 111}) {
        for (int32_t id = 106; id <= 111; ++id)
            if (id != 221 - yesNo)
                CTouchControls::IsWidgetTouched(id, nullptr, 2);
        Frame();
        for (int32_t id = 106; id <= 109; ++id)
            EXPECT_EQ(CTouchControls::widgets[id]->isEnabled, 0) << id << " with " << yesNo;
        EXPECT_EQ(CTouchControls::widgets[yesNo]->isEnabled, 1);
        EXPECT_EQ(gang->isEnabled, 1);
    }

    // Two frames without a poll let the requests run out, and the panel and its hold on the replay
    // button go with them.
    Frame();
    Frame();
    EXPECT_EQ(gang->isEnabled, 0);
    EXPECT_EQ(replay->hidden[1], 0);

    // Without all six buttons nothing is placed.
    CTouchControls::DeleteWidget(111);
    // With all six buttons present, the poll of 110 would hide 106; as 111 is gone, 106 stays
    // enabled.
    CTouchControls::IsWidgetTouched(110, nullptr, 2);
    CTouchControls::IsWidgetTouched(106, nullptr, 2);
    Frame();
    EXPECT_EQ(CTouchControls::widgets[106]->isEnabled, 1);
}

// The gang panel and the character tap area each hide the Replay button through a hide byte of their own: the
// area updating after the panel does not show the button again while the panel is up.
TEST_F(ChoiceWidgetsTest, GangPanelAndTapAreaHideTheReplayButtonEachOnTheirOwn)
{
    auto* replay = Place(159, new CReplayWidget({600.0f, 40.0f, 20.0f, 20.0f}));
    for (int32_t id = 106; id <= 111; ++id)
        Place(id, new CTouchButton("hud_x", CLayoutPosition{100.0f, 100.0f, 10.0f, 10.0f}, 0, 0, 0));
    Place(105, new CTouchGangPanel({320.0f, 224.0f, 100.0f, 50.0f}));
    Place(157, new CTouchResponseRegion({320.0f, 224.0f, 100.0f, 100.0f}));
    Frame();
    // The button counts as hidden if either byte is set, so the checks here do not depend on which
    // widget owns which byte.
    EXPECT_FALSE((replay->hidden[0] || replay->hidden[1]));

    CTouchControls::IsWidgetTouched(108, nullptr, 2);
    Frame();
    EXPECT_TRUE((replay->hidden[0] || replay->hidden[1])) << "the gang panel shows";

    // The poll of 108 runs out here, so that the next part sees the tap area alone.
    Frame();
    Frame();
    EXPECT_FALSE((replay->hidden[0] || replay->hidden[1]));

    CTouchControls::IsWidgetTouched(157, nullptr, 2);
    Frame();
    EXPECT_TRUE((replay->hidden[0] || replay->hidden[1])) << "the tap area is up";
}

// The alphas of the four-vertex draws that cover exactly a rectangle, in order.
std::vector<std::vector<uint8_t>> AlphasOver(const testkit::Im2DRecording& rec, const CWidgetRect& r)
{
    // One entry per matching draw, in drawing order, so callers can take the first as the box and
    // the second as the highlight laid over it.
    std::vector<std::vector<uint8_t>> out;
    for (const testkit::Im2DCall* c : rec.Draws()) {
        if (c->vertices.size() != 4)
            continue;
        // The bounds start inverted so that the first vertex replaces them all; the order of the
        // corners therefore does not matter.
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (const testkit::Im2DVertex& v : c->vertices) {
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
        // The edges are floats, so they are compared within a hundredth of a pixel.
        if (std::fabs(x0 - r.left) < 0.01f && std::fabs(x1 - r.right) < 0.01f && std::fabs(y0 - r.top) < 0.01f &&
            std::fabs(y1 - r.bottom) < 0.01f) {
            std::vector<uint8_t> alphas;
            for (const testkit::Im2DVertex& v : c->vertices)
                alphas.push_back(v.a);
            out.push_back(alphas);
        }
    }
    return out;
}

// Boxes fade from the widget alpha at the top to 150/255 of it at the bottom; the highlight covers the selected
// option at 75/255 of the alpha; the gang backdrop fades to half.
TEST_F(ChoiceWidgetsTest, PanelsDrawBoxesAndTheHighlight)
{
    CTouchSteeringChoice* steer = Steering();
    // The alpha is set by hand and Draw follows without a frame, so the expected values rest on
    // 200 alone: 200 * 150 / 255 = 117.6 and 200 * 75 / 255 = 58.8, both cut down to whole
    // numbers.
    steer->colour.a = 200;
    steer->selection = 1;
    testkit::Im2DRecording rec;
    steer->Draw();
    const auto option1 = AlphasOver(rec, steer->optionRects[1]);
    ASSERT_EQ(option1.size(), 2u) << "box and highlight";
    EXPECT_EQ(*std::min_element(option1[0].begin(), option1[0].end()), 117);
    EXPECT_EQ(*std::max_element(option1[0].begin(), option1[0].end()), 200);
    EXPECT_EQ(option1[1], (std::vector<uint8_t>{58, 58, 58, 58}));
    EXPECT_EQ(AlphasOver(rec, steer->optionRects[0]).size(), 1u) << "no highlight on the other options";

    rec.Clear();
    steer->selection = -1;
    steer->Draw();
    EXPECT_EQ(AlphasOver(rec, steer->optionRects[1]).size(), 1u);
    rec.Clear();
    // At alpha 0 the panel issues no draw at all, not even invisible ones.
    steer->colour.a = 0;
    steer->Draw();
    EXPECT_TRUE(rec.Draws().empty());

    auto* layout = Place(65, new CTouchLayoutChoice({320.0f, 224.0f, 100.0f, 100.0f}));
    Frame();
    Frame();
    layout->colour.a = 255;
    layout->selection = 0;
    rec.Clear();
    layout->Draw();
    const auto option0 = AlphasOver(rec, layout->optionRects[0]);
    ASSERT_EQ(option0.size(), 2u);
    EXPECT_EQ(option0[1], (std::vector<uint8_t>{75, 75, 75, 75}));

    auto* gang = Place(105, new CTouchGangPanel({320.0f, 224.0f, 100.0f, 50.0f}));
    Frame();
    gang->colour.a = 200;
    rec.Clear();
    gang->Draw();
    const auto backdrop = AlphasOver(rec, gang->screenRect);
    ASSERT_EQ(backdrop.size(), 1u);
    EXPECT_EQ(*std::min_element(backdrop[0].begin(), backdrop[0].end()), 100);
    EXPECT_EQ(*std::max_element(backdrop[0].begin(), backdrop[0].end()), 200);
    // Unlike the backdrop, the picture has the full alpha at all four corners.
    const auto picture = AlphasOver(rec, gang->pictureRect);
    ASSERT_EQ(picture.size(), 1u);
    EXPECT_EQ(picture[0], (std::vector<uint8_t>{200, 200, 200, 200}));
}

TEST_F(ChoiceWidgetsTest, TableMakesThePanels)
{
    CTouchControls::CreateWidgets();
    // dynamic_cast gives null for an empty slot as well as for a widget of another type, so one
    // check covers both.
    EXPECT_NE(dynamic_cast<CTouchSteeringChoice*>(CTouchControls::widgets[64]), nullptr);
    EXPECT_NE(dynamic_cast<CTouchLayoutChoice*>(CTouchControls::widgets[65]), nullptr);
    EXPECT_NE(dynamic_cast<CTouchGangPanel*>(CTouchControls::widgets[105]), nullptr);
    EXPECT_EQ(CTouchControls::widgets[64]->flags, WF_CONFIRM_KEY);
    EXPECT_EQ(CTouchControls::widgets[105]->flags, 0xc0cu);
    EXPECT_EQ(CTouchControls::widgets[105]->actionId, 42);
}

} // namespace
