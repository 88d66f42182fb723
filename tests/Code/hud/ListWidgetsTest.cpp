#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/widgets/ListWidgets.h"
#include "Code/input/ControlPad.h"
#include "Code/render/RenderQueue.h"
#include "testkit/Im2DRecording.h"
#include "tests/Code/hud/FixedTextScreen.h"
#include "tests/Code/hud/WidgetFixture.h"

namespace {

using testkit::FakeTouchPlatform;

// The scissor rectangles {left, top, width, height} appended to a render queue run in place.
std::vector<std::vector<int32_t>> g_listScissors;

void RecordListScissor(RqReader& r)
{
    std::vector<int32_t> box(4);
    for (int32_t& v : box)
        v = r.I32();
    g_listScissors.push_back(box);
}

struct ListScissorQueue {
    std::vector<uint8_t> ring = std::vector<uint8_t>(1 << 16);
    RenderQueue* queue = new RenderQueue;
    RenderQueue* saved = gRenderQueue;
    ListScissorQueue()
    {
        queue->threaded = 0;
        queue->useMutex = 0;
        queue->bufferBegin = ring.data();
        queue->bufferEnd = ring.data() + ring.size();
        queue->writePtr = queue->bufferBegin;
        queue->commitPtr.store(queue->bufferBegin);
        queue->readPtr.store(queue->bufferBegin);
        queue->handlers[rqTargetScissor] = RecordListScissor;
        gRenderQueue = queue;
        g_listScissors.clear();
    }
    ~ListScissorQueue()
    {
        gRenderQueue = saved;
        delete queue;
    }
};

// A controller whose stick is read from the held values: above 0.5 pushed forward (down the list), below -0.5 back.
class ListStickDevice : public testkit::FakeInputDevice {
public:
    bool IsActionAxisPositive(int32_t a) const override
    {
        const auto it = down.find(a);
        return it != down.end() && it->second > 0.5f;
    }
    bool IsActionAxisNegative(int32_t a) const override
    {
        const auto it = down.find(a);
        return it != down.end() && it->second < -0.5f;
    }
};

std::vector<std::string> NumberedTexts(int32_t count)
{
    std::vector<std::string> texts;
    for (int32_t i = 0; i < count; ++i)
        texts.push_back("ROW" + std::to_string(i));
    return texts;
}

std::vector<const char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<const char*> p;
    for (const std::string& t : texts)
        p.push_back(t.c_str());
    return p;
}

// Text lists in slot 151 on the fixture's 1280 x 896 screen: the widget spans x 440..840, y 40..840, and rows are
// 44 pixels high.
class ListWidgetsTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        CTouchListText::rememberedListScroll = 0.0f;
        CControlPad::mouseCurrent.wheel = 0;
    }
    void TearDown() override
    {
        CInputDevices::handler[0] = nullptr;
        CTouchListText::rememberedListScroll = 0.0f;
        CControlPad::mouseCurrent.wheel = 0;
        WidgetFixture::TearDown();
    }
    CTouchListText* MakeList(int32_t rows)
    {
        texts = NumberedTexts(rows);
        const std::vector<const char*> p = Pointers(texts);
        CTouchControls::CreateListWidget(p.data(), rows, 151);
        auto* list = static_cast<CTouchListText*>(CTouchControls::GetWidget(151));
        CTouchControls::IsWidgetTouched(151, nullptr, 1000);
        Frame();
        return list;
    }
    static float RowMiddle(const CTouchList& list, int32_t i) { return list.RowTop(i) + 0.5f * list.rowHeight; }

    std::vector<std::string> texts;
};

TEST_F(ListWidgetsTest, TouchSelectsTheRowUnderItAndReleasesOnlyASelection)
{
    CTouchListText* list = MakeList(10);
    ASSERT_STREQ(list->GetTypeTag(), "ListText");
    EXPECT_FLOAT_EQ(list->rowHeight, 44.0f);
    EXPECT_FLOAT_EQ(list->listRect.top, 42.0f);
    EXPECT_EQ(list->selectedRow, -1);

    FakeTouchPlatform::Down(0, 500, static_cast<int32_t>(RowMiddle(*list, 3)));
    Frame();
    EXPECT_EQ(list->selectedRow, 3);
    EXPECT_FLOAT_EQ(list->GetValue(), 3.0f);
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_TRUE(list->IsReleased());

    // Below the last row nothing is selected and the release does not count.
    list->SetValue(-1.0f);
    FakeTouchPlatform::Down(0, 500, 700);
    Frame();
    EXPECT_EQ(list->selectedRow, -1);
    FakeTouchPlatform::Up(0);
    Frame();
    EXPECT_FALSE(list->IsReleased());

    // Slot 152 is narrower; ids outside the list slots make nothing.
    const char* one[1] = {"A"};
    CTouchControls::CreateListWidget(one, 1, 152);
    ASSERT_NE(CTouchControls::GetWidget(152), nullptr);
    EXPECT_FLOAT_EQ(CTouchControls::GetWidget(152)->layoutRect.halfWidth, 60.0f);
    CTouchControls::CreateListWidget(one, 1, 150);
    EXPECT_EQ(CTouchControls::GetWidget(150), nullptr);

    // The highlight is set from outside and is not the selection.
    CTouchControls::SetWidgetSelection(151, 4);
    EXPECT_EQ(list->highlightRow, 4);
    EXPECT_EQ(list->selectedRow, -1);
}

TEST_F(ListWidgetsTest, TouchPicksOnlyTheVisiblePartOfARow)
{
    CTouchListText* list = MakeList(40);
    // Row 0 scrolled half out above the widget: its visible span starts at the widget top + 2.
    list->scroll = 24.0f;
    Frame();
    ASSERT_FLOAT_EQ(list->RowTop(0), 18.0f);
    FakeTouchPlatform::Down(0, 500, 41);   // on the widget but above the rows' visible span
    Frame();
    EXPECT_EQ(list->selectedRow, -1);
    FakeTouchPlatform::Up(0);
    Frame();
    FakeTouchPlatform::Down(0, 500, 50);
    Frame();
    EXPECT_EQ(list->selectedRow, 0);
    FakeTouchPlatform::Up(0);
    Frame();
    // Outside the rows' horizontal span (the 2-pixel margin) no row is picked.
    list->SetValue(-1.0f);
    FakeTouchPlatform::Down(0, 441, 100);
    Frame();
    EXPECT_EQ(list->selectedRow, -1);
}

TEST_F(ListWidgetsTest, KeysWrapAtBothEndsAndTheStickRepeatsEveryQuarterSecond)
{
    CTouchListText* list = MakeList(40);
    ListStickDevice device;
    CInputDevices::handler[0] = &device;
    Frame();
    EXPECT_EQ(list->selectedRow, 0) << "a controller selects the first row";
    const float maxScroll = 44.0f * 40 - 800.0f + 4.0f;
    EXPECT_FLOAT_EQ(list->MaxScroll(), maxScroll);

    // Up on row 0: the last row, scrolled to the bottom.
    device.released = {61};
    Frame();
    device.released.clear();
    EXPECT_EQ(list->selectedRow, 39);
    EXPECT_FLOAT_EQ(list->scroll, maxScroll);
    EXPECT_FLOAT_EQ(list->scrollSpeed, 0.0f);
    // Down on the last row: row 0 at the top.
    device.released = {60};
    Frame();
    device.released.clear();
    EXPECT_EQ(list->selectedRow, 0);
    EXPECT_FLOAT_EQ(list->scroll, 0.0f);
    // The menu action moves once per release.
    for (int32_t i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(list->selectedRow, 0);

    // Down past the last fully visible row starts a scroll toward the new row.
    list->SetValue(17.0f);
    device.released = {60};
    Frame();
    device.released.clear();
    EXPECT_EQ(list->selectedRow, 18);
    EXPECT_GT(list->scrollSpeed, 0.0f);
    EXPECT_GT(list->scroll, 0.0f);

    // The stick held forward: a move now, the next only once more than 0.25 s have passed.
    list->SetValue(2.0f);
    device.down[31] = 1.0f;
    Frame(0.3);
    EXPECT_EQ(list->selectedRow, 3);
    for (int32_t i = 0; i < 12; ++i)
        Frame();   // 0.24 s
    EXPECT_EQ(list->selectedRow, 3);
    Frame();
    EXPECT_EQ(list->selectedRow, 4);
    device.down[31] = -1.0f;
    Frame(0.3);
    EXPECT_EQ(list->selectedRow, 3);
    device.down.clear();
}

TEST_F(ListWidgetsTest, SmallDragsDoNothingLongerOnesScrollAndClearTheSelection)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        CTouchListText::rememberedListScroll = 0.0f;
        CTouchListText* list = MakeList(40);
        list->keepSelection = keep ? 1 : 0;
        const int32_t y0 = static_cast<int32_t>(RowMiddle(*list, 5));
        FakeTouchPlatform::Down(0, 600, y0);
        Frame();
        ASSERT_EQ(list->selectedRow, 5);
        // 8 pixels is below 1 % of the 896-pixel screen.
        FakeTouchPlatform::Down(0, 600, y0 - 8);
        Frame();
        EXPECT_EQ(list->selectedRow, 5);
        EXPECT_FALSE(list->dragging);
        EXPECT_FLOAT_EQ(list->scroll, 0.0f);
        // Past the threshold the drag starts; from then on the list follows the finger.
        FakeTouchPlatform::Down(0, 600, y0 - 40);
        Frame();
        EXPECT_TRUE(list->dragging);
        EXPECT_EQ(list->selectedRow, keep ? 5 : -1);
        EXPECT_FLOAT_EQ(list->scroll, 0.0f);
        FakeTouchPlatform::Down(0, 600, y0 - 70);
        Frame();
        EXPECT_FLOAT_EQ(list->scroll, 30.0f);
        FakeTouchPlatform::Down(0, 600, y0 - 65);
        Frame();
        EXPECT_FLOAT_EQ(list->scroll, 25.0f);
        FakeTouchPlatform::Up(0);
        Frame();
        Frame();
    }
}

TEST_F(ListWidgetsTest, MomentumIsCappedDecaysAndStopsAtTheEnds)
{
    CTouchListText* list = MakeList(40);
    const float h = list->rowHeight, maxScroll = list->MaxScroll();
    // A strong wheel turn: the speed is capped at 50 rows a second and loses 35 rows a second.
    CControlPad::mouseCurrent.wheel = -120 * 8;
    Frame();
    CControlPad::mouseCurrent.wheel = 0;
    EXPECT_NEAR(list->scrollSpeed, 50.0f * h - 35.0f * h * 0.02f, 1e-2f);
    EXPECT_NEAR(list->scroll, 0.02f * list->scrollSpeed, 1e-2f);
    float previous = list->scrollSpeed;
    Frame();
    EXPECT_NEAR(list->scrollSpeed, previous - 35.0f * h * 0.02f, 1e-2f);
    // Left alone it runs into the bottom and stops there.
    for (int32_t i = 0; i < 100 && list->scrollSpeed != 0.0f; ++i)
        Frame();
    EXPECT_FLOAT_EQ(list->scroll, maxScroll);
    EXPECT_FLOAT_EQ(list->scrollSpeed, 0.0f);
    // And back up against the top.
    CControlPad::mouseCurrent.wheel = 120 * 8;
    Frame();
    CControlPad::mouseCurrent.wheel = 0;
    EXPECT_LT(list->scrollSpeed, 0.0f);
    for (int32_t i = 0; i < 100 && list->scrollSpeed != 0.0f; ++i)
        Frame();
    EXPECT_FLOAT_EQ(list->scroll, 0.0f);
    EXPECT_FLOAT_EQ(list->scrollSpeed, 0.0f);
    // A small turn fades out before an end: the speed never turns round.
    CControlPad::mouseCurrent.wheel = -120;
    Frame();
    CControlPad::mouseCurrent.wheel = 0;
    for (int32_t i = 0; i < 30; ++i) {
        Frame();
        EXPECT_GE(list->scrollSpeed, 0.0f);
    }
    EXPECT_FLOAT_EQ(list->scrollSpeed, 0.0f);
    EXPECT_GT(list->scroll, 0.0f);
    EXPECT_LT(list->scroll, maxScroll);

    // The page keys move half the widget's height.
    const float before = list->scroll;
    FakeTouchPlatform::keys[80] = 2;
    Frame();
    FakeTouchPlatform::keys[80] = 1;
    EXPECT_FLOAT_EQ(list->scroll, before + 400.0f);
    FakeTouchPlatform::keys[79] = 2;
    Frame();
    FakeTouchPlatform::keys[79] = 1;
    EXPECT_FLOAT_EQ(list->scroll, before);
}

TEST_F(ListWidgetsTest, AListShorterThanTheWidgetNeverScrolls)
{
    CTouchListText* list = MakeList(5);
    EXPECT_FLOAT_EQ(list->MaxScroll(), 0.0f);
    CControlPad::mouseCurrent.wheel = -600;
    FakeTouchPlatform::keys[80] = 2;
    Frame();
    CControlPad::mouseCurrent.wheel = 0;
    FakeTouchPlatform::keys[80] = 1;
    EXPECT_FLOAT_EQ(list->scroll, 0.0f);
    EXPECT_FLOAT_EQ(list->scrollSpeed, 0.0f);
    const int32_t y0 = static_cast<int32_t>(RowMiddle(*list, 2));
    FakeTouchPlatform::Down(0, 600, y0);
    Frame();
    FakeTouchPlatform::Down(0, 600, y0 - 50);
    Frame();
    FakeTouchPlatform::Down(0, 600, y0 - 100);
    Frame();
    EXPECT_FLOAT_EQ(list->scroll, 0.0f);
}

TEST_F(ListWidgetsTest, TheTextListKeepsItsScrollAcrossRecreation)
{
    CTouchListText* list = MakeList(40);
    FakeTouchPlatform::keys[80] = 2;
    Frame();
    FakeTouchPlatform::keys[80] = 1;
    ASSERT_FLOAT_EQ(list->scroll, 400.0f);
    list = MakeList(40);
    EXPECT_FLOAT_EQ(list->scroll, 400.0f);
}

TEST_F(ListWidgetsTest, EdgeRowsFadeByTheirHiddenPart)
{
    testkit::Im2DRecording recording;
    CTouchListText* list = MakeList(40);
    list->scroll = 24.0f;   // row 0 half above the widget top
    Frame();
    list->colour.a = 255;
    float fade = 0.0f;
    ASSERT_TRUE(list->RowFade(0, &fade));
    EXPECT_NEAR(fade, 0.5f, 1e-4f);
    ASSERT_TRUE(list->RowFade(1, &fade));
    EXPECT_FLOAT_EQ(fade, 1.0f);
    // Row 18 runs 14 pixels past the widget bottom (840).
    ASSERT_TRUE(list->RowFade(18, &fade));
    EXPECT_NEAR(fade, 1.0f - 14.0f / 44.0f, 1e-4f);
    // Rows wholly outside are not drawn.
    EXPECT_FALSE(list->RowFade(30, &fade));

    // The half-hidden even row is drawn at half its colour's alpha, the odd row below it at its full alpha.
    recording.Clear();
    static_cast<CTouchList*>(list)->CTouchList::Draw();
    bool halfEven = false, fullOdd = false;
    for (const testkit::Im2DCall* call : recording.Draws()) {
        if (call->vertices.empty())
            continue;
        const testkit::Im2DVertex& v = call->vertices[0];
        halfEven |= v.r == 255 && v.g == 0 && v.a == 96;
        fullOdd |= v.r == 192 && v.g == 0 && v.a == 192;
    }
    EXPECT_TRUE(halfEven);
    EXPECT_TRUE(fullOdd);
}

TEST_F(ListWidgetsTest, OnlyHorizontalSwipesThatLeaveTheWidgetCount)
{
    CTouchListText* list = MakeList(10);
    struct Case {
        int32_t dx, dy;
        bool swiped;
    };
    // From (640, 300): vertical inside, horizontal inside, and horizontal out past the left edge (x 440).
    for (const Case& c : {Case{0, 150, false}, Case{-150, 0, false}, Case{-250, 0, true}, Case{250, 0, true}}) {
        SCOPED_TRACE(c.dx);
        FakeTouchPlatform::Down(0, 640, 300);
        Frame();
        FakeTouchPlatform::Down(0, 640 + c.dx, 300 + c.dy);
        Frame();
        FakeTouchPlatform::Up(0);
        Frame();
        EXPECT_EQ(list->IsSwiped(), c.swiped);
        EXPECT_EQ(list->IsSwipedLeft(), c.swiped && c.dx < 0);
        EXPECT_EQ(list->IsSwipedRight(), c.swiped && c.dx > 0);
        Frame();
    }
}

TEST_F(ListWidgetsTest, ALongTextShrinksEveryRowForGood)
{
    FixedTextScreen screen;
    screen.Set();
    renderWidth = 1280;
    renderHeight = 896;
    const std::string longText(60, 'W');
    const char* items[2] = {"SHORT", longText.c_str()};
    CTouchControls::CreateListWidget(items, 2, 151);
    auto* list = static_cast<CTouchListText*>(CTouchControls::GetWidget(151));
    CTouchControls::IsWidgetTouched(151, nullptr, 100);
    Frame();
    list->colour.a = 255;
    const float start = list->textScale;
    EXPECT_FLOAT_EQ(start, 0.045f * 44.0f);
    list->Draw();
    // Numbered: the text column loses three digits' width.
    CTextRenderer::SetTypeface(1);
    CTextRenderer::SetTextScale(start);
    const float n = 3.0f * CTextRenderer::GetCharWidth('9' - 32, false);
    CTextRenderer::SetTextScale(list->textScale);
    uint16_t wide[64];
    AsciiToWide(longText.c_str(), wide);
    EXPECT_LT(list->textScale, start);
    EXPECT_NEAR(CTextRenderer::MeasureWidth(wide, 1, 0), 396.0f - 2.0f - n, 0.5f);
    const float shrunk = list->textScale;
    list->Draw();
    EXPECT_FLOAT_EQ(list->textScale, shrunk);
    CTextRenderer::queueWrite = 0;
    screen.Restore();
}

TEST_F(ListWidgetsTest, RowsAndTextsAreCutAtTheirLimits)
{
    const std::vector<std::string> many = NumberedTexts(300);
    const std::vector<const char*> p = Pointers(many);
    struct Case {
        bool sort;
        const char* first;
        const char* last;
    };
    // Sorted as strings: "ROW0", "ROW1", "ROW10", "ROW100", ...
    for (const Case& c : {Case{false, "ROW0", "ROW255"}, Case{true, "ROW0", "ROW59"}}) {
        CTouchListText list(nullptr, CLayoutPosition{320, 220, 100, 200}, p.data(), 300, c.sort, false, false);
        EXPECT_EQ(list.rowCount, 256);
        EXPECT_STREQ(list.rows[0].text, c.first);
        EXPECT_STREQ(list.rows[255].text, c.last);
        list.AddRow("MORE", "X");
        EXPECT_EQ(list.rowCount, 256);
    }

    const std::string tooLong(200, 'x');
    const char* items[3] = {tooLong.c_str(), nullptr, "abcdef"};
    CTouchListText list(nullptr, CLayoutPosition{320, 220, 100, 200}, items, 3, false, false, false);
    EXPECT_EQ(std::strlen(list.rows[0].text), 127u);
    EXPECT_STREQ(list.rows[1].text, "0");
    list.AddRow(tooLong.c_str(), nullptr);
    EXPECT_EQ(list.rowCount, 4);
    EXPECT_EQ(std::strlen(list.rows[3].text), 127u);
    EXPECT_STREQ(list.rows[3].text2, "0");

    char out[4] = {'?', '?', '?', 0};
    EXPECT_EQ(list.GetSelectedText(out, sizeof out), -1);
    EXPECT_STREQ(out, "???");
    list.SetValue(2.0f);
    EXPECT_EQ(list.GetSelectedText(out, sizeof out), 2);
    EXPECT_STREQ(out, "abc");
    // A selection beyond the rows copies nothing.
    std::strcpy(out, "---");
    list.SetValue(1000.0f);
    EXPECT_EQ(list.GetSelectedText(out, sizeof out), 1000);
    EXPECT_STREQ(out, "---");
    EXPECT_EQ(list.GetSelectedText(nullptr, 0), 1000);
}

TEST_F(ListWidgetsTest, DrawingScissorsTheQueueToTheListAndSwitchesItOff)
{
    ListScissorQueue queue;
    testkit::Im2DRecording recording;
    CTouchListText* list = MakeList(3);
    list->colour.a = 255;
    list->Draw();
    CTextRenderer::queueWrite = 0;
    const std::vector<std::vector<int32_t>> expected = {
        {440, 40, 400, 800}, {442, 42, 396, 796}, {0, 0, 0, 0}, {440, 40, 400, 800}, {0, 0, 0, 0}};
    EXPECT_EQ(g_listScissors, expected);
}

} // namespace
