/*
 * Drives the custom switch and the pull-down table without a screen: touches and drags go in as
 * points, and frames, texts, delegate calls and the number of players holding a sound are read
 * back. Time comes from one global fake clock handed to the UI run loop, so animations move on
 * only when a test advances it. The fixture writes images and sounds into temporary folders before
 * a control is built from them. Sound, clock and device settings are process-wide, so SetUp sets
 * them afresh for each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <png.h>
#include <string>
#include <vector>

#include "OS/OsDevice.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/audio/ZVAudio.h"
#include "appsengine/appsengine/ui/UICustomSwitch.h"
#include "appsengine/appsengine/ui/UIPullDownTableView.h"
#include "testkit/SoundSequenceWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

namespace {

double g_switchNow = 0.0;
double SwitchNow() { return g_switchNow; }

// Moves the clock in steps of 0.05 s and runs the loop at each, so work due on the way happens
// near its own time rather than all at the end. The 1e-9 margin absorbs the rounding of repeated
// additions: without it a sum just short of the end would cost a further step. Zero seconds still
// runs the loop once.
void AdvanceSwitchClock(double seconds)
{
    const double end = g_switchNow + seconds;
    while (g_switchNow < end - 1e-9) {
        g_switchNow += 0.05;
        UiRunLoopRunDue();
    }
    UiRunLoopRunDue();
}

bool WriteSwitchImage(const testkit::TempFolders& folders, const std::string& name, uint32_t w, uint32_t h, uint8_t grey)
{
    std::vector<uint8_t> rows;
    for (uint32_t i = 0; i < w * h; ++i)
        rows.insert(rows.end(), {grey, uint8_t(grey / 2), uint8_t(255 - grey), 255});
    return testkit::WritePng(folders.DataFolder() + "/" + name, w, h, PNG_COLOR_TYPE_RGBA, 8, rows);
}

// Counts the pool players that hold a sound record, whether or not anything is audible; an empty
// pool slot counts as none.
size_t PlayingPlayers()
{
    size_t n = 0;
    for (const auto& p : AudioManager::instance().mAudioInstances())
        n += p && p->currentSoundData() ? 1 : 0;
    return n;
}

struct SwitchLog : ZVSwitchDelegate {
    std::vector<bool> changes;
    void switchChanged(UICustomSwitch*, bool on) override { changes.push_back(on); }
};

class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UiRunLoopReset();
        UiSetMainThread();
        g_switchNow = 0.0;
        UiSetClock(SwitchNow);
        folders.Install();
        ZVAudio::resetForTests();
        OsDeviceDetectFrom("iPhone2,1", false);
        folders.WriteData("fe.xml", testkit::WriteSoundSequences({{"FRONT_END", 100, 0, "", {"NAV_UP"}}}));
        // The sequence names NAV_UP, and a load fails when a listed sound file is not there, so
        // the file is written before loadAudioSequence.
        folders.WriteData("NAV_UP.caf", testkit::WriteCaf(std::vector<int16_t>(100, 1000), 22050));
        ASSERT_TRUE(ZVAudio::loadAudioSequence("fe"));
        ASSERT_TRUE(WriteSwitchImage(folders, "right.png", 80, 30, 40));
        ASSERT_TRUE(WriteSwitchImage(folders, "left.png", 80, 30, 200));
        ASSERT_TRUE(WriteSwitchImage(folders, "thumb.png", 30, 30, 120));
        ASSERT_TRUE(WriteSwitchImage(folders, "switchBlueBg.png", 80, 30, 90));
    }
    void TearDown() override
    {
        ZVAudio::resetForTests();
        UiRunLoopReset();
        UiSetClock(nullptr);
    }
    // Each call starts a new log, so `log` holds the changes of the switch made last and nothing
    // from an earlier one.
    std::shared_ptr<UICustomSwitch> Make()
    {
        auto sw = UICustomSwitch::switchWithLeftText("yes", "no", UiImage::Named("right"), UiImage::Named("left"));
        sw->setThumbImage(UiImage::Named("thumb"));
        log = std::make_shared<SwitchLog>();
        sw->setMDelegate(log);
        return sw;
    }
    testkit::TempFolders folders;
    std::shared_ptr<SwitchLog> log;
};

TEST_F(SwitchTest, BuiltFromTheRightImageWithBundleTextsAndLetterFallbacks)
{
    // The bundle's table gives "ON" an empty text and has no "OFF": the first shows "l", the second its key.
    folders.WriteData("Localizable.strings", "\"ON\" = \"\";\n");
    auto sw = Make();
    EXPECT_EQ(sw->frame(), (UiRect{0, 0, 82, 30}));
    EXPECT_TRUE(sw->isExclusiveTouch());
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(sw->value(), 0.0f);
    EXPECT_EQ(sw->leftLabel()->text(), "yes");
    EXPECT_EQ(sw->rightLabel()->text(), "no");
    EXPECT_EQ(sw->clippingView()->frame(), (UiRect{6, 2, 69, 30}));
    EXPECT_EQ(sw->clippingView().get(), sw->subviews().back().get());

    sw->initialize();
    EXPECT_EQ(sw->leftLabel()->text(), "l");
    EXPECT_EQ(sw->rightLabel()->text(), "OFF");
    folders.WriteData("Localizable.strings", "\"ON\" = \"\";\n\"OFF\" = \"\";\n");
    sw->initialize();
    EXPECT_EQ(sw->rightLabel()->text(), "O");
    // At value 0 the left label lies left outside the clip, the right one inside it (travel 52, clip x 6).
    EXPECT_EQ(sw->leftLabel()->frame(), (UiRect{-60, 3, 48, 23}));
    // The travel equals the frame width less the thumb width, 82 - 30 = 52. At value 1 both labels
    // have moved right by it: -60 + 52 = -8 and 14 + 52 = 66.
    EXPECT_EQ(sw->rightLabel()->frame(), (UiRect{14, 3, 48, 23}));
}

// The switch flips and sounds at touch-down already; the moves and the release that follow must
// neither flip it back nor tell the delegate again, wherever they end.
TEST_F(SwitchTest, EveryTouchFlipsOncePlaysOneSoundAndTellsTheDelegateOnce)
{
    struct Case {
        const char* name;
        std::vector<UiPoint> path; // began, moves, ended
    };
    // A tap beside the thumb, a tap on the thumb, a drag of the thumb to the far end, a short drag back.
    const std::vector<Case> cases = {
        {"tap off the thumb", {{70, 15}, {70, 15}}},
        {"tap on the thumb", {{10, 15}, {10, 15}}},
        {"long drag", {{10, 15}, {40, 15}, {81, 15}, {81, 15}}},
        {"short drag", {{10, 15}, {14, 15}, {14, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sw = Make();
        int32_t valueActions = 0;
        sw->addAction(kUiControlEventValueChanged, [&] { ++valueActions; });
        sw->touchesBegan({c.path.front()}, nullptr);
        EXPECT_TRUE(sw->isOn());
        EXPECT_EQ(PlayingPlayers(), 1u);
        for (size_t i = 1; i + 1 < c.path.size(); ++i)
            sw->touchesMoved({c.path[i]}, nullptr);
        sw->touchesEnded({c.path.back()}, nullptr);
        EXPECT_EQ(log->changes, std::vector<bool>{true});
        EXPECT_EQ(sw->value(), 1.0f);
        EXPECT_LE(valueActions, 1);
        // The thumb moves to the end over 0.2 s.
        AdvanceSwitchClock(0.1);
        if (c.path.back().x < 80.0f) { // a thumb dragged to the end is there already
            EXPECT_LT(sw->presentationValue(), 1.0f);
        }
        AdvanceSwitchClock(0.15);
        EXPECT_EQ(sw->presentationValue(), 1.0f);
        EXPECT_EQ(sw->leftLabel()->frame().x, -8.0f);
        EXPECT_EQ(sw->rightLabel()->frame().x, 66.0f);
        // The next case expects exactly one player with a sound, so this one's is cleared; the
        // sequences are then loaded again.
        ZVAudio::resetForTests();
        ASSERT_TRUE(ZVAudio::loadAudioSequence("fe"));
    }
}

TEST_F(SwitchTest, SetOnIsSilentAndTheSameTintIsAppliedOnce)
{
    auto sw = Make();
    sw->setOn(true);
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(sw->value(), 1.0f);
    // The one-argument setOn jumps: the shown value is at the end without any step of the clock.
    EXPECT_EQ(sw->presentationValue(), 1.0f);
    sw->setOn(false);
    EXPECT_TRUE(log->changes.empty());
    sw->setOn(true, true);
    EXPECT_EQ(log->changes, std::vector<bool>{true});

    auto red = std::make_shared<const UiColor>(UiColor{1, 0, 0, 1});
    sw->setTintColor(red);
    const std::shared_ptr<UiImage> tinted = sw->minimumTrackImage();
    ASSERT_NE(tinted, nullptr);
    EXPECT_EQ(tinted->width, 80);
    // Red hue over the image's own luminosity: red the strongest channel, green and blue equal.
    EXPECT_GT(tinted->rgba[0], tinted->rgba[1]);
    EXPECT_EQ(tinted->rgba[1], tinted->rgba[2]);
    // The tint is compared by pointer: the same object keeps the finished image, while an equal
    // colour in a new object makes a new one. A null colour returns the image itself.
    sw->setTintColor(red);
    EXPECT_EQ(sw->minimumTrackImage(), tinted);
    sw->setTintColor(std::make_shared<const UiColor>(*red));
    EXPECT_NE(sw->minimumTrackImage(), tinted);
    EXPECT_EQ(UICustomSwitch::image(tinted, nullptr), tinted);

    sw->scaleSwitch({2.0, 0.5});
    EXPECT_EQ(sw->transform(), UiTransform::Scaling(2.0f, 0.5f));
}

TEST_F(SwitchTest, TabletSizes)
{
    OsDeviceDetectFrom("iPad1,1", true);
    auto sw = Make();
    EXPECT_EQ(sw->clippingView()->frame(), (UiRect{12, 4, 58, 30}));
    EXPECT_EQ(sw->leftLabel()->frame().height, 46.0f);
    EXPECT_EQ(sw->leftLabel()->fontSize(), 26.0f);
    // The detected device outlives the test. SetUp sets it again for this fixture; this line puts
    // it back for other tests in the same process.
    OsDeviceDetectFrom("iPhone2,1", false);
}

struct PullDownRows : UIPullDownTableViewDelegate {
    int32_t refreshes = 0, rows = 2, asked = 0;
    void refreshPullDownView() override { ++refreshes; }
    std::shared_ptr<UiView> tableView(UiTableView*, int32_t) override
    {
        ++asked;
        return std::make_shared<UiView>();
    }
    // Heights differ by row so that a frame shows the sum: row 0 is 40 high, so row 1 starts at 40
    // and is 41 high.
    float tableViewHeightForRow(UiTableView*, int32_t row) override { return 40.0f + float(row); }
    int32_t tableViewNumberOfRows(UiTableView*) override { return rows; }
};

TEST_F(SwitchTest, PullDownTableGoesThroughPullReleaseAndUpdating)
{
    ASSERT_TRUE(WriteSwitchImage(folders, "arrow.png", 20, 30, 10));
    auto table = std::make_shared<UIPullDownTableView>(UiRect{0, 0, 320, 400});
    PullDownRows rows;
    table->setPullDownDelegate(&rows);
    // State 0 is the table before its header is set up, 1 waits for a pull, 3 is updating.
    EXPECT_EQ(table->mCurrentState(), 0);
    table->initWithArrowImageName("arrow");
    EXPECT_EQ(table->mCurrentState(), 1);
    EXPECT_EQ(table->mHeaderView()->frame(), (UiRect{0, -60, 320, 60}));
    EXPECT_EQ(table->mStatusLabel()->text(), "Pull down to update...");
    EXPECT_EQ(table->mStatusLabel()->center().y, 20.0f);
    EXPECT_EQ(table->mLastUpdated()->center().y, 40.0f);
    EXPECT_TRUE(table->mActivityView()->hidden());
    EXPECT_EQ(table->mArrow()->center().x, 30.0f);

    table->beginDragging();
    // The header is 60 high, and the pull must go past it: an offset of -60 changes nothing, -61
    // arms the refresh, and going back to -30 disarms it.
    table->dragTo({0, -60});
    EXPECT_EQ(table->mCurrentState(), 1);
    table->endDragging();
    EXPECT_EQ(rows.refreshes, 0);
    EXPECT_EQ(table->mCurrentState(), 1);

    table->dragTo({0, -61});
    EXPECT_EQ(table->mStatusLabel()->text(), "Release to update...");
    EXPECT_FALSE(table->mArrow()->transform().isIdentity());
    table->dragTo({0, -30});
    EXPECT_EQ(table->mStatusLabel()->text(), "Pull down to update...");
    EXPECT_TRUE(table->mArrow()->transform().isIdentity());
    table->dragTo({0, -61});
    // The refresh starts at the release, not when the threshold is crossed; the header then stays
    // in view through a top inset of 60.
    table->endDragging();
    EXPECT_EQ(rows.refreshes, 1);
    EXPECT_EQ(table->mStatusLabel()->text(), "Updating...");
    EXPECT_TRUE(table->mArrow()->hidden());
    EXPECT_TRUE(table->mActivityView()->isAnimating());
    AdvanceSwitchClock(0.25);
    EXPECT_EQ(table->contentInset(), (UiEdgeInsets{60, 0, 0, 0}));

    // While updating, scrolling changes nothing.
    table->dragTo({0, 0});
    table->dragTo({0, -100});
    EXPECT_EQ(table->mStatusLabel()->text(), "Updating...");
    EXPECT_EQ(table->mCurrentState(), 3);

    table->didFinishLoading();
    EXPECT_EQ(table->mStatusLabel()->text(), "Pull down to update...");
    // One cell request for each of the two rows, so no cell was asked for before loading finished.
    EXPECT_EQ(rows.asked, 2);
    ASSERT_EQ(table->visibleCells().size(), 2u);
    EXPECT_EQ(table->visibleCells()[1]->frame(), (UiRect{0, 40, 320, 41}));
    EXPECT_FALSE(table->mActivityView()->isAnimating());
    AdvanceSwitchClock(0.25);
    EXPECT_EQ(table->contentInset(), UiEdgeInsets{});
}

} // namespace
