/*
 * Turns touches, offsets and row data into the state of a slider, a scroll view and a table. The
 * slider holds a value, changed at once, and a shown value that may trail it during an animation;
 * the thumb's place and the painting follow the shown one. A tracked touch passes through the
 * value setter and then to the registered actions. The table stacks its rows below the header on a
 * reload.
 */
#include "OS/ui/UiControls.h"

#include <algorithm>

#include "OS/ui/UiCanvas.h"
#include "OS/ui/UiRunLoop.h"

// ---- Slider ----

void UiSlider::setValue(float v)
{
    m_value = std::clamp(v, m_min, m_max);
    ++m_animation; // a running animation stops where it is overtaken
    m_shown = m_value;
    UiMarkDirty();
    layoutSubviews();
}

void UiSlider::setValue(float v, double duration)
{
    m_value = std::clamp(v, m_min, m_max);
    // Every later setValue raises the counter, so an older callback finds its id outdated and does
    // nothing.
    const uint32_t id = ++m_animation;
    // Starting from the shown value avoids a jump: retargeted to 0 while showing 0.3, the thumb
    // runs on from 0.3.
    const float from = m_shown, to = m_value;
    std::weak_ptr<UiView> weak = weak_from_this();
    UiAnimate(duration, [this, weak, id, from, to](float t) {
        // The weak pointer must be tested first, because reading m_animation needs a living
        // slider.
        if (weak.expired() || id != m_animation)
            return;
        m_shown = from + (to - from) * t;
        UiMarkDirty();
        layoutSubviews();
    });
}

void UiSlider::setMinimumTrackImage(std::shared_ptr<UiImage> image)
{
    m_minTrack = std::move(image);
    UiMarkDirty();
}

void UiSlider::setMaximumTrackImage(std::shared_ptr<UiImage> image)
{
    m_maxTrack = std::move(image);
    UiMarkDirty();
}

void UiSlider::setThumbImage(std::shared_ptr<UiImage> image)
{
    m_thumb = std::move(image);
    UiMarkDirty();
    layoutSubviews();
}

UiRect UiSlider::thumbRect() const
{
    const float tw = m_thumb ? float(m_thumb->width) : 0.0f, th = m_thumb ? float(m_thumb->height) : 0.0f;
    const float span = m_max - m_min;
    const float t = span > 0.0f ? (m_shown - m_min) / span : 0.0f;
    // The thumb travels the width less its own, so it stays inside: 200 wide with a 20 wide thumb
    // at t 0.5 starts at x 90.
    return {(frame().width - tw) * t, (frame().height - th) * 0.5f, tw, th};
}

float UiSlider::ValueAt(float x) const
{
    const float tw = m_thumb ? float(m_thumb->width) : 0.0f;
    const float travel = frame().width - tw;
    // Inverse of thumbRect, with x as the thumb's centre: in the same 200 wide slider x 100 gives
    // (100 - 10) / 180 = 0.5, and x 5 clamps to 0.
    const float t = travel > 0.0f ? std::clamp((x - tw * 0.5f) / travel, 0.0f, 1.0f) : 0.0f;
    return m_min + (m_max - m_min) * t;
}

void UiSlider::addAction(int32_t events, std::function<void()> action)
{
    m_actions.emplace_back(events, std::move(action));
}

void UiSlider::sendActionsForControlEvents(int32_t events)
{
    // An action may drop the last outside owner or add further actions; the kept pointer and the
    // copied list let the loop finish either way.
    std::shared_ptr<UiView> keep = shared_from_this();
    const auto actions = m_actions;
    for (const auto& [mask, action] : actions)
        if ((mask & events) != 0 && action)
            action();
}

void UiSlider::touchesBegan(const std::vector<UiPoint>& touches, const void*)
{
    if (touches.empty())
        return;
    const UiRect thumb = thumbRect();
    m_tracking = thumb.contains(touches.front());
}

void UiSlider::touchesMoved(const std::vector<UiPoint>& touches, const void*)
{
    if (!m_tracking || touches.empty())
        return;
    const float before = m_value;
    setValue(ValueAt(touches.front().x));
    // Compared after clamping, so dragging on past an end sends nothing more.
    if (m_continuous && m_value != before)
        sendActionsForControlEvents(kUiControlEventValueChanged);
}

void UiSlider::touchesEnded(const std::vector<UiPoint>& touches, const void* event)
{
    if (!m_tracking)
        return;
    // Cleared before the hook, so actions sent from there already see the tracking ended.
    m_tracking = false;
    endTrackingWithTouch(touches.empty() ? UiPoint{} : touches.front(), event);
}

void UiSlider::endTrackingWithTouch(UiPoint, const void*)
{
    if (!m_continuous)
        sendActionsForControlEvents(kUiControlEventValueChanged);
}

void UiSlider::paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity)
{
    UiView::paintContent(canvas, toPixels, opacity);
    const UiRect thumb = thumbRect();
    const float split = thumb.x + thumb.width * 0.5f, h = frame().height;
    if (m_minTrack && split > 0.0f)
        canvas.drawImage(*m_minTrack, {0.0f, 0.0f, split, h}, toPixels, opacity);
    if (m_maxTrack && frame().width > split)
        canvas.drawImage(*m_maxTrack, {split, 0.0f, frame().width - split, h}, toPixels, opacity);
    if (m_thumb)
        canvas.drawImage(*m_thumb, thumb, toPixels, opacity);
}

// ---- Scroll view and table ----

void UiScrollView::setContentOffset(UiPoint offset)
{
    setBoundsOrigin(offset);
    scrollViewDidScroll(this);
}

void UiScrollView::dragTo(UiPoint offset)
{
    m_dragging = true;
    setContentOffset(offset);
}

void UiScrollView::endDragging()
{
    m_dragging = false;
    scrollViewDidEndDragging(this, false);
}

void UiTableView::reloadData()
{
    for (const auto& cell : m_cells)
        cell->UiView::removeFromSuperview();
    m_cells.clear();
    // With a 40 high header and rows of 30, the rows start at 40, 70 and 100.
    float y = m_header ? m_header->frame().height : 0.0f;
    const int32_t rows = tableViewNumberOfRows(this);
    for (int32_t row = 0; row < rows; ++row) {
        const float h = tableViewHeightForRow(this, row);
        std::shared_ptr<UiView> cell = tableView(this, row);
        // A row without a view takes no height, so later indices in m_cells can be lower than
        // their row numbers.
        if (!cell)
            continue;
        cell->setFrame({0.0f, y, frame().width, h});
        addSubview(cell);
        m_cells.push_back(cell);
        y += h;
    }
}

void UiTableView::setTableHeaderView(std::shared_ptr<UiView> header)
{
    if (m_header)
        m_header->UiView::removeFromSuperview();
    m_header = std::move(header);
    if (m_header) {
        // The header takes the table's width and keeps its own height; rows already placed move
        // only at the next reloadData.
        m_header->setFrame({0.0f, 0.0f, frame().width, m_header->frame().height});
        addSubview(m_header);
    }
}
