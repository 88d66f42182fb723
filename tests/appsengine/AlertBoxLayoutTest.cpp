// Alert boxes from layout files and the image box: the reader's rejections, the two layout builders, the image box's
// clamps and picture size, and its half-second touch lock on a fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <png.h>
#include <string>
#include <vector>

#include "OS/OsDevice.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "appsengine/appsengine/ui/AlertLayoutFile.h"
#include "testkit/AlertBoxImages.h"
#include "testkit/AlertLayoutWriter.h"
#include "testkit/TempFolders.h"
#include "testkit/TexDbWriter.h"

namespace {

using testkit::AlertLayoutWriter;

// Time in seconds for the fake clock. UiSetClock is handed LayoutNow, so assigning here moves time
// for the run loop; callbacks that have come due still wait for UiRunLoopRunDue.
double g_layoutNow = 0.0;
double LayoutNow() { return g_layoutNow; }

// Turns each callback into a line of text, so a test compares the whole log and an unexpected
// extra call fails as surely as a missing one. Accept and cancel log the box's id, multi logs the
// choice.
class LayoutRecorder : public AlertBoxDelegate {
public:
    void alertAccepted(AlertBox* box) override { log.push_back("accepted " + std::to_string(box->mAlertId())); }
    void alertCancelled(AlertBox* box) override { log.push_back("cancelled " + std::to_string(box->mAlertId())); }
    void alertMulti(AlertBox*, int64_t choice) override { log.push_back("multi " + std::to_string(choice)); }
    std::vector<std::string> log;
};

class AlertBoxLayoutTest : public ::testing::Test {
protected:
    // The folders are installed before the images and the layout file are written into them, and
    // the clock is set back to zero before a test can build a box with a delay.
    void SetUp() override
    {
        UiRunLoopReset();
        UiSetMainThread();
        g_layoutNow = 0.0;
        UiSetClock(LayoutNow);
        folders.Install();
        ASSERT_TRUE(testkit::AlertBoxImages::Write(folders.DataFolder()));
        // Stored with its extension, while the builders are given the bare name "boxes".
        folders.WriteData("boxes.layout", AlertLayoutWriter::SampleBoxes());
        OsDeviceDetectFrom("iPhone2,1", false);
        window = std::make_unique<UiWindow>(UiRect{0.0f, 0.0f, 480.0f, 320.0f});
        window->makeKeyAndVisible();
        controller = std::make_shared<UiViewController>();
        window->setRootViewController(controller);
        // A plain pointer to a view that the controller keeps; it must not be used after
        // controller.reset().
        parent = controller->view().get();
        AlertBox::setLayoutDelegate(&layout);
    }
    void TearDown() override
    {
        // The boxes go first, while the layout delegate, the window and the parent view they refer
        // to still exist.
        AlertBox::cleanUp();
        AlertBox::setLayoutDelegate(nullptr);
        window.reset();
        controller.reset();
        UiRunLoopReset();
        UiSetClock(nullptr);
    }
    // A touch down and up at a window point.
    void Tap(UiPoint p)
    {
        window->touchBegan(p);
        window->touchEnded(p);
    }
    // Starts from the view's centre in its own coordinates and applies toSuperview once per
    // ancestor. With the box and the views above it at the origin, the accept button {20, 72, 100,
    // 30} gives (50, 15), then (70, 87) in the panel, then (160, 197) for a panel at (90, 110).
    static UiPoint CentreInWindow(const UiView& v)
    {
        UiPoint p{v.frame().width * 0.5f, v.frame().height * 0.5f};
        for (const UiView* at = &v; at; at = at->superview())
            p = at->toSuperview().apply(p);
        return p;
    }
    // An opaque white picture of four bytes per pixel. The size is part of the file name, so
    // pictures of different sizes in one test don't replace one another.
    std::shared_ptr<UiImage> Picture(uint32_t w, uint32_t h)
    {
        std::vector<uint8_t> rows(size_t(w) * h * 4, 255);
        const std::string name = "pic" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        EXPECT_TRUE(testkit::WritePng(folders.DataFolder() + "/" + name, w, h, PNG_COLOR_TYPE_RGBA, 8, rows));
        return UiImage::Named(name);
    }

    testkit::TempFolders folders;
    testkit::TestAlertLayout layout;
    LayoutRecorder recorder;
    std::unique_ptr<UiWindow> window;
    std::shared_ptr<UiViewController> controller;
    UiView* parent = nullptr;
};

TEST_F(AlertBoxLayoutTest, ReaderTakesWellFormedFilesAndRejectsBrokenRecords)
{
    // Three objects: a box, a plain view and a second box that holds nine items. Items belong to
    // the object whose line precedes them.
    const auto objects = ParseAlertLayout(AlertLayoutWriter::SampleBoxes());
    ASSERT_TRUE(objects);
    ASSERT_EQ(objects->size(), 3u);
    EXPECT_TRUE((*objects)[0].isBox);
    EXPECT_FALSE((*objects)[1].isBox);
    ASSERT_EQ((*objects)[2].items.size(), 9u);
    EXPECT_EQ((*objects)[2].items[2].text, "Title");
    EXPECT_EQ((*objects)[2].items[4].action, "acceptHandler:");
    EXPECT_TRUE(ParseAlertLayout("# nothing\n\n"));

    // In turn: a number missing, an item before any object, an unknown keyword, a value that is
    // not a number, a negative size, a size out of range, trailing text, a second panel, an
    // unknown button name, an unknown handler, an image name that climbs out of its folder, and a
    // panel inside a plain view.
    for (const char* broken : {"box 0 0 1", "header 0 0 1 1 before any box", "box 0 0 1 1\nframe 0 0 1 1",
                               "box 0 0 nan 1", "box 0 0 -1 1", "box 0 0 1e9 1", "box 0 0 1 1 extra",
                               "box 0 0 1 1\npanel 0 0 1 1\npanel 0 0 1 1", "box 0 0 1 1\nbutton mFoo 0 0 1 1 - t",
                               "box 0 0 1 1\nbutton mAcceptBtn 0 0 1 1 goHandler: t",
                               "box 0 0 1 1\nbackground 0 0 1 1 ../secret", "view 0 0 1 1\npanel 0 0 1 1"})
        EXPECT_FALSE(ParseAlertLayout(broken)) << broken;
}

TEST_F(AlertBoxLayoutTest, FilesAreReadWholeUpToOneMegabyte)
{
    // The sample boxes and comment lines up to a total size: within the limit the boxes read, one byte over it the
    // file is refused.
    auto padded = [](size_t total) {
        std::string text = AlertLayoutWriter::SampleBoxes();
        while (text.size() < total) {
            // A padding line takes up to 100 bytes with its line break. The last one is cut to
            // what is left and gets no break, so the text ends at exactly the requested size, down
            // to a lone '#' when one byte remains.
            const size_t line = std::min<size_t>(total - text.size(), 100);
            text += std::string(1, '#') + std::string(line - 1, '-');
            if (text.size() < total)
                text.back() = '\n';
        }
        return text;
    };
    for (const size_t total : {size_t(16384), size_t(16385), size_t(40000), size_t(1) << 20}) {
        folders.WriteData("big.layout", padded(total));
        const auto objects = LoadAlertLayout("big");
        ASSERT_TRUE(objects) << total;
        EXPECT_EQ(objects->size(), 3u) << total;
    }
    folders.WriteData("big.layout", padded((size_t(1) << 20) + 1));
    EXPECT_FALSE(LoadAlertLayout("big"));
}

TEST_F(AlertBoxLayoutTest, TwoButtonBoxFromALayoutFile)
{
    // Without the file, or a file without a box: null.
    EXPECT_EQ(AlertBox::createAlert("T", "M", parent, &recorder, 0, "missing", 1), nullptr);
    // A file that parses but holds just a plain view has nothing to build a box from.
    folders.WriteData("plain.layout", AlertLayoutWriter().View({0, 0, 5, 5}).Text());
    EXPECT_EQ(AlertBox::createAlert("T", "M", parent, &recorder, 0, "plain", 1), nullptr);
    // Without a parent: the last box as the file has it.
    std::shared_ptr<AlertBox> raw = AlertBox::createAlert("T", "M", nullptr, &recorder, 0, "boxes", 1);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->frame(), (UiRect{0, 0, 480, 320}));
    // The label keeps the file's "Title" and not the "T" passed in: without a parent the texts are
    // not applied either.
    EXPECT_EQ(raw->mHeaderLabel()->text(), "Title");
    EXPECT_EQ(raw->superview(), nullptr);

    // Type 1 has one button and type 0 has two; tapCancelPlace chooses which button's centre is
    // tapped.
    struct Case {
        int32_t type;
        bool tapCancelPlace;
        const char* reported;
    };
    // The first case taps where the cancel button stands and still expects an acceptance, because
    // type 1 hides cancel and moves accept into its place.
    for (const Case& c : {Case{1, true, "accepted 7"}, Case{0, true, "cancelled 7"}, Case{0, false, "accepted 7"}}) {
        SCOPED_TRACE(std::to_string(c.type) + (c.tapCancelPlace ? " cancel place" : " accept place"));
        recorder.log.clear();
        std::shared_ptr<AlertBox> box = AlertBox::createAlert("Title!", "Body", parent, &recorder, c.type, "boxes", 7);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->superview(), parent);
        EXPECT_EQ(AlertBox::currentAlertBox(), nullptr) << "not queued";
        EXPECT_EQ(box->mHeaderLabel()->text(), "Title!");
        EXPECT_EQ(box->mMessageTextView()->text(), "Body");
        // M = 40: the panel 100 high, centred; buttons at 72.
        EXPECT_EQ(box->mMainView()->frame(), (UiRect{90, 110, 300, 100}));
        // The background grows with the panel. The panel's place follows from its size: (480 -
        // 300) / 2 = 90 and (320 - 100) / 2 = 110.
        EXPECT_EQ(box->mBackground()->frame().height, 100.0f);
        EXPECT_EQ(box->mCancelBtn()->frame(), (UiRect{180, 72, 100, 30}));
        EXPECT_EQ(box->mAcceptBtn()->frame(), (c.type == 1 ? box->mCancelBtn()->frame() : UiRect{20, 72, 100, 30}));
        EXPECT_EQ(box->mCancelBtn()->hidden(), c.type == 1);
        // One layout file serves both builders, so the buttons that a kind of box doesn't use stay
        // in it, disabled.
        for (UiButton* b : {box->mMultiBtnA(), box->mMultiBtnB(), box->mMultiBtnC()})
            EXPECT_FALSE(b->isEnabled());
        Tap(CentreInWindow(c.tapCancelPlace ? *box->mCancelBtn() : *box->mAcceptBtn()));
        EXPECT_EQ(recorder.log, std::vector<std::string>{c.reported});
        EXPECT_EQ(box->superview(), nullptr);
    }
}

TEST_F(AlertBoxLayoutTest, ThreeChoiceBoxFromALayoutFile)
{
    const std::vector<std::string> options{"x", "y", "z"};
    std::shared_ptr<AlertBox> box =
        AlertBox::createMultiAlert("Pick", "One", &options, parent, &recorder, "boxes", 3);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->superview(), parent);
    EXPECT_FALSE(box->mAcceptBtn()->isEnabled());
    EXPECT_FALSE(box->mCancelBtn()->isEnabled());
    EXPECT_EQ(box->mMultiBtnA()->frame(), (UiRect{10, 64, 80, 30}));
    EXPECT_EQ(box->mMultiBtnC()->frame().y, 64.0f);
    EXPECT_EQ(box->mMultiBtnB()->text(), "B") << "the file's captions stay";
    // A disabled accept button under a tap does nothing.
    Tap(CentreInWindow(*box->mAcceptBtn()));
    EXPECT_TRUE(recorder.log.empty());
    Tap(CentreInWindow(*box->mMultiBtnB()));
    // B is the second choice and reports 1. Boxes from createAlertWithParts report a 1-based
    // position instead, so a delegate shared by both must tell them apart.
    EXPECT_EQ(recorder.log, std::vector<std::string>{"multi 1"});
}

TEST_F(AlertBoxLayoutTest, ImageBoxClampsItsWidthAndScalesWidePictures)
{
    // C is the expected content width without the 12-unit margins; -1 means the title's measured
    // width decides and just its bounds are checked.
    struct Case {
        const char* name;
        UiRect parentFrame;
        std::string title;
        uint32_t w, h;
        float C, pictureW, pictureH;
    };
    const std::string longTitle(120, 'W');
    // The numbers fit a lower width limit of 0.7 of the parent (336 of 480, 224 of 320) and a
    // picture limit of 0.3 of the content, cut to whole units: 336 gives 100 by 50 and 224 gives
    // 67 by 33. The 40 by 60 picture is under the limit and keeps its size.
    const std::vector<Case> cases = {
        {"short title, wide picture", {0, 0, 480, 320}, "Hi", 200, 100, 336, 100, 50},
        {"long title, narrow picture", {0, 0, 480, 320}, longTitle, 40, 60, -1, 40, 60},
        {"portrait parent", {0, 0, 320, 480}, "Hi", 200, 100, 224, 67, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Image boxes are queued, unlike those from layout files. Without this the box of the
        // previous pass would stay current and the new one would wait behind it.
        AlertBox::cleanUp();
        parent->setFrame(c.parentFrame);
        std::shared_ptr<AlertBox> box = AlertBox::createAcceptCancelAlertBoxWithImage(
            Picture(c.w, c.h), &recorder, parent, c.title, "A message", AlertBox::kAcceptCancel);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(AlertBox::currentAlertBox(), box.get());
        EXPECT_EQ(box->frame(), (UiRect{0, 0, c.parentFrame.width, c.parentFrame.height}));
        UiView* panel = box->mMainView();
        if (c.C > 0) {
            EXPECT_EQ(panel->frame().width, c.C + 24.0f);
        } else { // the title's own width, within the clamp
            EXPECT_GT(panel->frame().width, 336.0f + 24.0f);
            EXPECT_LE(panel->frame().width, 432.0f + 24.0f);
        }
        EXPECT_EQ(panel->center().x, c.parentFrame.width / 2);
        // The picture is looked up by position, after nine earlier subviews; a change in the order
        // in which the panel is filled breaks this index.
        auto* picture = dynamic_cast<UiImageView*>(panel->subviews()[9].get());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->frame().x, 12.0f);
        EXPECT_EQ(picture->frame().width, c.pictureW);
        EXPECT_EQ(picture->frame().height, c.pictureH);
        // Whole-number arithmetic, with the multiplication first: a header 238 wide puts the
        // buttons at 12 + 59 and 12 + 178, where 3 * (238 / 4) would give 177.
        const int32_t hw = int32_t(box->mHeaderLabel()->frame().width);
        ASSERT_EQ(box->buttons().size(), 2u);
        EXPECT_EQ(box->buttons().at("YesKey")->center().x, 12.0f + float(hw / 4));
        EXPECT_EQ(box->buttons().at("NoKey")->center().x, 12.0f + float(3 * hw / 4));
        EXPECT_EQ(box->overlay()->alpha(), 0.75f);
        EXPECT_EQ(box->overlay(), box->subviews().front().get());
        // Tapped in the first case alone, whose parent has the size of the window.
        if (&c == &cases.front()) {
            Tap(CentreInWindow(*box->buttons().at("NoKey")));
            EXPECT_EQ(recorder.log, std::vector<std::string>{"cancelled 0"});
        }
    }
    parent->setFrame({0, 0, 480, 320});
}

TEST_F(AlertBoxLayoutTest, TapToDismissImageBoxWaitsHalfASecond)
{
    // The three places that can dismiss the box: on the panel, on the veil around it, and on the
    // close button at the panel's top-right corner.
    enum Where { kPanel, kSurround, kClose };
    for (Where where : {kPanel, kSurround, kClose}) {
        SCOPED_TRACE(int(where));
        recorder.log.clear();
        std::shared_ptr<AlertBox> box = AlertBox::createAcceptCancelAlertBoxWithImage(
            Picture(40, 40), &recorder, parent, "Title", "Tap anywhere", AlertBox::kTapToDismiss);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->closebutton(), nullptr);
        EXPECT_TRUE(box->buttons().empty());
        const UiRect p = box->mMainView()->frame();
        const UiPoint panelPoint{p.x + 20, p.maxY() - 10}, surround{3, 3};
        const UiPoint close{p.maxX() - 3, p.y + 3};
        const UiPoint target = where == kPanel ? panelPoint : where == kSurround ? surround : close;
        // Taps at time zero, right after the box appears, must be ignored and not kept for later;
        // the single log entry at the end shows both.
        for (UiPoint early : {panelPoint, surround, close})
            Tap(early);
        // 0.45 and 0.55 lie on either side of the half second. Moving the clock runs nothing by
        // itself, so UiRunLoopRunDue follows to let a due callback lift the lock.
        g_layoutNow = 0.45;
        UiRunLoopRunDue();
        Tap(target);
        EXPECT_TRUE(recorder.log.empty());
        g_layoutNow = 0.55;
        UiRunLoopRunDue();
        Tap(target);
        EXPECT_EQ(recorder.log, std::vector<std::string>{"accepted 0"});
        EXPECT_EQ(AlertBox::currentAlertBox(), nullptr);
        // The next pass builds its box at time zero again, with no callback left over from this
        // one.
        g_layoutNow = 0.0;
        UiRunLoopReset();
    }
}

} // namespace
