/*
 * Builds alert boxes in code on a 480 by 320 window and checks the queue, the delegate callbacks,
 * the geometry, the reported errors and finally the painted pixels. The current box, the pending
 * list and the layout delegate are static state of AlertBox, so the fixture clears them around
 * each test, and tests that build several boxes call cleanUp or dismiss one before building the
 * next. Taps are sent straight to a button or view, and a recording delegate turns the answers
 * into text to compare. Expected sizes are worked out from the sample images' constants and from
 * the fonts' own measurements, so they follow a change in either.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OS/OsDevice.h"
#include "OS/OsLog.h"
#include "OS/ui/UiFont.h"
#include "OS/ui/UiOverlay.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "online/Kinhall.h"
#include "testkit/AlertBoxImages.h"
#include "testkit/HeadlessGL.h"
#include "testkit/TempFolders.h"

namespace {

using testkit::AlertBoxImages;

// Counts what the boxes report; optionally answers nothing, plays the click itself, or builds a box when accepted.
class Recorder : public AlertBoxDelegate {
public:
    // The answers... methods say whether the delegate wants a callback at all. The three choices
    // share one switch and the click has its own, so a test can let the delegate play the sound or
    // silence it altogether.
    bool answersAlertAccepted() const override { return answers; }
    bool answersAlertCancelled() const override { return answers; }
    bool answersAlertMulti() const override { return answers; }
    bool answersAlertPlayAudio() const override { return ownSound; }
    void alertAccepted(AlertBox* box) override
    {
        // Logged before onAccept runs, so the acceptance comes ahead of anything the hook causes.
        log.push_back("accepted " + std::to_string(box->mAlertId()));
        if (onAccept)
            onAccept();
    }
    void alertCancelled(AlertBox* box) override { log.push_back("cancelled " + std::to_string(box->mAlertId())); }
    void alertMulti(AlertBox*, int64_t choice) override { log.push_back("multi " + std::to_string(choice)); }
    void alertPlayAudio(AlertBox*) override { log.push_back("sound"); }
    // By default the delegate hears the choices and leaves the click to the box.
    bool answers = true, ownSound = false;
    std::function<void()> onAccept;
    std::vector<std::string> log;
};

// Where Capture writes. It must point at a live vector as long as the sink is installed, because
// Capture doesn't check it for null.
std::vector<std::string>* g_logged = nullptr;
void Capture(const char* text, void*) { g_logged->push_back(text); }

class AlertBoxTest : public ::testing::Test {
protected:
    // Also called from a test body to start afresh, so it must work after a TearDown within the
    // same fixture object.
    void SetUp() override
    {
        UiRunLoopReset();
        UiSetMainThread();
        folders.Install();
        ASSERT_TRUE(AlertBoxImages::Write(folders.DataFolder()));
        // A phone by default. Tests that switch to a tablet don't switch back; this line does it
        // for the next test.
        OsDeviceDetectFrom("iPhone2,1", false);
        window = std::make_unique<UiWindow>(UiRect{0.0f, 0.0f, 480.0f, 320.0f});
        window->makeKeyAndVisible();
        controller = std::make_shared<UiViewController>();
        window->setRootViewController(controller);
        parent = controller->view().get();
        AlertBox::setLayoutDelegate(&layout);
        g_logged = &logged;
        // Installed last, so messages logged while the window and the views are made don't count
        // among those a test expects.
        OsLogSetSink(Capture, nullptr);
    }
    // Removes the sink before the pointer it writes through, then drops the boxes while the layout
    // delegate and the parent view are still there. It also runs when a test has already reset the
    // window.
    void TearDown() override
    {
        OsLogSetSink(nullptr, nullptr);
        g_logged = nullptr;
        AlertBox::cleanUp();
        AlertBox::setLayoutDelegate(nullptr);
        window.reset();
        controller.reset();
        UiRunLoopReset();
    }
    // Type 1, the default, is the box with a single accept button. The caller shares ownership, so
    // a box can still be examined after it has been dismissed or dropped.
    std::shared_ptr<AlertBox> Make(const std::string& title, const std::string& message, int32_t type = 1)
    {
        return AlertBox::createAcceptCancelAlertBox(&recorder, parent, title, message, type);
    }
    // Finds a button by its order among the panel's direct subviews, leaving out the close button,
    // so index 0 is accept and 1 is cancel on a two-button box. Past the last button it returns
    // null, which ButtonCount relies on to stop.
    static UiButton* Button(AlertBox& box, size_t index)
    {
        std::vector<UiButton*> found;
        for (const auto& v : box.mMainView()->subviews())
            if (auto* b = dynamic_cast<UiButton*>(v.get()); b && b != box.closebutton())
                found.push_back(b);
        return index < found.size() ? found[index] : nullptr;
    }
    static size_t ButtonCount(AlertBox& box)
    {
        size_t n = 0;
        while (Button(box, n))
            n++;
        return n;
    }

    testkit::TempFolders folders;
    testkit::TestAlertLayout layout;
    Recorder recorder;
    std::unique_ptr<UiWindow> window;
    std::shared_ptr<UiViewController> controller;
    // Belongs to the controller's view and is valid until controller.reset(); SetUp assigns it
    // anew.
    UiView* parent = nullptr;
    std::vector<std::string> logged;
};

TEST_F(AlertBoxTest, QueueShowsOneBoxAtATimeAndDropsDuplicates)
{
    struct Box {
        const char* title;
        const char* message;
    };
    // shownInTurn holds indices into boxes; a box whose index is missing there is expected to be
    // dropped as a duplicate.
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        std::vector<int> shownInTurn; // indices of the boxes shown as each is accepted
    };
    // A box is a duplicate when its message equals that of the current or a pending box and the
    // titles agree after upper-casing, or the earlier title is empty. In the fourth case A is
    // shown, the first B waits and the second B is dropped, so two acceptances show 0 and then 1.
    const std::vector<Case> cases = {
        {"duplicate of the current box", {{"T", "M"}, {"T", "M"}}, {0}},
        {"same message, other title", {{"T1", "M"}, {"T2", "M"}}, {0, 1}},
        {"an empty title matches any title", {{"", "M"}, {"T", "M"}}, {0}},
        {"duplicate of a pending box", {{"A", "1"}, {"B", "2"}, {"B", "2"}}, {0, 1}},
        {"three in order", {{"A", "1"}, {"B", "2"}, {"C", "3"}}, {0, 1, 2}},
        {"titles compare after upper-casing", {{"t", "M"}, {"T", "M"}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<AlertBox>> boxes;
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            boxes.push_back(Make(c.boxes[i].title, c.boxes[i].message));
            // A dropped duplicate is still returned as an object; it just never gets a place in
            // the queue.
            ASSERT_TRUE(boxes.back());
            // The index serves as the id, so the log tells which box was accepted even where
            // titles and messages are equal.
            boxes.back()->setMAlertId(int32_t(i));
        }
        for (int shown : c.shownInTurn) {
            AlertBox* current = AlertBox::currentAlertBox();
            ASSERT_EQ(current, boxes[size_t(shown)].get());
            EXPECT_EQ(current->superview(), parent);
            EXPECT_EQ(parent->subviews().back().get(), current); // in front
            ASSERT_TRUE(Button(*current, 0));
            // Accepting takes the current box off its parent and shows the next pending one, which
            // the next pass of the loop then finds as current.
            Button(*current, 0)->performTap();
            EXPECT_EQ(current->superview(), nullptr);
        }
        EXPECT_EQ(AlertBox::currentAlertBox(), nullptr);
        EXPECT_TRUE(AlertBox::pendingAlertBoxes().empty());
        std::vector<std::string> expected;
        for (int shown : c.shownInTurn)
            expected.push_back("accepted " + std::to_string(shown));
        EXPECT_EQ(recorder.log, expected);
        // The recorder is shared by all cases, so the next one has to start with an empty log.
        recorder.log.clear();
    }
}

TEST_F(AlertBoxTest, CleanUpRemovalsAndCallbacksKeepTheQueueRight)
{
    // cleanUp: the current box goes, the pending ones are never shown, the next box shows at once.
    auto a = Make("A", "1"), b = Make("B", "2"), c = Make("C", "3");
    // The first box is shown at once, so just the other two are pending.
    ASSERT_EQ(AlertBox::pendingAlertBoxes().size(), 2u);
    AlertBox::cleanUp();
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(AlertBox::currentAlertBox(), nullptr);
    EXPECT_TRUE(AlertBox::pendingAlertBoxes().empty());
    auto d = Make("D", "4");
    EXPECT_EQ(AlertBox::currentAlertBox(), d.get());
    // The test still holds b and c, so they outlive the queue and can be asked whether they were
    // ever put on screen.
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(c->superview(), nullptr);
    // Removing the current box directly, without a tap, must free its place in the queue too.
    d->removeFromSuperview();
    EXPECT_EQ(AlertBox::currentAlertBox(), nullptr);

    // A pending progress box ended by its creator only leaves the list; the current box stays the one shown.
    auto shown = Make("Shown", "1");
    auto wait = Make("Wait", "2", AlertBox::kProgress);
    // The pending list holds plain pointers. A waiting box that its creator ends has to leave the
    // list, or the queue would later show a box that may no longer exist.
    ASSERT_EQ(AlertBox::pendingAlertBoxes(), std::vector<AlertBox*>{wait.get()});
    // The box has no superview yet, so the call has to take care of the queue even though there is
    // no view to detach.
    wait->removeFromSuperview();
    EXPECT_TRUE(AlertBox::pendingAlertBoxes().empty());
    EXPECT_EQ(AlertBox::currentAlertBox(), shown.get());
    EXPECT_EQ(wait->superview(), nullptr);
    Button(*shown, 0)->performTap();
    EXPECT_EQ(AlertBox::currentAlertBox(), nullptr);

    // A box built inside the callback waits behind the handled box and shows when that goes; a duplicate of the
    // handled box is dropped.
    std::shared_ptr<AlertBox> followUp, duplicate;
    // Runs inside the tap, while "First" is still the current box. That is why "Next" has to wait
    // and why the second "First" counts as a duplicate.
    recorder.onAccept = [&] {
        followUp = Make("Next", "after");
        duplicate = Make("First", "one");
    };
    auto first = Make("First", "one");
    Button(*first, 0)->performTap();
    ASSERT_TRUE(followUp);
    // By the time performTap returns, the handled box has gone and the one built in the callback
    // has moved up.
    EXPECT_EQ(AlertBox::currentAlertBox(), followUp.get());
    EXPECT_EQ(followUp->superview(), parent);
    EXPECT_EQ(duplicate->superview(), nullptr);
    EXPECT_TRUE(AlertBox::pendingAlertBoxes().empty());
    // The lambda refers to local variables of this test, while the recorder lives on in the
    // fixture.
    recorder.onAccept = nullptr;
    followUp->removeFromSuperview();

    // Re-centring without a current box does nothing.
    AlertBox::recentreCurrentAlertBox();
    EXPECT_EQ(AlertBox::currentAlertBox(), nullptr);
}

TEST_F(AlertBoxTest, HandlersReportTheirChoiceAndTheClick)
{
    // Type 0: accept and cancel; the delegate plays the click when it answers alertPlayAudio.
    recorder.ownSound = true;
    auto box = Make("Q", "Sure?", AlertBox::kAcceptCancel);
    box->setMAlertId(7);
    ASSERT_EQ(ButtonCount(*box), 2u);
    // Index 1 is the cancel button. The expected log also fixes the order: the click is played
    // before the choice is reported.
    Button(*box, 1)->performTap();
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"sound", "cancelled 7"}));
    recorder.log.clear();

    // Multiple choice reports the 1-based position and plays the default click without asking the delegate.
    const std::vector<std::string> options{"one", "two", "three"};
    // The frame passed in gives a width and leaves the height at 0; the panel's height comes from
    // its contents. The buttons can be looked up by their option text.
    auto multi = AlertBox::createAlertWithParts(nullptr, {0, 0, 300, 0}, "PICK", "which", &options, &recorder,
                                                parent, true, UiColor::Black(), UiColor::Black(), UiColor::White(),
                                                UiTextAlignment::Center, AlertBox::kMultipleChoice);
    ASSERT_EQ(multi->buttons().size(), 3u);
    multi->buttons().at("two")->performTap();
    // "two" stands second and reports 2. There is no "sound" entry although ownSound is still
    // true, which shows the delegate was not asked.
    EXPECT_EQ(recorder.log, std::vector<std::string>{"multi 2"});
    recorder.log.clear();

    // A delegate answering nothing hears nothing; the box still goes.
    recorder.answers = false;
    recorder.ownSound = false;
    auto silent = Make("S", "quiet", AlertBox::kAcceptCancel);
    // With answers false the box must skip alertAccepted. Its removal must not depend on the
    // delegate, or a silent one would block the queue for good.
    Button(*silent, 0)->performTap();
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_EQ(AlertBox::currentAlertBox(), nullptr);

    // Type 2 without options: a tap on the panel or the veil accepts; the close button sits on the top-right corner.
    recorder.answers = true;
    auto tap = AlertBox::createAlertWithParts(nullptr, {0, 0, 250, 0}, "T", "tap", nullptr, &recorder, parent, true,
                                              UiColor::Black(), UiColor::Black(), UiColor::White(),
                                              UiTextAlignment::Center, AlertBox::kTapToDismiss);
    ASSERT_TRUE(tap->closebutton());
    const UiRect panel = tap->mMainView()->frame();
    // The frame is in the panel's coordinates. Half the button's size taken off the width, and a
    // negative half as y, put its centre exactly on the panel's corner.
    EXPECT_EQ(tap->closebutton()->frame().x, panel.width - AlertBoxImages::kExitSize / 2.0f);
    EXPECT_EQ(tap->closebutton()->frame().y, -AlertBoxImages::kExitSize / 2.0f);
    ASSERT_NE(tap->closebutton()->backgroundImage(), nullptr);
    // The veil has to accept touches itself, or a tap beside the panel would not reach the
    // handler.
    EXPECT_TRUE(tap->overlay()->userInteractionEnabled());
    tap->overlay()->performTap();
    EXPECT_EQ(recorder.log, std::vector<std::string>{"accepted 0"});
    EXPECT_EQ(AlertBox::currentAlertBox(), nullptr);
}

TEST_F(AlertBoxTest, BoxesAreLaidOutOnTheFramedPanel)
{
    const float Cw = AlertBoxImages::kCornerW, Ch = AlertBoxImages::kCornerH;
    // Every text of a box is in the bundle's font.
    UiFont* titleFont = UiFont::Get(21.0f, kAppBundleFontFace);
    UiFont* messageFont = UiFont::Get(15.0f, kAppBundleFontFace);
    ASSERT_TRUE(titleFont && messageFont);

    // Phone, type 1: width 250, one button at half the panel, the panel centred over the veil.
    auto one = Make("Hi", "Short");
    ASSERT_TRUE(one);
    // Titles are shown in upper case, so the upper-cased text is measured; the height can depend
    // on where the lines break.
    const float th = titleFont->measure("HI", 250.0f).height;
    // The message gets 15 units on top of its measured height, as much as its font size.
    const float msgH = messageFont->measure("Short", 250.0f).height + 15.0f;
    // The panel is the content plus a corner on both sides, cut to a whole number. With corners 16
    // wide TW is 282 and the panel starts at x = (480 - 282) / 2 = 99.
    const int32_t TW = int32_t(250.0f + 2.0f * Cw), TH = int32_t(2.0f * Ch + th + msgH + AlertBoxImages::kButtonH);
    EXPECT_EQ(one->frame().x, 0.0f);
    EXPECT_EQ(one->frame().width, 480.0f);
    EXPECT_EQ(one->mMainView()->frame().x, float((480 - TW) / 2));
    EXPECT_EQ(one->mMainView()->frame().y, float((320 - TH) / 2));
    EXPECT_EQ(one->mMainView()->frame().width, float(TW));
    EXPECT_EQ(one->mMainView()->frame().height, float(TH));
    EXPECT_EQ(one->mHeaderLabel()->text(), "HI");
    EXPECT_EQ(one->mHeaderLabel()->font(), (UiFontSpec{kAppBundleFontFace, 21.0f}));
    EXPECT_EQ(one->mMessageTextView()->font(), (UiFontSpec{kAppBundleFontFace, 15.0f}));
    EXPECT_TRUE(one->mHeaderLabel()->adjustsFontSizeToFitWidth()) << "one line, shrunk to fit";
    EXPECT_EQ(one->mHeaderLabel()->frame().width, 250.0f);
    // The message begins directly under the title, with no gap between them.
    EXPECT_EQ(one->mMessageTextView()->frame().y, Ch + th);
    ASSERT_EQ(ButtonCount(*one), 1u);
    EXPECT_EQ(Button(*one, 0)->center().x, float(TW / 2));
    // The button stands 7 below the message, but TH reserves just the button's own height, so it
    // reaches into the bottom border by that much.
    EXPECT_EQ(Button(*one, 0)->frame().y, Ch + th + msgH + 7.0f);
    EXPECT_EQ(Button(*one, 0)->frame().width, float(AlertBoxImages::kButtonW));
    EXPECT_EQ(Button(*one, 0)->text(), "ALERTACCEPTKEY");
    EXPECT_EQ(Button(*one, 0)->font(), (UiFontSpec{kAppBundleFontFace, 15.0f}));
    EXPECT_TRUE(Button(*one, 0)->adjustsFontSizeToFitWidth());
    EXPECT_EQ(Button(*one, 0)->textInsets(), (UiEdgeInsets{5.0f, 5.0f, 0.0f, 5.0f}));
    ASSERT_NE(Button(*one, 0)->backgroundImage(), nullptr);
    EXPECT_EQ(Button(*one, 0)->backgroundImage()->width, AlertBoxImages::kButtonW);
    EXPECT_EQ(Button(*one, 0)->image(), nullptr);
    // The veil is three times the box in both directions and starts one box size up and to the
    // left: -480 to 960 across and -320 to 640 down. It therefore covers more than the window.
    const UiRect veil = one->overlay()->frame();
    EXPECT_EQ(veil.x, -480.0f);
    EXPECT_EQ(veil.y, -320.0f);
    EXPECT_EQ(veil.width, 1440.0f);
    EXPECT_EQ(veil.height, 960.0f);
    EXPECT_EQ(one->overlay()->backgroundColor().a, 0.9f);
    EXPECT_EQ(one->subviews().front().get(), one->overlay()); // behind the panel
    // Without this the next box would queue behind this one instead of being shown.
    AlertBox::cleanUp();

    // Type 0: buttons at one and two thirds of the panel.
    auto two = Make("Hi", "Short", AlertBox::kAcceptCancel);
    ASSERT_EQ(ButtonCount(*two), 2u);
    // A third is taken in whole numbers and then doubled. For a panel 284 wide that is 94 and 188,
    // where 2 * 284 / 3 would give 189.
    EXPECT_EQ(Button(*two, 0)->center().x, float(TW / 3));
    EXPECT_EQ(Button(*two, 1)->center().x, float(2 * (TW / 3)));
    AlertBox::cleanUp();

    // A long title is measured within the longer side less 20.
    std::string longTitle;
    // 180 characters, far more than 250 units can hold on one line.
    for (int i = 0; i < 12; ++i)
        longTitle += "Headline words ";
    auto wide = Make(longTitle, "Short");
    const float wideW = wide->mMessageTextView()->frame().width;
    // The width follows the title, but measured as passed in and with the message's smaller font,
    // within 480 - 20 = 460. The title itself is drawn on one line and shrunk to fit.
    EXPECT_EQ(wideW, messageFont->measure(longTitle, 460.0f).width);
    EXPECT_GT(wideW, 250.0f);
    EXPECT_LE(wideW, 460.0f);
    AlertBox::cleanUp();

    // An empty title: no header, the message at the corner.
    auto bare = Make("", "Short");
    // Without a title there is no label at all, so code that reads mHeaderLabel has to allow for
    // null.
    EXPECT_EQ(bare->mHeaderLabel(), nullptr);
    EXPECT_EQ(bare->mMessageTextView()->frame().x, Cw);
    EXPECT_EQ(bare->mMessageTextView()->frame().y, Ch);
    AlertBox::cleanUp();

    // An empty options list: no button, but the button's height is reserved.
    const std::vector<std::string> none;
    // An empty list differs from a null one: with a null list the kind of box decides its
    // controls, while an empty list yields no button.
    auto empty = AlertBox::createAlertWithParts(nullptr, {0, 0, 250, 0}, "", "Short", &none, nullptr, parent, true,
                                                UiColor::Black(), UiColor::Black(), UiColor::White(),
                                                UiTextAlignment::Center, AlertBox::kSingleButton);
    EXPECT_EQ(ButtonCount(*empty), 0u);
    EXPECT_EQ(empty->mMainView()->frame().height, float(int32_t(2.0f * Ch + msgH + AlertBoxImages::kButtonH)));
    AlertBox::cleanUp();

    // Type 8: a spinner under the message and no buttons; the box stays until its creator removes it.
    auto wait = Make("Wait", "Short", AlertBox::kProgress);
    ASSERT_TRUE(wait->spinner());
    EXPECT_TRUE(wait->spinner()->isAnimating());
    EXPECT_EQ(ButtonCount(*wait), 0u);
    EXPECT_EQ(wait->spinner()->frame().height, 20.0f);
    EXPECT_EQ(wait->spinner()->center().x, wait->mMessageTextView()->center().x);
    // The spinner's 20 units take the place of the button height in the sum.
    EXPECT_EQ(wait->mMainView()->frame().height, float(int32_t(2.0f * Ch + th + msgH + 20.0f)));
    // A tap on the panel must not dismiss a progress box, since nothing would then tell its
    // creator.
    wait->mMainView()->performTap();
    EXPECT_EQ(AlertBox::currentAlertBox(), wait.get());
    wait->removeFromSuperview();
    EXPECT_EQ(AlertBox::currentAlertBox(), nullptr);

    // Tablet: width at least 400, buttons at three quarters of the image, the panel reserving all of it.
    OsDeviceDetectFrom("iPad2,1", true);
    auto tablet = Make("Hi", "Short");
    // Fonts, the space under the message and the button insets are twice those of the phone: 42
    // and 30 against 21 and 15, 30 against 15, and 10 against 5.
    const float tth = UiFont::Get(42.0f, kAppBundleFontFace)->measure("HI", 400.0f).height;
    const float tmsgH = UiFont::Get(30.0f, kAppBundleFontFace)->measure("Short", 400.0f).height + 30.0f;
    EXPECT_EQ(Button(*tablet, 0)->textInsets(), (UiEdgeInsets{10.0f, 10.0f, 0.0f, 10.0f}));
    EXPECT_EQ(tablet->mMessageTextView()->frame().width, 400.0f);
    EXPECT_EQ(Button(*tablet, 0)->frame().width, AlertBoxImages::kButtonW * 0.75f);
    EXPECT_EQ(Button(*tablet, 0)->frame().height, AlertBoxImages::kButtonH * 0.75f);
    EXPECT_EQ(tablet->mMainView()->frame().height,
              float(int32_t(2.0f * Ch + tth + tmsgH + AlertBoxImages::kButtonH)));
}

TEST_F(AlertBoxTest, FramePiecesStandAtTheirRectanglesAndOrientations)
{
    auto box = Make("", "Short");
    ASSERT_TRUE(box);
    // Collected in subview order, which runs from the rearmost to the front.
    std::vector<UiImageView*> pieces;
    for (const auto& v : box->mMainView()->subviews())
        if (auto* p = dynamic_cast<UiImageView*>(v.get()))
            pieces.push_back(p);
    ASSERT_EQ(pieces.size(), 9u);
    // All nine behind the labels, the bottom-right corner rearmost.
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(box->mMainView()->subviews()[i].get(), pieces[i]);
    const float Cw = AlertBoxImages::kCornerW, Ch = AlertBoxImages::kCornerH, Eh = AlertBoxImages::kEdgeH;
    // Turned by a quarter, the edge image's height becomes its width. The left edge is this wide;
    // the table gives the right edge a corner's width.
    const float Lw = AlertBoxImages::kEdgeH; // the edge turned on its side
    // The inner area between the corners. With no title and a short message the width is the
    // minimum of 250; the height is read back from the panel, so this test doesn't depend on the
    // text measurement.
    const float w = 250.0f, h = box->mMainView()->frame().height - 2.0f * Ch;
    // The sample corner and edge images carry one red marker. Where it ends up shows how the piece
    // was turned, which the rectangle alone can't tell.
    enum Corner { TopLeft, TopRight, BottomLeft, BottomRight, None };
    struct Piece {
        const char* name;
        UiRect rect;
        Corner red; // where the image's red marker ends up
    };
    // Front to back: fill ... bottom-right.
    const Piece expected[9] = {
        {"fill", {Cw, Ch, w, h}, None},
        {"top-left corner", {0, 0, Cw, Ch}, TopLeft},
        {"top edge", {Cw, 0, w, Eh}, TopLeft},
        {"top-right corner", {Cw + w, 0, Cw, Ch}, TopRight},
        {"left edge", {0, Ch, Lw, h}, BottomLeft},
        {"right edge", {Cw + w, Ch, Cw, h}, BottomRight},
        {"bottom-left corner", {0, Ch + h, Cw, Ch}, BottomLeft},
        {"bottom edge", {Cw, Ch + h, w, Eh}, BottomLeft},
        {"bottom-right corner", {Cw + w, Ch + h, Cw, Ch}, BottomRight},
    };
    for (size_t i = 0; i < 9; ++i) {
        const Piece& e = expected[i];
        SCOPED_TRACE(e.name);
        // The table runs front to back and the list back to front, hence 8 - i: the fill, entry 0,
        // is pieces[8].
        const UiImageView& v = *pieces[8 - i];
        EXPECT_EQ(v.frame().x, e.rect.x);
        EXPECT_EQ(v.frame().y, e.rect.y);
        EXPECT_EQ(v.frame().width, e.rect.width);
        EXPECT_EQ(v.frame().height, e.rect.height);
        // The fill has no marker to look for.
        if (e.red == None)
            continue;
        const UiImage& img = *v.image();
        // Picks the marker's pixel in the image as turned. For a 10 by 8 image with the marker
        // bottom-right, x = 9 and y = 7, so the byte offset is (7 * 10 + 9) * 4 = 316.
        const int32_t x = e.red == TopRight || e.red == BottomRight ? img.width - 1 : 0;
        const int32_t y = e.red == BottomLeft || e.red == BottomRight ? img.height - 1 : 0;
        const size_t at = (size_t(y) * size_t(img.width) + size_t(x)) * 4;
        EXPECT_EQ(img.rgba[at], 255);
        // Green is checked too, because a white pixel would also have red at 255.
        EXPECT_EQ(img.rgba[at + 1], 0);
    }
}

TEST_F(AlertBoxTest, BrokenPreconditionsAreReportedAndMakeNoBox)
{
    // text is the part of the message that must appear; breakIt spoils one precondition on an
    // otherwise working fixture.
    struct Case {
        const char* text;
        std::function<void()> breakIt;
    };
    const std::vector<Case> cases = {
        {"Layout delegate is NULL", [] { AlertBox::setLayoutDelegate(nullptr); }},
        {"box_Corners.png is null", [this] { layout.corner = "Missing"; }},
        {"box_Edges.png is null", [this] { layout.edge = "Missing"; }},
        {"box_Fill.png is null", [this] { layout.fill = "Missing"; }},
        {"view is null when creating alert", [this] { window.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts every case from a fresh fixture. The layout is put back to its default names
        // before SetUp registers it, and breakIt has to come after SetUp, which would otherwise
        // undo the damage.
        TearDown();
        logged.clear();
        layout = testkit::TestAlertLayout();
        SetUp();
        c.breakIt();
        // The parent is null on purpose, so the builder has to find a view through the key window;
        // in the last case there is no window to find one in.
        EXPECT_EQ(AlertBox::createAlertWithParts(nullptr, {0, 0, 250, 0}, "T", "M", nullptr, nullptr, nullptr, true,
                                                 UiColor::Black(), UiColor::Black(), UiColor::White(),
                                                 UiTextAlignment::Center, AlertBox::kSingleButton),
                  nullptr);
        EXPECT_EQ(AlertBox::currentAlertBox(), nullptr);
        // Exactly one message: the first failed check ends the building, and no later check
        // reports again.
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(c.text), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find("Assertion failure"), std::string::npos);
    }
    // A second button on a single-button box is reported; the box is still made.
    TearDown();
    logged.clear();
    layout = testkit::TestAlertLayout();
    SetUp();
    // Two options for a kind of box that takes one button. Unlike the cases above, this is
    // reported without giving up the box.
    const std::vector<std::string> options{"a", "b"};
    EXPECT_NE(AlertBox::createAlertWithParts(nullptr, {0, 0, 250, 0}, "T", "M", &options, nullptr, parent, true,
                                             UiColor::Black(), UiColor::Black(), UiColor::White(),
                                             UiTextAlignment::Center, AlertBox::kSingleButton),
              nullptr);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("NTALERT boxes should only have one button"), std::string::npos);
}

TEST_F(AlertBoxTest, RootViewNamesTheSampleImages)
{
    ASSERT_TRUE(AlertBoxImages::WriteRootViewImages(folders.DataFolder()));
    Kinhall root;
    EXPECT_EQ(root.getOverlayColour().a, 0.9f);
    // A sum of zero stands for black, as long as no channel is negative.
    EXPECT_EQ(root.getOverlayColour().r + root.getOverlayColour().g + root.getOverlayColour().b, 0.0f);
    EXPECT_EQ(root.getButtonPath(), "QX_Purple_Button");
    EXPECT_EQ(root.getExitPath(), "Settings_Exit");
    // The root is a local object, so the delegate has to be cleared before the test ends; the
    // fixture's TearDown runs after root has gone.
    AlertBox::setLayoutDelegate(&root);
    auto box = AlertBox::createAcceptCancelAlertBox(nullptr, nullptr, "Linked", "Done", AlertBox::kSingleButton);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->superview(), parent); // no parent: the key window's root view controller's view
    // The root view's corner image is 16 wide, which makes 250 + 32 = 282.
    EXPECT_EQ(box->mMainView()->frame().width, 250.0f + 2.0f * 16.0f);
    EXPECT_EQ(Button(*box, 0)->frame().width, 110.0f);
    // The same root object answers differently now, so the names are chosen at each call and not
    // when it is made.
    OsDeviceDetectFrom("iPad2,1", true);
    EXPECT_EQ(root.getButtonPath(), "QX_Purple_Button@2x");
    EXPECT_EQ(root.getExitPath(), "Settings_Exit@2x");
    // Drops the box while root is still registered as the layout delegate.
    AlertBox::cleanUp();
    AlertBox::setLayoutDelegate(nullptr);
}

TEST_F(AlertBoxTest, ShownBoxIsReadBackFromTheOverlay)
{
    // Kept until exit: the driver stays loaded, so its own leaks are told apart and suppressed.
    static testkit::HeadlessGL* gl = new testkit::HeadlessGL(480, 320);
    ASSERT_TRUE(gl->Ok());
    UiOverlayReset(true);
    auto box = Make("Hello", "Overlay");
    ASSERT_TRUE(box);
    // Painted at scale 1 into a surface of the window's size, so view coordinates can be used
    // directly as pixel positions below.
    ASSERT_TRUE(UiOverlayPaint(*window, 480, 320, 1.0f, true));
    const UiRect panel = box->mMainView()->frame();
    // Inside the panel, on the white fill below the message and beside the button.
    const uint32_t fill = UiOverlayPixel(int32_t(panel.x) + AlertBoxImages::kCornerW + 2,
                                         int32_t(panel.maxY()) - AlertBoxImages::kCornerH - 2);
    EXPECT_EQ(fill, 0xFFFFFFFFu);
    // A corner piece's grey.
    const uint32_t corner = UiOverlayPixel(int32_t(panel.x) + 5, int32_t(panel.y) + 5);
    EXPECT_EQ(corner, 0x808080FFu);
    // Outside: the veil, black at 0.9 (pixels read as 0xRRGGBBAA).
    const uint32_t veil = UiOverlayPixel(2, 2);
    // The three colour bytes must be zero. The lowest byte is the opacity, 0.9 * 255 = 229.5, and
    // the tolerance of 1.5 accepts 228 to 231 whichever way it is rounded.
    EXPECT_EQ(veil & 0xFFFFFF00u, 0u);
    EXPECT_NEAR(double(veil & 0xFFu), 0.9 * 255.0, 1.5);
    UiOverlayReset(true);
}

} // namespace
