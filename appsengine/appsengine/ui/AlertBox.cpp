/*
 * Builds the modal alert boxes and keeps one queue for them. The two code-built factories lay out
 * a panel from corner, edge and fill images, then pass the box to pushAlert, which shows it at
 * once or makes it wait behind the current one. A tap runs a handler that tells the delegate and
 * then removes the box, and that removal brings up the next waiting box. Boxes read from layout
 * files are added straight to their parent and bypass the queue. The queue, the current box and
 * the layout delegate are file-wide state with no locking, so calls must come from one thread.
 */
#include "appsengine/appsengine/ui/AlertBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>

#include "OS/OsDevice.h"
#include "OS/OsLog.h"
#include "OS/ui/UiFont.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/AppsEngine.h"
#include "appsengine/appsengine/audio/ZVAudio.h"
#include "appsengine/appsengine/ui/AlertLayoutFile.h"

namespace {

// Not owned. It must be set before a code-built box is requested, since those factories return
// null without it, and must stay alive while boxes are being built.
AlertBoxLayoutDelegate* g_layoutDelegate = nullptr;
// Owning reference to the box whose turn it is; null means the queue is idle. Boxes wait in
// g_pending only while this is set, because pushAlert queues only behind a current box and
// popAlert promotes a waiting one before it clears this.
std::shared_ptr<AlertBox> g_current;
// Created the first time a box has to wait; cleanUp releases it.
std::unique_ptr<std::deque<std::shared_ptr<AlertBox>>> g_pending;

bool Tablet() { return OsDeviceIsPhone() == 0; }

// Font sizes and lengths of the boxes built by createAlertWithParts. The tables below fill it by
// position, so a new field must be added at the same place in both.
struct Layout {
    float titleFont, messageFont, buttonFont, padding, gap, buttonScale, insetTop, insetSide, margin, minWidth;
};

const Layout& CurrentLayout()
{
    static const Layout phone{21.0f, 15.0f, 15.0f, 15.0f, 7.0f, 1.0f, 5.0f, 5.0f, 20.0f, 250.0f};
    static const Layout tablet{42.0f, 30.0f, 30.0f, 30.0f, 15.0f, 0.75f, 10.0f, 10.0f, 40.0f, 400.0f};
    return Tablet() ? tablet : phone;
}

// A failed precondition: logged with the method, the box, the file, the line and the description.
void AssertionFailure(const char* method, const void* box, int line, const char* description)
{
    // The line number is the caller's, taken from its own __LINE__, while __FILE__ is this source
    // file. The call only logs and returns, so each caller decides itself whether to give up with
    // null or carry on.
    OsLogFormat("*** Assertion failure in %s (%p), %s:%d: %s", method, box, __FILE__, line, description);
}

// An empty text or a missing font measures as zero by zero. The layouts rely on that: a box with
// no title gets a title height of 0 and its message moves up to the top border.
UiSize Measure(const std::string& text, float pointSize, float width)
{
    UiFont* font = UiFont::Get(pointSize, kAppBundleFontFace);
    if (!font || text.empty())
        return {};
    return font->measure(text, width);
}

std::string Upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes of non-ASCII text become where char is signed. It works byte by byte, so in the
    // default C locale accented UTF-8 letters stay as they are.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The image as shown with an orientation value: 2 turned left, 3 turned right, 5 mirrored down (upside down),
// 7 mirrored right (turned right, then upside down). Others: unchanged.
std::shared_ptr<UiImage> Oriented(const UiImage& in, int orientation)
{
    auto out = std::make_shared<UiImage>();
    // A quarter turn swaps width and height. With value 3 a 4x2 image becomes 2x4, and source
    // pixel (0,0) lands at (1,0), the top right: that is how a top-left corner image serves as the
    // top-right one.
    const bool turned = orientation == 2 || orientation == 3 || orientation == 7;
    out->width = turned ? in.height : in.width;
    out->height = turned ? in.width : in.height;
    out->rgba.resize(size_t(out->width) * size_t(out->height) * 4);
    for (int32_t y = 0; y < out->height; ++y)
        for (int32_t x = 0; x < out->width; ++x) {
            // The mapping runs backwards, from each output pixel to its source pixel, so every
            // output pixel is written exactly once and no gaps can appear.
            int32_t sx = x, sy = y;
            if (orientation == 2) { // source column from the right, row = x
                sx = in.width - 1 - y;
                sy = x;
            } else if (orientation == 3) {
                sx = y;
                sy = in.height - 1 - x;
            } else if (orientation == 5) {
                sy = in.height - 1 - y;
            } else if (orientation == 7) {
                sx = in.width - 1 - y;
                sy = in.height - 1 - x;
            }
            // Widened to size_t before multiplying, so the product is not computed in 32 bits;
            // each pixel takes four bytes.
            const size_t from = (size_t(sy) * size_t(in.width) + size_t(sx)) * 4;
            std::copy_n(in.rgba.begin() + std::ptrdiff_t(from), 4,
                        out->rgba.begin() + std::ptrdiff_t((size_t(y) * size_t(out->width) + size_t(x)) * 4));
        }
    return out;
}

// Null when there is no key window or it has no root controller. The view stays owned by its
// controller, so the pointer is for immediate use or for a parent that outlives the box.
UiView* KeyRootView()
{
    UiWindow* window = UiWindow::KeyWindow();
    if (!window || !window->rootViewController())
        return nullptr;
    return window->rootViewController()->view().get();
}

} // namespace

AlertBox::AlertBox(const UiRect& frame) : UiView(frame) {}

AlertBox::~AlertBox() = default;

void AlertBox::setLayoutDelegate(AlertBoxLayoutDelegate* delegate) { g_layoutDelegate = delegate; }

AlertBoxLayoutDelegate* AlertBox::layoutDelegate() { return g_layoutDelegate; }

AlertBox* AlertBox::currentAlertBox() { return g_current.get(); }

// Oldest first, which is the order they will be shown in. The pointers do not own the boxes and go
// stale once a box is shown and closed or the queue is cleared.
std::vector<AlertBox*> AlertBox::pendingAlertBoxes()
{
    std::vector<AlertBox*> out;
    if (g_pending)
        for (const auto& b : *g_pending)
            out.push_back(b.get());
    return out;
}

// A box with no parent has nowhere to go and is not displayed. Otherwise the box must already be
// owned by a shared_ptr, because shared_from_this hands that ownership on to the parent view.
void AlertBox::show()
{
    if (!m_parent)
        return;
    m_parent->addSubview(shared_from_this());
    m_parent->bringSubviewToFront(this);
}

// The first box is shown at once and later ones wait in order. A box that duplicates the current
// or a waiting one is dropped silently, so the factories may return a box that is neither shown
// nor queued.
void AlertBox::pushAlert(const std::shared_ptr<AlertBox>& box)
{
    if (!box)
        return;
    if (!g_current) {
        g_current = box;
        box->show();
        return;
    }
    if (!g_pending)
        g_pending = std::make_unique<std::deque<std::shared_ptr<AlertBox>>>();
    // Checked against the current box as well as the waiting ones, so an error that repeats while
    // its alert is open does not stack up copies behind it.
    if (box->isDuplicateOf(*g_current))
        return;
    for (const auto& p : *g_pending)
        if (box->isDuplicateOf(*p))
            return;
    g_pending->push_back(box);
}

// Moves the turn to the oldest waiting box, or leaves the queue idle. It does not take the
// previous box off the screen: removeFromSuperview does that before calling here.
void AlertBox::popAlert()
{
    if (g_pending && !g_pending->empty()) {
        // Held in a local because pop_front drops the queue's own reference.
        std::shared_ptr<AlertBox> next = g_pending->front();
        g_pending->pop_front();
        g_current = next;
        next->show();
        return;
    }
    g_current.reset();
}

void AlertBox::popAllAlerts()
{
    // The waiting boxes go first, so that nothing is left to be promoted when the current box is
    // taken down.
    if (g_pending)
        g_pending->clear();
    if (std::shared_ptr<AlertBox> current = g_current) {
        // The base-class version is called on purpose: the override would call popAlert and
        // advance the queue. The local reference keeps the box alive until g_current has been
        // cleared.
        current->UiView::removeFromSuperview();
        g_current.reset();
    }
}

// Also frees the queue object itself; pushAlert creates it again when a box next has to wait, so
// alerts can still be used afterwards.
void AlertBox::cleanUp()
{
    popAllAlerts();
    g_pending.reset();
}

void AlertBox::recentreCurrentAlertBox()
{
    if (!g_current)
        return;
    UiView* root = KeyRootView();
    if (!root)
        return;
    const UiRect f = root->frame();
    // The longer side of the root view is taken as the width whatever its frame says, so the box
    // is centred for landscape. A 320x480 root counts as 480 across and 320 down, and a 280x160
    // box goes to x = 100, y = 80.
    const float across = std::max(f.width, f.height), down = std::min(f.width, f.height);
    UiRect box = g_current->frame();
    box.x = (across - box.width) / 2.0f;
    box.y = (down - box.height) / 2.0f;
    g_current->setFrame(box);
}

// Compares message and header texts only; delegate, buttons and type do not count. A text is
// compared only when both boxes have that label, so a box without a header matches one with any
// header if their messages are equal.
bool AlertBox::isDuplicateOf(const AlertBox& other) const
{
    if (m_messageTextView && other.m_messageTextView && m_messageTextView->text() != other.m_messageTextView->text())
        return false;
    if (m_headerLabel && other.m_headerLabel && m_headerLabel->text() != other.m_headerLabel->text())
        return false;
    return true;
}

void AlertBox::removeFromSuperview()
{
    // Leaving the parent and then the queue may release the last other references to this box, so
    // this one keeps it alive to the end of the method.
    std::shared_ptr<AlertBox> keep = std::static_pointer_cast<AlertBox>(shared_from_this());
    UiView::removeFromSuperview();
    // Closing the current box passes the turn on. It has already left its parent here, so the next
    // box is not shown while this one is still up. A second call on the same box finds another
    // current box, or none, and merely searches the waiting list.
    if (g_current.get() == this) {
        popAlert();
        return;
    }
    // Not on screen: only leaves the waiting list.
    if (g_pending)
        g_pending->erase(std::remove(g_pending->begin(), g_pending->end(), keep), g_pending->end());
}

// A delegate that answers for the click sound replaces the default one entirely. Otherwise a free
// player of the audio pool plays it, and when all players are in use the click is silent.
void AlertBox::playClick(bool askDelegate)
{
    if (askDelegate && m_delegate && m_delegate->answersAlertPlayAudio()) {
        m_delegate->alertPlayAudio(this);
        return;
    }
    if (ZVAudio* player = AudioManager::instance().getFreeInstance())
        player->playSoundInSeqence("FRONT_END", "NAV_UP");
}

// The delegate is told while this box is still current. An alert it pushes from the callback
// therefore waits, and appears when removeFromSuperview advances the queue; one with the same
// header and message as this box is dropped as a duplicate. The other handlers keep the same
// order.
void AlertBox::acceptHandler()
{
    // The delegate may drop its reference or remove the box itself, so the handler holds one until
    // it has finished.
    auto keep = shared_from_this();
    playClick(true);
    if (m_delegate && m_delegate->answersAlertAccepted())
        m_delegate->alertAccepted(this);
    removeFromSuperview();
}

void AlertBox::cancelHandler()
{
    auto keep = shared_from_this();
    playClick(true);
    if (m_delegate && m_delegate->answersAlertCancelled())
        m_delegate->alertCancelled(this);
    removeFromSuperview();
}

// Reports choice 2, while multiHandlerB reports 1 and multiHandlerC closes the box without
// reporting a choice. The numbers are what the delegate sees, so they cannot be reordered to match
// the letters without changing the delegates.
void AlertBox::multiHandlerA()
{
    auto keep = shared_from_this();
    playClick(true);
    if (m_delegate && m_delegate->answersAlertMulti())
        m_delegate->alertMulti(this, 2);
    removeFromSuperview();
}

void AlertBox::multiHandlerB()
{
    auto keep = shared_from_this();
    playClick(true);
    if (m_delegate && m_delegate->answersAlertMulti())
        m_delegate->alertMulti(this, 1);
    removeFromSuperview();
}

void AlertBox::multiHandlerC()
{
    auto keep = shared_from_this();
    playClick(true);
    removeFromSuperview();
}

// Serves the buttons of multiple-choice boxes built in code: senderTag is the button's position
// counted from 1. The click here is the default sound, as the delegate is not asked about it.
void AlertBox::alertMulti(int32_t senderTag)
{
    auto keep = shared_from_this();
    playClick(false);
    if (m_delegate && m_delegate->answersAlertMulti())
        m_delegate->alertMulti(this, senderTag);
    removeFromSuperview();
}

// Ends the touch lock that createAcceptCancelAlertBoxWithImage puts on the panel and the overlay;
// its timer calls this.
void AlertBox::delayTouchInput()
{
    if (m_mainView)
        m_mainView->setUserInteractionEnabled(true);
    if (m_overlay)
        m_overlay->setUserInteractionEnabled(true);
}

std::shared_ptr<AlertBox> AlertBox::createAcceptCancelAlertBox(AlertBoxDelegate* delegate, UiView* parent,
                                                               const std::string& title, const std::string& message,
                                                               int32_t messageType)
{
    // The title colour is the delegate's if it supplies one, otherwise black; the message is
    // white.
    const UiColor titleColour =
        delegate && delegate->answersGetTitleColour() ? delegate->getTitleColour() : UiColor::Black();
    return createAcceptCancelAlertBox(delegate, parent, title, message, messageType, titleColour, UiColor::White());
}

std::shared_ptr<AlertBox> AlertBox::createAcceptCancelAlertBox(AlertBoxDelegate* delegate, UiView* parent,
                                                               const std::string& title, const std::string& message,
                                                               int32_t messageType, const UiColor& titleColour,
                                                               const UiColor& textColour)
{
    std::vector<std::string> options;
    if (messageType == kAcceptCancel)
        options = {Localization::getStringWithKey("AlertAcceptKey"), Localization::getStringWithKey("AlertCancelKey")};
    else if (messageType == kSingleButton)
        options = {Localization::getStringWithKey("AlertAcceptKey")};
    // For other types a null list is passed instead of an empty one, because createAlertWithParts
    // takes any non-null list as a request for its button branch and would then skip the
    // tap-to-dismiss one.
    const bool hasOptions = messageType == kAcceptCancel || messageType == kSingleButton;
    const Layout& layout = CurrentLayout();
    float longer = 0.0f;
    if (UiWindow* window = UiWindow::KeyWindow())
        longer = std::max(window->bounds().width, window->bounds().height);
    // The title may use the longer window side less the margin. On a phone with a 480-wide window
    // the limit is 460: a title measuring 300 gives a content width of 300, and one measuring 100
    // gives the minimum of 250.
    const float limit = longer - layout.margin;
    const float tw = Measure(title, layout.messageFont, limit).width;
    const float width = std::max(tw, layout.minWidth);
    if (!g_layoutDelegate) {
        AssertionFailure("createAcceptCancelAlertBox", nullptr, __LINE__, "Layout delegate is NULL");
        return nullptr;
    }
    // The frame's height of 0 is a placeholder, since the real height follows from the measured
    // text. Only its width matters for a full-screen box.
    return createAlertWithParts(nullptr, UiRect{0.0f, 0.0f, width, 0.0f}, Upper(title), message,
                                hasOptions ? &options : nullptr, delegate, parent, true,
                                g_layoutDelegate->getOverlayColour(), titleColour, textColour,
                                UiTextAlignment::Center, messageType);
}

std::shared_ptr<AlertBox> AlertBox::createAlertWithParts(std::shared_ptr<AlertBox> box, const UiRect& frame,
                                                         const std::string& title, const std::string& message,
                                                         const std::vector<std::string>* options,
                                                         AlertBoxDelegate* delegate, UiView* parent,
                                                         bool fullScreenOverlay, const UiColor& overlayColour,
                                                         const UiColor& titleColour, const UiColor& messageColour,
                                                         UiTextAlignment alignment, int32_t messageType)
{
    const char* method = "createAlertWithParts";
    // 1: the layout delegate and the frame images.
    if (!g_layoutDelegate) {
        AssertionFailure(method, box.get(), __LINE__, "Layout delegate is NULL");
        return nullptr;
    }
    std::shared_ptr<UiImage> corner = UiImage::Named(g_layoutDelegate->getTopLeftPath());
    if (!corner) {
        AssertionFailure(method, box.get(), __LINE__, "box_Corners.png is null");
        return nullptr;
    }
    std::shared_ptr<UiImage> edge = UiImage::Named(g_layoutDelegate->getTopPath());
    if (!edge) {
        AssertionFailure(method, box.get(), __LINE__, "box_Edges.png is null");
        return nullptr;
    }
    std::shared_ptr<UiImage> fill = UiImage::Named(g_layoutDelegate->getCenterPath());
    if (!fill) {
        AssertionFailure(method, box.get(), __LINE__, "box_Fill.png is null");
        return nullptr;
    }
    // The order is fixed by the rectangles in createbackground: fill, top left, top, top right,
    // left, right, bottom left, bottom, bottom right. One corner and one edge image are turned and
    // mirrored to make all eight border pieces.
    const std::vector<std::shared_ptr<UiImage>> images{
        fill,  corner, edge, Oriented(*corner, 3), Oriented(*edge, 2), Oriented(*edge, 7), Oriented(*corner, 5),
        Oriented(*edge, 5), Oriented(*corner, 7)};
    // 2: the screen extent.
    UiWindow* window = UiWindow::KeyWindow();
    if (!parent && !window) {
        AssertionFailure(method, box.get(), __LINE__, "view is null when creating alert");
        return nullptr;
    }
    // The parent's bounds win over the window's, so the box covers and is centred in the view it
    // will be added to.
    const UiRect screen = parent ? parent->bounds() : window->bounds();
    const Layout& layout = CurrentLayout();
    // W is the width of the content between the side borders, not of the whole panel; the corner
    // width is added on both sides later.
    const float W = frame.width, H = frame.height;
    // 3: the box and its panel.
    if (!box)
        box = std::make_shared<AlertBox>();
    box->m_delegate = delegate;
    box->m_mainView = std::make_shared<UiView>();
    UiView& panel = *box->m_mainView;
    const float Cw = float(corner->width), Ch = float(corner->height);
    // 4-5: the title.
    const UiSize titleSize = Measure(title, layout.titleFont, W);
    // Zero for an empty title, which then adds nothing to the panel height, and no header label is
    // made.
    const float th = titleSize.height;
    if (!title.empty()) {
        auto header = std::make_shared<UiLabel>(UiRect{Cw, Ch, titleSize.width, th});
        header->setText(title);
        header->setTextColor(titleColour);
        header->setFont({kAppBundleFontFace, layout.titleFont});
        header->setAlignment(alignment);
        header->setAdjustsFontSizeToFitWidth(true);
        panel.addSubview(header);
        box->m_headerLabel = header;
    }
    // 6-7: the message, fitted to its text plus the padding.
    const float messageX = box->m_headerLabel ? box->m_headerLabel->frame().x : Cw;
    const float messageY = box->m_headerLabel ? Ch + th : Ch;
    // This height is provisional; the label gets its final frame below, once its text has been
    // measured at width W.
    auto body = std::make_shared<UiLabel>(UiRect{messageX, messageY, W, H});
    body->setNumberOfLines(0);
    body->setText(message);
    body->setTextColor(messageColour);
    body->setFont({kAppBundleFontFace, layout.messageFont});
    body->setAlignment(alignment);
    // Leaves taps on the message to the panel behind it, whose tap action closes a tap-to-dismiss
    // box.
    body->setUserInteractionEnabled(false);
    panel.addSubview(body);
    box->m_messageTextView = body;
    const float msgH = Measure(message, layout.messageFont, W).height + layout.padding;
    body->setFrame({messageX, messageY, W, msgH});
    if (box->m_headerLabel) {
        UiRect f = box->m_headerLabel->frame();
        // Widened from its measured width to the full content width, so that centred titles and
        // messages share the same middle line.
        f.width = W;
        box->m_headerLabel->setFrame(f);
    }
    // 8: buttons or spinner.
    float extra = 0.0f;
    // The tap actions are stored in views that the box owns. Capturing a shared_ptr in them would
    // make a cycle and the box would never be freed, so they hold a weak one and do nothing if the
    // box is gone.
    std::weak_ptr<AlertBox> weak = box;
    if (options) {
        std::shared_ptr<UiImage> buttonImage = UiImage::Named(g_layoutDelegate->getButtonPath());
        const float bw = buttonImage ? float(buttonImage->width) * layout.buttonScale : 0.0f;
        const float bh = buttonImage ? float(buttonImage->height) * layout.buttonScale : 0.0f;
        // Divides the panel width into one more part than there are buttons and centres a button
        // on each dividing line. With W = 250, Cw = 15 and two buttons, 280 / 3 gives 93, so the
        // centres are at 93 and 186; a single button sits at 140. The added 1 also avoids dividing
        // by zero for an empty list.
        const int32_t spacing = int32_t(W + 2.0f * Cw) / int32_t(options->size() + 1);
        for (size_t i = 0; i < options->size(); ++i) {
            // Counted from 1. It is the button's tag, its position in the spacing and the number
            // the delegate receives for a multiple choice.
            const int32_t k = int32_t(i) + 1;
            auto button = std::make_shared<UiButton>(UiRect{0.0f, messageY + msgH + layout.gap, bw, bh},
                                                     Upper((*options)[i]));
            button->setCenter({float(k * spacing), messageY + msgH + layout.gap + bh * 0.5f});
            button->setBackgroundImage(buttonImage);
            button->setTag(k);
            button->setAdjustsFontSizeToFitWidth(true);
            button->setTextInsets({layout.insetTop, layout.insetSide, 0.0f, layout.insetSide});
            button->setTextColor(UiColor::White());
            button->setFont({kAppBundleFontFace, layout.buttonFont});
            button->setAlignment(UiTextAlignment::Center);
            switch (messageType) {
            case kAcceptCancel:
                if (k == 1)
                    button->setTapAction([weak] {
                        if (auto b = weak.lock())
                            b->acceptHandler();
                    });
                else if (k == 2)
                    button->setTapAction([weak] {
                        if (auto b = weak.lock())
                            b->cancelHandler();
                    });
                break;
            case kSingleButton:
                // Extra buttons are only logged; they are still added and also accept.
                if (k > 1)
                    AssertionFailure(method, box.get(), __LINE__, "NTALERT boxes should only have one button");
                button->setTapAction([weak] {
                    if (auto b = weak.lock())
                        b->acceptHandler();
                });
                break;
            case kTapToDismiss:
                // Here the panel takes the tap, not the button, so a tap anywhere on the panel
                // accepts.
                panel.setTapAction([weak] {
                    if (auto b = weak.lock())
                        b->acceptHandler();
                });
                break;
            case kMultipleChoice:
                button->setTapAction([weak, k] {
                    if (auto b = weak.lock())
                        b->alertMulti(k);
                });
                break;
            default:
                break;
            }
            panel.addSubview(button);
            // The key is the option text as passed in, not its upper-case caption. Two options
            // with the same text leave one entry, the later button, though both are on the panel.
            box->m_buttons[(*options)[i]] = button;
        }
        extra = buttonImage ? std::trunc(float(buttonImage->height)) : 0.0f;
    } else if (messageType == kTapToDismiss) {
        panel.setTapAction([weak] {
            if (auto b = weak.lock())
                b->acceptHandler();
        });
    }
    // Separate from the button branch, so a progress box gets its spinner with or without options,
    // and the spinner's height then replaces the buttons' in extra.
    if (messageType == kProgress) {
        auto spinner = std::make_shared<UiActivityIndicator>(Tablet());
        spinner->startAnimating();
        const float sh = spinner->frame().height;
        spinner->setCenter({body->center().x, std::trunc(messageY + msgH + sh / 2.0f)});
        panel.addSubview(spinner);
        box->m_spinner = spinner;
        extra = std::trunc(sh);
    }
    // 9: the panel centred on the screen.
    const float IH = th + msgH + extra;
    // Title, message and extra make up the inner height IH, and the borders are added around it.
    // With W = 250, Cw = Ch = 15, th = 25, msgH = 60 and extra = 40, IH is 125 and the panel
    // 280x155. On a 480x320 screen the integer halves put it at (100, 82), on whole units.
    const int32_t TW = int32_t(W + 2.0f * Cw), TH = int32_t(2.0f * Ch + IH);
    const int32_t SWi = int32_t(screen.width), SHi = int32_t(screen.height);
    panel.setFrame({float((SWi - TW) / 2), float((SHi - TH) / 2), float(TW), float(TH)});
    box->setFrame({0.0f, 0.0f, float(SWi), float(SHi)});
    box->insertSubview(box->m_mainView, 0);
    // 10
    createbackground(box.get(), {W, IH}, images);
    // 11: the veil over the whole screen, or a box the size of the panel.
    if (fullScreenOverlay) {
        // Three screens wide and high, starting one screen up and to the left. On a 480x320 screen
        // it spans -480 to 960 and -320 to 640, so it still covers the surroundings if the box is
        // moved by up to a screen.
        auto veil = std::make_shared<UiView>(
            UiRect{-float(SWi), -float(SHi), 3.0f * float(SWi), 3.0f * float(SHi)});
        veil->setUserInteractionEnabled(false);
        veil->setBackgroundColor(overlayColour);
        // Index 0 puts the veil behind the panel, which was inserted there earlier; swapping the
        // two inserts would cover the panel.
        box->insertSubview(veil, 0);
        box->m_overlay = veil;
        if (messageType == kTapToDismiss) {
            veil->setTapAction([weak] {
                if (auto b = weak.lock())
                    b->acceptHandler();
            });
            // Undoes the setting above for this type alone: its veil must take touches so that a
            // tap outside the panel closes the box too.
            veil->setUserInteractionEnabled(true);
            if (std::shared_ptr<UiImage> exit = UiImage::Named(g_layoutDelegate->getExitPath())) {
                const float ew = float(exit->width), eh = float(exit->height);
                // Centred on the panel's top-right corner. With TW = 280 and a 40x40 image it
                // spans 260 to 300 across and -20 to 20 down, half of it outside the panel.
                auto close = std::make_shared<UiButton>(UiRect{float(TW) - ew / 2.0f, -eh / 2.0f, ew, eh}, "");
                close->setBackgroundImage(exit);
                close->setTapAction([weak] {
                    if (auto b = weak.lock())
                        b->acceptHandler();
                });
                panel.addSubview(close);
                box->m_closeButton = close;
            }
        }
    } else {
        const float bw = W + 2.0f * Cw, bh = 2.0f * Ch + IH;
        // Without the veil the box shrinks to the panel's size at the caller's position, and the
        // panel moves to the box's origin because its frame is relative to the box.
        box->setFrame({frame.x, frame.y, bw, bh});
        panel.setFrame({0.0f, 0.0f, bw, bh});
    }
    // 12-13
    box->m_parent = parent ? parent : KeyRootView();
    // The parent has to be set first, as pushAlert may show the box immediately and show does
    // nothing without one.
    pushAlert(box);
    // Acts on whichever box is current, which is an earlier one if the new box was queued or
    // dropped.
    recentreCurrentAlertBox();
    return box;
}

void AlertBox::createbackground(AlertBox* box, UiSize size, const std::vector<std::shared_ptr<UiImage>>& images)
{
    // Does nothing without a panel or with fewer than nine images, as images are read by fixed
    // index below.
    if (!box || !box->m_mainView || images.size() < 9)
        return;
    const float w = size.width, h = size.height;
    const float Cw = float(images[1]->width), Ch = float(images[1]->height);
    const float Eh = float(images[2]->height), Lw = float(images[4]->width);
    // size is the inner area, and the pieces are laid around it in the order of images. With 15x15
    // corners and an inner area of 250x125, the bottom-right corner goes to (265, 140) and ends at
    // (280, 155), the panel's far corner.
    const UiRect rects[9] = {{Cw, Ch, w, h},          {0.0f, 0.0f, Cw, Ch},     {Cw, 0.0f, w, Eh},
                             {Cw + w, 0.0f, Cw, Ch},  {0.0f, Ch, Lw, h},        {Cw + w, Ch, Cw, h},
                             {0.0f, Ch + h, Cw, Ch},  {Cw, Ch + h, w, Eh},      {Cw + w, Ch + h, Cw, Ch}};
    std::vector<std::shared_ptr<UiImageView>> pieces;
    // The panel already holds labels and buttons, so pieces added here would cover them; the
    // second loop is what moves the pieces behind.
    for (size_t i = 0; i < 9; ++i) {
        auto piece = std::make_shared<UiImageView>(images[i]);
        piece->setFrame(rects[i]);
        box->m_mainView->addSubview(piece);
        pieces.push_back(piece);
    }
    // Each sent to the back in turn: the last piece ends up rearmost.
    for (const auto& piece : pieces)
        box->m_mainView->insertSubview(piece, 0);
}

// ---- Boxes from layout files ----

std::vector<std::shared_ptr<UiView>> AlertBox::loadLayout(const std::string& name)
{
    // Stays empty when the layout cannot be loaded, which the factories below see as no box found.
    std::vector<std::shared_ptr<UiView>> out;
    const std::optional<std::vector<AlertLayoutObject>> objects = LoadAlertLayout(name);
    if (!objects)
        return out;
    for (const AlertLayoutObject& object : *objects) {
        // Objects that are not boxes become plain views, so the result keeps the order and number
        // of the layout's objects.
        if (!object.isBox) {
            out.push_back(std::make_shared<UiView>(object.frame));
            continue;
        }
        auto box = std::make_shared<AlertBox>(object.frame);
        std::weak_ptr<AlertBox> weak = box;
        for (const AlertLayoutItem& item : object.items) {
            // Chosen afresh for each item: items listed after the panel go into it, while those
            // listed before it go directly into the box. The order in the layout file therefore
            // decides the nesting.
            UiView& holder = box->m_mainView ? *box->m_mainView : *box;
            switch (item.kind) {
            case AlertLayoutItem::kPanel:
                box->m_mainView = std::make_shared<UiView>(item.frame);
                box->addSubview(box->m_mainView);
                break;
            case AlertLayoutItem::kBackground: {
                auto background = std::make_shared<UiImageView>(UiImage::Named(item.text));
                background->setFrame(item.frame);
                holder.addSubview(background);
                box->m_background = background;
                break;
            }
            case AlertLayoutItem::kHeader:
            case AlertLayoutItem::kMessage: {
                auto label = std::make_shared<UiLabel>(item.frame);
                label->setText(item.text);
                label->setNumberOfLines(0);
                holder.addSubview(label);
                (item.kind == AlertLayoutItem::kHeader ? box->m_headerLabel : box->m_messageTextView) = label;
                break;
            }
            case AlertLayoutItem::kButton: {
                auto button = std::make_shared<UiButton>(item.frame, item.text);
                using Handler = void (AlertBox::*)();
                // Stays null for an action name not listed below, and the button is then created
                // without a tap action.
                Handler handler = nullptr;
                if (item.action == "acceptHandler:")
                    handler = &AlertBox::acceptHandler;
                else if (item.action == "cancelHandler:")
                    handler = &AlertBox::cancelHandler;
                else if (item.action == "multiHandlerA:")
                    handler = &AlertBox::multiHandlerA;
                else if (item.action == "multiHandlerB:")
                    handler = &AlertBox::multiHandlerB;
                else if (item.action == "multiHandlerC:")
                    handler = &AlertBox::multiHandlerC;
                if (handler)
                    button->setTapAction([weak, handler] {
                        if (auto b = weak.lock())
                            ((*b).*handler)();
                    });
                holder.addSubview(button);
                // Outlet names other than the first four fall to mMultiBtnC, so of several such
                // buttons the last one read keeps the slot.
                std::shared_ptr<UiButton>* outlet = item.outlet == "mAcceptBtn"   ? &box->m_acceptBtn
                                                    : item.outlet == "mCancelBtn" ? &box->m_cancelBtn
                                                    : item.outlet == "mMultiBtnA" ? &box->m_multiBtnA
                                                    : item.outlet == "mMultiBtnB" ? &box->m_multiBtnB
                                                                                  : &box->m_multiBtnC;
                *outlet = button;
                break;
            }
            }
        }
        out.push_back(box);
    }
    return out;
}

namespace {

// Searches from the end, so the last box of a layout with several is used; null when it holds
// plain views or nothing.
std::shared_ptr<AlertBox> LastBox(const std::vector<std::shared_ptr<UiView>>& objects)
{
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        if (auto box = std::dynamic_pointer_cast<AlertBox>(*it))
            return box;
    return nullptr;
}

void MoveToY(UiView* v, float y)
{
    if (!v)
        return;
    UiRect f = v->frame();
    f.y = y;
    v->setFrame(f);
}

// Texts, delegate and id of a layout box, and its panel fitted to the message height; M.
float FillLayoutBox(AlertBox& box, const std::string& title, const std::string& message, AlertBoxDelegate* delegate,
                    int32_t alertId)
{
    if (UiLabel* header = box.mHeaderLabel()) {
        header->setText(title);
        header->setAlignment(UiTextAlignment::Center);
    }
    UiLabel* body = box.mMessageTextView();
    if (body) {
        body->setAlignment(UiTextAlignment::Center);
        body->setText(message);
    }
    box.setMDelegate(delegate);
    box.setHidden(false);
    box.setMAlertId(alertId);
    // M is the message label's frame height, or 0 without one. The panel and its background both
    // become M + 60 tall and the panel is centred in the box: with M = 80 in a box 320 high, the
    // panel is 140 tall at y = 90. The callers use M again to place the buttons.
    const float M = body ? body->frame().height : 0.0f;
    if (UiView* panel = box.mMainView()) {
        UiRect f = panel->frame();
        f.height = M + 60.0f;
        f.y = (box.frame().height - (M + 60.0f)) / 2.0f;
        panel->setFrame(f);
    }
    if (UiImageView* background = box.mBackground()) {
        UiRect f = background->frame();
        f.height = M + 60.0f;
        background->setFrame(f);
    }
    return M;
}

void Enable(UiButton* b, bool e)
{
    if (b)
        b->setEnabled(e);
}

} // namespace

std::shared_ptr<AlertBox> AlertBox::createAlert(const std::string& title, const std::string& message, UiView* parent,
                                                AlertBoxDelegate* delegate, int32_t type, const std::string& nibName,
                                                int32_t alertId)
{
    std::shared_ptr<AlertBox> box = LastBox(loadLayout(nibName));
    // Without a parent the box is returned as loaded, with the layout file's own texts and no
    // delegate. The result is null if the layout held no box.
    if (!parent || !box)
        return box;
    const float M = FillLayoutBox(*box, title, message, delegate, alertId);
    // Layouts may hold both sets of buttons; the set that does not belong to this kind of alert is
    // disabled, not hidden. createMultiAlert does the opposite.
    Enable(box->mMultiBtnA(), false);
    Enable(box->mMultiBtnB(), false);
    Enable(box->mMultiBtnC(), false);
    MoveToY(box->mAcceptBtn(), M + 32.0f);
    MoveToY(box->mCancelBtn(), M + 32.0f);
    // A lone accept button takes over the cancel button's place, which is copied after both were
    // moved below the message.
    if (type == kSingleButton && box->mAcceptBtn() && box->mCancelBtn()) {
        box->mAcceptBtn()->setFrame(box->mCancelBtn()->frame());
        box->mCancelBtn()->setHidden(true);
    }
    // Added directly, not through pushAlert, so this box is neither current nor waiting and can
    // appear alongside a queued one. Closing it does not advance the queue.
    parent->addSubview(box);
    return box;
}

std::shared_ptr<AlertBox> AlertBox::createMultiAlert(const std::string& title, const std::string& message,
                                                     const std::vector<std::string>*, UiView* parent,
                                                     AlertBoxDelegate* notifier, const std::string& nibName,
                                                     int32_t alertId)
{
    std::shared_ptr<AlertBox> box = LastBox(loadLayout(nibName));
    if (!parent || !box)
        return box;
    const float M = FillLayoutBox(*box, title, message, notifier, alertId);
    Enable(box->mAcceptBtn(), false);
    Enable(box->mCancelBtn(), false);
    MoveToY(box->mMultiBtnA(), M + 24.0f);
    MoveToY(box->mMultiBtnB(), M + 24.0f);
    MoveToY(box->mMultiBtnC(), M + 24.0f);
    parent->addSubview(box);
    return box;
}

// ---- Image box ----

namespace {

// Measurements of the picture box, again filled by position. factor multiplies the corner size in
// the offsets inside the panel, so contents stand further from the border on a tablet.
struct ImageBoxLayout {
    float portraitWidth, landscapeWidth, baseInner, titleFont, messageFont, buttonFont, factor, titleGap, buttonGap,
        buttonScale, inset;
};

const ImageBoxLayout& ImageLayout()
{
    static const ImageBoxLayout phone{320, 480, 180, 15, 11, 11, 1, 10, 7, 1, 5};
    static const ImageBoxLayout tablet{768, 1024, 224, 24, 20, 22, 2, 20, 15, 0.75f, 10};
    return Tablet() ? tablet : phone;
}

// In seconds. It keeps a tap already under way when the box appears from dismissing it unread.
constexpr double kTouchLock = 0.5;

} // namespace

std::shared_ptr<AlertBox> AlertBox::createAcceptCancelAlertBoxWithImage(std::shared_ptr<UiImage> image,
                                                                        AlertBoxDelegate* delegate, UiView* parent,
                                                                        const std::string& title,
                                                                        const std::string& message,
                                                                        int32_t messageType)
{
    const char* method = "createAcceptCancelAlertBoxWithImage";
    const ImageBoxLayout& L = ImageLayout();
    const bool tablet = Tablet();
    // 1: the content width from the title, within 0.7 to 0.9 of the nominal screen width.
    const bool portrait = parent && parent->frame().height > parent->frame().width;
    const float N = portrait ? L.portraitWidth : L.landscapeWidth;
    // On a landscape phone N is 480, so the content is between 336 and 432 wide: a title measuring
    // 200 gives 336. A longer title is measured against the upper limit and cannot widen the box
    // past it.
    const float Wmax = 0.9f * N, Wmin = 0.7f * N;
    const UiSize titleSize = Measure(title, L.titleFont, Wmax);
    const float th = titleSize.height;
    const float C = std::clamp(titleSize.width, Wmin, Wmax);
    // 2: the frame images.
    if (!g_layoutDelegate) {
        AssertionFailure(method, nullptr, __LINE__, "Layout delegate is NULL");
        return nullptr;
    }
    std::shared_ptr<UiImage> corner = UiImage::Named(g_layoutDelegate->getTopLeftPath());
    if (!corner) {
        AssertionFailure(method, nullptr, __LINE__, "box_Corners.png is null");
        return nullptr;
    }
    std::shared_ptr<UiImage> edge = UiImage::Named(g_layoutDelegate->getTopPath());
    if (!edge) {
        AssertionFailure(method, nullptr, __LINE__, "box_Edges.png is null");
        return nullptr;
    }
    std::shared_ptr<UiImage> fill = UiImage::Named(g_layoutDelegate->getCenterPath());
    if (!fill) {
        AssertionFailure(method, nullptr, __LINE__, "box_Fill.png is null");
        return nullptr;
    }
    const std::vector<std::shared_ptr<UiImage>> images{
        fill,  corner, edge, Oriented(*corner, 3), Oriented(*edge, 2), Oriented(*edge, 7), Oriented(*corner, 5),
        Oriented(*edge, 5), Oriented(*corner, 7)};
    // 3: the screen extent, the box and its panel.
    UiWindow* window = UiWindow::KeyWindow();
    if (!parent && !window) {
        AssertionFailure(method, nullptr, __LINE__, "view is null when creating alert");
        return nullptr;
    }
    const UiRect screen = parent ? parent->bounds() : window->bounds();
    const float SW = screen.width, SH = screen.height;
    auto box = std::make_shared<AlertBox>(UiRect{0.0f, 0.0f, SW, SH});
    box->m_delegate = delegate;
    box->m_mainView = std::make_shared<UiView>();
    UiView& panel = *box->m_mainView;
    const float Cw = float(corner->width), Ch = float(corner->height), f = L.factor;
    // 4: the picture, at most 0.3 of the content width.
    auto picture = std::make_shared<UiImageView>(image);
    panel.addSubview(picture);
    const float imageW = image ? float(image->width) : 0.0f, imageH = image ? float(image->height) : 0.0f;
    // A picture is scaled down but not up: with C = 336 the limit is 100.8, so a 200-wide image
    // shrinks to that and a 64-wide one stays at 64.
    const float V = std::min(0.3f * C, imageW);
    // Provisional: the title, message and buttons are placed from this width, and the real height
    // is set at the end when the content's is known.
    panel.setFrame({0.0f, 0.0f, std::trunc(std::min(C + 2.0f * Cw, SW)), L.baseInner + 2.0f * Ch});
    // 5: the title.
    auto header = std::make_shared<UiLabel>(UiRect{Cw, f * Ch, panel.frame().width - 2.0f * Cw, th});
    header->setNumberOfLines(0);
    header->setText(title);
    header->setBackgroundColor(UiColor::Clear());
    header->setTextColor(UiColor::White());
    header->setAlignment(UiTextAlignment::Center);
    header->setFont({kAppBundleFontFace, L.titleFont});
    header->setAdjustsFontSizeToFitWidth(true);
    panel.addSubview(header);
    box->m_headerLabel = header;
    // 6: the message right of the picture.
    const float A = std::trunc(f * Cw + std::trunc(f * Cw) + std::trunc(V));
    const float MW = std::trunc(panel.frame().width - f * Cw - A);
    const UiSize messageSize = Measure(message, L.messageFont, MW);
    const bool hasTitle = !title.empty();
    // Under a title the message is centred on it unless that would run into the picture. With the
    // title's middle at 183 and A = 130, a message 80 wide starts at 143, while one 180 wide would
    // start at 93 and is held at 130.
    const float mx = hasTitle ? std::max(A, header->center().x - messageSize.width / 2.0f) : A;
    const float my = hasTitle ? std::trunc(header->frame().y + header->frame().height + L.titleGap) : std::trunc(f * Ch);
    auto body = std::make_shared<UiLabel>(UiRect{mx, my, MW, messageSize.height});
    body->setNumberOfLines(0);
    body->setText(message);
    body->setBackgroundColor(UiColor::Clear());
    body->setTextColor(UiColor::White());
    body->setUserInteractionEnabled(false);
    body->setFont({kAppBundleFontFace, L.messageFont});
    panel.addSubview(body);
    box->m_messageTextView = body;
    // 7: the picture's frame, its aspect kept, level with the message's middle.
    const float pictureH = imageW > 0.0f ? std::trunc(imageH / imageW * V) : 0.0f;
    picture->setFrame({std::trunc(f * Cw), 0.0f, std::trunc(V), pictureH});
    picture->setCenter({picture->center().x, my + messageSize.height / 2.0f});
    // 8: tap to dismiss, or Yes and No.
    std::weak_ptr<AlertBox> weak = box;
    const auto accept = [weak] {
        if (auto b = weak.lock())
            b->acceptHandler();
    };
    float IH = 0.0f;
    if (messageType == kTapToDismiss) {
        panel.setTapAction(accept);
        // The weak reference means that a box closed before the time is up is not kept alive by
        // its timer, which then does nothing.
        UiScheduleTimer(kTouchLock, false, [weak] {
            if (auto b = weak.lock())
                b->delayTouchInput();
        });
    } else {
        std::shared_ptr<UiImage> buttonImage = UiImage::Named(g_layoutDelegate->getButtonPath());
        const float bw = buttonImage ? float(buttonImage->width) * L.buttonScale : 0.0f;
        const float bh = buttonImage ? float(buttonImage->height) * L.buttonScale : 0.0f;
        const float by = std::trunc(body->frame().y + body->frame().height + L.buttonGap);
        const int32_t hw = int32_t(header->frame().width);
        // The two buttons are centred at a quarter and three quarters of the title's width, in
        // whole units. For a width of 336 with Cw = 15 that is 99 and 267.
        const struct {
            const char* key;
            float centreX;
            bool accepts;
        } choices[] = {{"YesKey", Cw + float(hw / 4), true}, {"NoKey", Cw + float(3 * hw / 4), false}};
        for (const auto& choice : choices) {
            auto button = std::make_shared<UiButton>(UiRect{0.0f, by, bw, bh}, Localization::getStringWithKey(choice.key));
            button->setCenter({choice.centreX, by + bh / 2.0f});
            button->setBackgroundColor(UiColor::Clear());
            button->setBackgroundImage(buttonImage);
            button->setTextColor(UiColor::White());
            button->setFont({kAppBundleFontFace, L.buttonFont});
            button->setAdjustsFontSizeToFitWidth(true);
            button->setTextInsets({0.0f, L.inset, 0.0f, L.inset});
            if (choice.accepts)
                button->setTapAction(accept);
            else
                button->setTapAction([weak] {
                    if (auto b = weak.lock())
                        b->cancelHandler();
                });
            panel.addSubview(button);
            // Keyed by the localisation key rather than the caption, so lookups do not depend on
            // the language; boxes from createAlertWithParts use the option text instead.
            box->m_buttons[choice.key] = button;
        }
        IH = by + bh - Cw;
    }
    // 9: the panel over a dimming view.
    box->addSubview(box->m_mainView);
    auto overlay = std::make_shared<UiView>(UiRect{0.0f, 0.0f, SW, SH});
    overlay->setBackgroundColor(UiColor::Clear());
    overlay->setAlpha(0.75f);
    // Placed behind the panel, so taps on the panel reach the panel and the rest go to the
    // overlay.
    box->insertSubview(overlay, 0);
    box->m_overlay = overlay;
    panel.setBackgroundColor(UiColor::Clear());
    // 10: tap to dismiss on the surround and the close button too.
    if (messageType == kTapToDismiss) {
        overlay->setTapAction(accept);
        if (std::shared_ptr<UiImage> exit = UiImage::Named(g_layoutDelegate->getExitPath())) {
            const float ew = float(exit->width), eh = float(exit->height);
            auto close = std::make_shared<UiButton>(UiRect{panel.frame().width - ew / 2.0f, -eh / 2.0f, ew, eh}, "");
            close->setBackgroundImage(exit);
            close->setTapAction(accept);
            panel.addSubview(close);
            box->m_closeButton = close;
        }
        picture->setCenter({picture->center().x, body->center().y});
        // Measured from the panel's top, so it already includes the top border. On a phone without
        // a title one border is taken off again: a message from 15 to 75 with Ch = 15 gives 60. On
        // a tablet with a title one is added and the picture's bottom is the minimum: 200 + 20
        // against a picture ending at 230 gives 230.
        IH = body->frame().y + body->frame().height;
        if (tablet && hasTitle)
            IH = std::max(IH + Ch, picture->frame().maxY());
        else if (!tablet && !hasTitle)
            IH -= Ch;
    }
    // 11: the frame pieces, the panel centred on the screen.
    createbackground(box.get(), {C, IH}, images);
    // Replaces the provisional frame, now that IH is known, with the same extent the border pieces
    // were laid out for. The size must be set before the centre, which depends on it.
    panel.setFrame({0.0f, 0.0f, C + 2.0f * Cw, IH + 2.0f * Ch});
    panel.setCenter({SW / 2.0f, SH / 2.0f});
    // 12
    box->m_parent = parent ? parent : KeyRootView();
    pushAlert(box);
    // 13: touches wait for the half-second lock.
    if (messageType == kTapToDismiss) {
        panel.setUserInteractionEnabled(false);
        overlay->setUserInteractionEnabled(false);
    }
    return box;
}
