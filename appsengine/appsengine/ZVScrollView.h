#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "OS/ui/UiView.h"

class ZVScrollView;

// Hears the start of touches on a paged scroll view.
class ZVScrollViewDelegate {
public:
    virtual ~ZVScrollViewDelegate() = default;
    virtual void zvScrollViewTouchedsBegan(ZVScrollView* view, const std::vector<UiPoint>& touches,
                                           const void* event) = 0;
};

// A paged scroll view: its page is the horizontal content offset in frame widths.
class ZVScrollView : public UiView {
public:
    using UiView::UiView;

    UiPoint contentOffset() const { return m_contentOffset; }
    void setContentOffset(UiPoint offset) { m_contentOffset = offset; }

    void touchesBegan(const std::vector<UiPoint>& touches, const void* event);
    // Plays the front-end navigation sound; the delegate is not told.
    void touchesEnded(const std::vector<UiPoint>& touches, const void* event);
    // Offset over frame width, rounded to the nearest page (halves away from zero).
    int32_t getPage() const;

    const std::shared_ptr<ZVScrollViewDelegate>& mDelegate() const { return m_delegate; }
    void setMDelegate(std::shared_ptr<ZVScrollViewDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    UiPoint m_contentOffset;
    std::shared_ptr<ZVScrollViewDelegate> m_delegate;
};
