#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "OS/ui/UiView.h"
#include "appsengine/appsengine/ZVCallBack.h"

// The row widgets of the settings panel. Each is made on a row background the panel builder has placed and adds its
// controls to it. Lengths are points; with h and w the background's height and width, m = 0.2 h and n = 0.15 h.

// A button's action, given the button.
using SettingsAction = std::function<void(UiView* sender)>;

// The player's avatar, name, crew emblem and crew tag.
class PlayerCard {
public:
    void initWithBackground(UiView* background);
    // The avatar sized to the row's height less 2n at its own aspect (width 0 without an image); the name after it.
    void setName(const std::string& name, const std::shared_ptr<UiImage>& avatar);
    // The founder flag and the rank are not used. A null or empty tag hides the crew tag.
    void setEmblem(const std::shared_ptr<UiImage>& emblem, const std::string* tag, bool systemClan, bool privateClan,
                   bool founderClan, int32_t rank);

    std::shared_ptr<UiImageView> avatar, crewEmblem, crewTag;
    std::shared_ptr<UiLabel> name;
    UiView* bg = nullptr;
};

// A platform's title, icon, account name and tick box.
class PlatformRow : public std::enable_shared_from_this<PlatformRow> {
public:
    virtual ~PlatformRow() = default;
    // The tick box exists on screen only with an unchecked image; it sends the tap action (none when null) and its
    // tag is the id.
    void initWithBackground(UiView* background, const std::string& platformName,
                            const std::shared_ptr<UiImage>& platformIcon, const UiColor& nameColour,
                            std::shared_ptr<UiImage> uncheckedImage, std::shared_ptr<UiImage> checkedImage,
                            SettingsAction tap, int32_t tapId);
    void setName(const std::string& text, bool checkboxPresent, bool checkboxSelected);
    virtual void setChecked(bool checked);
    int32_t getPlatform() const;

    std::shared_ptr<UiLabel> nameLabel; // only with an icon
    std::shared_ptr<UiButton> checkbox;
    std::shared_ptr<UiImage> uncheckedImage, checkedImage;
};

// A title and a tick box that flips on every tap and tells the callback.
class CheckBoxRow : public PlatformRow {
public:
    void initWithBackground(UiView* background, const std::string& title, std::shared_ptr<UiImage> unchecked,
                            std::shared_ptr<UiImage> checkedImage, std::shared_ptr<ZVCallBack> callBack);
    // The tick box's action: flips, shows the new state, then calls the callback with the tick box.
    void callbackHandler(UiView* sender);
    bool isChecked() const { return checked; }
    void setChecked(bool value) override;

    bool checked = false;
    std::shared_ptr<ZVCallBack> callback;
};

// A social network's icon, account name and link button.
class SocialNetworkRow {
public:
    void initWithBackground(UiView* background, const std::shared_ptr<UiImage>& iconImage,
                            const std::shared_ptr<UiImage>& buttonImage, SettingsAction buttonAction);
    // Both are localisation keys.
    void setName(const std::string& nameKey, const std::string& buttonTextKey);
    void setButtonText(const std::string& buttonTextKey);

    std::shared_ptr<UiLabel> nameLabel;
    std::shared_ptr<UiButton> button;
};

class SettingsValueChangeDelegate {
public:
    virtual ~SettingsValueChangeDelegate() = default;
};

// A value between a minus and a plus button. The buttons do not step the value.
class SettingsValueChanger : public std::enable_shared_from_this<SettingsValueChanger> {
public:
    void initWithPlus(std::shared_ptr<UiButton> plus, std::shared_ptr<UiButton> minus,
                      std::shared_ptr<UiLabel> label, float value, int32_t decimalPlaces,
                      SettingsValueChangeDelegate* delegate);
    // Shows the value with decimalPlaces digits after the point.
    void setValue(float v);
    float value() const { return m_value; }
    void plusPressed(UiView* sender);
    void minusPressed(UiView* sender);

    std::shared_ptr<UiButton> plusButton, minusButton;
    std::shared_ptr<UiLabel> valueLabel;
    int32_t decimalPlaces = 0;
    SettingsValueChangeDelegate* delegate = nullptr;

private:
    float m_value = 0.0f;
};
