#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "OS/ui/UiView.h"

// Controls of the view layer that keep state across a touch: a slider and a scrolling table. Touches come in the
// view's own points.

// Control events an action can be registered for.
enum : int32_t {
    kUiControlEventTouchUpInside = 64,
    kUiControlEventValueChanged = 4096,
};

// A horizontal slider: a track drawn as the minimum image left of the thumb and the maximum image right of it.
// A touch that lands on the thumb is tracked: moving it drags the value, lifting it ends the tracking.
class UiSlider : public UiView {
public:
    using UiView::UiView;

    float value() const { return m_value; }
    // Clamped to the range; the thumb shows the new value at once.
    void setValue(float v);
    // The value the thumb shows: follows the value, or moves to it over time while animating.
    float presentationValue() const { return m_shown; }
    // Sets the value at once; the thumb moves from where it is shown to it over `duration` seconds of the run loop.
    void setValue(float v, double duration);
    float minimumValue() const { return m_min; }
    float maximumValue() const { return m_max; }
    void setMinimumValue(float v) { m_min = v; }
    void setMaximumValue(float v) { m_max = v; }
    bool isContinuous() const { return m_continuous; }
    void setContinuous(bool c) { m_continuous = c; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool e) { m_exclusiveTouch = e; }

    const std::shared_ptr<UiImage>& minimumTrackImage() const { return m_minTrack; }
    void setMinimumTrackImage(std::shared_ptr<UiImage> image);
    const std::shared_ptr<UiImage>& maximumTrackImage() const { return m_maxTrack; }
    void setMaximumTrackImage(std::shared_ptr<UiImage> image);
    const std::shared_ptr<UiImage>& thumbImage() const { return m_thumb; }
    void setThumbImage(std::shared_ptr<UiImage> image);
    // The thumb's place for the shown value.
    UiRect thumbRect() const;

    // Actions for a mask of control events.
    void addAction(int32_t events, std::function<void()> action);
    void sendActionsForControlEvents(int32_t events);

    bool isTracking() const { return m_tracking; }
    virtual void touchesBegan(const std::vector<UiPoint>& touches, const void* event);
    virtual void touchesMoved(const std::vector<UiPoint>& touches, const void* event);
    // Ends the tracking first, when the touch was tracked.
    virtual void touchesEnded(const std::vector<UiPoint>& touches, const void* event);
    // A tracked touch lifted: sends the value-changed actions of a slider that is not continuous.
    virtual void endTrackingWithTouch(UiPoint touch, const void* event);
    // Places the parts for the shown value; runs after every change of it.
    virtual void layoutSubviews() {}

    void paintContent(UiCanvas& canvas, const UiTransform& toPixels, float opacity) override;

private:
    float ValueAt(float x) const;

    float m_value = 0.0f, m_shown = 0.0f, m_min = 0.0f, m_max = 1.0f;
    bool m_continuous = true, m_exclusiveTouch = false, m_tracking = false;
    uint32_t m_animation = 0;
    std::shared_ptr<UiImage> m_minTrack, m_maxTrack, m_thumb;
    std::vector<std::pair<int32_t, std::function<void()>>> m_actions;
};

// A view whose content moves under it: the content offset is the bounds origin. A drag moves the offset and ends
// with the drag-end callback.
class UiScrollView : public UiView {
public:
    using UiView::UiView;

    UiPoint contentOffset() const { return boundsOrigin(); }
    // Tells scrollViewDidScroll.
    void setContentOffset(UiPoint offset);
    const UiEdgeInsets& contentInset() const { return m_inset; }
    void setContentInset(const UiEdgeInsets& inset) { m_inset = inset; }
    bool isDragging() const { return m_dragging; }

    // A finger drag: begins, moves the content to the offset, ends (without deceleration).
    void beginDragging() { m_dragging = true; }
    void dragTo(UiPoint offset);
    void endDragging();

    virtual void scrollViewDidScroll(UiScrollView* view) { (void)view; }
    virtual void scrollViewDidEndDragging(UiScrollView* view, bool willDecelerate)
    {
        (void)view;
        (void)willDecelerate;
    }

private:
    UiEdgeInsets m_inset;
    bool m_dragging = false;
};

// A table of rows in one section, stacked from the top of the content.
class UiTableView : public UiScrollView {
public:
    using UiScrollView::UiScrollView;

    // The table's questions about its rows; the table asks itself and a subclass may forward them.
    virtual std::shared_ptr<UiView> tableView(UiTableView* table, int32_t row) = 0;
    virtual float tableViewHeightForRow(UiTableView* table, int32_t row) = 0;
    virtual int32_t tableViewNumberOfRows(UiTableView* table) = 0;

    // Drops the shown rows and asks for them again.
    void reloadData();
    const std::vector<std::shared_ptr<UiView>>& visibleCells() const { return m_cells; }

    const std::shared_ptr<UiView>& tableHeaderView() const { return m_header; }
    void setTableHeaderView(std::shared_ptr<UiView> header);

private:
    std::shared_ptr<UiView> m_header;
    std::vector<std::shared_ptr<UiView>> m_cells;
};
