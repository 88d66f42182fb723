#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/Code/hud/FixedTextScreen.h"
#include "Code/Core/NameKey.h"
#include "Code/audio/AudioSystem.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/HelpWidget.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/render/SceneUtils.h"
#include "testkit/Im2DRecording.h"
#include "testkit/FrontEndSoundLog.h"

namespace {

std::vector<uint16_t> T(const std::string& text)
{
    std::vector<uint16_t> t(text.begin(), text.end());
    t.push_back(0);
    return t;
}

int32_t PositionIndex(const char* name)
{
    for (int32_t i = 0; i < CTouchControls::kLayoutPositions; ++i)
        if (std::strcmp(CTouchControls::layoutPositionNames[i], name) == 0)
            return i;
    return -1;
}

// The help box answers a tap when the test says so.
class TappableHelp : public CHelpWidget {
public:
    TappableHelp() : CHelpWidget(nullptr, CLayoutPosition{320.0f, 100.0f, 200.0f, 40.0f}) {}
    bool IsReleased() override { return tapped != 0; }
    uint8_t tapped = 0;
};

// A 640 x 448 screen, glyphs 10 units wide, the two help layout entries set (standard: 400 x 80 at the top;
// panel: a half height of 40, so a line unit of 40 pixels), the help box in slot 162 and 0.1 s frames.
class HelpWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.Set();
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        standard = PositionIndex("HELP_TEXT_ALT");
        panel = PositionIndex("HELP_TEXT");
        ASSERT_GE(standard, 0);
        ASSERT_GE(panel, 0);
        savedStandard = CTouchControls::layoutPositions[standard];
        savedPanel = CTouchControls::layoutPositions[panel];
        CTouchControls::layoutPositions[standard] = {320.0f, 100.0f, 200.0f, 40.0f};
        CTouchControls::layoutPositions[panel] = {320.0f, 60.0f, 150.0f, 40.0f};
        help = new TappableHelp;
        CTouchControls::widgets[CHelpWidget::kWidgetId] = help;
        CTouchControls::frameTime = 0.1;
        FrontEndSoundLog::Clear();
    }
    void TearDown() override
    {
        CTouchControls::DeleteAllWidgets();
        CTouchControls::layoutPositions[standard] = savedStandard;
        CTouchControls::layoutPositions[panel] = savedPanel;
        CTouchControls::frameTime = 0.0;
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        screen.Restore();
    }
    // Frames of the HUD's late pass: the widget update and the help box's step.
    void Frames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            help->Update();
            help->Process();
            CTextRenderer::queueWrite = 0;
        }
    }
    void Add(const std::vector<uint16_t>& text, bool isLong = false, int32_t action = 0)
    {
        help->AddMessage(text.data(), isLong, 0, action, 0.0f, 0.0f);
    }
    // The lines queued since the last flush that are not shadow or outline copies.
    static std::vector<std::pair<CQueuedLine, std::u16string>> Lines()
    {
        std::vector<std::pair<CQueuedLine, std::u16string>> lines;
        int32_t pos = 0;
        while (pos < CTextRenderer::queueWrite) {
            CQueuedLine head;
            std::memcpy(&head, CTextRenderer::glyphQueue + pos, sizeof head);
            const auto* t = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof(CQueuedLine));
            const std::u16string text = t;
            if (!head.copy)
                lines.emplace_back(head, text);
            pos = (pos + static_cast<int32_t>(sizeof(CQueuedLine) + (text.size() + 1) * 2) + 3) & ~3;
        }
        return lines;
    }

    TappableHelp* help = nullptr;
    int32_t standard = -1, panel = -1;
    CLayoutPosition savedStandard{}, savedPanel{};
    FixedTextScreen screen;
};

TEST_F(HelpWidgetTest, QueueKeepsTenDropsDuplicateTextsButNotRepeatedNotices)
{
    std::vector<std::vector<uint16_t>> texts;
    for (int32_t i = 0; i < 11; ++i)
        texts.push_back(T("help " + std::to_string(i)));
    for (const auto& t : texts)
        Add(t);
    EXPECT_EQ(help->CountMessages(), 10);
    EXPECT_TRUE(help->IsQueued(texts[9].data()));
    EXPECT_FALSE(help->IsQueued(texts[10].data()));

    help->Clear(true);
    EXPECT_EQ(help->CountMessages(), 0);
    Add(texts[0]);
    Add(texts[0]);
    const auto plus = T("+");
    help->AddMessage(plus.data(), false, 21, 0, 5.0f, 1000.0f);
    help->AddMessage(plus.data(), false, 21, 0, 5.0f, 1000.0f);
    EXPECT_EQ(help->CountMessages(), 3);

    // A text longer than the record is cut at 399 characters.
    help->Clear(true);
    const auto longText = T(std::string(600, 'w'));
    Add(longText);
    EXPECT_EQ(WideStrLength(help->messages[0].messageText), 399);
}

TEST_F(HelpWidgetTest, MessagesFadeInShowForTheirTimeAndHandOverWithASound)
{
    CTouchControls::frameTime = 0.125;   // 5 s are 40 frames, a fade 3
    const auto first = T("first"), second = T("second");
    Add(first);
    Frames(1);
    EXPECT_EQ(help->state, CHelpWidget::HelpFadeIn);
    EXPECT_EQ(FrontEndSoundLog::Last(), 32);
    FrontEndSoundLog::Clear();
    Frames(3);
    EXPECT_EQ(help->state, CHelpWidget::HelpShowing);
    Add(second);
    Frames(39);
    EXPECT_EQ(help->state, CHelpWidget::HelpShowing);
    Frames(1);
    EXPECT_EQ(help->state, CHelpWidget::HelpFadeToNext);
    EXPECT_EQ(FrontEndSoundLog::Last(), -1);
    Frames(3);
    EXPECT_EQ(help->state, CHelpWidget::HelpFadeInNext);
    EXPECT_EQ(help->boxAlpha, 1.0f);   // the box stays through the cross-fade
    EXPECT_EQ(FrontEndSoundLog::Last(), 32);
    EXPECT_TRUE(help->IsQueued(second.data()));
    EXPECT_FALSE(help->IsQueued(first.data()));

    // A tap while shown skips to the fade-out.
    Frames(3);
    ASSERT_EQ(help->state, CHelpWidget::HelpShowing);
    help->tapped = 1;
    Frames(1);
    help->tapped = 0;
    EXPECT_EQ(help->state, CHelpWidget::HelpFadeOut);
    Frames(3);
    EXPECT_EQ(help->state, CHelpWidget::HelpIdle);
    EXPECT_EQ(help->CountMessages(), 0);
}

TEST_F(HelpWidgetTest, NotifiedActionsShortenLongMessages)
{
    CTouchControls::frameTime = 0.125;
    struct Case {
        int32_t notifyAfterFrames;   // of display, 0.125 s each
        int32_t framesShown;         // until the fade starts
    };
    // Notified after 3 s: shown 5 s in all; after 6 s: the fade starts on that frame.
    for (const Case& c : {Case{24, 40}, Case{48, 49}}) {
        help->Clear(true);
        const auto text = T("drive");
        Add(text, true, 2);
        Frames(4);
        ASSERT_EQ(help->state, CHelpWidget::HelpShowing);
        int32_t shown = 0;
        while (help->state == CHelpWidget::HelpShowing && shown < 200) {
            if (shown == c.notifyAfterFrames)
                CHelpWidget::NotifyAction(2);
            Frames(1);
            ++shown;
        }
        EXPECT_EQ(shown, c.framesShown) << c.notifyAfterFrames;
    }
    // Another action leaves a long message its 9 s.
    help->Clear(true);
    const auto text = T("drive");
    Add(text, true, 2);
    CHelpWidget::NotifyAction(4);
    EXPECT_EQ(help->messages[0].duration, 9.0f);
}

TEST_F(HelpWidgetTest, ClearingEndsTheShownMessageSoonOrAtOnce)
{
    const auto a = T("a"), b = T("b");
    Add(a);
    Add(b);
    Frames(2);   // fading in
    help->Clear(false);
    EXPECT_EQ(help->CountMessages(), 1);
    Frames(3);
    ASSERT_EQ(help->state, CHelpWidget::HelpShowing);
    Frames(1);   // 0.1 s of 0.125
    EXPECT_EQ(help->state, CHelpWidget::HelpShowing);
    Frames(1);
    EXPECT_EQ(help->state, CHelpWidget::HelpFadeOut);

    // While shown: at most 0.125 s more.
    help->Clear(true);
    Add(a);
    Frames(10);
    ASSERT_EQ(help->state, CHelpWidget::HelpShowing);
    help->Clear(false);
    Frames(2);
    EXPECT_EQ(help->state, CHelpWidget::HelpFadeOut);

    help->Clear(true);
    EXPECT_EQ(help->state, CHelpWidget::HelpIdle);
    EXPECT_EQ(help->CountMessages(), 0);
}

TEST_F(HelpWidgetTest, StandardLayoutShrinksALongTextUntilItFits)
{
    help->lineUnit = 40.0f;
    const float s0 = 40.0f / 18.0f * 0.75f;
    std::string words;
    for (int32_t i = 0; i < 40; ++i)
        words += "word ";
    const auto text = T(words);
    Add(text);
    Frames(3);
    help->Update();
    help->Process();
    const auto lines = Lines();
    ASSERT_FALSE(lines.empty());
    const float scale = lines[0].first.scaleY;
    const float steps = std::log(scale / s0) / std::log(0.98f);
    EXPECT_GT(steps, 0.5f);
    EXPECT_NEAR(steps, std::round(steps), 0.01f);
    // The lines fit the inner height, and one step larger they would not have.
    const float inner = 80.0f - 2.0f * 400.0f * 0.025f;
    EXPECT_LT(18.0f * scale * static_cast<float>(lines.size()), inner);
    EXPECT_EQ(help->screenRect.bottom, help->textArea.bottom + 10.0f);

    // A box without height shows the text at the smallest scale instead of shrinking for ever.
    CTouchControls::layoutPositions[standard].halfHeight = 0.0f;
    help->Update();
    help->Process();
    const auto tiny = Lines();
    ASSERT_FALSE(tiny.empty());
    EXPECT_GE(tiny.back().first.scaleY, s0 * 0.2f * 0.98f);
}

TEST_F(HelpWidgetTest, PanelLayoutGrowsItsBoxAtItsRate)
{
    CTouchWidget* timers = new CTouchRegion(nullptr, {0, 0, 10, 10}, 0, 0);
    CTouchControls::widgets[176] = timers;
    timers->isEnabled = 1;
    EXPECT_TRUE(CHelpWidget::IsPanelLayout());
    help->lineUnit = 40.0f;
    const auto text = T("go");
    Add(text);
    std::vector<float> heights;
    for (int32_t i = 0; i < 6; ++i) {
        Frames(1);
        heights.push_back(help->boxHeight);
    }
    // 0.225 x 448 x 0.1 a frame up to one line unit.
    EXPECT_NEAR(heights[0], 10.08f, 0.01f);
    EXPECT_NEAR(heights[2], 30.24f, 0.01f);
    EXPECT_EQ(heights[3], 40.0f);
    // The fade-in ends only once the box has its height.
    EXPECT_EQ(help->state, CHelpWidget::HelpShowing);
    EXPECT_EQ(help->screenRect.bottom, help->screenRect.top + 40.0f);

    // Removed at once, the box shrinks over the following frames.
    help->Clear(true);
    Frames(1);
    EXPECT_NEAR(help->boxHeight, 40.0f - 10.08f, 0.01f);
}

TEST_F(HelpWidgetTest, NoticeShowsTheStatisticNameGaugeAndChange)
{
    static const uint16_t kName[] = {'M', 'U', 'S', 'C', 'L', 'E', 0};
    CTextKeyRow row{kName, NameKeyUpperCase("STAT023")};
    CTextTable::mainRows = &row;
    CTextTable::mainRowCount = 1;
    const float savedValue = CStatTracker::ReadValue(23);
    CStatTracker::WriteValue(23, 500.0f);
    const auto plus = T("+");
    help->AddMessage(plus.data(), false, 23, 0, 5.0f, 1000.0f);
    Frames(4);
    testkit::Im2DRecording recording;
    help->Update();
    help->Process();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].second, u"MUSCLE");
    EXPECT_EQ(lines[1].second, u"+");

    // The gauge half filled in colour 5 with a 3-pixel change segment in colour 1 at the fill's end.
    const CColourRgba fill = CHudColours::GetColour(5), change = CHudColours::GetColour(1);
    float fillRight = -1.0f, changeLeft = -1.0f, changeRight = -1.0f, left = 1e9f;
    for (const testkit::Im2DCall* call : recording.Draws()) {
        const testkit::Im2DVertex& v = call->vertices[0];
        float lo = 1e9f, hi = -1e9f;
        for (const testkit::Im2DVertex& p : call->vertices) {
            lo = std::min(lo, p.x);
            hi = std::max(hi, p.x);
        }
        if (v.r == fill.r && v.g == fill.g && v.b == fill.b && v.a == 255) {
            fillRight = hi;
            left = lo;
        }
        if (v.r == change.r && v.g == change.g && v.b == change.b) {
            changeLeft = lo;
            changeRight = hi;
        }
    }
    ASSERT_GT(fillRight, 0.0f);
    EXPECT_FLOAT_EQ(fillRight - left, 75.0f / 2.0f);
    EXPECT_FLOAT_EQ(changeRight, fillRight);
    EXPECT_FLOAT_EQ(changeRight - changeLeft, 3.0f);

    CStatTracker::WriteValue(23, savedValue);
    CTextTable::mainRows = nullptr;
    CTextTable::mainRowCount = 0;
}

TEST_F(HelpWidgetTest, HudHelpCallsReachTheWidgetInItsSlot)
{
    const auto text = T("hint");
    CHudDisplay::ShowHelp("HINT", text.data(), false, true, false, 8);
    ASSERT_EQ(help->CountMessages(), 1);
    EXPECT_EQ(help->messages[0].duration, 9.0f);
    EXPECT_EQ(help->messages[0].actionCode, 8);
    CHudDisplay::ShowStatChange(false, 21, 2.0f, 100.0f);
    EXPECT_EQ(help->messages[1].messageText[0], u'-');
    EXPECT_EQ(help->messages[1].statId, 21);

    // A null text clears (softly); without the widget nothing happens.
    CHudDisplay::ShowHelp("HINT", nullptr, false, false, false, 0);
    EXPECT_EQ(help->CountMessages(), 1);
    EXPECT_EQ(help->messages[0].duration, 0.125f);
    CTouchControls::DeleteWidget(CHelpWidget::kWidgetId);
    EXPECT_EQ(CHelpWidget::live, nullptr);
    CHudDisplay::ShowHelp("HINT", text.data(), false, false, false, 0);
    CHelpWidget::NotifyAction(8);
}

} // namespace
