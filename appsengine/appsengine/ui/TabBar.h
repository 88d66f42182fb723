#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OS/ui/UiView.h"
#include "appsengine/appsengine/Screen.h"
#include "appsengine/appsengine/ZVCallBack.h"

// Button title insets, in points.
struct ZVEdgeInsets {
    double top = 0.0, left = 0.0, bottom = 0.0, right = 0.0;
    bool operator==(const ZVEdgeInsets&) const = default;
};

// A tab's button: a background image for the normal and the selected state, a selected flag and title insets.
class ZVTabBarButton : public UiButton {
public:
    ZVTabBarButton() : UiButton(UiRect{}, "") {}
    void setBackgroundImage(std::shared_ptr<UiImage> image, bool selectedState);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setTitleEdgeInsets(const ZVEdgeInsets& insets) { m_titleInsets = insets; }
    const ZVEdgeInsets& titleEdgeInsets() const { return m_titleInsets; }
    bool exclusiveTouch = false;
    bool adjustsFontSizeToFitWidth = false;

private:
    void showBackground();
    std::shared_ptr<UiImage> m_normal, m_selectedImage;
    bool m_selected = false;
    ZVEdgeInsets m_titleInsets;
};

// One tab: its button, the screen it shows and the callback asked before it is chosen.
class ZVTabBarItem : public UiView {
public:
    using UiView::UiView;

    // Made and added on first use.
    const std::shared_ptr<ZVTabBarButton>& button();
    void setButton(std::shared_ptr<ZVTabBarButton> button) { m_button = std::move(button); }
    // The button takes the unselected image's size and the tab the button's; the button is centred in the tab.
    void setFinishedSelectedImage(std::shared_ptr<UiImage> selected, std::shared_ptr<UiImage> unselected);
    void setFinishedSelectedImage(std::shared_ptr<UiImage> selected);
    // White, centred, shrinking to fit; the stored title insets are applied again.
    void setTitle(const std::string& title, float fontSize);
    // Stored as given; the button's top inset is the top plus 60 on a tablet, 30 on a phone.
    void setTitleEdgeInsets(const ZVEdgeInsets& insets);
    const ZVEdgeInsets& titleEdgeInsets() const { return m_titleEdgeInsets; }
    const std::shared_ptr<ZVCallBack>& callBack() const { return m_callBack; }
    void setCallBack(std::shared_ptr<ZVCallBack> callBack) { m_callBack = std::move(callBack); }
    const std::shared_ptr<Screen>& targetView() const { return m_targetView; }
    void setTargetView(std::shared_ptr<Screen> screen) { m_targetView = std::move(screen); }

private:
    std::shared_ptr<ZVTabBarButton> m_button;
    std::shared_ptr<Screen> m_targetView;
    std::shared_ptr<ZVCallBack> m_callBack;
    ZVEdgeInsets m_titleEdgeInsets;
};

// A full-screen tab container: tab buttons on a strip along the bottom, the chosen tab's screen above it.
class ZVTabBar : public UiView {
public:
    // No tab is current.
    static constexpr uint64_t kNotFound = INT64_MAX;

    // Screen-sized, with a screen-sized container for the tabs' screens. Tab bars are always shared.
    static std::shared_ptr<ZVTabBar> init();
    // A plain view without a container.
    explicit ZVTabBar(const UiRect& frame) : UiView(frame) {}

    const std::shared_ptr<UiImage>& backgroundImage() const { return m_backgroundImage; }
    // The strip sits on the bottom edge of the screen; the tabs are laid out on its centre line.
    void setBackgroundImage(std::shared_ptr<UiImage> image);
    const std::vector<std::shared_ptr<ZVTabBarItem>>& tabBarItems() const { return m_tabBarItems; }
    void setTabBarItems(std::vector<std::shared_ptr<ZVTabBarItem>> items);

    // A touch on a tab's button: the front-end sound plays when the tab became current.
    void pressTabBar(ZVTabBarButton* button);
    // True when the button's tab became current.
    bool tabBarPressed(ZVTabBarButton* button);
    bool setSelectedTabBarItemViaIndex(int32_t index, int32_t tag);
    // Makes the tab current at once: no slide, no closing, no sound.
    void setSelectedTabBarItem(ZVTabBarItem* item);
    // Slides the incoming screen in from the right and the outgoing one out to the left; false when the
    // outgoing screen will not close.
    bool changeScreen(Screen* outgoing, const std::shared_ptr<Screen>& incoming);
    void animFinished(const std::string& animationId, bool finished, UiView* context);
    void setEnabled(bool enabled);
    uint64_t getSelectedTabbarIndex() const;

    const std::shared_ptr<UiImageView>& backgroundImageView() const { return m_backgroundImageView; }
    const std::shared_ptr<ZVTabBarItem>& currentTabBarItem() const { return m_currentTabBarItem; }
    const std::shared_ptr<UiView>& containerView() const { return m_containerView; }

private:
    std::shared_ptr<UiImage> m_backgroundImage;
    std::shared_ptr<UiImageView> m_backgroundImageView;
    std::vector<std::shared_ptr<ZVTabBarItem>> m_tabBarItems;
    std::shared_ptr<ZVTabBarItem> m_currentTabBarItem;
    std::shared_ptr<UiView> m_containerView;
};

// A view controller holding one tab bar.
class ZVTabBarViewController : public UiViewController {
public:
    // Its view covers the key window; then the tab bar is made and `initialize` runs.
    void init();
    virtual void initialize() {}
    // Made with ZVTabBar::init and added to the view on first use.
    const std::shared_ptr<ZVTabBar>& tabBar();
    void setTabBar(std::shared_ptr<ZVTabBar> tabBar) { m_tabBar = std::move(tabBar); }
    bool shouldAutorotateToInterfaceOrientation(int32_t orientation) const override
    {
        return orientation == kUiOrientationPortrait;
    }

private:
    std::shared_ptr<ZVTabBar> m_tabBar;
};
