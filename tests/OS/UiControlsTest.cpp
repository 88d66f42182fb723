/*
 * Drives the scroll view, slider and table controls directly, without a window: the tests call the
 * touch, drag and reload methods themselves and then read back geometry, values and callback
 * counts. Two small subclasses stand in for an application's controls, one counting scroll
 * callbacks and one supplying rows to the table. Only the animation test needs time to pass, so it
 * replaces the run loop's clock and must put it back before it ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OS/ui/UiControls.h"
#include "OS/ui/UiRunLoop.h"

namespace {

struct CountingScroll : UiScrollView {
    using UiScrollView::UiScrollView;
    int scrolls = 0, drags = 0;
    void scrollViewDidScroll(UiScrollView*) override { ++scrolls; }
    void scrollViewDidEndDragging(UiScrollView*, bool) override { ++drags; }
};

TEST(UiControlsTest, ContentOffsetMovesSubviewsForHitsAndTellsTheScrollCallbacks)
{
    auto scroll = std::make_shared<CountingScroll>(UiRect{0, 0, 100, 100});
    auto row = std::make_shared<UiView>(UiRect{0, 150, 100, 50});
    int taps = 0;
    row->setTapAction([&] { ++taps; });
    scroll->addSubview(row);
    EXPECT_EQ(scroll->hitTest({50, 60}), scroll.get());
    // The row spans y 150 to 200 of the content. With an offset of 125 it shows at 25 to 75, so
    // the same point (50, 60) now means content y 185 and hits the row instead of the scroll view.
    scroll->dragTo({0, 125});
    EXPECT_EQ(scroll->contentOffset().y, 125.0f);
    UiView* hit = scroll->hitTest({50, 60});
    ASSERT_EQ(hit, row.get());
    hit->performTap();
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(scroll->isDragging());
    scroll->endDragging();
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(scroll->scrolls, 1);
    EXPECT_EQ(scroll->drags, 1);
}

TEST(UiControlsTest, SliderTracksOnlyTouchesOnItsThumb)
{
    // The track is 110 wide and the thumb 10, leaving 100 points of travel: a touch at x 55
    // centres the thumb there, giving left edge 50 and value 0.5.
    auto slider = std::make_shared<UiSlider>(UiRect{0, 0, 110, 20});
    auto thumb = std::make_shared<UiImage>();
    thumb->width = 10;
    thumb->height = 20;
    thumb->rgba.assign(10 * 20 * 4, 255);
    slider->setThumbImage(thumb);
    int changes = 0;
    slider->addAction(kUiControlEventValueChanged, [&] { ++changes; });

    // Off the thumb: nothing moves.
    slider->touchesBegan({{80, 10}}, nullptr);
    EXPECT_FALSE(slider->isTracking());
    slider->touchesMoved({{90, 10}}, nullptr);
    slider->touchesEnded({{90, 10}}, nullptr);
    EXPECT_EQ(slider->value(), 0.0f);
    EXPECT_EQ(changes, 0);

    // On the thumb, continuous: every move that changes the value reports.
    slider->touchesBegan({{5, 10}}, nullptr);
    EXPECT_TRUE(slider->isTracking());
    slider->touchesMoved({{55, 10}}, nullptr);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_EQ(slider->thumbRect(), (UiRect{50, 0, 10, 20}));
    // Far past the end the value stops at 1, which is the second and last change counted.
    slider->touchesMoved({{500, 10}}, nullptr);
    EXPECT_EQ(slider->value(), 1.0f);
    slider->touchesEnded({{500, 10}}, nullptr);
    EXPECT_FALSE(slider->isTracking());
    EXPECT_EQ(changes, 2);

    // Not continuous: one report when the tracking ends.
    slider->setContinuous(false);
    // The value is still 1, so the thumb covers x 100 to 110 and this touch grabs it.
    slider->touchesBegan({{105, 10}}, nullptr);
    slider->touchesMoved({{30, 10}}, nullptr);
    slider->touchesMoved({{20, 10}}, nullptr);
    EXPECT_EQ(changes, 2);
    slider->touchesEnded({{20, 10}}, nullptr);
    EXPECT_EQ(changes, 3);
}

TEST(UiControlsTest, AnimatedValueMovesTheThumbOverTime)
{
    // Static, so the clock lambda can read it without a capture.
    static double now = 0.0;
    UiRunLoopReset();
    UiSetClock([] { return now; });
    auto slider = std::make_shared<UiSlider>(UiRect{0, 0, 100, 20});
    slider->setValue(1.0f, 0.2);
    EXPECT_EQ(slider->value(), 1.0f);
    // The value jumps at once; only the drawn position lags behind.
    EXPECT_EQ(slider->presentationValue(), 0.0f);
    now = 0.1;
    UiRunLoopRunDue();
    EXPECT_GT(slider->presentationValue(), 0.0f);
    EXPECT_LT(slider->presentationValue(), 1.0f);
    now = 0.3;
    UiRunLoopRunDue();
    EXPECT_EQ(slider->presentationValue(), 1.0f);
    // A plain set overtakes a running animation.
    slider->setValue(0.0f, 0.2);
    slider->setValue(0.5f);
    // Past 0.5, when the overtaken animation would have ended at 0.
    now = 0.6;
    UiRunLoopRunDue();
    EXPECT_EQ(slider->presentationValue(), 0.5f);
    UiRunLoopReset();
    UiSetClock(nullptr);
    now = 0.0;
}

struct ThreeRows : UiTableView {
    using UiTableView::UiTableView;
    std::shared_ptr<UiView> tableView(UiTableView*, int32_t) override { return std::make_shared<UiView>(); }
    float tableViewHeightForRow(UiTableView*, int32_t row) override { return 10.0f * float(row + 1); }
    int32_t tableViewNumberOfRows(UiTableView*) override { return rows; }
    int32_t rows = 3;
};

TEST(UiControlsTest, TableStacksItsRowsUnderTheHeaderAndReloads)
{
    auto table = std::make_shared<ThreeRows>(UiRect{0, 0, 200, 300});
    table->setTableHeaderView(std::make_shared<UiView>(UiRect{0, 0, 50, 15}));
    EXPECT_EQ(table->tableHeaderView()->frame(), (UiRect{0, 0, 200, 15}));
    table->reloadData();
    ASSERT_EQ(table->visibleCells().size(), 3u);
    // Top is header 15 plus rows of 10 and 20.
    EXPECT_EQ(table->visibleCells()[2]->frame(), (UiRect{0, 45, 200, 30}));
    table->rows = 1;
    table->reloadData();
    EXPECT_EQ(table->visibleCells().size(), 1u);
    // The header and the one remaining cell: reloading removes the old cells.
    EXPECT_EQ(table->subviews().size(), 2u);
}

} // namespace
