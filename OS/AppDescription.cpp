/*
 * Runs a home-screen tile from tap to load. A tap raises m_animating and goes to the delegate,
 * which is expected to answer through startLoad; that lowers the flag and reaches appWillLoad at
 * once or after half a second. There the delegate may refuse, otherwise m_loading is raised and
 * the delegate loads. While either flag is up further taps are dropped, and reset lowers both and
 * builds fresh views.
 */
#include "OS/AppDescription.h"

#include <SDL2/SDL.h>
#include <cmath>

#include "OS/OsDevice.h"
#include "appsengine/AppsEngine.h"

AppDescription::AppDescription(const std::string& name, const std::string&, const std::string& splashImage)
    : m_name(name), m_splashName(splashImage)
{
    makeViews();
}

AppDescription::~AppDescription() { cancelLoad(); }

void AppDescription::makeViews()
{
    // The old view has to leave its superview before the pointer is replaced, or the parent would
    // go on showing it beside the new one.
    if (m_view)
        m_view->removeFromSuperview();
    m_splash = std::make_shared<UiImageView>(UiImage::Named(m_splashName));
    m_view = std::make_shared<UiView>();
    m_view->setClipsToBounds(true);
    m_view->setBackgroundColor(UiColor::Black());
    m_view->addSubview(m_splash);
    m_view->setTapAction([this] { onTapped(); });
}

void AppDescription::cancelLoad()
{
    if (m_cancelTimer) {
        m_cancelTimer->invalidate();
        m_cancelTimer.reset();
    }
}

void AppDescription::enableReflection(bool on)
{
    if (m_reflection) {
        m_reflection->removeFromSuperview();
        m_reflection.reset();
    }
    // Switching on also rebuilds, since the old reflection is already gone; without an icon, its
    // image or a superview the tile stays without one.
    if (!on || !icon || !icon->image() || !icon->superview())
        return;
    const std::shared_ptr<UiImage>& image = icon->image();
    const float factor = OsDeviceIsPhone() ? 0.4f : 0.49f;
    const float h = float(image->height);
    m_reflection = std::make_shared<UiImageView>(image->flippedVertically());
    m_reflection->setFrame({0.0f, 0.0f, float(image->width), h * factor});
    m_reflection->setAlpha(0.4f);
    // The factor cancels out of the top edge, which lies 0.4 h below the icon's centre. For h =
    // 100 on a phone the reflection is 40 high and centred 60 below, so it covers 40 to 80.
    m_reflection->setCenter({icon->center().x, icon->center().y + h * 0.9f - h * 0.5f * (1.0f - factor)});
    icon->superview()->insertSubview(m_reflection, 0);
}

void AppDescription::iconPressed()
{
    if (m_loading || m_animating)
        return;
    SDL_Log("tapped");
    onTapped();
}

void AppDescription::onTapped()
{
    if (m_loading || m_animating)
        return;
    m_animating = true;
    // A tap during the half-second wait gets past the flags, so the pending load is dropped here
    // and the delegate decides afresh.
    cancelLoad();
    ZVAudio::instance()->playSequence("Tock");
    if (_delegate)
        _delegate->onTapped(this);
}

void AppDescription::startLoad(bool now)
{
    m_animating = false;
    if (now) {
        appWillLoad();
        return;
    }
    cancelLoad();
    m_cancelTimer = UiScheduleTimer(0.5, false, [this] { appWillLoad(); });
}

void AppDescription::appWillLoad()
{
    cancelLoad();
    if (!_delegate)
        return;
    // On refusal m_loading stays false, so the tile can be tapped again.
    if (!_delegate->appDescWillLoad(this)) {
        _delegate->appDescWillClose(this);
        return;
    }
    m_loading = true;
    const UiRect s = m_splash->frame();
    m_activity = std::make_shared<UiView>(UiRect{0.0f, 0.0f, 37.0f, 37.0f});
    m_activity->setBackgroundColor({1.0f, 1.0f, 1.0f, 0.6f});
    m_activity->setCenter({s.width / 2.0f, s.height * 0.8f});
    m_splash->addSubview(m_activity);
    _delegate->load();
}

void AppDescription::setDefaultFrame(const UiRect& r)
{
    m_frame = r;
    setFrame(r);
}

void AppDescription::setFrame(const UiRect& r)
{
    m_view->setFrame(r);
    const std::shared_ptr<UiImage>& image = m_splash->image();
    const float height = std::floor(r.height);
    float width = height;
    // The picture fills the height and keeps its proportions. In a 100 by 80 frame a 300 by 200
    // image becomes 120 wide at x = -10, and the view clips the overhang. Without an image the
    // splash is square.
    if (image && image->height > 0)
        width = float(int32_t(float(image->width) / float(image->height) * height));
    m_splash->setFrame({(r.width - width) / 2.0f, (r.height - height) / 2.0f, width, height});
}

void AppDescription::reset()
{
    cancelLoad();
    // The parent must be read before makeViews, which detaches the old view.
    UiView* parent = m_view ? m_view->superview() : nullptr;
    if (m_activity)
        m_activity->removeFromSuperview();
    m_activity.reset();
    makeViews();
    if (parent)
        parent->addSubview(m_view);
    setFrame(m_frame);
    showIntro = true;
    m_loading = false;
    m_animating = false;
}

void AppDescription::setParent(UiView* parent)
{
    if (parent)
        parent->addSubview(m_view);
}

void AppDescription::pushOffScreen(UiPoint tapped, UiSize screen, float padding)
{
    const float w = m_view->frame().width, h = m_view->frame().height;
    if (w <= 0.0f || h <= 0.0f)
        return;
    // Positions are grid cells, not pixels. With four columns of 80, padding 10 and a tap in
    // column 1, tiles to the right move by (4 - 1 - 1) * 80 + 10 = 170 and those to the left by
    // -90. A tile sharing the tapped column or row does not move along that axis.
    const float columns = std::floor(screen.width / w), rows = std::floor(screen.height / h);
    float dx = 0.0f, dy = 0.0f;
    if (m_position.x > tapped.x)
        dx = (columns - 1.0f - tapped.x) * w + padding;
    else if (m_position.x < tapped.x)
        dx = -(tapped.x * w + padding);
    if (m_position.y > tapped.y)
        dy = (rows - 1.0f - tapped.y) * h + padding;
    else if (m_position.y < tapped.y)
        dy = -(tapped.y * h + padding);
    UiRect f = m_view->frame();
    f.x += std::trunc(dx);
    f.y += std::trunc(dy);
    m_view->setFrame(f);
}
