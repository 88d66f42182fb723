/*
 * Drives the touch HUD's information panels through the static interfaces the game uses and checks
 * what they draw. A test fills the on-screen counters or sends rows and values through
 * CTouchControls, draws the widget, then decodes the text renderer's queue and compares texts,
 * colours and positions with geometry worked out from the widget's screen rectangle. Bars leave no
 * text, so they are looked for in the recorded 2D draw calls. Counters, queue and player-panel
 * flag are static, so the fixture clears them around each test. The roulette disc is tested last,
 * without the fixture, on textures of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/frontend/SaveGame.h"
#include "Code/gameplay/OnscreenCounters.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/widgets/PanelWidgets.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/ScriptThread.h"
#include "testkit/Im2DRecording.h"
#include "testkit/TempFolders.h"
#include "tests/Code/hud/FixedTextScreen.h"
#include "tests/Code/hud/KeyedTexts.h"
#include "tests/Code/hud/WidgetFixture.h"

namespace {

// The queued lines that are not shadow or outline copies, with their texts as 8-bit strings.
std::vector<std::pair<CQueuedLine, std::string>> PanelLines()
{
    // Walks the raw byte queue: each record is a CQueuedLine header followed directly by its
    // zero-terminated 16-bit text. Narrowing each unit to one char is enough because the texts
    // compared here are plain ASCII.
    std::vector<std::pair<CQueuedLine, std::string>> lines;
    int32_t pos = 0;
    while (pos < CTextRenderer::queueWrite) {
        CQueuedLine head;
        std::memcpy(&head, CTextRenderer::glyphQueue + pos, sizeof head);
        const auto* t = reinterpret_cast<const char16_t*>(CTextRenderer::glyphQueue + pos + sizeof(CQueuedLine));
        const std::u16string text = t;
        // Copies are left out of the result, but the position below still has to move past them.
        if (!head.copy)
            lines.emplace_back(head, std::string(text.begin(), text.end()));
        // The next record starts at a multiple of four. The text "12" takes (2 + 1) * 2 = 6 bytes
        // with its terminator, so after a header whose size divides by four two bytes of padding
        // follow.
        pos = (pos + static_cast<int32_t>(sizeof(CQueuedLine) + (text.size() + 1) * 2) + 3) & ~3;
    }
    return lines;
}

// Returns the first match in queue order, or null. The pointer goes into the caller's vector, so
// it is dead once that vector is assigned again.
const std::pair<CQueuedLine, std::string>* FindPanelLine(const std::vector<std::pair<CQueuedLine, std::string>>& lines,
                                                          const std::string& text)
{
    for (const auto& l : lines)
        if (l.second == text)
            return &l;
    return nullptr;
}

// strncpy fills the rest of the ten bytes with zeros but adds no terminator to a key of ten or
// more characters, so keys may have nine at most.
void SetCounterKey(char (&field)[10], const char* key) { std::strncpy(field, key, sizeof field); }

// Panels on the fixture's 1280 x 896 screen with glyphs 10 units wide and a few texts.
class PanelWidgetsTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        screen.Set();
        renderWidth = 1280;
        renderHeight = 896;
        ClearCounters();
    }
    void TearDown() override
    {
        // The counters are static and would show up as extra rows in the next test that builds the
        // timers panel.
        ClearCounters();
        CHudDisplay::playerInfoHeld = 0;
        CTextRenderer::queueWrite = 0;
        screen.Restore();
        WidgetFixture::TearDown();
    }
    static void ClearCounters()
    {
        COnscreenCounters::timer = COnscreenTimerRecord{};
        for (COnscreenCounterRecord& c : COnscreenCounters::counters)
            c = COnscreenCounterRecord{};
    }
    // A panel placed in its slot, enabled and faded fully in.
    template <class W>
    W* Shown(int32_t id, W* widget)
    {
        Place(id, widget);
        // Asking about a widget is what enables it, for a limited number of frames. The count of
        // 1000 outlasts the few frames a test runs. The frame after it lets the widget take up the
        // request, and the alpha is then set by hand instead of waiting for the fade.
        CTouchControls::IsWidgetTouched(id, nullptr, 1000);
        Frame();
        widget->colour.a = 255;
        return widget;
    }
    std::vector<std::pair<CQueuedLine, std::string>> DrawLines(CTouchWidget* w)
    {
        // Emptied before drawing so that only this widget's lines are found, and again afterwards
        // so that nothing is left for a later reader.
        CTextRenderer::queueWrite = 0;
        w->Draw();
        auto lines = PanelLines();
        CTextRenderer::queueWrite = 0;
        return lines;
    }

    FixedTextScreen screen;
    KeyedTexts texts{{{"TIME", "Time"},       {"KILLS", "Kills"},   {"HEALTH", "Health"},   {"GYM1_72", "Weight"},
                      {"GYM1_13", "Heavy"},   {"RAC_PTN", "Pos"},   {"RAC_LAP", "Lap"},     {"RAC_TIM", "Time"},
                      {"R1", "First"},        {"R2", "Second"},     {"R3", "Third"},        {"SAV_GAM", "Saved"},
                      {"P1", "Player"},       {"P2", "Balls"},      {"WAGER1", "Bet"},      {"W1", "Stake"},
                      {"W2", "Hand"},         {"WTF", "Results"}}};
};

TEST_F(PanelWidgetsTest, TimersRowsComeFromTheClockAndTheShownCounters)
{
    COnscreenTimerRecord& timer = COnscreenCounters::timer;
    timer.shown = 1;
    SetCounterKey(timer.key, "TIME");
    std::strcpy(timer.text, "01:30");
    COnscreenCounterRecord* c = COnscreenCounters::counters;
    c[0].shown = 1;
    SetCounterKey(c[0].key, "KILLS");
    std::strcpy(c[0].text, "12");
    c[0].colour = 4;
    c[1].shown = 0;   // not shown: no row
    SetCounterKey(c[1].key, "UNUSED");
    c[2].shown = 1;
    SetCounterKey(c[2].key, "HEALTH");
    std::strcpy(c[2].text, "50");
    c[2].displayType = 1;
    c[2].colour = 8;

    CTouchTimersPanel::Row rows[CTouchTimersPanel::kMaxRows];
    // The clock gives row 0, and the shown counters follow without gaps: counter 0 becomes row 1
    // and counter 2 becomes row 2, as counter 1 is hidden.
    ASSERT_EQ(CTouchTimersPanel::BuildRows(rows), 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(rows[1].label)), u"Kills");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(rows[1].value)), u"12");
    EXPECT_EQ(rows[1].labelColour.r, CHudColours::GetColour(4).r);
    EXPECT_EQ(rows[2].value[0], 0) << "a bar counter shows no number";
    EXPECT_EQ(rows[2].percent, 50);
    EXPECT_EQ(rows[2].barColour.r, CHudColours::GetColour(8).r);

    // Drawn: three rows from the top, the bar filled half way in the counter's colour.
    SetLayout("MISSION_TIMERS", {500.0f, 100.0f, 60.0f, 30.0f});
    testkit::Im2DRecording recording;
    auto* panel = Shown(176, new CTouchTimersPanel({0.0f, 0.0f, 10.0f, 10.0f}));
    const CWidgetRect r = panel->screenRect;
    // Three rows share the height with a gap of one pixel between neighbours, which takes two
    // pixels off before dividing.
    const float height = r.bottom - r.top, width = r.right - r.left, rowH = (height - 2.0f) / 3.0f;
    // Shown() has already run a frame, so anything recorded until now is dropped.
    recording.Clear();
    auto lines = DrawLines(panel);
    ASSERT_NE(FindPanelLine(lines, "Time"), nullptr);
    ASSERT_NE(FindPanelLine(lines, "01:30"), nullptr);
    ASSERT_NE(FindPanelLine(lines, "Health"), nullptr);
    EXPECT_EQ(FindPanelLine(lines, "50"), nullptr);
    EXPECT_LT(FindPanelLine(lines, "Health")->first.y, r.bottom);
    const CColourRgba bar = CHudColours::GetColour(8);
    bool halfBar = false;
    // The bar is recognised by the colour of a call's first vertex. Several calls may have that
    // colour, and one of the right width is enough.
    for (const testkit::Im2DCall* call : recording.Draws()) {
        if (call->vertices.empty() || call->vertices[0].r != bar.r || call->vertices[0].g != bar.g ||
            call->vertices[0].b != bar.b)
            continue;
        float lo = 1e9f, hi = -1e9f;
        for (const testkit::Im2DVertex& v : call->vertices) {
            lo = std::min(lo, v.x);
            hi = std::max(hi, v.x);
        }
        // The full bar is 0.39 of the panel's width, cut to whole pixels, and 50 percent fills
        // half of it. A panel 240 wide would give 93.6, cut to 93, and so a filled part of 46.5.
        halfBar |= std::fabs(hi - lo - 0.5f * static_cast<float>(static_cast<int32_t>(0.39f * width))) < 0.5f;
    }
    EXPECT_TRUE(halfBar);

    // A third counter adds a fourth row that reaches below the layout rectangle.
    c[3].shown = 1;
    SetCounterKey(c[3].key, "KILLS");
    std::strcpy(c[3].text, "7");
    lines = DrawLines(panel);
    const auto* seven = FindPanelLine(lines, "7");
    ASSERT_NE(seven, nullptr);
    // Rows keep the height they had with three of them. Row 3 therefore starts 3 * (rowH + 1)
    // below the top and ends rowH + 1 below the rectangle. Half of the 18-unit line height,
    // scaled, leads from the line's y to its middle, which must be the row's middle.
    EXPECT_NEAR(seven->first.y + 0.5f * 18.0f * seven->first.scaleY, r.top + 3.0f * (rowH + 1.0f) + 0.5f * rowH, 0.01f);
    EXPECT_GT(r.top + 3.0f * (rowH + 1.0f) + rowH, r.bottom);

    // Nothing to show, nothing drawn.
    ClearCounters();
    recording.Clear();
    EXPECT_TRUE(DrawLines(panel).empty());
    EXPECT_TRUE(recording.Draws().empty());
}

TEST_F(PanelWidgetsTest, TheGymCounterShowsTheTextOfItsWeight)
{
    COnscreenCounterRecord& c = COnscreenCounters::counters[0];
    c.shown = 1;
    SetCounterKey(c.key, "GYM1_72");
    CTouchTimersPanel::Row rows[CTouchTimersPanel::kMaxRows];
    struct Case {
        const char* number;
        const char16_t* shown;
    };
    // The number selects a text instead of being shown itself. 160 gives the text of GYM1_13; 130
    // gives an empty value, yet the row still counts and keeps its label.
    for (const Case& k : {Case{"160", u"Heavy"}, Case{"130", u""}}) {
        std::strcpy(c.text, k.number);
        ASSERT_EQ(CTouchTimersPanel::BuildRows(rows), 1);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(rows[0].value)), k.shown) << k.number;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(rows[0].label)), u"Weight");
    }
}

TEST_F(PanelWidgetsTest, TimersMoveForTheGymAndHideUnderTheGangPanel)
{
    SetLayout("MISSION_TIMERS", {500.0f, 100.0f, 60.0f, 30.0f});
    auto* panel = Shown(176, new CTouchTimersPanel({0.0f, 0.0f, 10.0f, 10.0f}));
    EXPECT_FLOAT_EQ(panel->layoutRect.x, 500.0f);

    CScriptThread thread{};
    // The thread lives on this function's stack, so the real list has to be back in place before
    // the test returns.
    CScriptThread* savedList = CScriptEngine::activeList;
    CScriptEngine::activeList = &thread;
    // The first three names move the panel. "gymx" shares their beginning only, and coming last it
    // also shows that the panel returns to its layout position once no gym script is running.
    for (const char* name : {"gymls", "gymbike", "gymdumb", "gymx"}) {
        std::memset(thread.name, 0, sizeof thread.name);
        // At most size - 1 characters are copied, so the last byte keeps the zero from the memset
        // and the name is terminated.
        std::strncpy(thread.name, name, sizeof thread.name - 1);
        panel->Update();
        const bool gym = std::strcmp(name, "gymx") != 0;
        EXPECT_FLOAT_EQ(panel->layoutRect.x, gym ? 70.0f : 500.0f) << name;
        EXPECT_FLOAT_EQ(panel->layoutRect.y, gym ? 40.0f : 100.0f) << name;
    }
    CScriptEngine::activeList = savedList;

    // The gang panel (widget 105) starting left of the panel's right edge hides it while it is enabled. The HUD
    // asks for the panel every frame.
    auto hudFrame = [&] {
        CTouchControls::IsWidgetReleased(176, nullptr, 2);
        Frame();
    };
    // With 40 as half its width the region begins at x = 480, left of the timers' right edge at
    // 500 + 60 = 560.
    auto* gang = Place(105, new CTouchRegion(nullptr, {520.0f, 300.0f, 40.0f, 40.0f}, 0, 0));
    // A count of 3 keeps the gang panel enabled through two frames. In the third it lapses, and
    // the timers come back in that same frame.
    CTouchControls::IsWidgetTouched(105, nullptr, 3);
    hudFrame();
    EXPECT_FALSE(panel->isEnabled);
    hudFrame();
    EXPECT_FALSE(panel->isEnabled);
    hudFrame();
    EXPECT_FALSE(gang->isEnabled);
    EXPECT_TRUE(panel->isEnabled);
    // While the player panel is held the timers step aside too.
    CHudDisplay::playerInfoHeld = 1;
    hudFrame();
    EXPECT_FALSE(panel->isEnabled);
}

TEST_F(PanelWidgetsTest, RacePanelShowsTheLapRowOnlyWithLaps)
{
    SetLayout("RACING", {500.0f, 100.0f, 80.0f, 30.0f});
    auto* race = Shown(177, new CTouchRacePanel({500.0f, 100.0f, 80.0f, 30.0f}));
    // The time loses its fraction: 125.9 is kept as 125 seconds and drawn as 2:05.
    CTouchControls::SetWidgetParams3(177, 3.0f, 8.0f, 125.9f);
    EXPECT_EQ(race->raceTime, 125);
    struct Case {
        float lap, laps;
        bool lapRow;
    };
    for (const Case& c : {Case{0.0f, 0.0f, false}, Case{2.0f, 3.0f, true}}) {
        CTouchControls::SetWidgetParams2(177, c.lap, c.laps);
        const auto lines = DrawLines(race);
        EXPECT_EQ(FindPanelLine(lines, "Lap") != nullptr, c.lapRow) << c.laps;
        const auto* time = FindPanelLine(lines, "2:05");
        ASSERT_NE(time, nullptr);
        const auto* label = FindPanelLine(lines, "Time");
        ASSERT_NE(label, nullptr);
        const float d = (race->screenRect.bottom - race->screenRect.top - 2.0f) / 3.0f;
        EXPECT_NEAR(label->first.y, time->first.y, 0.01f);
        // The time row moves up when there is no lap row, while each row stays a third of the
        // panel high. So the label's middle is expected in row 1 without laps and in row 2 with
        // them.
        const float row = c.lapRow ? 2.0f : 1.0f;
        EXPECT_NEAR(label->first.y + 9.0f * label->first.scaleY, race->screenRect.top + row * (d + 1.0f) + 0.5f * d,
                    0.01f);
    }
}

TEST_F(PanelWidgetsTest, ASuccessfulSaveShowsTheNoticeForTwoSeconds)
{
    auto* notice = Place(189, new CTouchSaveNotice({320.0f, 400.0f, 80.0f, 20.0f}));
    // A frame before any save shows that the notice does not enable itself.
    Frame();
    EXPECT_FALSE(notice->isEnabled);
    testkit::TempFolders folders;
    // Installed before the save, so that the file is written into temporary folders.
    folders.Install();
    // The save file is named from the current folder: the root here.
    CFileAccess::SelectDataFolder("");
    EXPECT_EQ(CSaveGame::SaveToSlot(0, true), 0);
    EXPECT_FLOAT_EQ(notice->countdown, 2.0f);
    Frame();
    EXPECT_TRUE(notice->isEnabled);
    notice->colour.a = 255;
    const auto lines = DrawLines(notice);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, "Saved");
    // 110 frames are enough to use up the two seconds. The countdown has to stop at exactly 0 and
    // not run below it, and the notice goes with it.
    for (int32_t i = 0; i < 110; ++i)
        Frame();
    EXPECT_FLOAT_EQ(notice->countdown, 0.0f);
    EXPECT_FALSE(notice->isEnabled);
}

TEST_F(PanelWidgetsTest, RaceResultsCountFilledRowsAndFormatTheirValues)
{
    auto* results = Shown(178, new CTouchRaceResultsPanel({320.0f, 200.0f, 100.0f, 80.0f}));
    EXPECT_STREQ(results->panelTitleKey, "WTF");
    // The same 75 is sent three times and the two numbers after it choose the format: 1, 0 makes
    // it a time (75 = 1 * 60 + 15, so 1:15), 0, 1 an amount of money, and 0, 0 a plain number.
    CTouchControls::SetWidgetResultRow(178, 0, 75, 1, 0, "R1", nullptr);
    CTouchControls::SetWidgetResultRow(178, 1, 75, 0, 1, "R2", "");
    CTouchControls::SetWidgetResultRow(178, 2, 75, 0, 0, "R3", nullptr);
    // A row counts as filled by its key alone: a null and an empty value are both accepted.
    EXPECT_EQ(CountPanelRows(results->panelRows, 5), 3);

    auto lines = DrawLines(results);
    ASSERT_NE(FindPanelLine(lines, "Results"), nullptr);
    const auto* time = FindPanelLine(lines, "1:15");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->first.colour.b, 190);
    const auto* plain = FindPanelLine(lines, "75");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->first.colour.b, 190);
    bool money = false;
    // The money text holds more than the digits, so it is searched for "75" and told from the
    // plain number by its colour.
    for (const auto& l : lines)
        money |= l.second.find("75") != std::string::npos && l.first.colour.r == 0 && l.first.colour.g == 103;
    EXPECT_TRUE(money);
    ASSERT_NE(FindPanelLine(lines, "Third"), nullptr);

    // A "DUMMY" second row leaves two rows: rows 0 and 1 are drawn.
    CTouchControls::SetWidgetResultRow(178, 1, 0, 0, 0, "dummy", nullptr);
    EXPECT_EQ(CountPanelRows(results->panelRows, 5), 2);
    lines = DrawLines(results);
    EXPECT_NE(FindPanelLine(lines, "First"), nullptr);
    EXPECT_EQ(FindPanelLine(lines, "Third"), nullptr);
}

TEST_F(PanelWidgetsTest, RowsOutsideEachPanelAreIgnored)
{
    auto* results = Place(178, new CTouchRaceResultsPanel({320.0f, 200.0f, 100.0f, 80.0f}));
    auto* pool = Place(181, new CTouchPoolPanel({320.0f, 60.0f, 100.0f, 20.0f}));
    auto* wager = Place(180, new CTouchWagerPanel({320.0f, 200.0f, 100.0f, 100.0f}));
    struct Case {
        int32_t id;
        const PanelRow* rows;
        int32_t count;
    };
    for (const Case& c : {Case{178, results->panelRows, 5}, Case{181, pool->panelRows, 2},
                          Case{180, wager->panelRows, 4}}) {
        SCOPED_TRACE(c.id);
        // Tries the index just below the range, the first one past the end, and two far off on
        // either side. None may leave a key in any row.
        for (int32_t bad : {-1, c.count, 100, -100})
            CTouchControls::SetWidgetResultRow(c.id, bad, 1, 2, 3, "KEY", "VALUE");
        EXPECT_EQ(CountPanelRows(c.rows, c.count), 0);
        // The last valid index is still accepted, and a null value is stored as an empty string.
        CTouchControls::SetWidgetResultRow(c.id, c.count - 1, 1, 2, 3, "KEY", nullptr);
        EXPECT_STREQ(c.rows[c.count - 1].rowKey, "KEY");
        EXPECT_STREQ(c.rows[c.count - 1].rowValueKey, "");
    }
    // The pool keeps no numbers.
    EXPECT_EQ(pool->panelRows[1].rowNumber, 0);
    EXPECT_EQ(pool->panelRows[1].rowKind, 0);
    // The wager panel does keep the numbers: this is the 2 from the 1, 2, 3 sent above.
    EXPECT_EQ(wager->panelRows[3].rowNumber2, 2);
}

TEST_F(PanelWidgetsTest, PoolRowsWithoutValueAreCentredInBlue)
{
    auto* pool = Shown(181, new CTouchPoolPanel({320.0f, 60.0f, 100.0f, 20.0f}));
    // "Balls" appears twice on purpose: as the value of row 0, on the right, and as the label of
    // row 1, which has no value because of "DUMMY". The loop below tells them apart by the half of
    // the panel they lie in.
    CTouchControls::SetWidgetResultRow(181, 0, 0, 0, 0, "P1", "P2");
    CTouchControls::SetWidgetResultRow(181, 1, 0, 0, 0, "P2", "DUMMY");
    const auto lines = DrawLines(pool);
    const CWidgetRect& r = pool->screenRect;
    const auto* left = FindPanelLine(lines, "Player");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->first.colour.r, 255);
    bool centred = false, right = false;
    for (const auto& l : lines) {
        if (l.second != "Balls")
            continue;
        EXPECT_EQ(l.first.colour.b, 190);
        EXPECT_EQ(l.first.colour.r, 93);
        if (l.first.y > r.top + 0.5f * (r.bottom - r.top)) {
            // The measured width depends on the renderer's current typeface and scale, so both are
            // set to those of the line before measuring.
            CTextRenderer::SetTypeface(2);
            CTextRenderer::SetTextScale(l.first.scaleY);
            static const uint16_t kBalls[] = {'B', 'a', 'l', 'l', 's', 0};
            const float width = CTextRenderer::MeasureWidth(kBalls, 1, 0);
            // The queued x is the left end of the text, so half the width is added before
            // comparing with the panel's middle, to within one pixel.
            centred = std::fabs(l.first.x + 0.5f * width - 0.5f * (r.left + r.right)) < 1.0f;
        } else {
            right = true;
        }
    }
    EXPECT_TRUE(centred);
    EXPECT_TRUE(right);
}

TEST_F(PanelWidgetsTest, WagerRowsStandAboveTheButtonStrip)
{
    // The strip's four buttons and the spinning disc must stand in their slots, as the wager panel
    // moves them by widget number.
    for (int32_t id : {58, 59, 60, 61})
        Place(id, new CTouchButton(nullptr, {0.0f, 0.0f, 10.0f, 10.0f}, 1, 0, 0));
    Place(184, new CTouchRouletteSpin());
    auto* wager = Shown(180, new CTouchWagerPanel({320.0f, 200.0f, 100.0f, 100.0f}));
    CTouchControls::SetWidgetResultRow(180, 0, 7, 17, 2, "W1", "BJ_OR2");
    CTouchControls::SetWidgetResultRow(180, 1, 250, 0, 1, "W2", "DUMMY");
    const CWidgetRect r = wager->screenRect;
    // c is the unit the panel is laid out in. A panel 212 high gives c = (212 - 2) / 5.25 = 40.
    const float w = r.right - r.left, c = (r.bottom - r.top - 2.0f) / 5.25f;

    auto lines = DrawLines(wager);
    const auto* pair = FindPanelLine(lines, "7/17");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->first.colour.r, 93);
    EXPECT_NEAR(pair->first.x, r.left + 0.0675f * w, 0.01f);
    ASSERT_NE(FindPanelLine(lines, "Bet"), nullptr);
    // Without buttons the last row sits on the bottom edge.
    const auto* hand = FindPanelLine(lines, "Hand");
    ASSERT_NE(hand, nullptr);
    const float line = 18.0f * hand->first.scaleY;
    // Below the last row half a unit stays free, and its text starts one and a quarter line
    // heights above that. With c = 40 and a line of 24 this is 20 + 30 = 50 above the edge.
    EXPECT_NEAR(hand->first.y, r.bottom - 0.5f * c - 1.25f * line, 0.01f);

    CTouchControls::SetWidgetValue(180, 1.0f);
    EXPECT_TRUE(wager->showButtons);
    // Drawing again replaces the vector, so the pointers found in the old one are void and the row
    // has to be looked up anew.
    lines = DrawLines(wager);
    hand = FindPanelLine(lines, "Hand");
    ASSERT_NE(hand, nullptr);
    const float strip = 2.5f * c, stripTop = r.bottom - strip;
    EXPECT_NEAR(hand->first.y, stripTop - 0.5f * c - 1.25f * line, 0.01f);
    // For c = 40 the strip is 100 high, the margin m is 5 and a button's side t is 42.5. Two
    // buttons and three margins fill it exactly: 2 * 42.5 + 3 * 5 = 100.
    const float m = 0.05f * strip, t = 0.425f * strip, mx = 0.5f * (r.left + r.right), my = stripTop + 0.5f * strip;
    struct Case {
        int32_t id;
        float left, top, side;
    };
    // 60 and 61 stand at the left and right ends, half way up; 58 and 59 are stacked in the middle
    // column. The disc, 0.85 of the strip wide, is centred on that same column.
    for (const Case& k : {Case{60, r.left + m, my - 0.5f * t, t}, Case{61, r.right - m - t, my - 0.5f * t, t},
                          Case{58, mx - 0.5f * t, stripTop + m, t}, Case{59, mx - 0.5f * t, r.bottom - m - t, t},
                          Case{184, mx - 0.425f * strip, my - 0.425f * strip, 0.85f * strip}}) {
        const CWidgetRect& s = CTouchControls::GetWidget(k.id)->screenRect;
        EXPECT_NEAR(s.left, k.left, 0.01f) << k.id;
        EXPECT_NEAR(s.top, k.top, 0.01f) << k.id;
        EXPECT_NEAR(s.right - s.left, k.side, 0.01f) << k.id;
        EXPECT_NEAR(s.bottom - s.top, k.side, 0.01f) << k.id;
    }
    // The value 2 turns the buttons off again, so showing them is not a matter of the value being
    // non-zero.
    CTouchControls::SetWidgetValue(180, 2.0f);
    EXPECT_FALSE(wager->showButtons);
}

TEST(RouletteSpinTest, TheDiscTakesItsColourAndNumber)
{
    // Has to exist before the widget, which already holds its red disc on construction, and is
    // destroyed after it, being declared first.
    MobileTextures discs{"roulbla", "roulred", "roulgre"};
    ASSERT_TRUE(discs.Ok());
    CTouchRouletteSpin spin;
    EXPECT_STREQ(spin.GetTypeTag(), "Rte Spin");
    EXPECT_EQ(spin.flags, 0x14u);
    EXPECT_FLOAT_EQ(spin.layoutRect.halfWidth, 10.0f);
    EXPECT_STREQ(TextureName(spin.discSprite), "roulred");
    struct Case {
        float colour, number;
        const char* texture;
        int32_t shown;
    };
    // 2 selects red and 3 green, while 1 and the unlisted 7 both give black. The number loses its
    // fraction, so 36.7 becomes 36.
    for (const Case& c : {Case{3.0f, 0.0f, "roulgre", 0}, Case{1.0f, 36.7f, "roulbla", 36},
                          Case{7.0f, 5.0f, "roulbla", 5}, Case{2.0f, 1.0f, "roulred", 1}}) {
        spin.SetParams2(c.colour, c.number);
        EXPECT_STREQ(TextureName(spin.discSprite), c.texture) << c.colour;
        EXPECT_EQ(spin.discNumber, c.shown) << c.colour;
    }
}

} // namespace
