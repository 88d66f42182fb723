/*
 * Checks the statistics and briefs pages by what they draw and how they scroll. A link-time
 * wrapper around CTextRenderer::DrawString records each text with its position and alpha while
 * DrawOnce has recording switched on. Tests set statistics, gangs or briefs first, then build a
 * screen, move it through Update, a touch or its scroll field, and compare the recorded texts. The
 * data lives in statics, so the fixture saves it in SetUp, clears it, and puts it back in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Code/Core/UsageTelemetry.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/StatsScreens.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextRenderer.h"
#include "Code/input/InputDevice.h"
#include "Code/input/InputDevices.h"
#include "Code/render/SceneUtils.h"
#include "testkit/InputFakes.h"
#include "tests/Code/frontend/MenuTestSupport.h"
#include "tests/Code/hud/KeyedTexts.h"

// The texts the menus hand to the text renderer while a test records them (test_frontend links with --wrap for
// CTextRenderer::DrawString); every call still goes on to the real one.
namespace statsscreens {
struct DrawnText {
    std::string text;
    float x, y;
    uint8_t alpha;
};
// Off except inside DrawOnce, so texts drawn by setup code or by Update are not mixed into a
// result.
inline bool recording = false;
inline std::vector<DrawnText> drawn;
} // namespace statsscreens

// The linker's --wrap option sends calls of the named symbol to __wrap_ and makes the original
// reachable as __real_. The name is the mangled form of DrawString(const uint16_t*, float, float),
// so a change to that signature means changing both names here and the link option.
extern "C" void __real__ZN13CTextRenderer10DrawStringEPKtff(const uint16_t* text, float x, float y);
extern "C" void __wrap__ZN13CTextRenderer10DrawStringEPKtff(const uint16_t* text, float x, float y)
{
    if (statsscreens::recording) {
        std::string ascii;
        // A null text is recorded as an empty string, and the original pointer is still passed on
        // below.
        for (const uint16_t* t = text; t && *t; ++t)
            ascii.push_back(static_cast<char>(*t));
        // The alpha is taken from the renderer's current colour at the moment of the call, because
        // the colour is not an argument and may differ for the next text.
        statsscreens::drawn.push_back({ascii, x, y, CTextRenderer::current.colour.a});
    }
    __real__ZN13CTextRenderer10DrawStringEPKtff(text, x, y);
}

namespace {

using statsscreens::DrawnText;

// A pad whose look stick a test sets through `down` of MAPPING_LOOK_Y: negative is up, positive down.
class StatsPad : public testkit::FakeInputDevice {
public:
    StatsPad() : FakeInputDevice(1) {}
    // An action missing from the map counts as centred: count guards at, which would throw for an
    // absent key.
    bool IsActionAxisPositive(int32_t a) const override { return down.count(a) && down.at(a) > 0.0f; }
    bool IsActionAxisNegative(int32_t a) const override { return down.count(a) && down.at(a) < 0.0f; }
};

// A 640 x 480 screen (menu units are pixels), a pad with accept bound, touches idle, all statistics 0, no gang in
// the territory ranking and the texts the pages show.
class StatsScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pad.bound = {MAPPING_MENU_ACCEPT, MAPPING_MENU_UP, MAPPING_MENU_DOWN, MAPPING_LOOK_Y};
        MenuManager::touchPos[0][0] = MenuManager::touchPos[0][1] = 0.0f;

        // Saving must come before the loop below, which overwrites the values with 0.
        CStatTracker::CopyValuesOut(savedFloats, savedInts);
        // Not every number in 0 to 342 is a statistic, so IsValidId filters the gaps before a
        // write.
        for (int32_t id = 0; id <= 342; ++id)
            if (CStatTracker::IsValidId(id))
                CStatTracker::WriteValue(id, 0.0f);
        std::copy(std::begin(CStatTracker::killsByPedType), std::end(CStatTracker::killsByPedType), savedKills);
        std::fill(std::begin(CStatTracker::killsByPedType), std::end(CStatTracker::killsByPedType), 0);
        std::copy(std::begin(CGangWarManager::rankingGangs), std::end(CGangWarManager::rankingGangs), savedGangs);
        // -1 marks an empty place in the ranking. Only the gangs are saved here; a test that
        // changes rankingCounts has to reset it itself.
        std::fill(std::begin(CGangWarManager::rankingGangs), std::end(CGangWarManager::rankingGangs), -1);
        std::copy(std::begin(CScreenMessages::rememberedBriefs), std::end(CScreenMessages::rememberedBriefs),
                  savedBriefs);
        for (CRememberedBrief& b : CScreenMessages::rememberedBriefs)
            b = CRememberedBrief{{}, nullptr, {-1, -1, -1, -1, -1, -1}, nullptr};

        statsscreens::drawn.clear();
        statsscreens::recording = false;
    }
    void TearDown() override
    {
        statsscreens::recording = false;
        // Putting the saved briefs back also drops pointers into buffers owned by the test object,
        // which is destroyed after TearDown.
        std::copy(std::begin(savedBriefs), std::end(savedBriefs), CScreenMessages::rememberedBriefs);
        std::copy(std::begin(savedGangs), std::end(savedGangs), CGangWarManager::rankingGangs);
        std::copy(std::begin(savedKills), std::end(savedKills), CStatTracker::killsByPedType);
        CStatTracker::CopyValuesIn(savedFloats, savedInts);
    }

    // The texts one draw of the screen hands over (drawn with an alpha above 0).
    static std::vector<DrawnText> DrawOnce(MenuScreen& screen)
    {
        statsscreens::drawn.clear();
        statsscreens::recording = true;
        screen.Draw(1);
        // Some texts are only queued by Draw, so the queue is flushed while recording is still on;
        // without this they would be missing from the result.
        CTextRenderer::DrawQueuedText();
        statsscreens::recording = false;
        return statsscreens::drawn;
    }
    static std::vector<DrawnText> Find(const std::vector<DrawnText>& texts, const std::string& text)
    {
        std::vector<DrawnText> out;
        for (const DrawnText& t : texts)
            if (t.text == text)
                out.push_back(t);
        return out;
    }
    // A multiset ignores the drawing order but counts repeats, so a text drawn twice by mistake
    // fails the comparison.
    static std::multiset<std::string> Texts(const std::vector<DrawnText>& texts)
    {
        std::multiset<std::string> out;
        for (const DrawnText& t : texts)
            out.insert(t.text);
        return out;
    }
    // One update with the active touch held at (x, y).
    static void Hold(MenuScreen& screen, float x, float y, float dt) { Touch(screen, 3, x, y, dt); }

    KeyedTexts texts{{{"FEH_STA", "Stats"},    {"FEH_BRI", "Briefs"},  {"FEDS_TB", "Back"},   {"FEH_SEL", "Select"},
                      {"FES_PLA", "Player"},   {"FES_MON", "Money"},   {"FES_WEA", "Weapons"}, {"FES_CRI", "Crimes"},
                      {"FES_GAN", "Gangs"},    {"FES_ACH", "Achieved"}, {"FES_MIS", "Missions"}, {"FES_MSC", "Misc"},
                      {"RATNG1", "Nobody"},    {"STAT021", "Fat"},     {"STAT234", "L234"},   {"STAT235", "L235"},
                      {"STAT236", "L236"},     {"STAT237", "L237"},    {"ST_LAB0", "Top gang"}, {"ST_GNG3", "Gang3"}}};
    StatsPad pad;

private:
    // Declared after pad because it takes the pad's address: members are built in declaration
    // order and destroyed in reverse, so the pad outlives its user.
    MenuTestScreen menuScreen{&pad};
    IdleMenuTouches idleTouches;
    float savedFloats[CStatTracker::kFloatCount] = {};
    int32_t savedInts[CStatTracker::kIntCount] = {};
    int32_t savedKills[CStatTracker::kKillCounters] = {};
    int32_t savedGangs[3] = {};
    CRememberedBrief savedBriefs[CScreenMessages::kRemembered] = {};
};

// ---- statistics page ----

TEST_F(StatsScreensTest, CategoryWithoutLinesShowsOnlyTheRatingAndTheList)
{
    StatsScreen screen;
    screen.alpha = 1.0f;
    StatsScreen::StatsCat(&screen, 4);
    pad.kind = 2;   // no select hint
    const std::vector<DrawnText> shown = DrawOnce(screen);
    EXPECT_EQ(Texts(shown), (std::multiset<std::string>{"Stats", "Player", "Money", "Weapons", "Crimes", "Gangs",
                                                        "Achieved", "Missions", "Misc", "Nobody", "0", "Back"}));
    // The rating sits at the list's left, its number 10 units after the title.
    const std::vector<DrawnText> title = Find(shown, "Nobody");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_FLOAT_EQ(title[0].x, 20.0f);
    ASSERT_EQ(Find(shown, "0").size(), 1u);
    EXPECT_FLOAT_EQ(Find(shown, "0")[0].y, title[0].y);
    EXPECT_GE(Find(shown, "0")[0].x, 30.0f);
}

TEST_F(StatsScreensTest, LinesRollUpFadeAndWrapAfterOneCycle)
{
    // Nonzero values make these four lines appear; at 0 they are left out, as the previous test
    // relies on.
    for (int32_t id : {234, 235, 236, 237})
        CStatTracker::WriteValue(id, 1.0f);
    StatsScreen screen;
    screen.alpha = 1.0f;
    StatsScreen::StatsCat(&screen, 4);
    // Asked for a line number far past the end, the call returns how many lines the category has.
    ASSERT_EQ(CStatTracker::FormatScreenLine(99999, 4), 4);
    // Four lines: one cycle is (4 + 7) x 34 = 374 units. The first line stands at 80 while the roll is below -30.
    struct Case {
        float roll;
        float y;         // of the first line's box; -1 when it is not drawn
        uint8_t alpha;
    };
    // From a roll of -30 on, the box is at 50 - roll, plus 374 once it has wrapped: -15 gives 65,
    // and 10 gives 40 + 374 = 414. In the faded cases alpha is 8 per unit from the edge at 50 or
    // 420, so 65 gives 15 x 8 = 120 and 414 gives 6 x 8 = 48. Adding 374 to a roll repeats the
    // picture.
    const Case cases[] = {
        {-200.0f, 80.0f, 255},  {-30.0f, 80.0f, 255},  {-15.0f, 65.0f, 120},       {0.0f, -1.0f, 0},
        {10.0f, 414.0f, 48},    {12.0f, 412.0f, 64},   {-30.0f + 374.0f, 80.0f, 255}, {-15.0f + 374.0f, 65.0f, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roll);
        screen.rollOffset = c.roll;
        const std::vector<DrawnText> shown = DrawOnce(screen);
        const std::vector<DrawnText> first = Find(shown, "L234");
        if (c.y < 0.0f) {
            EXPECT_TRUE(first.empty());
            continue;
        }
        ASSERT_EQ(first.size(), 1u);
        // Text starts 8.5 units below the top of its line's box.
        EXPECT_FLOAT_EQ(first[0].y, c.y + 8.5f);
        EXPECT_EQ(first[0].alpha, c.alpha);
        EXPECT_FLOAT_EQ(first[0].x, 210.0f);
        // The next line follows 34 units lower unless it wrapped.
        const std::vector<DrawnText> second = Find(shown, "L235");
        ASSERT_EQ(second.size(), 1u);
        // A second line that would reach 420 has wrapped to the top: with the first at 414 it
        // moves from 448 to 74. It must still be drawn, but its position is not compared.
        if (c.y + 34.0f < 420.0f) {
            EXPECT_FLOAT_EQ(second[0].y, c.y + 34.0f + 8.5f);
        }
    }
}

TEST_F(StatsScreensTest, RollFollowsTheLookStickAndTheDragButNeverGoesBelowTheStart)
{
    StatsScreen screen;
    struct Case {
        const char* what;
        float start;
        float look;      // MAPPING_LOOK_Y, 0 none
        float touchX;    // < 0: no touch
        float touchDy;
        float expected;
    };
    // With a step of one second, the idle roll adds 20 and the look stick moves by 150 in place of
    // it. A drag first lifts a roll that is still waiting up to -30, so dragging up 50 gives -30 +
    // 50 = 20, not -150. Results below -200 are held there. A touch at x = 150 lies on the
    // category list and does not drag.
    const Case cases[] = {
        {"idle roll", -200.0f, 0.0f, -1.0f, 0.0f, -180.0f},
        {"look down", -200.0f, 1.0f, -1.0f, 0.0f, -50.0f},
        {"look up clamps", -200.0f, -1.0f, -1.0f, 0.0f, -200.0f},
        {"look up", 100.0f, -1.0f, -1.0f, 0.0f, -50.0f},
        {"look up far", 0.0f, -1.0f, -1.0f, 0.0f, -150.0f},
        {"drag up from the start", -200.0f, 0.0f, 300.0f, -50.0f, 20.0f},
        {"drag down clamps", -200.0f, 0.0f, 300.0f, 400.0f, -200.0f},
        {"drag down", 100.0f, 0.0f, 300.0f, 40.0f, 60.0f},
        {"held on the list rolls", -200.0f, 0.0f, 150.0f, -50.0f, -180.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen.rollOffset = c.start;
        pad.down.clear();
        if (c.look != 0.0f)
            pad.down[MAPPING_LOOK_Y] = c.look;
        // The case before may have left a touch held, which would otherwise turn this case into a
        // drag.
        MenuManager::touchActive = 0;
        MenuManager::touchState[0] = 1;
        if (c.touchX >= 0.0f) {
            MenuManager::touchPos[0][0] = c.touchX;
            MenuManager::touchPos[0][1] = 200.0f;
            // The drag is measured from the last touch position, so seeding it with 200 makes the
            // movement exactly touchDy.
            screen.lastTouchY = 200.0f;
            Hold(screen, c.touchX, 200.0f + c.touchDy, 1.0f);
        } else {
            screen.Update(1.0f);
        }
        EXPECT_FLOAT_EQ(screen.rollOffset, c.expected);
    }
    // Holding look-up a long time never takes the roll past the start.
    pad.down = {{MAPPING_LOOK_Y, -1.0f}};
    MenuManager::touchActive = 0;
    screen.rollOffset = 300.0f;
    // Ten seconds at 150 a second is 1500 units, far more than the 500 between 300 and the start.
    for (int32_t i = 0; i < 100; ++i)
        screen.Update(0.1f);
    EXPECT_FLOAT_EQ(screen.rollOffset, -200.0f);
}

TEST_F(StatsScreensTest, OpeningAndChangingTheCategoryCountUsageAndRestartTheRoll)
{
    // The counters are global and other tests raise them too, so only the increase is compared.
    // Index 3 counts openings of the page, and 14 plus the category counts showings of that
    // category.
    const int32_t page = UsageTelemetry::State().usageCounters[3];
    const int32_t first = UsageTelemetry::State().usageCounters[14];
    const int32_t fifth = UsageTelemetry::State().usageCounters[18];
    // The constructor itself counts the page and its first category, before any call to StatsCat.
    StatsScreen screen;
    EXPECT_EQ(UsageTelemetry::State().usageCounters[3], page + 1);
    EXPECT_EQ(UsageTelemetry::State().usageCounters[14], first + 1);
    EXPECT_FLOAT_EQ(screen.rollOffset, -200.0f);
    EXPECT_EQ(screen.category, 0);
    EXPECT_EQ(screen.items.count, 8u);
    EXPECT_FLOAT_EQ(screen.GetListLeft(), 20.0f);
    EXPECT_FLOAT_EQ(screen.GetRowHeight(0), 40.0f);

    screen.rollOffset = 50.0f;
    StatsScreen::StatsCat(&screen, 0);   // the shown one: nothing changes
    EXPECT_FLOAT_EQ(screen.rollOffset, 50.0f);
    EXPECT_EQ(UsageTelemetry::State().usageCounters[14], first + 1);
    StatsScreen::StatsCat(&screen, 4);
    EXPECT_FLOAT_EQ(screen.rollOffset, -200.0f);
    EXPECT_EQ(screen.category, 4);
    EXPECT_EQ(UsageTelemetry::State().usageCounters[18], fifth + 1);
}

TEST_F(StatsScreensTest, BarLinesShowASliderAndJoinedLinesTakeTheNextValue)
{
    // Category 0: its first line is a bar of stat 21.
    CStatTracker::WriteValue(21, 500.0f);
    StatsScreen screen;
    screen.alpha = 1.0f;
    std::vector<DrawnText> shown = DrawOnce(screen);
    ASSERT_EQ(Find(shown, "Fat").size(), 1u);
    // A value of 500 reads as 50%, so this bar is full at 1000. The raw number must not appear
    // beside it.
    EXPECT_FALSE(Find(shown, "50%").empty());
    EXPECT_TRUE(Find(shown, "500").empty());

    // Category 4 with one ranked gang: the "Top gang" line shows its own value (empty) and, after a space, the
    // next line's count, which is not drawn again.
    CGangWarManager::rankingGangs[0] = 3;
    CGangWarManager::rankingCounts[0] = 7;
    StatsScreen::StatsCat(&screen, 4);
    shown = DrawOnce(screen);
    const std::vector<DrawnText> label = Find(shown, "Top gang");
    ASSERT_EQ(label.size(), 1u);
    const std::vector<DrawnText> joined = Find(shown, " 7");
    ASSERT_EQ(joined.size(), 1u);
    // The label sits 8.5 below the top of its box, while the joined value is drawn at the top
    // itself.
    EXPECT_FLOAT_EQ(joined[0].y, label[0].y - 8.5f);
    EXPECT_TRUE(Find(shown, "7").empty());
    // The fixture does not restore the counts, so the test clears the one it set.
    CGangWarManager::rankingCounts[0] = 0;
}

// ---- briefs page ----

class BriefsScreenTest : public StatsScreensTest {
protected:
    // Briefs 0..count-1 with distinct one-line texts "Brief <i>".
    void Remember(int32_t count)
    {
        // Each brief keeps a bare pointer into wide, so an entry must not be resized or reassigned
        // while a screen may still draw it.
        for (int32_t i = 0; i < count; ++i) {
            const std::string s = "Brief " + std::to_string(i);
            wide[i].assign(s.begin(), s.end());
            wide[i].push_back(0);
            CScreenMessages::rememberedBriefs[i].text = wide[i].data();
            CScreenMessages::rememberedBriefs[i].key[0] = 'B';
        }
    }
    // The y of each shown brief by its text.
    static float YOf(const std::vector<DrawnText>& shown, const std::string& text)
    {
        const std::vector<DrawnText> found = Find(shown, text);
        // Returns -1 when the text is missing or drawn more than once, which no expected position
        // can equal.
        return found.size() == 1 ? found[0].y : -1.0f;
    }
    std::vector<uint16_t> wide[CScreenMessages::kRemembered];
};

TEST_F(BriefsScreenTest, AllTwentyBriefsShowAndTheScrollKeepsThemInBounds)
{
    // The briefs must be in place before the screen is built, since briefCount is already set when
    // the constructor returns.
    Remember(20);
    BriefsScreen screen;
    screen.alpha = 1.0f;
    EXPECT_EQ(screen.briefCount, 20);

    // The oldest brief comes first; each brief is as tall as the others (one line each).
    screen.briefScroll = 200.0f;
    // A step of 0 seconds applies only the limits: 200 is brought down to the upper limit of 100.
    screen.Update(0.0f);
    EXPECT_FLOAT_EQ(screen.briefScroll, 100.0f);
    std::vector<DrawnText> shown = DrawOnce(screen);
    // The highest index is the oldest brief, so Brief 19 stands at the top and Brief 0 at the
    // bottom.
    EXPECT_FLOAT_EQ(YOf(shown, "Brief 19"), 100.0f);
    const float step = YOf(shown, "Brief 18") - 100.0f;
    ASSERT_GT(step, 0.0f);
    const float total = 20.0f * step;

    // Holding down scrolls by 105 units a second until the last brief ends at 150.
    std::set<std::string> seen;
    pad.down = {{MAPPING_MENU_DOWN, 1.0f}};
    // 200 steps of 10.5 units cover 2100, enough to reach the end of the list and rest there. Only
    // some briefs fit on the page at once, so the texts seen are gathered over all steps.
    for (int32_t i = 0; i < 200; ++i) {
        const float before = screen.briefScroll;
        screen.Update(0.1f);
        EXPECT_GE(screen.briefScroll, 150.0f - total - 0.01f);
        EXPECT_LE(screen.briefScroll, 100.0f);
        // The exact step is compared only while it stays clear of the lower limit, where the last
        // move is cut short.
        if (before - 10.5f > 150.0f - total) {
            EXPECT_NEAR(screen.briefScroll, before - 10.5f, 1e-3f);
        }
        for (const DrawnText& t : DrawOnce(screen))
            if (t.text.rfind("Brief ", 0) == 0)
                seen.insert(t.text);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_NEAR(screen.briefScroll, 150.0f - total, 0.01f);
    shown = DrawOnce(screen);
    EXPECT_NEAR(YOf(shown, "Brief 0") + step, 150.0f, 0.01f);

    // A drag moves the briefs with the finger; left alone they drift down 10.5 units a second.
    pad.down.clear();
    screen.lastTouchY = 200.0f;
    MenuManager::touchPos[0][1] = 200.0f;
    // Zero seconds keep the drift out of the result, leaving just the finger's 60 units.
    Hold(screen, 400.0f, 260.0f, 0.0f);
    EXPECT_NEAR(screen.briefScroll, 150.0f - total + 60.0f, 0.01f);
    Hold(screen, 400.0f, 2000.0f, 0.0f);
    EXPECT_FLOAT_EQ(screen.briefScroll, 100.0f);
    MenuManager::touchActive = 0;
    screen.briefScroll = 0.0f;
    screen.Update(1.0f);
    EXPECT_FLOAT_EQ(screen.briefScroll, 10.5f);
}

TEST_F(BriefsScreenTest, ShortBriefsStayAtTheLowerLimit)
{
    Remember(1);
    BriefsScreen screen;
    EXPECT_EQ(screen.briefCount, 1);
    const float start = screen.briefScroll;   // 200 less the brief's height
    const float height = 200.0f - start;
    // Below 50 units the two limits cross: a height of 30 would put the lower limit at 150 - 30 =
    // 120, above the upper limit of 100. The lower one has to win, so the brief rests at 120
    // whichever way the pad pushes, even with a step of 0.
    ASSERT_LT(height, 50.0f);
    for (float dt : {0.0f, 1.0f, 10.0f}) {
        pad.down = {{MAPPING_MENU_UP, 1.0f}};
        screen.Update(dt);
        EXPECT_FLOAT_EQ(screen.briefScroll, 150.0f - height);
        pad.down = {{MAPPING_MENU_DOWN, 1.0f}};
        screen.Update(dt);
        EXPECT_FLOAT_EQ(screen.briefScroll, 150.0f - height);
    }
}

// Numbers fill the ~1~ marks in order, 3 and then 5, and ~a~ takes the string, which does not use
// up a number.
TEST_F(BriefsScreenTest, BriefsFillTheirNumbersAndStringAndFadeAtTheEdges)
{
    const std::string s = "Take ~1~ cars to ~a~ in ~1~ minutes";
    wide[0].assign(s.begin(), s.end());
    wide[0].push_back(0);
    const std::u16string place = u"the docks";
    std::vector<uint16_t> placeWide(place.begin(), place.end());
    placeWide.push_back(0);
    CRememberedBrief& brief = CScreenMessages::rememberedBriefs[0];
    brief.text = wide[0].data();
    brief.string = placeWide.data();
    brief.numbers[0] = 3;
    brief.numbers[1] = 5;
    BriefsScreen screen;
    screen.alpha = 1.0f;
    struct Case {
        float y;
        uint8_t alpha;
    };
    // The upper fade runs over 50 units and the lower one over 20: at 75 the alpha is 255 x 25 /
    // 50 = 127, and at 420 it is 255 x 10 / 20 = 127. At 50 and 430 nothing is drawn.
    for (const Case& c : {Case{200.0f, 255}, Case{100.0f, 255}, Case{75.0f, 127}, Case{50.0f, 0}, Case{410.0f, 255},
                          Case{420.0f, 127}, Case{430.0f, 0}}) {
        SCOPED_TRACE(c.y);
        // The scroll is set without calling Update, whose limits would move a single short brief
        // back to its resting place.
        screen.briefScroll = c.y;
        const std::vector<DrawnText> shown = Find(DrawOnce(screen), "Take 3 cars to the docks in 5 minutes");
        if (c.alpha == 0) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].alpha, c.alpha);
        EXPECT_FLOAT_EQ(shown[0].x, 245.0f);
        EXPECT_FLOAT_EQ(shown[0].y, c.y);
    }
}

// The pad keeps its default kind and has accept bound, so the missing select hint is due to the
// page and not to the device.
TEST_F(BriefsScreenTest, WithoutBriefsOnlyTheTitleAndBackShowAndNeverASelectHint)
{
    BriefsScreen screen;
    screen.alpha = 1.0f;
    EXPECT_EQ(screen.briefCount, 0);
    screen.Update(0.5f);
    EXPECT_EQ(Texts(DrawOnce(screen)), (std::multiset<std::string>{"Briefs", "Back"}));
}

} // namespace
