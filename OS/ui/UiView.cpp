/*
 * Implements the retained view tree, its controls, controllers and window, and routes touches
 * through them. Setters that change the picture store the value and raise one global paint
 * generation, which tells the painter that its last raster is out of date. A parent owns its
 * children through shared pointers while a child points back with a raw one, so each way of
 * detaching clears that back pointer. UiView::toSuperview is the one geometry map: hit testing
 * inverts it going down the tree and WindowToView chains it going up. The window remembers the
 * view hit when a touch begins and taps it if the touch ends inside.
 */
#include "OS/ui/UiView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <png.h>

#include "OS/OsDevice.h"
#include "OS/OsHostPaths.h"
#include "OS/ui/UiCanvas.h"
#include "OS/ui/UiFont.h"

namespace {

std::atomic<uint32_t> g_paintGeneration{1};
UiWindow* g_keyWindow = nullptr;

// The map from window points to a view's own points; false when some view on the way is singular.
bool WindowToView(const UiView& v, UiTransform& out)
{
    UiTransform toWindow;
    // Each turn applies the parent's map after what is gathered so far, so the result leads from
    // the view's points out to the window; it is inverted once at the end.
    for (const UiView* p = &v; p; p = p->superview())
        toWindow = p->toSuperview().after(toWindow);
    return toWindow.inverted(out);
}

// True for the root itself as well; false for null and for a view detached since.
bool InTree(const UiView* v, const UiView* root)
{
    for (; v; v = v->superview())
        if (v == root)
            return true;
    return false;
}

} // namespace

uint32_t UiPaintGeneration() { return g_paintGeneration.load(); }
void UiMarkDirty() { ++g_paintGeneration; }

// ---- Images ----

std::shared_ptr<UiImage> UiImage::FromFile(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return nullptr;
    // Asking for this format makes libpng convert whatever the file holds to four bytes a pixel
    // with straight alpha.
    png.format = PNG_FORMAT_RGBA;
    // Checked before the buffer is allocated. The largest accepted image, 8192 by 8192, takes 256
    // MiB.
    if (png.width == 0 || png.height == 0 || png.width > 8192 || png.height > 8192) {
        png_image_free(&png);
        return nullptr;
    }
    auto image = std::make_shared<UiImage>();
    image->width = int32_t(png.width);
    image->height = int32_t(png.height);
    image->rgba.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image->rgba.data(), 0, nullptr)) {
        png_image_free(&png);
        return nullptr;
    }
    return image;
}

std::shared_ptr<UiImage> UiImage::Named(const std::string& name)
{
    // Names are relative to the data folder. Two dots in a row are refused anywhere, even inside a
    // name such as a..b.
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/')
        return nullptr;
    std::string path = OsHostGetFolders().dataFolder + "/" + name;
    // `icon` becomes `icon.png`; a name that has a dot is used as it is.
    if (name.find('.') == std::string::npos)
        path += ".png";
    return FromFile(path);
}

std::shared_ptr<UiImage> UiImage::flippedVertically() const
{
    // The copy brings the size and the other fields along; each row is then overwritten from the
    // untouched source, so no swap buffer is needed.
    auto out = std::make_shared<UiImage>(*this);
    const size_t row = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(rgba.begin() + std::ptrdiff_t(size_t(height - 1 - y) * row), row,
                    out->rgba.begin() + std::ptrdiff_t(size_t(y) * row));
    return out;
}

// ---- Views ----

UiView::~UiView()
{
    // A child may live on through another shared pointer and must not keep the address of a
    // destroyed parent.
    for (auto& s : m_subviews)
        s->m_superview = nullptr;
}

void UiView::setFrame(const UiRect& f)
{
    // Setting the same frame again costs no repaint.
    if (f == m_frame)
        return;
    m_frame = f;
    UiMarkDirty();
}

// Keeps the size: centre (50, 40) with a 20 by 10 frame gives the origin (40, 35).
void UiView::setCenter(UiPoint c) { setFrame({c.x - m_frame.width * 0.5f, c.y - m_frame.height * 0.5f, m_frame.width, m_frame.height}); }

void UiView::setBackgroundColor(const UiColor& c)
{
    m_background = c;
    UiMarkDirty();
}

void UiView::setAlpha(float a)
{
    m_alpha = std::clamp(a, 0.0f, 1.0f);
    UiMarkDirty();
}

void UiView::setHidden(bool h)
{
    m_hidden = h;
    UiMarkDirty();
}

void UiView::setClipsToBounds(bool c)
{
    m_clips = c;
    UiMarkDirty();
}

void UiView::setTransform(const UiTransform& t)
{
    m_transform = t;
    UiMarkDirty();
}

void UiView::setMaskRect(const UiRect& r)
{
    m_mask = r;
    UiMarkDirty();
}

void UiView::setShowsGameFrame(bool s)
{
    m_showsGame = s;
    UiMarkDirty();
}

void UiView::addSubview(const std::shared_ptr<UiView>& v) { insertSubview(v, m_subviews.size()); }

void UiView::insertSubview(const std::shared_ptr<UiView>& v, size_t index)
{
    if (!v || v.get() == this)
        return;
    // The argument may refer to the very list entry that the removal erases, so a reference of its
    // own keeps the view alive.
    std::shared_ptr<UiView> keep = v;
    v->UiView::removeFromSuperview(); // a move, not a removal
    // Clamped after the removal, because a move within the same parent shortens the list first.
    // Appending A to [A, B, C] asks for index 3 and lands at 2, behind C.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + std::ptrdiff_t(index), keep);
    keep->m_superview = this;
    UiMarkDirty();
}

void UiView::bringSubviewToFront(UiView* v)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [v](const auto& s) { return s.get() == v; });
    if (it == m_subviews.end())
        return;
    // Copied out before the erase, which might otherwise drop the last reference. The end of the
    // list is the front: hitTest starts there.
    std::shared_ptr<UiView> keep = *it;
    m_subviews.erase(it);
    m_subviews.push_back(keep);
    UiMarkDirty();
}

void UiView::removeFromSuperview()
{
    UiView* parent = m_superview;
    if (!parent)
        return;
    m_superview = nullptr;
    auto& list = parent->m_subviews;
    // Hold this view while it leaves the list: the list may have held the last reference.
    std::shared_ptr<UiView> keep;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& s) { return s.get() == this; });
    if (it != list.end()) {
        keep = *it;
        list.erase(it);
    }
    UiMarkDirty();
}

void UiView::removeAllSubviews()
{
    std::vector<std::shared_ptr<UiView>> old;
    // Swapped out first, so this view already has no children while the old ones are being
    // released.
    old.swap(m_subviews);
    for (auto& s : old)
        s->m_superview = nullptr;
    UiMarkDirty();
}

// Looks at this view first, then depth first through the children in list order; with duplicate
// tags the first one met wins.
UiView* UiView::viewWithTag(int32_t tag)
{
    if (m_tag == tag)
        return this;
    for (auto& s : m_subviews)
        if (UiView* v = s->viewWithTag(tag))
            return v;
    return nullptr;
}

void UiView::setBoundsOrigin(UiPoint origin)
{
    m_boundsOrigin = origin;
    UiMarkDirty();
}

UiTransform UiView::toSuperview() const
{
    const UiPoint c = center();
    const UiPoint o = m_superview ? m_superview->m_boundsOrigin : UiPoint{};
    // Read from the bottom up: move the middle of the view to zero, apply the transform there,
    // then move to the centre in the superview, less its bounds origin. For frame (10, 20, 100,
    // 50) scaled by 2, the corner (0, 0) goes to (-50, -25), then (-100, -50), then (-40, -5).
    return UiTransform::Translation(c.x - o.x, c.y - o.y)
        .after(m_transform)
        .after(UiTransform::Translation(-m_frame.width * 0.5f, -m_frame.height * 0.5f));
}

UiView* UiView::hitTest(UiPoint p)
{
    // The point is in this view's own points. Failing here rules out the whole subtree, including
    // children that stick out of the bounds.
    if (m_hidden || m_alpha < 0.01f || !m_interaction || !bounds().contains(p))
        return nullptr;
    // Back to front through the list, so the topmost of overlapping siblings gets the touch.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        UiTransform inv;
        // A singular map, such as a scale of 0, leaves the child no area to hit.
        if (!(*it)->toSuperview().inverted(inv))
            continue;
        if (UiView* hit = (*it)->hitTest(inv.apply(p)))
            return hit;
    }
    return this;
}

bool UiView::performTap()
{
    // The nearest view with an action, going up from this one, takes the tap; the ancestors beyond
    // it are not asked.
    for (UiView* v = this; v; v = v->m_superview)
        if (v->m_tap) {
            auto action = v->m_tap; // the action may remove the view
            action();
            return true;
        }
    return false;
}

void UiView::paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity)
{
    if (m_background.a > 0.0f)
        canvas.fillRect(bounds(), toPixels, m_background, opacity);
}

// ---- Label, image view, button, text field ----

void UiLabel::setText(const std::string& t)
{
    m_text = t;
    UiMarkDirty();
}

void UiLabel::setFontSize(float s)
{
    m_fontSize = s;
    UiMarkDirty();
}

void UiLabel::setFont(const UiFontSpec& font)
{
    m_face = font.face;
    m_fontSize = font.pointSize;
    UiMarkDirty();
}

void UiLabel::setTextColor(const UiColor& c)
{
    m_textColor = c;
    UiMarkDirty();
}

void UiLabel::setAlignment(UiTextAlignment a)
{
    m_alignment = a;
    UiMarkDirty();
}

void UiLabel::setNumberOfLines(int32_t n)
{
    m_lines = n;
    UiMarkDirty();
}

void UiLabel::paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity)
{
    UiView::paintContent(canvas, toPixels, opacity);
    paintText(canvas, toPixels, opacity);
}

void UiLabel::setTextInsets(const UiEdgeInsets& insets)
{
    m_textInsets = insets;
    UiMarkDirty();
}

void UiLabel::setAdjustsFontSizeToFitWidth(bool shrink)
{
    m_shrinkToFit = shrink;
    UiMarkDirty();
}

UiSize UiLabel::sizeThatFits() const
{
    UiFont* font = UiFont::Get(m_fontSize, m_face);
    if (!font || m_text.empty())
        return {};
    // One line means no width limit, so the text is measured against a width no real text reaches.
    // Explicit line breaks still split it.
    return font->measure(m_text, m_lines == 1 ? 1e9f : frame().width);
}

void UiLabel::sizeToFit()
{
    const UiSize size = sizeThatFits();
    setFrame({frame().x, frame().y, size.width, size.height});
}

void UiLabel::paintText(UiCanvas& canvas, const UiTransform& toPixels, float opacity)
{
    paintText(canvas, toPixels, opacity, m_text, m_textColor);
}

void UiLabel::paintText(UiCanvas& canvas, const UiTransform& toPixels, float opacity, const std::string& str,
                        const UiColor& color)
{
    UiFont* font = UiFont::Get(m_fontSize, m_face);
    if (!font || str.empty())
        return;
    const float areaW = frame().width - m_textInsets.left - m_textInsets.right;
    const float areaH = frame().height - m_textInsets.top - m_textInsets.bottom;
    std::vector<UiFont::Line> lines = font->wrap(str, m_lines == 1 ? 1e9f : areaW);
    // Zero or less means no limit; lines past the limit are dropped, not shortened with a mark.
    if (m_lines > 0 && lines.size() > size_t(m_lines))
        lines.resize(size_t(m_lines));
    if (m_shrinkToFit && areaW > 0.0f) {
        float widest = 0.0f;
        for (const UiFont::Line& l : lines)
            widest = std::max(widest, l.width);
        // 17 points with a widest line of 130 in an area of 100 gives 13.07, floored to 13. The
        // size never goes below 1 point.
        if (widest > areaW)
            if (UiFont* smaller = UiFont::Get(std::max(1.0f, std::floor(m_fontSize * areaW / widest)), m_face)) {
                font = smaller;
                // The lines carry widths and breaks of the larger font, so they are computed again
                // and cut to the limit again.
                lines = font->wrap(str, m_lines == 1 ? 1e9f : areaW);
                if (m_lines > 0 && lines.size() > size_t(m_lines))
                    lines.resize(size_t(m_lines));
            }
    }
    // Centred vertically in the text area, as a label is.
    float y = m_textInsets.top + (areaH - float(lines.size()) * font->lineHeight()) * 0.5f;
    for (const UiFont::Line& l : lines) {
        // Only centring shifts a line; every other alignment value starts at the left inset.
        float x = m_textInsets.left;
        if (m_alignment == UiTextAlignment::Center)
            x += (areaW - l.width) * 0.5f;
        // Text is placed by its baseline, which lies one ascent below the top of the line.
        canvas.drawText(*font, str.data() + l.begin, l.end - l.begin, {x, y + font->ascent()}, toPixels,
                        color, opacity);
        y += font->lineHeight();
    }
}

UiImageView::UiImageView(std::shared_ptr<UiImage> image) : m_image(std::move(image))
{
    // One image pixel counts as one point here.
    if (m_image)
        setFrame({0.0f, 0.0f, float(m_image->width), float(m_image->height)});
}

void UiImageView::setImage(std::shared_ptr<UiImage> image)
{
    m_image = std::move(image);
    UiMarkDirty();
}

void UiImageView::paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity)
{
    UiView::paintContent(canvas, toPixels, opacity);
    if (m_image)
        canvas.drawImage(*m_image, bounds(), toPixels, opacity);
}

UiButton::UiButton(const UiRect& frame, const std::string& title) : UiLabel(frame)
{
    setText(title);
    setAlignment(UiTextAlignment::Center);
}

void UiButton::paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity)
{
    // Painted from back to front: background colour, background image, image, then the title on
    // top.
    UiView::paintContent(canvas, toPixels, opacity);
    if (m_backgroundImage)
        canvas.drawImage(*m_backgroundImage, bounds(), toPixels, opacity);
    if (m_image)
        canvas.drawImage(*m_image, bounds(), toPixels, opacity);
    paintText(canvas, toPixels, opacity);
}

namespace {

// At most one field has the focus in the whole process. The pointer does not own the field, so its
// destructor clears it.
UiTextField* g_firstResponder = nullptr;

} // namespace

UiTextField::UiTextField(const UiRect& frame) : UiLabel(frame)
{
    setTapAction([this] { becomeFirstResponder(); });
}

UiTextField::~UiTextField()
{
    if (g_firstResponder == this)
        g_firstResponder = nullptr;
}

UiTextField* UiTextField::firstResponder() { return g_firstResponder; }

UiTextField* UiTextField::firstResponderOnScreen()
{
    UiWindow* window = UiWindow::KeyWindow();
    if (!g_firstResponder || !window)
        return nullptr;
    const UiView* v = g_firstResponder;
    // Walks up to the topmost view and gives up at a hidden one on the way. A field whose tree
    // does not end in the key window's root gives null.
    for (; v->superview(); v = v->superview())
        if (v->hidden())
            return nullptr;
    return v == window->rootView() ? g_firstResponder : nullptr;
}

void UiTextField::becomeFirstResponder()
{
    if (m_editing || !m_enabled)
        return;
    // The old field resigns first, so its delegate hears the end of editing before the new one
    // hears the beginning.
    if (g_firstResponder)
        g_firstResponder->resignFirstResponder();
    m_editing = true;
    g_firstResponder = this;
    if (m_delegate)
        m_delegate->textFieldDidBeginEditing(this);
}

void UiTextField::resignFirstResponder()
{
    if (!m_editing)
        return;
    // State is cleared before the delegate call, so resigning again from inside it returns at
    // once.
    m_editing = false;
    if (g_firstResponder == this)
        g_firstResponder = nullptr;
    if (m_delegate)
        m_delegate->textFieldDidEndEditing(this);
}

bool UiTextField::returnKey() { return m_delegate ? m_delegate->textFieldShouldReturn(this) : true; }

void UiTextField::insertText(const std::string& utf8)
{
    if (!m_editing)
        return;
    // Text goes in at the end only. The delegate gets the range as a byte offset and length, here
    // the text size and 0, and can refuse.
    if (m_delegate && !m_delegate->textFieldShouldChangeCharacters(this, text().size(), 0, utf8))
        return;
    setText(text() + utf8);
}

void UiTextField::deleteBackward()
{
    if (!m_editing || text().empty())
        return;
    std::string t = text();
    size_t n = t.size() - 1;
    // Steps back over UTF-8 continuation bytes to delete a whole code point. For `a` followed by a
    // three-byte character, n goes from 3 to 1 and three bytes are removed.
    while (n > 0 && (static_cast<uint8_t>(t[n]) & 0xC0) == 0x80)
        --n;
    if (m_delegate && !m_delegate->textFieldShouldChangeCharacters(this, n, t.size() - n, std::string()))
        return;
    t.resize(n);
    setText(t);
}

void UiTextField::setPlaceholder(const std::string& p)
{
    m_placeholder = p;
    UiMarkDirty();
}

void UiTextField::LayoutMargins()
{
    UiEdgeInsets insets = textInsets();
    // A side view reserves its width only when its mode is 3; otherwise the inset becomes 0. Top
    // and bottom insets stay as they were.
    insets.left = m_leftView && m_leftMode == 3 ? m_leftView->frame().width : 0.0f;
    insets.right = m_rightView && m_rightMode == 3 ? m_rightView->frame().width : 0.0f;
    setTextInsets(insets);
}

void UiTextField::paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity)
{
    if (m_secure && !text().empty()) {
        std::string bullets;
        // Counts every byte that is not a continuation byte, so a two-byte letter shows one
        // bullet, not two.
        for (char c : text())
            if ((static_cast<uint8_t>(c) & 0xC0) != 0x80)
                bullets += "\xE2\x80\xA2";
        UiView::paintContent(canvas, toPixels, opacity);
        paintText(canvas, toPixels, opacity, bullets, textColor());
        return;
    }
    if (!text().empty() || m_placeholder.empty()) {
        UiLabel::paintContent(canvas, toPixels, opacity);
        return;
    }
    UiView::paintContent(canvas, toPixels, opacity);
    paintText(canvas, toPixels, opacity, m_placeholder, UiColor{0.7f, 0.7f, 0.7f, 1.0f});
}

void UiMaskedView::setMaskImage(std::shared_ptr<UiImage> mask)
{
    m_maskImage = std::move(mask);
    UiMarkDirty();
}

void UiMaskedView::paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity)
{
    if (!m_maskImage) {
        UiView::paintContent(canvas, toPixels, opacity);
        return;
    }
    // The mask limits just the background fill below and is cleared before returning, so it does
    // not affect what is drawn next.
    canvas.clipToMask(*m_maskImage, bounds(), toPixels, UiMaskSource::Alpha);
    UiView::paintContent(canvas, toPixels, opacity);
    canvas.clearClipMask();
}

void UiPickerView::selectRow(int32_t row, int32_t component, bool)
{
    // Only component 0 has a stored selection; a row for another component is ignored.
    if (component == 0)
        m_selected = row;
    UiMarkDirty();
}

// Unlike selectRow, this reports to the delegate, after the new row has been stored.
void UiPickerView::chooseRow(int32_t row)
{
    m_selected = row;
    UiMarkDirty();
    if (m_delegate)
        m_delegate->pickerViewDidSelectRow(this, row, 0);
}

// ---- Controllers ----

const std::shared_ptr<UiView>& UiViewController::view()
{
    // Loaded on first use. A loadView override that sets nothing gets a plain view, and m_view is
    // set before viewDidLoad, so view() can be called from there without loading again.
    if (!m_view) {
        loadView();
        if (!m_view)
            m_view = std::make_shared<UiView>(UiKeyWindowBounds());
        viewDidLoad();
    }
    return m_view;
}

void UiViewController::loadView() { m_view = std::make_shared<UiView>(UiKeyWindowBounds()); }

void UiViewController::resignFirstResponder()
{
    // Asking view() here would load a view just to end editing in it.
    if (!m_view)
        return;
    std::vector<UiView*> todo{m_view.get()};
    while (!todo.empty()) {
        UiView* v = todo.back();
        todo.pop_back();
        v->endEditing();
        for (auto& s : v->subviews())
            todo.push_back(s.get());
    }
}

UiNavigationController::UiNavigationController(std::shared_ptr<UiViewController> root)
{
    if (root) {
        root->m_navigation = this;
        m_stack.push_back(std::move(root));
    }
}

UiNavigationController::~UiNavigationController()
{
    for (auto& vc : m_stack)
        vc->m_navigation = nullptr;
}

void UiNavigationController::loadView()
{
    // The container must be in place first: showTop does nothing until the view is loaded.
    setView(std::make_shared<UiView>(UiKeyWindowBounds()));
    showTop();
}

bool UiNavigationController::contains(const UiViewController* vc) const
{
    return std::any_of(m_stack.begin(), m_stack.end(), [vc](const auto& s) { return s.get() == vc; });
}

void UiNavigationController::showTop()
{
    // Before loading, pushes only change the stack; loadView then shows whatever is on top.
    if (!isViewLoaded())
        return;
    UiView& container = *view();
    container.removeAllSubviews();
    if (m_stack.empty())
        return;
    const std::shared_ptr<UiView>& top = m_stack.back()->view();
    // A view loaded while there was no key window has an empty frame; it fills the container,
    // while a view with a size keeps it.
    if (top->frame().width <= 0.0f || top->frame().height <= 0.0f)
        top->setFrame(container.bounds());
    container.addSubview(top);
}

void UiNavigationController::pushViewController(const std::shared_ptr<UiViewController>& vc)
{
    // A controller can be on the stack once; pushing it again changes nothing.
    if (!vc || contains(vc.get()))
        return;
    UiViewController* old = topViewController();
    vc->m_navigation = this;
    m_stack.push_back(vc);
    showTop();
    // Both callbacks come after the views are exchanged, first for the one that left, then for the
    // new top. The very first push has no old controller to tell.
    if (old)
        old->viewDidDisappear();
    vc->viewDidAppear();
}

std::shared_ptr<UiViewController> UiNavigationController::popViewController()
{
    // The last controller stays, so null means nothing was popped and back() below has an element.
    if (m_stack.size() <= 1)
        return nullptr;
    // Holds the controller through the callbacks after the stack has let go of it, and hands it to
    // the caller.
    std::shared_ptr<UiViewController> top = m_stack.back();
    m_stack.pop_back();
    top->m_navigation = nullptr;
    if (top->isViewLoaded())
        top->view()->removeFromSuperview();
    showTop();
    top->viewDidDisappear();
    m_stack.back()->viewDidAppear();
    return top;
}

void UiNavigationController::popToRootViewController()
{
    // Each step is a full pop with its callbacks: from a stack of four, three pops run and the
    // ones in between appear briefly.
    while (m_stack.size() > 1)
        popViewController();
}

// ---- Window ----

UiWindow::UiWindow(const UiRect& bounds) : m_root(std::make_shared<UiView>(bounds)) {}

UiWindow::~UiWindow()
{
    if (g_keyWindow == this)
        g_keyWindow = nullptr;
}

UiWindow* UiWindow::KeyWindow() { return g_keyWindow; }

void UiWindow::makeKeyAndVisible() { g_keyWindow = this; }

void UiWindow::setBounds(const UiRect& b)
{
    m_root->setFrame(b);
    // The controller's view is a child of the root view, so it takes the root's bounds rather than
    // its frame.
    if (m_rootController)
        m_rootController->view()->setFrame(m_root->bounds());
}

UiRect UiWindow::statusBarFrame() const
{
    if (statusBarHidden)
        return {};
    return {0.0f, 0.0f, bounds().width, 20.0f};
}

void UiWindow::setRootViewController(std::shared_ptr<UiViewController> vc)
{
    // The loaded check avoids building the outgoing controller's view only to remove it.
    if (m_rootController && m_rootController->isViewLoaded())
        m_rootController->view()->removeFromSuperview();
    m_rootController = std::move(vc);
    if (m_rootController) {
        const std::shared_ptr<UiView>& v = m_rootController->view();
        v->setFrame(m_root->bounds());
        m_root->addSubview(v);
    }
}

bool UiWindow::touchBegan(UiPoint p)
{
    UiView* hit = m_root->hitTest(p);
    // Touches on the bare root or on a view that shows the game frame are not taken, and the
    // result tells the caller so.
    m_touchTaken = hit && hit != m_root.get() && !hit->showsGameFrame();
    // Held weakly, so a view dropped during the touch can go away and is then not tapped.
    m_touchView = m_touchTaken ? hit->weak_from_this() : std::weak_ptr<UiView>();
    return m_touchTaken;
}

bool UiWindow::touchEnded(UiPoint p)
{
    const bool taken = m_touchTaken;
    // The touch state is cleared before any tap action runs, since an action may change the tree
    // or the window.
    m_touchTaken = false;
    std::shared_ptr<UiView> v = m_touchView.lock();
    m_touchView.reset();
    // The answer matches the one touchBegan gave even when the view is gone or detached, so begin
    // and end of a touch are treated alike.
    if (!taken || !v || !InTree(v.get(), m_root.get()))
        return taken;
    UiTransform inv;
    // Uses the geometry of this moment, so a view that moved away from under the finger gets no
    // tap.
    if (WindowToView(*v, inv) && v->bounds().contains(inv.apply(p)))
        v->performTap();
    return true;
}

UiRect UiKeyWindowBounds() { return g_keyWindow ? g_keyWindow->bounds() : UiRect{}; }

UiActivityIndicator::UiActivityIndicator(bool large)
    : UiView(UiRect{0.0f, 0.0f, large ? 37.0f : 20.0f, large ? 37.0f : 20.0f})
{
}

void UiActivityIndicator::startAnimating()
{
    m_animating = true;
    UiMarkDirty();
}

void UiActivityIndicator::stopAnimating()
{
    m_animating = false;
    UiMarkDirty();
}

void UiActivityIndicator::paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity)
{
    UiView::paintContent(canvas, toPixels, opacity);
    if (!m_animating)
        return;
    // Twelve spokes round the centre, fading behind the leading one.
    const float r = frame().width * 0.5f, dot = std::max(2.0f, r * 0.2f);
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) * float(M_PI) / 6.0f;
        // Spoke 0 is at the top and the rest follow clockwise, as y grows downwards. At width 20,
        // r is 10 and dot is 2, so spoke 3 is centred at (18, 10) with its corner at (17, 9).
        // Opacity rises from 0.3 at spoke 0 to 1 at spoke 11.
        const UiRect spot{r + std::sin(a) * (r - dot) - dot * 0.5f, r - std::cos(a) * (r - dot) - dot * 0.5f, dot, dot};
        canvas.fillRect(spot, toPixels, {1.0f, 1.0f, 1.0f, 0.3f + 0.7f * float(i) / 11.0f}, opacity);
    }
}

namespace {
std::atomic<double> g_screenScale{1.0};
}

UiRect UiMainScreenBounds() { return UiKeyWindowBounds(); }

double UiMainScreenScale() { return g_screenScale.load(); }

// Zero, negative and NaN scales all become 1.
void UiSetMainScreenScale(double scale) { g_screenScale.store(scale > 0.0 ? scale : 1.0); }

int32_t UiUserInterfaceIdiom() { return OsDeviceIsPhone() ? 0 : 1; }
