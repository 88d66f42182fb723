/*
 * Shows one tab's screen at a time above a strip of buttons and slides screens when the tab
 * changes. A tap goes through pressTabBar to tabBarPressed, which asks the tab's callback and
 * hands the old and new screens to changeScreen; the selection moves after that has agreed. The
 * current tab is shared state: it names the screen to close next and the index reported to
 * callers. Screens live in a container under the tabs, and a screen that has slid out goes to the
 * back of it. setSelectedTabBarItem is the direct route, which skips the closing and the slide.
 */
#include "appsengine/appsengine/ui/TabBar.h"

#include <cmath>

#include "OS/OsDevice.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/audio/ZVAudio.h"

namespace {

// The slide of a tab change: the platform's default length and ease-in, ease-out curve.
constexpr double kTabSlideSeconds = 0.2;

// Gives exactly 0 at 0 and 1 at 1, so a slide ends on its target; 0.25 gives 0.0625 * 2.5 = 0.156,
// a slow start.
float EaseInOut(float t) { return t * t * (3.0f - 2.0f * t); }

// The main screen: the key window covers it.
UiRect MainScreenBounds() { return UiKeyWindowBounds(); }

// Changes a view's size keeping its centre.
void SetBoundsSize(UiView& view, UiSize size)
{
    // The centre is read before the frame changes. A view centred at (0, 0) and given 64 x 49 gets
    // the frame (-32, -24.5, 64, 49).
    const UiPoint c = view.center();
    view.setFrame({c.x - size.width * 0.5f, c.y - size.height * 0.5f, size.width, size.height});
}

// Leaves a view with another parent, or none, where it is, so a screen never shown is not pulled
// into the container.
void SendToBack(UiView& parent, const std::shared_ptr<UiView>& view)
{
    if (view && view->superview() == &parent)
        parent.insertSubview(view, 0);
}

} // namespace

void ZVTabBarButton::setBackgroundImage(std::shared_ptr<UiImage> image, bool selectedState)
{
    (selectedState ? m_selectedImage : m_normal) = std::move(image);
    // The new image may belong to the state on show, so the choice is made again at once.
    showBackground();
}

void ZVTabBarButton::setSelected(bool selected)
{
    m_selected = selected;
    showBackground();
}

void ZVTabBarButton::showBackground()
{
    // A selected button without a selected image keeps showing the normal one.
    setImage(m_selected && m_selectedImage ? m_selectedImage : m_normal);
}

const std::shared_ptr<ZVTabBarButton>& ZVTabBarItem::button()
{
    // tabBarPressed finds the tab through the button's superview, so the button has to be a direct
    // child of its tab.
    if (!m_button) {
        m_button = std::make_shared<ZVTabBarButton>();
        m_button->exclusiveTouch = true;
        addSubview(m_button);
    }
    return m_button;
}

void ZVTabBarItem::setFinishedSelectedImage(std::shared_ptr<UiImage> selected, std::shared_ptr<UiImage> unselected)
{
    ZVTabBarButton& b = *button();
    // Measured before the image is moved into the button, which leaves the pointer empty. No
    // unselected image means a size of 0 x 0.
    const UiSize size = unselected ? UiSize{static_cast<float>(unselected->width),
                                            static_cast<float>(unselected->height)}
                                   : UiSize{};
    b.setBackgroundImage(std::move(unselected), false);
    b.setBackgroundImage(std::move(selected), true);
    // The order matters: the tab copies the button's new size, and the centre set last is in the
    // tab's own coordinates. A 64 x 49 image puts it at (32, 24.5).
    SetBoundsSize(b, size);
    SetBoundsSize(*this, {b.frame().width, b.frame().height});
    b.setCenter({frame().width * 0.5f, frame().height * 0.5f});
}

void ZVTabBarItem::setFinishedSelectedImage(std::shared_ptr<UiImage> selected)
{
    // Sizes stay as they are, so this image should match the unselected one already set.
    button()->setBackgroundImage(std::move(selected), true);
}

void ZVTabBarItem::setTitle(const std::string& title, float fontSize)
{
    ZVTabBarButton& b = *button();
    b.setText(title);
    setTitleEdgeInsets(m_titleEdgeInsets);
    b.setFontSize(fontSize);
    b.setTextColor(UiColor::White());
    b.setAlignment(UiTextAlignment::Center);
    b.adjustsFontSizeToFitWidth = true;
}

void ZVTabBarItem::setTitleEdgeInsets(const ZVEdgeInsets& insets)
{
    // The insets are kept as given, without the tablet's extra 60, so applying them again from
    // setTitle does not add it twice.
    m_titleEdgeInsets = insets;
    // Only a device known to be a tablet gets the tablet inset.
    const double top = OsDeviceIsPhone() == 0 ? insets.top + 60.0 : 30.0;
    // A given top of 5 becomes 65 on a tablet; otherwise the button gets 30 whatever top was
    // given.
    button()->setTitleEdgeInsets({top, insets.left, insets.bottom, insets.right});
}

std::shared_ptr<ZVTabBar> ZVTabBar::init()
{
    const UiRect screen = MainScreenBounds();
    auto bar = std::make_shared<ZVTabBar>(UiRect{0.0f, 0.0f, screen.width, screen.height});
    bar->setCenter({screen.width / 2.0f, screen.height / 2.0f});
    bar->m_containerView = std::make_shared<UiView>(UiRect{0.0f, 0.0f, screen.width, screen.height});
    // Added before anything else, so the tabs and the strip added to the bar later lie above the
    // screens.
    bar->addSubview(bar->m_containerView);
    return bar;
}

void ZVTabBar::setBackgroundImage(std::shared_ptr<UiImage> image)
{
    m_backgroundImage = std::move(image);
    // Without this a second call would leave the old strip under the new one.
    if (m_backgroundImageView)
        m_backgroundImageView->removeFromSuperview();
    m_backgroundImageView = std::make_shared<UiImageView>(m_backgroundImage);
    // Above the tabs, but touches pass through it.
    m_backgroundImageView->setUserInteractionEnabled(false);
    const float height = m_backgroundImageView->frame().height;
    // On a screen 480 high, a 49 high strip is centred at 455.5, which puts its lower edge at 480.
    m_backgroundImageView->setCenter({frame().width / 2.0f, MainScreenBounds().height - height / 2.0f});
    // The tabs take their y from the strip's centre, so they are laid out again once it is known.
    // The strip is added after them to end up on top.
    setTabBarItems(m_tabBarItems);
    addSubview(m_backgroundImageView);
}

void ZVTabBar::setTabBarItems(std::vector<std::shared_ptr<ZVTabBarItem>> items)
{
    m_tabBarItems = std::move(items);
    // Cut to a whole point: a strip centre of 455.5 puts the tabs at 455. Before there is a strip
    // they sit at 0.
    const float y = m_backgroundImageView ? std::trunc(m_backgroundImageView->center().y) : 0.0f;
    std::weak_ptr<UiView> weakBar = weak_from_this();
    for (const auto& item : m_tabBarItems) {
        ZVTabBarButton* b = item->button().get();
        // The bar owns the tab, the tab its button and the button this action; a strong pointer to
        // the bar would close that ring and keep it alive for good.
        b->setTapAction([weakBar, b] {
            if (auto bar = std::static_pointer_cast<ZVTabBar>(weakBar.lock()))
                bar->pressTabBar(b);
        });
        // Only y is set here; the caller places the tabs along x.
        item->setCenter({item->center().x, y});
        addSubview(item);
    }
}

void ZVTabBar::pressTabBar(ZVTabBarButton* button)
{
    // The callback is handed the button and can read its tag: 0 for a touch, the caller's value
    // when the tab was chosen by index.
    button->setTag(0);
    if (!tabBarPressed(button))
        return;
    if (ZVAudio* player = AudioManager::instance().getFreeInstance())
        player->playSoundInSeqence("FRONT_END", "NAV_UP");
}

bool ZVTabBar::tabBarPressed(ZVTabBarButton* button)
{
    auto* tab = dynamic_cast<ZVTabBarItem*>(button->superview());
    // The current tab is turned away before its callback is asked, so tapping it again has no
    // effect and makes no sound.
    if (!tab || tab == m_currentTabBarItem.get())
        return false;
    // Holds the tab for the rest of the method, even if the callback replaces the list of tabs.
    const auto item = std::static_pointer_cast<ZVTabBarItem>(tab->shared_from_this());
    // A tab without a callback cannot be chosen, and a callback refuses by returning 0.
    if (!item->callBack() || item->callBack()->callback(button) == 0)
        return false;
    if (!item->targetView())
        return false;
    // Null for the first choice, when there is no screen to close.
    Screen* outgoing = m_currentTabBarItem ? m_currentTabBarItem->targetView().get() : nullptr;
    if (!changeScreen(outgoing, item->targetView()))
        return false;
    // Reached after the change was accepted, so a refusal leaves the old button lit and the old
    // tab current.
    for (const auto& other : m_tabBarItems)
        other->button()->setSelected(false);
    button->setSelected(true);
    m_currentTabBarItem = item;
    return true;
}

bool ZVTabBar::setSelectedTabBarItemViaIndex(int32_t index, int32_t tag)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<size_t>(index) >= m_tabBarItems.size())
        return false;
    ZVTabBarButton* b = m_tabBarItems[static_cast<size_t>(index)]->button().get();
    b->setTag(tag);
    return tabBarPressed(b);
}

void ZVTabBar::setSelectedTabBarItem(ZVTabBarItem* item)
{
    // The callback gets the bar itself here, not a button as in tabBarPressed.
    if (!item || !item->callBack() || item->callBack()->callback(this) == 0)
        return;
    for (const auto& tab : m_tabBarItems) {
        tab->button()->setSelected(false);
        if (m_containerView)
            SendToBack(*m_containerView, tab->targetView());
    }
    item->button()->setSelected(true);
    if (const auto& target = item->targetView()) {
        const UiRect f = target->frame();
        // An earlier slide may have left this screen beside the visible area, at x = -320 for a
        // 320 wide one, so its origin goes back to 0.
        target->setFrame({0.0f, 0.0f, f.width, f.height});
        if (m_containerView)
            m_containerView->addSubview(target);
    }
    m_currentTabBarItem = std::static_pointer_cast<ZVTabBarItem>(item->shared_from_this());
}

bool ZVTabBar::changeScreen(Screen* outgoing, const std::shared_ptr<Screen>& incoming)
{
    // Asked before the incoming screen is touched, so a refusal changes nothing on that side.
    if (outgoing && !outgoing->closeScreen())
        return false;
    const UiRect screen = MainScreenBounds();
    incoming->showScreen();
    const float stripHeight = m_backgroundImageView ? m_backgroundImageView->bounds().height : 0.0f;
    // Placed just past the right edge, after showScreen so that this frame wins. A 320 x 480
    // screen with a 49 high strip gives (320, 0, 320, 431).
    incoming->setFrame({screen.width, 0.0f, screen.width, screen.height - stripHeight});

    const UiRect inFrom = incoming->frame();
    const std::shared_ptr<UiView> out = outgoing ? outgoing->shared_from_this() : nullptr;
    const UiRect outFrom = out ? out->frame() : UiRect{};
    std::weak_ptr<UiView> weakBar = weak_from_this();
    std::weak_ptr<UiView> weakIn = incoming, weakOut = out;
    UiAnimate(
        kTabSlideSeconds,
        [weakIn, weakOut, inFrom, outFrom](float progress) {
            // Both screens move by the same eased share. Halfway, with 320 wide screens, the
            // incoming one is at 160 and the outgoing one, which began at 0, at -160. The weak
            // pointers let either vanish during the slide.
            const float t = EaseInOut(progress);
            if (auto in = weakIn.lock())
                in->setFrame({inFrom.x * (1.0f - t), 0.0f, inFrom.width, inFrom.height});
            if (auto o = weakOut.lock())
                o->setFrame({outFrom.x + (-outFrom.width - outFrom.x) * t, 0.0f, outFrom.width, outFrom.height});
        },
        [weakBar, weakOut] {
            auto bar = std::static_pointer_cast<ZVTabBar>(weakBar.lock());
            if (bar)
                bar->animFinished("animateImageOff", true, weakOut.lock().get());
        });
    if (m_containerView)
        m_containerView->addSubview(incoming);
    return true;
}

void ZVTabBar::animFinished(const std::string& animationId, bool finished, UiView* context)
{
    (void)animationId;
    (void)finished;
    // The parent is checked because the screen may have left the container during the slide, and
    // inserting it would bring it back.
    if (context && m_containerView && context->superview() == m_containerView.get())
        m_containerView->insertSubview(context->shared_from_this(), 0);
}

// Stops touches on the buttons; choosing a tab from code still works.
void ZVTabBar::setEnabled(bool enabled)
{
    for (const auto& tab : m_tabBarItems)
        tab->button()->setUserInteractionEnabled(enabled);
}

// Also gives kNotFound when the current tab is no longer in the list.
uint64_t ZVTabBar::getSelectedTabbarIndex() const
{
    for (size_t i = 0; i < m_tabBarItems.size(); ++i)
        if (m_currentTabBarItem && m_tabBarItems[i] == m_currentTabBarItem)
            return i;
    return kNotFound;
}

void ZVTabBarViewController::init()
{
    const UiRect window = UiKeyWindowBounds();
    // The view has to exist before tabBar() adds the bar to it; initialize runs last, so an
    // override finds both ready.
    setView(std::make_shared<UiView>(UiRect{0.0f, 0.0f, window.width, window.height}));
    tabBar();
    initialize();
}

const std::shared_ptr<ZVTabBar>& ZVTabBarViewController::tabBar()
{
    if (!m_tabBar) {
        m_tabBar = ZVTabBar::init();
        view()->addSubview(m_tabBar);
    }
    return m_tabBar;
}
