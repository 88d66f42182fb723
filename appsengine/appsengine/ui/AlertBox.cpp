#include "appsengine/appsengine/ui/AlertBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>

#include "OS/OsDevice.h"
#include "OS/OsLog.h"
#include "OS/ui/UiFont.h"
#include "appsengine/AppsEngine.h"
#include "appsengine/appsengine/audio/ZVAudio.h"

namespace {

AlertBoxLayoutDelegate* g_layoutDelegate = nullptr;
std::shared_ptr<AlertBox> g_current;
// Created the first time a box has to wait; cleanUp releases it.
std::unique_ptr<std::deque<std::shared_ptr<AlertBox>>> g_pending;

bool Tablet() { return OsDeviceIsPhone() == 0; }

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
    OsLogFormat("*** Assertion failure in %s (%p), %s:%d: %s", method, box, __FILE__, line, description);
}

UiSize Measure(const std::string& text, float pointSize, float width)
{
    UiFont* font = UiFont::Get(pointSize);
    if (!font || text.empty())
        return {};
    return font->measure(text, width);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The image as shown with an orientation value: 2 turned left, 3 turned right, 5 mirrored down (upside down),
// 7 mirrored right (turned right, then upside down). Others: unchanged.
std::shared_ptr<UiImage> Oriented(const UiImage& in, int orientation)
{
    auto out = std::make_shared<UiImage>();
    const bool turned = orientation == 2 || orientation == 3 || orientation == 7;
    out->width = turned ? in.height : in.width;
    out->height = turned ? in.width : in.height;
    out->rgba.resize(size_t(out->width) * size_t(out->height) * 4);
    for (int32_t y = 0; y < out->height; ++y)
        for (int32_t x = 0; x < out->width; ++x) {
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
            const size_t from = (size_t(sy) * size_t(in.width) + size_t(sx)) * 4;
            std::copy_n(in.rgba.begin() + std::ptrdiff_t(from), 4,
                        out->rgba.begin() + std::ptrdiff_t((size_t(y) * size_t(out->width) + size_t(x)) * 4));
        }
    return out;
}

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

std::vector<AlertBox*> AlertBox::pendingAlertBoxes()
{
    std::vector<AlertBox*> out;
    if (g_pending)
        for (const auto& b : *g_pending)
            out.push_back(b.get());
    return out;
}

void AlertBox::show()
{
    if (!m_parent)
        return;
    m_parent->addSubview(shared_from_this());
    m_parent->bringSubviewToFront(this);
}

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
    if (box->isDuplicateOf(*g_current))
        return;
    for (const auto& p : *g_pending)
        if (box->isDuplicateOf(*p))
            return;
    g_pending->push_back(box);
}

void AlertBox::popAlert()
{
    if (g_pending && !g_pending->empty()) {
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
    if (g_pending)
        g_pending->clear();
    if (std::shared_ptr<AlertBox> current = g_current) {
        current->UiView::removeFromSuperview();
        g_current.reset();
    }
}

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
    const float across = std::max(f.width, f.height), down = std::min(f.width, f.height);
    UiRect box = g_current->frame();
    box.x = (across - box.width) / 2.0f;
    box.y = (down - box.height) / 2.0f;
    g_current->setFrame(box);
}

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
    std::shared_ptr<AlertBox> keep = std::static_pointer_cast<AlertBox>(shared_from_this());
    UiView::removeFromSuperview();
    if (g_current.get() == this) {
        popAlert();
        return;
    }
    // Not on screen: only leaves the waiting list.
    if (g_pending)
        g_pending->erase(std::remove(g_pending->begin(), g_pending->end(), keep), g_pending->end());
}

void AlertBox::playClick(bool askDelegate)
{
    if (askDelegate && m_delegate && m_delegate->answersAlertPlayAudio()) {
        m_delegate->alertPlayAudio(this);
        return;
    }
    if (ZVAudio* player = AudioManager::instance().getFreeInstance())
        player->playSoundInSeqence("FRONT_END", "NAV_UP");
}

void AlertBox::acceptHandler()
{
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

void AlertBox::alertMulti(int32_t senderTag)
{
    auto keep = shared_from_this();
    playClick(false);
    if (m_delegate && m_delegate->answersAlertMulti())
        m_delegate->alertMulti(this, senderTag);
    removeFromSuperview();
}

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
    const bool hasOptions = messageType == kAcceptCancel || messageType == kSingleButton;
    const Layout& layout = CurrentLayout();
    float longer = 0.0f;
    if (UiWindow* window = UiWindow::KeyWindow())
        longer = std::max(window->bounds().width, window->bounds().height);
    const float limit = longer - layout.margin;
    const float tw = Measure(title, layout.messageFont, limit).width;
    const float width = std::max(tw, layout.minWidth);
    if (!g_layoutDelegate) {
        AssertionFailure("createAcceptCancelAlertBox", nullptr, __LINE__, "Layout delegate is NULL");
        return nullptr;
    }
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
    const std::vector<std::shared_ptr<UiImage>> images{
        fill,  corner, edge, Oriented(*corner, 3), Oriented(*edge, 2), Oriented(*edge, 7), Oriented(*corner, 5),
        Oriented(*edge, 5), Oriented(*corner, 7)};
    // 2: the screen extent.
    UiWindow* window = UiWindow::KeyWindow();
    if (!parent && !window) {
        AssertionFailure(method, box.get(), __LINE__, "view is null when creating alert");
        return nullptr;
    }
    const UiRect screen = parent ? parent->bounds() : window->bounds();
    const Layout& layout = CurrentLayout();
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
    const float th = titleSize.height;
    if (!title.empty()) {
        auto header = std::make_shared<UiLabel>(UiRect{Cw, Ch, titleSize.width, th});
        header->setText(title);
        header->setTextColor(titleColour);
        header->setFontSize(layout.titleFont);
        header->setAlignment(alignment);
        header->setNumberOfLines(0);
        panel.addSubview(header);
        box->m_headerLabel = header;
    }
    // 6-7: the message, fitted to its text plus the padding.
    const float messageX = box->m_headerLabel ? box->m_headerLabel->frame().x : Cw;
    const float messageY = box->m_headerLabel ? Ch + th : Ch;
    auto body = std::make_shared<UiLabel>(UiRect{messageX, messageY, W, H});
    body->setNumberOfLines(0);
    body->setText(message);
    body->setTextColor(messageColour);
    body->setFontSize(layout.messageFont);
    body->setAlignment(alignment);
    body->setUserInteractionEnabled(false);
    panel.addSubview(body);
    box->m_messageTextView = body;
    const float msgH = Measure(message, layout.messageFont, W).height + layout.padding;
    body->setFrame({messageX, messageY, W, msgH});
    if (box->m_headerLabel) {
        UiRect f = box->m_headerLabel->frame();
        f.width = W;
        box->m_headerLabel->setFrame(f);
    }
    // 8: buttons or spinner.
    float extra = 0.0f;
    std::weak_ptr<AlertBox> weak = box;
    if (options) {
        std::shared_ptr<UiImage> buttonImage = UiImage::Named(g_layoutDelegate->getButtonPath());
        const float bw = buttonImage ? float(buttonImage->width) * layout.buttonScale : 0.0f;
        const float bh = buttonImage ? float(buttonImage->height) * layout.buttonScale : 0.0f;
        const int32_t spacing = int32_t(W + 2.0f * Cw) / int32_t(options->size() + 1);
        for (size_t i = 0; i < options->size(); ++i) {
            const int32_t k = int32_t(i) + 1;
            auto button = std::make_shared<UiButton>(UiRect{0.0f, messageY + msgH + layout.gap, bw, bh},
                                                     Upper((*options)[i]));
            button->setCenter({float(k * spacing), messageY + msgH + layout.gap + bh * 0.5f});
            button->setImage(buttonImage);
            button->setTag(k);
            button->setTextColor(UiColor::White());
            button->setFontSize(layout.buttonFont);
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
                if (k > 1)
                    AssertionFailure(method, box.get(), __LINE__, "NTALERT boxes should only have one button");
                button->setTapAction([weak] {
                    if (auto b = weak.lock())
                        b->acceptHandler();
                });
                break;
            case kTapToDismiss:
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
            box->m_buttons[(*options)[i]] = button;
        }
        extra = buttonImage ? std::trunc(float(buttonImage->height)) : 0.0f;
    } else if (messageType == kTapToDismiss) {
        panel.setTapAction([weak] {
            if (auto b = weak.lock())
                b->acceptHandler();
        });
    }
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
    const int32_t TW = int32_t(W + 2.0f * Cw), TH = int32_t(2.0f * Ch + IH);
    const int32_t SWi = int32_t(screen.width), SHi = int32_t(screen.height);
    panel.setFrame({float((SWi - TW) / 2), float((SHi - TH) / 2), float(TW), float(TH)});
    box->setFrame({0.0f, 0.0f, float(SWi), float(SHi)});
    box->insertSubview(box->m_mainView, 0);
    // 10
    createbackground(box.get(), {W, IH}, images);
    // 11: the veil over the whole screen, or a box the size of the panel.
    if (fullScreenOverlay) {
        auto veil = std::make_shared<UiView>(
            UiRect{-float(SWi), -float(SHi), 3.0f * float(SWi), 3.0f * float(SHi)});
        veil->setUserInteractionEnabled(false);
        veil->setBackgroundColor(overlayColour);
        box->insertSubview(veil, 0);
        box->m_overlay = veil;
        if (messageType == kTapToDismiss) {
            veil->setTapAction([weak] {
                if (auto b = weak.lock())
                    b->acceptHandler();
            });
            veil->setUserInteractionEnabled(true);
            if (std::shared_ptr<UiImage> exit = UiImage::Named(g_layoutDelegate->getExitPath())) {
                const float ew = float(exit->width), eh = float(exit->height);
                auto close = std::make_shared<UiButton>(UiRect{float(TW) - ew / 2.0f, -eh / 2.0f, ew, eh}, "");
                close->setImage(exit);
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
        box->setFrame({frame.x, frame.y, bw, bh});
        panel.setFrame({0.0f, 0.0f, bw, bh});
    }
    // 12-13
    box->m_parent = parent ? parent : KeyRootView();
    pushAlert(box);
    recentreCurrentAlertBox();
    return box;
}

void AlertBox::createbackground(AlertBox* box, UiSize size, const std::vector<std::shared_ptr<UiImage>>& images)
{
    if (!box || !box->m_mainView || images.size() < 9)
        return;
    const float w = size.width, h = size.height;
    const float Cw = float(images[1]->width), Ch = float(images[1]->height);
    const float Eh = float(images[2]->height), Lw = float(images[4]->width);
    const UiRect rects[9] = {{Cw, Ch, w, h},          {0.0f, 0.0f, Cw, Ch},     {Cw, 0.0f, w, Eh},
                             {Cw + w, 0.0f, Cw, Ch},  {0.0f, Ch, Lw, h},        {Cw + w, Ch, Cw, h},
                             {0.0f, Ch + h, Cw, Ch},  {Cw, Ch + h, w, Eh},      {Cw + w, Ch + h, Cw, Ch}};
    std::vector<std::shared_ptr<UiImageView>> pieces;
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
