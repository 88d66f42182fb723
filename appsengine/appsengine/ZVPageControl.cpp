/*
 * Builds a page control in one of two forms and updates its subviews when the page changes. The
 * dot form puts the strip image inside a clipping view per dot and slides it sideways to pick a
 * frame; the other stacks one image view per page and shows one at a time. mType tells setPage
 * which form it has. Both factories set mCurrentPage to -1 before setPage(0), so a delegate
 * already hears of page 0 during creation.
 */
#include "appsengine/appsengine/ZVPageControl.h"

#include <cmath>
#include <cstdio>

#include "OS/OsDevice.h"

namespace {

std::shared_ptr<UiImage> PageImage(const std::string& path, int32_t page, const std::string& platform)
{
    char name[512];
    std::snprintf(name, sizeof name, "%s_%i_%s.png", path.c_str(), int(page), platform.c_str());
    return UiImage::Named(name);
}

UiRect HalfSize(const std::shared_ptr<UiImage>& image)
{
    if (!image)
        return {};
    return {0.0f, 0.0f, float(image->width) * 0.5f, float(image->height) * 0.5f};
}

} // namespace

std::shared_ptr<ZVPageControl> ZVPageControl::createPageControlWithAmount(
    int32_t amount, const std::string&, int32_t platformType, UiPoint position,
    std::shared_ptr<ZVPageCOntrolDelegate> delegate)
{
    const std::shared_ptr<UiImage> strip = UiImage::Named("Dots.png");
    float stripW = strip ? float(strip->width) : 0.0f, stripH = strip ? float(strip->height) : 0.0f;
    float dotW = stripW / 4.0f, dotH = stripH;
    // On a phone everything is halved: a strip of 80 by 20 pixels gives dots of 10 by 10.
    if (OsDeviceIsPhone()) {
        dotW *= 0.5f;
        dotH *= 0.5f;
        stripW *= 0.5f;
        stripH *= 0.5f;
    }
    auto control = std::make_shared<ZVPageControl>(UiRect{0.0f, 0.0f, dotW * float(amount), dotH});
    float x = 0.0f;
    for (int32_t i = 0; i < amount; ++i) {
        auto dot = std::make_shared<UiView>(UiRect{x, 0.0f, dotW, dotH});
        dot->setClipsToBounds(true);
        auto image = std::make_shared<UiImageView>(strip);
        // With two or more dots, the setPage call below replaces this starting offset.
        image->setFrame({-dotW * float(platformType + 1), 0.0f, stripW, stripH});
        dot->addSubview(image);
        control->addSubview(dot);
        // Steps by the whole part of the width, so dots 10.5 wide start at 0, 10, 20.
        x = std::trunc(dotW) + x;
    }
    control->mDotSize = {dotW, dotH};
    control->mType = platformType;
    control->setCenter(position);
    control->mCurrentPage = -1;
    control->m_delegate = std::move(delegate);
    control->setPage(0);
    return control;
}

std::shared_ptr<ZVPageControl> ZVPageControl::createPageControlWithAmount(
    int32_t amount, const std::string& path, const std::string& platform, UiPoint position,
    std::shared_ptr<ZVPageCOntrolDelegate> delegate)
{
    auto control = std::make_shared<ZVPageControl>(HalfSize(PageImage(path, 1, platform)));
    for (int32_t page = 1; page <= amount; ++page) {
        const std::shared_ptr<UiImage> image = PageImage(path, page, platform);
        auto view = std::make_shared<UiImageView>(image);
        view->setFrame(HalfSize(image));
        control->addSubview(view);
    }
    control->setCenter(position);
    control->mType = -1;
    control->mCurrentPage = -1;
    control->m_delegate = std::move(delegate);
    control->setPage(0);
    return control;
}

void ZVPageControl::setPage(int32_t page)
{
    const std::vector<std::shared_ptr<UiView>>& views = subviews();
    if (mType == -1) {
        for (const std::shared_ptr<UiView>& v : views)
            v->setHidden(true);
        // A page out of range leaves all images hidden, keeps mCurrentPage and does not tell the
        // delegate.
        if (page < 0 || size_t(page) >= views.size())
            return;
        views[size_t(page)]->setHidden(false);
    } else {
        setHidden(views.size() < 2);
        if (!hidden()) {
            for (size_t i = 0; i < views.size(); ++i) {
                if (views[i]->subviews().empty())
                    continue;
                UiView* strip = views[i]->subviews().front().get();
                UiRect f = strip->frame();
                // With dots 10 wide and type 2, the current strip moves to -20; the others return
                // to frame 0.
                f.x = int32_t(i) == page ? -std::trunc(mDotSize.width * float(mType)) : 0.0f;
                strip->setFrame(f);
            }
        }
    }
    // The delegate is told before mCurrentPage changes, so getPage called from pageChanged still
    // gives the old page.
    if (page != mCurrentPage && m_delegate)
        m_delegate->pageChanged(page);
    mCurrentPage = page;
}

void ZVPageControl::setType(int32_t type)
{
    mType = type;
    setPage(mCurrentPage);
}
