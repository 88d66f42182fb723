#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OS/ui/UiView.h"

// Told the new page whenever a page control shows another page.
class ZVPageCOntrolDelegate {
public:
    virtual ~ZVPageCOntrolDelegate() = default;
    virtual void pageChanged(int32_t page) = 0;
};

// A row of page dots cut from the strip "Dots.png" (four frames; the current page's dot shows frame `mType`), or a
// stack of one image per page (`mType` -1).
class ZVPageControl : public UiView {
public:
    using UiView::UiView;

    // Dot-strip control of amount dots centred on the position; the path is not used.
    static std::shared_ptr<ZVPageControl> createPageControlWithAmount(int32_t amount, const std::string& path,
                                                                      int32_t platformType, UiPoint position,
                                                                      std::shared_ptr<ZVPageCOntrolDelegate> delegate);
    // Image-per-page control: pages "<path>_<n>_<platform>.png", n from 1, shown at half their size.
    static std::shared_ptr<ZVPageControl> createPageControlWithAmount(int32_t amount, const std::string& path,
                                                                      const std::string& platform, UiPoint position,
                                                                      std::shared_ptr<ZVPageCOntrolDelegate> delegate);

    int32_t getPage() const { return mCurrentPage; }
    void setPage(int32_t page);
    // Changes the dot style and shows the current page again.
    void setType(int32_t type);
    int32_t type() const { return mType; }
    UiSize dotSize() const { return mDotSize; }

    const std::vector<std::shared_ptr<UiView>>& mPages() const { return m_pages; }
    void setMPages(std::vector<std::shared_ptr<UiView>> pages) { m_pages = std::move(pages); }
    const std::shared_ptr<ZVPageCOntrolDelegate>& mDelegate() const { return m_delegate; }
    void setMDelegate(std::shared_ptr<ZVPageCOntrolDelegate> delegate) { m_delegate = std::move(delegate); }

private:
    std::vector<std::shared_ptr<UiView>> m_pages;
    int32_t mCurrentPage = -1;
    int32_t mType = -1;
    UiSize mDotSize;
    std::shared_ptr<ZVPageCOntrolDelegate> m_delegate;
};
