// The legal splash: pagination, the font size choice and the page flow under a fake clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OS/LegalSplash.h"
#include "OS/ui/UiFont.h"
#include "OS/ui/UiRunLoop.h"
#include "OS/ui/UiView.h"

namespace {

double g_splashNow = 0.0;
double SplashNow() { return g_splashNow; }

// A section of `lines` short lines.
std::string Lines(int lines)
{
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += i ? "\nline" : "line";
    return s;
}

class LegalSplashTest : public ::testing::Test, public LegalSplashDelegate {
protected:
    void SetUp() override
    {
        g_splashNow = 50.0;
        UiSetClock(SplashNow);
        UiRunLoopReset();
        m_window.makeKeyAndVisible();
    }
    void TearDown() override
    {
        UiRunLoopReset();
        UiSetClock(nullptr);
    }
    void legalSplashDidFinish() override { ++m_finished; }
    void Advance(double seconds)
    {
        for (double t = 0.0; t < seconds - 1e-9; t += 0.25) {
            g_splashNow += 0.25;
            UiRunLoopRunDue();
        }
    }

    UiWindow m_window{UiRect{0.0f, 0.0f, 1280.0f, 720.0f}};
    int m_finished = 0;
};

TEST_F(LegalSplashTest, PagesCountedForSectionHeights)
{
    UiFont* font = UiFont::Get(10.0f);
    ASSERT_NE(font, nullptr);
    const float lh = font->lineHeight();
    const struct {
        std::vector<int> sections; // lines per section
        float areaLines;
        int32_t pages;
    } rows[] = {
        {{1, 1, 1}, 10.0f, 1},       {{4, 4, 4}, 10.0f, 2},  {{4, 4, 4, 4, 4}, 10.0f, 3},
        {{12}, 10.0f, 3},            {{10}, 10.0f, 1},       {{3, 12, 3}, 10.0f, 3},
        {{}, 10.0f, 1},
    };
    for (const auto& r : rows) {
        std::vector<std::string> sections;
        for (int n : r.sections)
            sections.push_back(Lines(n));
        EXPECT_EQ(LegalSplash::CountPages(sections, *font, {1000.0f, r.areaLines * lh}), r.pages)
            << ::testing::PrintToString(r.sections) << " in " << r.areaLines;
    }
}

TEST_F(LegalSplashTest, FontSizeIsTheLargestBeforeThePageCountGrows)
{
    // Short sections: the page count never grows, so the largest size.
    EXPECT_EQ(LegalSplash::ChooseFontSize({"a", "b", "c"}, {1152.0f, 648.0f}), 23.0f);

    // Two one-line sections in an area just under two lines at size 15: a second page from 15 on.
    UiFont* f14 = UiFont::Get(14.0f);
    UiFont* f15 = UiFont::Get(15.0f);
    ASSERT_TRUE(f14 && f15);
    ASSERT_LT(f14->lineHeight(), f15->lineHeight());
    const float h = 2.0f * f15->lineHeight() - 0.5f;
    ASSERT_LE(2.0f * f14->lineHeight(), h);
    EXPECT_EQ(LegalSplash::ChooseFontSize({"a", "b"}, {500.0f, h}), 14.0f);
}

TEST_F(LegalSplashTest, ShortSectionsMakeOneCentredPageEndedOnceByTapOrTimer)
{
    LegalSplash splash({"First notice.", "Second notice.", "Third notice."}, this);
    UiView& v = *splash.view();
    ASSERT_EQ(v.subviews().size(), 3u);
    EXPECT_EQ(splash.fontSize(), 23.0f);
    const UiRect r = splash.availRect();
    EXPECT_FLOAT_EQ(r.x, 64.0f);
    EXPECT_FLOAT_EQ(r.y, 36.0f);
    float sum = 0.0f;
    for (const auto& label : v.subviews())
        sum += label->frame().height;
    EXPECT_FLOAT_EQ(v.subviews()[0]->frame().y, r.y + (r.height - sum) / 2.0f);
    EXPECT_FLOAT_EQ(v.subviews()[2]->frame().maxY(), r.y + (r.height + sum) / 2.0f);
    auto* label = dynamic_cast<UiLabel*>(v.subviews()[1].get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Second notice.");
    EXPECT_EQ(label->textColor(), UiColor::White());

    Advance(4.75);
    EXPECT_EQ(m_finished, 0);
    m_window.rootView()->addSubview(splash.view());
    m_window.touchBegan({640.0f, 360.0f});
    m_window.touchEnded({640.0f, 360.0f});
    EXPECT_EQ(m_finished, 1);
    EXPECT_TRUE(v.subviews().empty());
    Advance(20.0);
    EXPECT_EQ(m_finished, 1);
}

TEST_F(LegalSplashTest, LongSectionsArePagedByTheTimer)
{
    // Each section takes over half of the area even at the smallest size: one per page.
    UiFont* font = UiFont::Get(10.0f);
    ASSERT_NE(font, nullptr);
    const int lines = int(648.0f / font->lineHeight() * 0.6f);
    LegalSplash splash({Lines(lines), Lines(lines), Lines(lines)}, this);
    EXPECT_EQ(splash.view()->subviews().size(), 1u);
    EXPECT_EQ(splash.nextTextToDisplay(), 1);
    Advance(5.0);
    EXPECT_EQ(splash.nextTextToDisplay(), 2);
    Advance(10.0);
    EXPECT_EQ(splash.nextTextToDisplay(), 3);
    EXPECT_EQ(m_finished, 1);
}

TEST_F(LegalSplashTest, ASectionTallerThanAPageShrinksTheFontAndTheSplashEnds)
{
    UiFont* f10 = UiFont::Get(10.0f);
    ASSERT_NE(f10, nullptr);
    const int lines = int(648.0f / f10->lineHeight() * 1.3f); // too tall at the smallest listed size
    LegalSplash splash({"Short.", Lines(lines), "Short."}, this);
    EXPECT_LT(splash.fontSize(), 10.0f);
    UiFont* chosen = UiFont::Get(splash.fontSize());
    ASSERT_NE(chosen, nullptr);
    EXPECT_LT(chosen->measure(Lines(lines), 1152.0f).height, 648.0f);
    Advance(30.0);
    EXPECT_EQ(m_finished, 1);

    // Even a section that does not fit at the smallest size is shown, cut to the page, and the splash ends.
    LegalSplash huge({Lines(2000)}, this);
    ASSERT_EQ(huge.view()->subviews().size(), 1u);
    EXPECT_FLOAT_EQ(huge.view()->subviews()[0]->frame().height, huge.availRect().height);
    Advance(10.0);
    EXPECT_EQ(m_finished, 2);
}

} // namespace
