// The retained view layer: hit testing and touch dispatch, the run loop, text layout, and the overlay drawn over
// a frame and read back from a headless GL context.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <array>
#include <atomic>
#include <thread>

#include "OS/OsGLContext.h"
#include "OS/ui/UiCanvas.h"
#include "OS/ui/UiFont.h"
#include "OS/ui/UiImageContext.h"
#include "OS/ui/UiOverlay.h"
#include "OS/ui/UiRunLoop.h"
#include "OS/ui/UiView.h"
#include "testkit/HeadlessGL.h"

namespace {

double g_uiNow = 0.0;
double UiNow() { return g_uiNow; }

class UiLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_uiNow = 0.0;
        UiSetClock(UiNow);
        UiRunLoopReset();
        UiSetMainThread();
    }
    void TearDown() override
    {
        UiRunLoopReset();
        UiSetClock(nullptr);
    }
};

TEST_F(UiLayerTest, TouchesGoToTheFrontmostViewOrToTheGame)
{
    UiWindow window({0.0f, 0.0f, 400.0f, 300.0f});
    auto game = std::make_shared<UiView>(UiRect{0.0f, 0.0f, 400.0f, 300.0f});
    game->setShowsGameFrame(true);
    window.rootView()->addSubview(game);
    int taps = 0;
    auto button = std::make_shared<UiButton>(UiRect{100.0f, 100.0f, 50.0f, 20.0f}, "OK");
    button->setTapAction([&] { ++taps; });
    // Turned a quarter about its centre: it now covers x 115..135, y 85..135.
    button->setTransform(UiTransform::Rotation(float(M_PI) / 2.0f));
    game->addSubview(button);

    EXPECT_TRUE(window.touchBegan({125.0f, 90.0f}));
    EXPECT_TRUE(window.touchEnded({126.0f, 91.0f}));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(window.touchBegan({105.0f, 105.0f})); // outside the turned button: the game's
    EXPECT_FALSE(window.touchEnded({105.0f, 105.0f}));
    // Released outside: no tap.
    EXPECT_TRUE(window.touchBegan({125.0f, 90.0f}));
    window.touchEnded({300.0f, 250.0f});
    EXPECT_EQ(taps, 1);
    // Hidden and non-interactive views let touches through.
    button->setUserInteractionEnabled(false);
    EXPECT_FALSE(window.touchBegan({125.0f, 90.0f}));
    button->setUserInteractionEnabled(true);
    button->setHidden(true);
    EXPECT_FALSE(window.touchBegan({125.0f, 90.0f}));
    button->setHidden(false);
    // A view removed between touch down and up gets no tap, and nothing dangles.
    EXPECT_TRUE(window.touchBegan({125.0f, 90.0f}));
    button->removeFromSuperview();
    button.reset();
    EXPECT_TRUE(window.touchEnded({125.0f, 90.0f}));
    EXPECT_EQ(taps, 1);
}

TEST_F(UiLayerTest, NavigationShowsTheTopControllersView)
{
    UiWindow window({0.0f, 0.0f, 320.0f, 200.0f});
    window.makeKeyAndVisible();
    auto root = std::make_shared<UiViewController>();
    auto nav = std::make_shared<UiNavigationController>(root);
    window.setRootViewController(nav);
    auto second = std::make_shared<UiViewController>();
    nav->pushViewController(second);
    nav->pushViewController(second); // already on the stack
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(second->navigationController(), nav.get());
    ASSERT_EQ(nav->view()->subviews().size(), 1u);
    EXPECT_EQ(nav->view()->subviews()[0], second->view());
    nav->popToRootViewController();
    EXPECT_EQ(nav->topViewController(), root.get());
    EXPECT_EQ(second->navigationController(), nullptr);
    EXPECT_EQ(nav->view()->subviews()[0], root->view());
    EXPECT_EQ(nav->popViewController(), nullptr); // the root stays
}

TEST_F(UiLayerTest, TimersAnimationsAndTheMainQueue)
{
    std::vector<std::string> log;
    auto repeating = UiScheduleTimer(1.0, true, [&] { log.push_back("tick"); });
    auto once = UiScheduleTimer(1.5, false, [&] { log.push_back("once"); });
    auto cancelled = UiScheduleTimer(0.5, false, [&] { log.push_back("cancelled"); });
    cancelled->invalidate();
    float progress = -1.0f;
    bool done = false;
    UiAnimate(2.0, [&](float t) { progress = t; }, [&] { done = true; });
    UiDispatchAsync([&] { log.push_back("async"); });

    g_uiNow = 0.5;
    UiRunLoopRunDue();
    EXPECT_FLOAT_EQ(progress, 0.25f);
    g_uiNow = 1.6;
    UiRunLoopRunDue();
    EXPECT_FALSE(done);
    EXPECT_FALSE(once->isValid());
    g_uiNow = 2.0;
    UiRunLoopRunDue();
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(progress, 1.0f);
    repeating->invalidate();
    g_uiNow = 10.0;
    UiRunLoopRunDue();
    EXPECT_EQ(log, (std::vector<std::string>{"async", "tick", "once", "tick"}));

    // Work sent from another thread runs on the UI thread's next pass; the sender waits for it.
    std::atomic<bool> ran{false}, returned{false};
    std::thread sender([&] {
        UiDispatchSync([&] { ran = true; });
        returned = true;
    });
    while (!ran)
        UiRunLoopRunDue();
    sender.join();
    EXPECT_TRUE(returned);
}

TEST_F(UiLayerTest, TextWrapsAtBlanksAndBreaksLongWords)
{
    UiFont* font = UiFont::Get(16.0f);
    ASSERT_NE(font, nullptr);
    const float w = font->lineWidth("alpha beta");
    const auto lines = font->wrap("alpha beta gamma\ndelta", w + 1.0f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].begin, 0u);
    EXPECT_EQ(lines[0].end, 10u);
    EXPECT_EQ(lines[1].begin, 11u);
    EXPECT_EQ(lines[2].begin, 17u);
    EXPECT_EQ(font->measure("", 100.0f).height, 0.0f);
    EXPECT_EQ(font->measure("x\ny\nz", 100.0f).height, 3.0f * font->lineHeight());
    // A word wider than the width is broken between characters, never looping.
    EXPECT_GT(font->wrap("wwwwwwwwwwwwwwwwwwww", font->advance('w') * 3.5f).size(), 5u);
    EXPECT_EQ(font->wrap("abc", 0.0f).size(), 3u);
    // Broken UTF-8 is drawn as replacement characters.
    size_t pos = 0;
    EXPECT_EQ(UiNextCodePoint("\xC3", pos), 0xFFFDu);
    pos = 0;
    EXPECT_EQ(UiNextCodePoint("\xC3\xA9", pos), 0xE9u);
}

TEST_F(UiLayerTest, OverlayIsDrawnOverTheFrameAndReadBack)
{
    // Destroyed at the end, so no later test finds the video system up or this context registered.
    testkit::HeadlessGL gl(128, 64);
    ASSERT_TRUE(gl.Ok());
    UiOverlayReset(true);

    // Window of 64 x 32 points at 2 pixels per point: a red band over the top half, the game frame on the right
    // half of the bottom, white window background elsewhere, and a label of white text on black.
    UiWindow window({0.0f, 0.0f, 64.0f, 32.0f});
    window.setBackgroundColor(UiColor::White());
    auto red = std::make_shared<UiView>(UiRect{0.0f, 0.0f, 64.0f, 16.0f});
    red->setBackgroundColor({1.0f, 0.0f, 0.0f, 1.0f});
    auto game = std::make_shared<UiView>(UiRect{32.0f, 16.0f, 32.0f, 16.0f});
    game->setShowsGameFrame(true);
    auto label = std::make_shared<UiLabel>(UiRect{0.0f, 16.0f, 32.0f, 16.0f});
    label->setText("Hi");
    label->setFontSize(12.0f);
    label->setTextColor(UiColor::White());
    label->setBackgroundColor(UiColor::Black());
    window.rootView()->addSubview(red);
    window.rootView()->addSubview(game);
    window.rootView()->addSubview(label);

    ASSERT_TRUE(UiOverlayPaint(window, 128, 64, 2.0f));
    EXPECT_FALSE(UiOverlayPaint(window, 128, 64, 2.0f)); // nothing changed
    int lit = 0;
    for (int y = 32; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            lit += (UiOverlayPixel(x, y) >> 24) > 128;
    EXPECT_GT(lit, 10); // the label's glyphs
    EXPECT_LT(lit, 64 * 32 / 2);

    glUseProgram(0);
    glDisable(GL_BLEND);
    glViewport(0, 0, 128, 64);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    UiOverlayDraw(128, 64);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);

    // GL rows count from the bottom.
    const auto read = [](int x, int y) {
        uint8_t p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(read(10, 50), (std::array<int, 3>{255, 0, 0}));   // the red band, top
    EXPECT_EQ(read(100, 10), (std::array<int, 3>{0, 255, 0}));  // the game frame shows through
    EXPECT_EQ(read(1, 1), (std::array<int, 3>{0, 0, 0}));       // the label's black, away from its text

    // Hiding the views leaves the white window; then a clear window draws nothing at all.
    red->setHidden(true);
    ASSERT_TRUE(UiOverlayPaint(window, 128, 64, 2.0f));
    glClear(GL_COLOR_BUFFER_BIT);
    UiOverlayDraw(128, 64);
    EXPECT_EQ(read(10, 50), (std::array<int, 3>{255, 255, 255}));
    window.setBackgroundColor(UiColor::Clear());
    label->setHidden(true);
    ASSERT_TRUE(UiOverlayPaint(window, 128, 64, 2.0f));
    glClear(GL_COLOR_BUFFER_BIT);
    UiOverlayDraw(128, 64);
    EXPECT_EQ(read(10, 50), (std::array<int, 3>{0, 255, 0}));
    UiOverlayReset(true);
}

TEST_F(UiLayerTest, CanvasBlendsHalfTransparentViewsAndTurnedImages)
{
    UiCanvas canvas;
    canvas.resize(20, 20);
    UiWindow window({0.0f, 0.0f, 20.0f, 20.0f});
    auto back = std::make_shared<UiView>(UiRect{0.0f, 0.0f, 20.0f, 20.0f});
    back->setBackgroundColor({0.0f, 0.0f, 1.0f, 1.0f});
    auto veil = std::make_shared<UiView>(UiRect{0.0f, 0.0f, 10.0f, 20.0f});
    veil->setBackgroundColor({1.0f, 1.0f, 1.0f, 1.0f});
    veil->setAlpha(0.5f);
    auto image = std::make_shared<UiImage>();
    image->width = 2;
    image->height = 1;
    image->rgba = {255, 0, 0, 255, 0, 255, 0, 255}; // red left, green right
    auto picture = std::make_shared<UiImageView>(image);
    picture->setFrame({10.0f, 0.0f, 10.0f, 10.0f});
    picture->setTransform(UiTransform::Rotation(float(M_PI))); // half a turn: green on the left
    window.rootView()->addSubview(back);
    window.rootView()->addSubview(veil);
    window.rootView()->addSubview(picture);
    canvas.paintWindow(window, 1.0f);
    EXPECT_EQ(canvas.pixel(2, 15), 0x8080FFFFu);
    EXPECT_EQ(canvas.pixel(11, 5), 0x00FF00FFu);
    EXPECT_EQ(canvas.pixel(18, 5), 0xFF0000FFu);
    EXPECT_EQ(canvas.pixel(15, 15), 0x0000FFFFu);
    EXPECT_EQ(canvas.pixel(25, 5), 0u);
}

TEST_F(UiLayerTest, CanvasMultipliesMasksAndReadsBackStraightColours)
{
    UiCanvas canvas;
    canvas.resize(4, 1);
    const UiTransform id = UiTransform::Identity();
    // Half-transparent grey everywhere, then opaque colours multiplied over pixels 0 to 2.
    canvas.fillRect({0.0f, 0.0f, 4.0f, 1.0f}, id, {0.5f, 0.5f, 0.5f, 0.5f}, 1.0f);
    EXPECT_EQ(canvas.pixel(0, 0), 0x40404080u);
    // The mask lets all through at pixel 0, half at 1, nothing at 2 (and nothing outside its rectangle, pixel 3).
    UiImage mask;
    mask.width = 3;
    mask.height = 1;
    mask.rgba = {9, 9, 9, 255, 9, 9, 9, 128, 9, 9, 9, 0};
    canvas.clipToMask(mask, {0.0f, 0.0f, 3.0f, 1.0f}, id, UiMaskSource::Alpha);
    canvas.setBlendMode(UiBlendMode::Multiply);
    canvas.fillRect({0.0f, 0.0f, 4.0f, 1.0f}, id, {1.0f, 0.5f, 0.0f, 1.0f}, 1.0f);
    canvas.clearClipMask();
    canvas.setBlendMode(UiBlendMode::Normal);
    // Opaque source: the product where the grey is painted, the source where it is not.
    EXPECT_EQ(canvas.pixel(0, 0), 0xBF6000FFu);
    EXPECT_EQ(canvas.pixel(1, 0), 0x805020C0u);
    EXPECT_EQ(canvas.pixel(2, 0), 0x40404080u);
    EXPECT_EQ(canvas.pixel(3, 0), 0x40404080u);
    const auto image = canvas.image();
    ASSERT_EQ(image->width, 4);
    EXPECT_EQ(std::vector<uint8_t>(image->rgba.begin() + 8, image->rgba.end()),
              (std::vector<uint8_t>{128, 128, 128, 128, 128, 128, 128, 128}));

    // Image canvases stack per thread; a size a rounding step above a whole number stays that number.
    EXPECT_EQ(UiCurrentImageContext(), nullptr);
    UiBeginImageContext({3.0000001f, 2.5f}, 2.0f);
    UiImageContext& inner = UiBeginImageContext({1.0f, 1.0f}, 1.0f);
    EXPECT_EQ(UiCurrentImageContext(), &inner);
    UiEndImageContext();
    ASSERT_NE(UiCurrentImageContext(), nullptr);
    EXPECT_EQ(UiCurrentImageContext()->canvas.width(), 6);
    EXPECT_EQ(UiCurrentImageContext()->canvas.height(), 5);
    UiEndImageContext();
    EXPECT_EQ(UiImageFromCurrentImageContext(), nullptr);
}

} // namespace
