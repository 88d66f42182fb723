/*
 * Checks the page control in its two forms: a row of dots cut from one strip image, and one image
 * per page. The fixture writes the pictures into temporary folders, the controls are built from
 * them, and the tests read the resulting subviews. PageLog records each page report, which shows
 * when a change is announced and when it is not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OS/OsDevice.h"
#include "appsengine/appsengine/ZVPageControl.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

namespace {

struct PageLog : ZVPageCOntrolDelegate {
    std::vector<int32_t> pages;
    void pageChanged(int32_t page) override { pages.push_back(page); }
};

class ZVPageControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        WriteImage("Dots.png", 80, 20);
        // Page files are numbered from 1 while the control counts pages from 0, so page 0 shows
        // Help_1_pc.png.
        for (int page = 1; page <= 3; ++page)
            WriteImage("Help_" + std::to_string(page) + "_pc.png", 60, 40);
    }
    void WriteImage(const std::string& name, uint32_t w, uint32_t h)
    {
        // A failed ASSERT leaves just this helper; SetUp would go on with the next file while the
        // test counts as failed.
        ASSERT_TRUE(testkit::WritePng(m_folders.DataFolder() + "/" + name, w, h, 6, 8,
                                      std::vector<uint8_t>(size_t(w) * h * 4, 200)));
    }
    testkit::TempFolders m_folders;
};

TEST_F(ZVPageControlTest, DotStripShowsTheStyleFrameOnTheCurrentDotAndHidesASingleDot)
{
    // The dot strip is drawn at half size on phones, so the expected positions have to follow the
    // device the test runs on.
    const float scale = OsDeviceIsPhone() ? 0.5f : 1.0f;
    auto log = std::make_shared<PageLog>();
    auto one = ZVPageControl::createPageControlWithAmount(1, "", 2, UiPoint{100, 100}, log);
    EXPECT_TRUE(one->hidden());

    auto three = ZVPageControl::createPageControlWithAmount(3, "", 2, UiPoint{100, 100}, log);
    EXPECT_FALSE(three->hidden());
    EXPECT_EQ(three->frame().width, 60.0f * scale);
    EXPECT_EQ(three->center().x, 100.0f);
    // Each dot is a subview holding the whole strip, and the strip's x offset selects the frame
    // that shows through.
    auto stripX = [&](size_t dot) { return three->subviews()[dot]->subviews()[0]->frame().x; };
    // Frames are 20 wide, so style 2 moves the strip left by 40 at full scale and by 20 on a
    // phone. The other dots stay at offset 0, the first frame.
    const float frame2 = -std::trunc(20.0f * scale * 2.0f);
    EXPECT_EQ(stripX(0), frame2);
    EXPECT_EQ(stripX(1), 0.0f);
    EXPECT_EQ(stripX(2), 0.0f);
    EXPECT_EQ(three->subviews()[1]->frame().x, std::trunc(20.0f * scale));

    three->setPage(0); // the current page: no report
    three->setPage(2);
    EXPECT_EQ(stripX(0), 0.0f);
    EXPECT_EQ(stripX(2), frame2);
    EXPECT_EQ(three->getPage(), 2);
    // Both controls report to the same log, hence the two zeros before the page 2.
    EXPECT_EQ(log->pages, (std::vector<int32_t>{0, 0, 2})); // each creation reports page 0
}

TEST_F(ZVPageControlTest, ImagePerPageShowsOneImageAndIgnoresPagesBeyondTheLast)
{
    auto log = std::make_shared<PageLog>();
    auto control = ZVPageControl::createPageControlWithAmount(3, "Help", "pc", UiPoint{50, 50}, log);
    ASSERT_EQ(control->subviews().size(), 3u);
    // The 60 x 40 files give 30 x 20 whatever the device, unlike the dots above.
    EXPECT_EQ(control->frame().width, 30.0f);
    EXPECT_EQ(control->subviews()[0]->frame().height, 20.0f);
    auto shown = [&] {
        std::vector<bool> v;
        for (const auto& s : control->subviews())
            v.push_back(!s->hidden());
        return v;
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    control->setPage(1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    // With three pages the last is 2. Page 3 hides every image, yet getPage stays at 1 and the
    // delegate hears nothing.
    control->setPage(3);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(control->getPage(), 1);
    EXPECT_EQ(log->pages, (std::vector<int32_t>{0, 1}));
}

} // namespace
