#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Code/Core/FrameClock.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/CreditsRoll.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/hud/TouchWidget.h"
#include "Code/hud/widgets/ButtonWidgets.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/SgRenderState.h"
#include "Code/scene/SgTexture.h"
#include "testkit/Im2DRecording.h"
#include "testkit/TouchFakes.h"
#include "tests/Code/hud/FixedTextScreen.h"
#include "tests/Code/hud/KeyedTexts.h"

namespace {

// The skip button as the touch layer answers it; the test sets its release.
class CreditsSkipFake : public CTouchWidget {
public:
    CreditsSkipFake() : CTouchWidget(nullptr, {0.0f, 0.0f, 10.0f, 10.0f}, 0, 0) {}
    const char* GetTypeTag() const override { return "BT Skip"; }
    bool IsReleased() override { return released; }
    bool released = false;
};

// One text line as it reached the device: the top-left of its single glyph, the glyph's height and its colour.
struct DrawnLine {
    float x, y, height;
    CColourRgba colour;
    bool Shadow() const { return colour.r == 0 && colour.g == 0 && colour.b == 0; }
    bool Small() const { return std::fabs(height - 20.0f * 0.78f) < 0.01f; }
};

// Every key of the forms the credits use, each with a one-letter text, and the keys left out.
std::vector<std::pair<std::string, std::string>> CreditsTexts(const std::vector<std::string>& without = {})
{
    std::vector<std::pair<std::string, std::string>> texts;
    char key[16];
    auto add = [&](const char* k) {
        if (std::find(without.begin(), without.end(), k) == without.end())
            texts.emplace_back(k, "A");
    };
    for (int32_t i = 0; i < 1000; ++i) {
        std::snprintf(key, sizeof key, "CRED%03d", i);
        add(key);
        for (char c = 'A'; c <= 'Z'; ++c) {
            std::snprintf(key, sizeof key, "CRD%03d%c", i, c);
            add(key);
        }
    }
    for (int32_t i = 0; i < 100; ++i) {
        std::snprintf(key, sizeof key, "CREWD%d", i);
        add(key);
    }
    return texts;
}

class CreditsRollTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.Set();
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        CControlPad::ResetAll();   // a locked pad would keep the skip widget from being asked
        skip = new CreditsSkipFake;
        // A game started by an earlier test may own the real widget: it goes back after the test.
        savedSkip = CTouchControls::widgets[CCreditsRoll::kSkipWidget];
        CTouchControls::widgets[CCreditsRoll::kSkipWidget] = skip;
    }
    void TearDown() override
    {
        CTouchControls::widgets[CCreditsRoll::kSkipWidget] = savedSkip;
        delete skip;
        CCreditsRoll::running = 0;
        CCreditsRoll::startTime = 0;
        MenuManager::count = 0;
        MenuManager::pending = nullptr;
        CFrameClock::gameTimeMs = 0;
        CGameCamera::cinemaBorders = false;
        CTextRenderer::queueWrite = 0;
        CTextRenderer::queueSlot = -1;
        CTextRenderer::SetAlignment(1);
        CTextRenderer::SetCentreWidth(640.0f);
        CTextRenderer::SetTypeface(0);
        screen.Restore();
    }

    static void Size(int32_t w, int32_t h)
    {
        renderWidth = w;
        renderHeight = h;
    }
    // Starts the roll at game time 5000 ms.
    static void StartAt5s()
    {
        CFrameClock::gameTimeMs = 5000;
        CCreditsRoll::Start();
    }
    // One frame's drawing `scroll` pixels after the start.
    void DrawAtScroll(uint32_t scroll)
    {
        rec.Clear();
        CFrameClock::gameTimeMs = 5000 + scroll * 23;
        CTextRenderer::InitFrame();
        CCreditsRoll::Draw();
    }
    // The text lines of the last frame in the order drawn: each glyph quad of the batched text draws.
    std::vector<DrawnLine> Lines() const
    {
        std::vector<DrawnLine> lines;
        for (const testkit::Im2DCall& c : rec.calls) {
            if (c.kind != testkit::Im2DCall::Indexed)
                continue;
            for (size_t i = 0; i + 3 < c.vertices.size(); i += 4) {
                const testkit::Im2DVertex& top = c.vertices[i];
                const testkit::Im2DVertex& bottom = c.vertices[i + 3];
                lines.push_back({top.x, top.y, bottom.y - top.y, {top.r, top.g, top.b, top.a}});
            }
        }
        return lines;
    }
    // The y of each line's drop shadow (drawn at the line's own place), top down.
    std::vector<float> ShadowYs(bool small) const
    {
        std::vector<float> ys;
        for (const DrawnLine& l : Lines())
            if (l.Shadow() && l.Small() == small)
                ys.push_back(l.y);
        std::sort(ys.begin(), ys.end());
        return ys;
    }

    FixedTextScreen screen;
    testkit::Im2DRecording rec;
    CreditsSkipFake* skip = nullptr;
    CTouchWidget* savedSkip = nullptr;
    // A screen waiting to enter; never drawn.
    struct WaitingScreen : MenuScreen {
        WaitingScreen() : MenuScreen(true) {}
        void Draw(int32_t) override {}
    } waiting;
};

// The list moves up a pixel per 23 ms and ends once its bottom is 10 pixels above the top: 23 x (H + 16311) ms.
TEST_F(CreditsRollTest, EndsWhenTheLastLineHasLeftTheTop)
{
    KeyedTexts texts(CreditsTexts());
    struct Case {
        int32_t w, h;
        uint32_t endMs;
    } cases[] = {{1024, 640, 389873}, {2436, 1536, 410481}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.h);
        Size(c.w, c.h);
        StartAt5s();
        for (uint32_t ms : {0u, 200000u, c.endMs}) {
            CFrameClock::gameTimeMs = 5000 + ms;
            CCreditsRoll::Draw();
            EXPECT_TRUE(CCreditsRoll::IsRunning()) << ms;
        }
        CFrameClock::gameTimeMs = 5000 + c.endMs + 1;
        CCreditsRoll::Draw();
        EXPECT_FALSE(CCreditsRoll::IsRunning()) << "the script's wait for the end is over";
    }
}

// Nothing is drawn on the frame of the start; the first heading then rises from the bottom edge, its drop shadow at
// (W / 2, y) and the white line one pixel left of and above it.
TEST_F(CreditsRollTest, FirstLineRisesFromTheBottomEdge)
{
    KeyedTexts texts(CreditsTexts());
    Size(1024, 640);
    StartAt5s();
    DrawAtScroll(0);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(CCreditsRoll::IsRunning());

    DrawAtScroll(5);
    std::vector<DrawnLine> lines = Lines();
    ASSERT_EQ(lines.size(), 2u) << "only the first heading, in two copies";
    EXPECT_TRUE(lines[0].Shadow());
    EXPECT_EQ(lines[0].colour.a, 255);
    EXPECT_FLOAT_EQ(lines[0].y, 635.0f);
    EXPECT_NEAR(lines[0].height, 22.0f, 1e-3f);
    EXPECT_FLOAT_EQ(lines[1].x, lines[0].x - 1.0f);
    EXPECT_FLOAT_EQ(lines[1].y, 634.0f);
    EXPECT_EQ(lines[1].colour.r, 255);
    EXPECT_EQ(lines[1].colour.a, 255);
    EXPECT_TRUE(CTextRenderer::centre) << "centred on W / 2";
    EXPECT_FLOAT_EQ(CTextRenderer::centreWidth, 0.92f * 1024.0f);
    EXPECT_EQ(CTextRenderer::creditsWidening, 0) << "set only while the roll draws";

    // The next block follows after a gap of 37: its heading at 59 and its name (grey) at 81.
    DrawAtScroll(100);
    EXPECT_EQ(ShadowYs(false), (std::vector<float>{540.0f, 599.0f, 621.0f}));
    lines = Lines();
    const auto name = std::find_if(lines.begin(), lines.end(), [](const DrawnLine& l) { return l.y == 620.0f; });
    ASSERT_NE(name, lines.end());
    EXPECT_EQ(name->colour.r, 210);
    EXPECT_EQ(name->colour.a, 210);
}

// Section 3 opens at 8584; its first small lines advance 15 pixels each, after a gap of 12. A key the text table
// lacks draws nothing and still takes its line's space.
TEST_F(CreditsRollTest, SmallLinesAdvanceFifteenPixels)
{
    KeyedTexts texts(CreditsTexts({"CRED285"}));
    Size(1024, 640);
    StartAt5s();
    // CRED280 at pos 8692 comes to y = 100.
    DrawAtScroll(640 + 8692 - 100);
    std::vector<float> expected = {73.0f};   // CRED279
    for (int32_t i = 0; 100 + 15 * i < 640; ++i)
        if (i != 5)
            expected.push_back(100.0f + 15.0f * static_cast<float>(i));
    EXPECT_EQ(ShadowYs(true), expected);
    // Above them the heading alone that opens the section and the heading of the small lines.
    EXPECT_EQ(ShadowYs(false), (std::vector<float>{-8.0f, 51.0f}));
    for (const DrawnLine& l : Lines()) {
        if (!l.Shadow()) {
            EXPECT_EQ(l.colour.r, l.Small() ? 210 : 255) << l.y;
        }
    }
}

// On a screen taller than the list, every line shows at y = its position: 616 lines in five sections, each section
// two block gaps after the last, the list 16301 pixels high.
TEST_F(CreditsRollTest, WholeListLayout)
{
    KeyedTexts texts(CreditsTexts());
    Size(1024, 20000);
    StartAt5s();
    DrawAtScroll(20000);
    int32_t headings = 0, names = 0, small = 0;
    std::vector<std::pair<float, float>> spans;   // top and height of each line
    for (const DrawnLine& l : Lines()) {
        if (!l.Shadow()) {
            (l.Small() ? small : (l.colour.r == 255 ? headings : names))++;
            continue;
        }
        spans.emplace_back(l.y, l.Small() ? 15.0f : 22.0f);
    }
    EXPECT_EQ(headings, 106);
    EXPECT_EQ(names, 309);
    EXPECT_EQ(small, 201);
    ASSERT_EQ(spans.size(), 616u);
    std::sort(spans.begin(), spans.end());
    EXPECT_EQ(spans.front().first, 0.0f);
    EXPECT_EQ(spans.back().first + spans.back().second, 16301.0f);
    std::vector<float> sectionStarts;
    for (size_t i = 1; i < spans.size(); ++i) {
        const float gap = spans[i].first - (spans[i - 1].first + spans[i - 1].second);
        EXPECT_TRUE(gap == 0.0f || gap == 12.0f || gap == 25.0f || gap == 37.0f || gap == 49.0f || gap == 74.0f)
            << gap << " before " << spans[i].first;
        if (gap == 74.0f)
            sectionStarts.push_back(spans[i].first);
    }
    EXPECT_EQ(sectionStarts, (std::vector<float>{5812.0f, 8584.0f, 14316.0f, 14986.0f}));
    EXPECT_TRUE(CCreditsRoll::IsRunning());
}

// A menu hides the roll and keeps it from being skipped; once it closes the roll is where the game time puts it.
TEST_F(CreditsRollTest, MenuHidesTheRollWhichKeepsItsClock)
{
    KeyedTexts texts(CreditsTexts());
    Size(1024, 640);
    StartAt5s();
    for (bool pending : {false, true}) {
        MenuManager::count = pending ? 0 : 1;
        MenuManager::pending = pending ? &waiting : nullptr;
        skip->released = true;
        CCreditsRoll::CheckSkip();
        DrawAtScroll(100);
        EXPECT_TRUE(rec.calls.empty()) << pending;
        EXPECT_TRUE(CCreditsRoll::IsRunning());
        EXPECT_EQ(CCreditsRoll::startTime, 5000u);
    }
    MenuManager::count = 0;
    MenuManager::pending = nullptr;
    skip->released = false;
    DrawAtScroll(300);
    std::vector<float> ys = ShadowYs(false);
    ASSERT_FALSE(ys.empty());
    EXPECT_EQ(ys.front(), 340.0f);
}

TEST_F(CreditsRollTest, ReleasingTheSkipWidgetEndsTheRollOnlyWithoutAMenu)
{
    struct Case {
        const char* what;
        int32_t screens;
        uint8_t pending;
        bool released;
        bool stillRunning;
    } cases[] = {
        {"no release", 0, 0, false, true},
        {"released", 0, 0, true, false},
        {"released under an open menu", 1, 0, true, true},
        {"released with a menu pending", 0, 1, true, true},
    };
    for (const Case& c : cases) {
        CFrameClock::gameTimeMs = 1000;
        CCreditsRoll::Start();
        MenuManager::count = static_cast<uint32_t>(c.screens);
        MenuManager::pending = c.pending ? &waiting : nullptr;
        skip->released = c.released;
        EXPECT_EQ(CCreditsRoll::IsShown(), c.screens == 0 && c.pending == 0) << c.what;
        CCreditsRoll::CheckSkip();
        EXPECT_EQ(CCreditsRoll::IsRunning(), c.stillRunning) << c.what;
        EXPECT_EQ(CCreditsRoll::startTime, 1000u) << c.what << ": the roll keeps its clock under a menu";
    }
    // A skipped roll draws nothing; a stopped one ignores the widget and stays stopped.
    MenuManager::count = 0;
    MenuManager::pending = nullptr;
    KeyedTexts texts(CreditsTexts());
    CFrameClock::gameTimeMs = 1000;
    CCreditsRoll::Start();
    skip->released = true;
    CCreditsRoll::CheckSkip();
    rec.Clear();
    CFrameClock::gameTimeMs = 1000 + 23 * 300;
    CCreditsRoll::Draw();
    EXPECT_TRUE(rec.calls.empty());
    CCreditsRoll::Stop();
    CCreditsRoll::CheckSkip();
    EXPECT_FALSE(CCreditsRoll::IsRunning());
    EXPECT_FALSE(CCreditsRoll::IsShown());
}

TEST_F(CreditsRollTest, StartingAgainRestartsTheScroll)
{
    CFrameClock::gameTimeMs = 5000;
    CCreditsRoll::Start();
    EXPECT_EQ(CCreditsRoll::startTime, 5000u);
    CFrameClock::gameTimeMs = 9000;
    CCreditsRoll::Start();
    EXPECT_TRUE(CCreditsRoll::IsRunning());
    EXPECT_EQ(CCreditsRoll::startTime, 9000u);
}

// Over the text come the widescreen bars (while the camera asks for them) and then the skip button, drawn with the
// ordinary button look.
TEST_F(CreditsRollTest, BarsAndSkipButtonDrawOverTheText)
{
    KeyedTexts texts(CreditsTexts());
    Size(1024, 640);
    CTouchControls::widgets[CCreditsRoll::kSkipWidget] = nullptr;
    CTouchSkipButton button(nullptr, {0.0f, 0.0f, 10.0f, 10.0f});
    int raster = 0;
    SgTexture texture{};
    texture.raster = reinterpret_cast<SgRaster*>(&raster);
    button.sprite.texture = &texture;
    button.screenRect = CWidgetRect{900.0f, 600.0f, 1000.0f, 500.0f};
    button.colour = CColourRgba(255, 255, 255, 255);
    CTouchControls::widgets[CCreditsRoll::kSkipWidget] = &button;
    CGameCamera::cinemaBorders = true;
    const int32_t savedBlur = CGameCamera::blurAlpha;
    StartAt5s();
    DrawAtScroll(300);

    size_t lastText = 0;
    std::vector<size_t> bars, buttonDraws;
    intptr_t bound = 0;
    for (size_t i = 0; i < rec.calls.size(); ++i) {
        const testkit::Im2DCall& c = rec.calls[i];
        if (c.kind == testkit::Im2DCall::State && c.state == RS_TEXTURE_RASTER)
            bound = c.value;
        if (c.kind == testkit::Im2DCall::Indexed)
            lastText = i;
        if (c.kind != testkit::Im2DCall::Primitive)
            continue;
        if (bound == reinterpret_cast<intptr_t>(texture.raster)) {
            buttonDraws.push_back(i);
        } else if (c.vertices.size() == 4 && c.vertices[0].r == 0 && c.vertices[0].a == 255) {
            float top = c.vertices[0].y, bottom = c.vertices[0].y;
            for (const testkit::Im2DVertex& v : c.vertices) {
                top = std::min(top, v.y);
                bottom = std::max(bottom, v.y);
            }
            EXPECT_FLOAT_EQ(bottom - top, (640.0f - 1024.0f * 0.5625f) / 2.0f);
            bars.push_back(i);
        }
    }
    button.sprite.texture = nullptr;
    CGameCamera::blurAlpha = savedBlur;
    CTouchControls::widgets[CCreditsRoll::kSkipWidget] = skip;
    ASSERT_EQ(bars.size(), 2u);
    ASSERT_EQ(buttonDraws.size(), 1u);
    EXPECT_LT(lastText, bars[0]);
    EXPECT_LT(bars[1], buttonDraws[0]);
}

// Asked for it each frame, the skip button fades in and the roll draws it; a tap on it ends the roll at once, so
// that frame draws nothing.
TEST_F(CreditsRollTest, TapOnTheSkipButtonEndsTheRoll)
{
    testkit::FakeTouchPlatform touch;
    const int32_t savedCount = CTouchControls::touchCount;
    const double savedNow = CTouchControls::now;
    CTouchControls::touchCount = 4;
    CTouchControls::now = testkit::FakeTouchPlatform::time;
    KeyedTexts texts(CreditsTexts());
    Size(1024, 640);
    CTouchControls::widgets[CCreditsRoll::kSkipWidget] = nullptr;
    CTouchSkipButton button(nullptr, {560.0f, 400.0f, 30.0f, 30.0f});
    int raster = 0;
    SgTexture texture{};
    texture.raster = reinterpret_cast<SgRaster*>(&raster);
    button.sprite.texture = &texture;
    button.colour.a = 0;
    CTouchControls::widgets[CCreditsRoll::kSkipWidget] = &button;
    StartAt5s();

    // A game frame: the touch pass, the widgets' update, the skip test, then the drawing.
    uint32_t scroll = 0;
    auto frame = [&] {
        testkit::FakeTouchPlatform::time += 0.1;
        CTouchControls::ProcessTouches();
        CTouchControls::UpdateAll();
        CCreditsRoll::CheckSkip();
        DrawAtScroll(++scroll);
        testkit::FakeTouchPlatform::Advance();
    };
    auto buttonDraws = [&] {
        int32_t n = 0;
        intptr_t bound = 0;
        for (const testkit::Im2DCall& c : rec.calls) {
            if (c.kind == testkit::Im2DCall::State && c.state == RS_TEXTURE_RASTER)
                bound = c.value;
            else if (c.kind == testkit::Im2DCall::Primitive && bound == reinterpret_cast<intptr_t>(texture.raster))
                ++n;
        }
        return n;
    };
    for (int32_t i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(button.colour.a, 255) << "kept enabled through the touch pass";
    EXPECT_EQ(buttonDraws(), 1);
    EXPECT_TRUE(CCreditsRoll::IsRunning());

    const int32_t x = static_cast<int32_t>((button.screenRect.left + button.screenRect.right) / 2.0f);
    const int32_t y = static_cast<int32_t>((button.screenRect.top + button.screenRect.bottom) / 2.0f);
    testkit::FakeTouchPlatform::Down(0, x, y);
    frame();
    EXPECT_TRUE(CCreditsRoll::IsRunning()) << "a finger down is no tap yet";
    testkit::FakeTouchPlatform::Up(0);
    frame();
    EXPECT_FALSE(CCreditsRoll::IsRunning());
    EXPECT_TRUE(rec.calls.empty());

    button.sprite.texture = nullptr;
    CTouchControls::widgets[CCreditsRoll::kSkipWidget] = skip;
    CTouchControls::touchCount = savedCount;
    CTouchControls::now = savedNow;
}

} // namespace
