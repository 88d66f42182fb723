/*
 * Builds the settings panel as groups of views and stacks them in a scroll view. SetScrollView
 * comes first: it fills one shared state with sample controls, box images, scale and margins,
 * which the row builders read. A group starts with its header; each row builder then appends a
 * background and puts controls on it. FinalizeGroup closes the group by giving the last row its
 * closing image, and AddAllGroupsToView sets the final vertical positions. The builders return
 * control or row objects for later updates, while the group itself holds the views.
 */
#include "online/SettingsUI.h"

#include <algorithm>
#include <cmath>

#include "OS/OsDevice.h"
#include "OS/OsLog.h"
#include "appsengine/AppsEngine.h"
#include "appsengine/appsengine/ZVImage.h"
#include "online/QxCloudConfig.h"

namespace {

// The panel's shared state. The scroll view is not owned, so it has to outlive its use here; the
// samples and images are shared and may be null when they have not been loaded or are missing. The
// scale and insets have usable values for a phone only after SetGroups, since the insets start at
// 0.
struct PanelState {
    UiView* scrollView = nullptr;
    std::shared_ptr<UiLabel> sampleLabel;
    std::shared_ptr<UiButton> sampleButton;
    std::shared_ptr<UiImage> header, top, middle, bottom, single, separator;
    float scale = 0.625f;
    double insetLeft = 0.0, insetRight = 0.0;
    float contentWidth = 0.0f, leftMargin = 0.0f;
};

PanelState& State()
{
    // Made on the first call, so it does not depend on the order in which static objects of other
    // sources are built.
    static PanelState state;
    return state;
}

std::string Localised(const std::string& key) { return Localization::getStringWithKey(key); }

// A caption in the sample font and colour on a clear background, fitted to its text.
std::shared_ptr<UiLabel> SampleCaption(const std::string& text, const UiRect& frame = {})
{
    auto label = std::make_shared<UiLabel>(frame);
    label->setText(text);
    if (UiLabel* sample = State().sampleLabel.get()) {
        label->setFontSize(sample->fontSize());
        label->setTextColor(sample->textColor());
    }
    label->setBackgroundColor(UiColor::Clear());
    // The fit comes after the text and the font size, as both decide the size.
    label->sizeToFit();
    return label;
}

// Makes the fitted caption 7/4 as wide and leaves its left edge, top and height alone: 80 wide
// becomes 140.
void Widen(UiLabel& caption)
{
    UiRect f = caption.frame();
    f.width = f.width * 7.0f / 4.0f;
    caption.setFrame(f);
}

void MoveTo(UiView& view, float x, float y)
{
    UiRect f = view.frame();
    f.x = x;
    f.y = y;
    view.setFrame(f);
}

// An empty action leaves the button without a tap closure; wrapping it would throw
// std::bad_function_call on the first tap. The closure holds a plain pointer to the button because
// the button owns the closure, and a shared pointer would form a cycle.
void SetAction(UiButton& button, SettingsAction action)
{
    if (!action)
        return;
    UiButton* self = &button;
    button.setTapAction([action = std::move(action), self] { action(self); });
}

UiEdgeInsets TitleInsets()
{
    const float side = Settings_UI::IsTablet() ? 10.0f : 5.0f;
    return {0.0f, side, 0.0f, side};
}

} // namespace

// Any device that is not a phone counts as a tablet. This choice picks image names, font sizes,
// scale and gaps throughout the panel.
bool Settings_UI::IsTablet() { return OsDeviceIsPhone() == 0; }
UiLabel* Settings_UI::SampleLabel() { return State().sampleLabel.get(); }
UiButton* Settings_UI::SampleButton() { return State().sampleButton.get(); }
float Settings_UI::Scale() { return State().scale; }
float Settings_UI::LeftMargin() { return State().leftMargin; }
float Settings_UI::ContentWidth() { return State().contentWidth; }
float Settings_UI::RowInsetLeft() { return float(State().insetLeft); }
float Settings_UI::RowInsetRight() { return float(State().insetRight); }

// The order matters: CalculateLeftMargin measures the images that SetGroups loads. Call it again
// when the view's width changes, since the margin is worked out here and not on each layout. Rows
// already built keep their old positions.
void Settings_UI::SetScrollView(UiView* view)
{
    State().scrollView = view;
    SetSamples();
    SetGroups();
    CalculateLeftMargin();
}

// Replaces the sample controls, so plain pointers obtained earlier from SampleLabel or
// SampleButton must not be kept across this call. The samples are not put in any view here; they
// serve as a store of colour, font size and button image for the rows.
void Settings_UI::SetSamples()
{
    PanelState& s = State();
    s.sampleLabel = std::make_shared<UiLabel>();
    s.sampleLabel->setTextColor(UiColor::Black());
    s.sampleLabel->setFontSize(GetFontForSize(20.0f));
    s.sampleButton = std::make_shared<UiButton>(UiRect{}, "");
    s.sampleButton->setBackgroundImage(GetImage("Settings_Button_Link"));
    s.sampleButton->setFontSize(GetFontForSize(20.0f));
    s.header = GetImage("Settings_Slot_Header");
}

void Settings_UI::SetGroups()
{
    PanelState& s = State();
    s.top = GetImage("Settings_boxTop");
    s.middle = GetImage("Settings_boxMidRepeat");
    s.bottom = GetImage("Settings_boxBottom");
    s.single = GetImage("Settings_boxSingle");
    s.separator = GetImage("Settings_BR");
    s.scale = IsTablet() ? 1.0f : 0.625f;
    // 40 points on a tablet and 25 on a phone (40 x 0.625).
    s.insetLeft = 40.0 * double(s.scale);
    s.insetRight = 40.0 * double(s.scale);
}

// Centres the row boxes in the scroll view by the widest of the three box images: a view 320 wide
// and images up to 300 wide give a margin of 10. Without a view, or with none of the images, the
// former width and margin stay.
void Settings_UI::CalculateLeftMargin()
{
    PanelState& s = State();
    if (!s.scrollView || (!s.top && !s.middle && !s.bottom))
        return;
    float width = 0.0f;
    for (const auto* image : {&s.top, &s.middle, &s.bottom})
        if (*image)
            width = std::max(width, float((*image)->width));
    s.contentWidth = width;
    s.leftMargin = (s.scrollView->frame().width - width) * 0.5f;
}

// A tablet loads the double-size file by its full name; a phone looks the image up by its plain
// name. A caller has to allow for a null result.
std::shared_ptr<UiImage> Settings_UI::GetImage(const std::string& name)
{
    if (IsTablet())
        return ZVImage::loadImage(name + "@2x");
    return UiImage::Named(name);
}

// The platform goes between the name and the size suffix: "Settings_ButtonDown" for "xbl" on a
// tablet becomes "Settings_ButtonDown_xbl@2x". A null platform leaves that part out.
std::shared_ptr<UiImage> Settings_UI::GetImageForPlatform(const std::string& name, const std::string* platform)
{
    const std::string suffix = IsTablet() ? "@2x" : "";
    return ZVImage::loadImage(platform ? name + "_" + *platform + suffix : name + suffix);
}

// Sizes are given for a tablet; a phone gets 60 percent, so 20 becomes 12.
float Settings_UI::GetFontForSize(float size) { return IsTablet() ? size : size * 0.6f; }

// Call this before adding rows, because the rows work out their place in the group from its size,
// counting the header. The result is null when the header has no button, which does not mean that
// the header is missing.
std::shared_ptr<UiButton> Settings_UI::AddHeaderRow(SettingsGroup& group, const std::string& nameKey,
                                                    const std::string* iconName, const std::string& buttonImageName,
                                                    const std::string* titleKey, SettingsAction action)
{
    PanelState& s = State();
    std::shared_ptr<UiImage> buttonImage = GetImage(buttonImageName);
    auto caption = std::make_shared<UiLabel>();
    caption->setText(Localised(nameKey));
    if (s.sampleLabel) {
        caption->setFontSize(s.sampleLabel->fontSize());
        caption->setTextColor(UiColor::White());
    }
    caption->setBackgroundColor(UiColor::Clear());
    caption->sizeToFit();
    caption->setFrame({0.0f, 5.0f, caption->frame().width, caption->frame().height + 10.0f});
    // Without the header image the bare caption takes the header's place as the group's first
    // element, so the row counting still holds. No button or icon is made then.
    if (!s.header) {
        group.push_back(caption);
        return nullptr;
    }
    const float scrollW = s.scrollView ? s.scrollView->frame().width : 0.0f;
    auto header = std::make_shared<UiImageView>(s.header);
    header->setFrame({0.0f, 0.0f, scrollW, float(s.header->height)});
    header->setUserInteractionEnabled(true);
    const float hw = header->frame().width, hh = header->frame().height;
    MoveTo(*caption, s.leftMargin, (hh - caption->frame().height) * 0.5f);
    header->addSubview(caption);

    std::shared_ptr<UiButton> result;
    // The button needs all three: a title, an action and its image. The image also gives its size,
    // and its right edge keeps the left margin's distance from the header's right edge.
    if (titleKey && action && buttonImage) {
        const float iw = float(buttonImage->width), ih = float(buttonImage->height);
        result = std::make_shared<UiButton>(UiRect{hw - iw - s.leftMargin, (hh - ih) * 0.5f, iw, ih},
                                            Localised(*titleKey));
        result->setBackgroundImage(buttonImage);
        SetAction(*result, std::move(action));
        result->setFontSize(GetFontForSize(20.0f));
        result->setTextInsets(TitleInsets());
        result->setAdjustsFontSizeToFitWidth(true);
        header->addSubview(result);
    }
    // A missing icon image leaves the caption where it is.
    if (iconName)
        if (std::shared_ptr<UiImage> iconImage = UiImage::Named(*iconName); iconImage && iconImage->height > 0) {
            // The icon takes 80 percent of the header's height at its own aspect, cut to whole
            // points: in a header 50 high, a 64 by 32 icon becomes 80 by 40.
            const float height = std::trunc(hh * 0.8f);
            const float width = std::trunc(float(iconImage->width) / float(iconImage->height) * height);
            const float gap = IsTablet() ? 10.0f : 5.0f;
            // The caption makes room first, as the icon is then placed relative to it. With a
            // width of 80 on a phone it moves right by 85.
            MoveTo(*caption, caption->frame().x + width + gap, caption->frame().y);
            auto icon = std::make_shared<UiImageView>(iconImage);
            icon->setFrame({0.0f, 0.0f, width, height});
            // This puts the icon where the caption began: with the old left edge at 10, the
            // caption now starts at 95, the centre is 95 - 40 - 5 = 50, and the icon spans 10 to
            // 90, leaving the gap of 5.
            icon->setCenter({caption->frame().x - float(int32_t(width) / 2) - gap, caption->center().y});
            header->addSubview(icon);
        }
    group.push_back(header);
    return result;
}

// Appends the next row's background and returns it. The group keeps it alive, so builders can pass
// on its plain pointer. On null nothing was appended, and the row builders then return null
// themselves.
std::shared_ptr<UiImageView> Settings_UI::MakeAndAddBackground(SettingsGroup& group)
{
    PanelState& s = State();
    // A size of 1 means that just the header is there, so this is the first row and takes the top
    // image. Later rows take the middle image, as does the first when the top image is missing;
    // FinalizeGroup changes the last one afterwards.
    std::shared_ptr<UiImage> image = group.size() == 1 && s.top ? s.top : s.middle;
    if (!image) {
        OsLogFormat("*** Assertion failure in MakeAndAddBackground:, %s:%d: %s", __FILE__, __LINE__,
                    "No image to use for background");
        return nullptr;
    }
    auto bg = std::make_shared<UiImageView>(image);
    bg->setUserInteractionEnabled(true);
    group.push_back(bg);
    return bg;
}

// Puts one view at the left inset and one at the right, both centred vertically; either may be
// null. The nudges shift them sideways, positive to the right. With a background 300 wide on a
// phone, a right view 60 wide starts at 300 - 25 - 60 = 215.
void Settings_UI::AddRow(SettingsGroup& group, UiView* bg, const std::shared_ptr<UiView>& left,
                         const std::shared_ptr<UiView>& right, float nudgeLeft, float nudgeRight)
{
    PanelState& s = State();
    if (!bg)
        return;
    const float w = bg->frame().width, h = bg->frame().height;
    // The background is already in the group, so a size of 3 means header, first row and this one.
    // The line therefore appears at the top of the second and later rows, never above the first.
    // It is added before the controls, so they lie over it.
    if (group.size() >= 3 && s.separator) {
        auto separator = std::make_shared<UiImageView>(s.separator);
        MoveTo(*separator, (w - float(s.separator->width)) * 0.5f, 0.0f);
        bg->addSubview(separator);
    }
    if (left)
        MoveTo(*left, float(s.insetLeft) + nudgeLeft, (h - left->frame().height) * 0.5f);
    if (right)
        MoveTo(*right, w - float(s.insetRight) - right->frame().width + nudgeRight,
               (h - right->frame().height) * 0.5f);
    // Just the x position is final here; AddAllGroupsToView replaces the y.
    MoveTo(*bg, s.leftMargin, 0.0f);
    if (left)
        bg->addSubview(left);
    if (right)
        bg->addSubview(right);
}

// The platform chooses the image of one side of the switch, and null takes the general image. The
// switch is returned for the caller to set or read; the group already holds it through the
// background.
std::shared_ptr<UICustomSwitch> Settings_UI::AddSwitchRow(SettingsGroup& group, const std::string& nameKey,
                                                          const std::string* platform,
                                                          std::shared_ptr<ZVSwitchDelegate> delegate)
{
    std::shared_ptr<UiImageView> bg = MakeAndAddBackground(group);
    if (!bg)
        return nullptr;
    auto sw = UICustomSwitch::switchWithLeftText(Localised("OnSettingsKey"), Localised("OFFSettingsKey"),
                                                 GetImage("Settings_ButtonDown_dark"),
                                                 GetImageForPlatform("Settings_ButtonDown", platform));
    sw->setThumbImage(GetImage("Settings_Button_Slider"));
    sw->rightLabel()->setTextColor(UiColor::White());
    sw->setMDelegate(std::move(delegate));
    std::shared_ptr<UiLabel> caption = SampleCaption(Localised(nameKey));
    Widen(*caption);
    AddRow(group, bg.get(), caption, sw, 0.0f, 0.0f);
    return sw;
}

std::shared_ptr<UICustomSwitch> Settings_UI::AddSwitchRow(SettingsGroup& group, const std::string& nameKey,
                                                          std::shared_ptr<ZVSwitchDelegate> delegate)
{
    return AddSwitchRow(group, nameKey, nullptr, std::move(delegate));
}

// On success outLabel, when given, receives the caption so that its text can be changed later; on
// failure it is left as it was. The group's views keep the button alive whether or not the caller
// keeps the result.
std::shared_ptr<UiButton> Settings_UI::AddButtonRow(SettingsGroup& group, const std::string& nameKey,
                                                    const std::string& buttonLabelKey, SettingsAction action,
                                                    std::shared_ptr<UiLabel>* outLabel)
{
    PanelState& s = State();
    std::shared_ptr<UiImageView> bg = MakeAndAddBackground(group);
    if (!bg)
        return nullptr;
    const float w = bg->frame().width, h = bg->frame().height;
    // The same shares as in the row widgets: a background 60 high gives m = 12 and n = 9.
    const float m = h * 0.2f, n = h * 0.15f;
    auto button = std::make_shared<UiButton>(UiRect{}, Localised(buttonLabelKey));
    // The button takes its image and size from the sample button, so link buttons look alike
    // across rows. Its right edge stays m from the background's right edge.
    if (s.sampleButton) {
        const std::shared_ptr<UiImage>& image = s.sampleButton->backgroundImage();
        const float iw = image ? float(image->width) : 0.0f, ih = image ? float(image->height) : 0.0f;
        button->setBackgroundImage(image);
        button->setFontSize(GetFontForSize(20.0f));
        button->setTextInsets(TitleInsets());
        button->setAdjustsFontSizeToFitWidth(true);
        button->setFrame({w - m - iw, (h - ih) * 0.5f, iw, ih});
    }
    SetAction(*button, std::move(action));
    std::shared_ptr<UiLabel> caption = SampleCaption(Localised(nameKey), {m, 0.0f, w * 0.8f - n, h * 0.5f - n});
    MoveTo(*caption, m, (h - caption->frame().height) * 0.5f);
    Widen(*caption);
    bg->addSubview(caption);
    bg->addSubview(button);
    MoveTo(*bg, s.leftMargin, 0.0f);
    if (outLabel)
        *outLabel = caption;
    return button;
}

// The name is a localisation key, but the value is shown as given. The returned value label lets
// the caller change the text later; it is not fitted again by itself.
std::shared_ptr<UiLabel> Settings_UI::AddLabelRow(SettingsGroup& group, const std::string& nameKey,
                                                  const std::string& value)
{
    std::shared_ptr<UiImageView> bg = MakeAndAddBackground(group);
    if (!bg)
        return nullptr;
    std::shared_ptr<UiLabel> caption = SampleCaption(Localised(nameKey));
    std::shared_ptr<UiLabel> valueLabel = SampleCaption(value);
    Widen(*caption);
    // The negative nudge moves the value left, by 5 points on a tablet and 3.125 on a phone.
    AddRow(group, bg.get(), caption, valueLabel, 0.0f, -5.0f * State().scale);
    return valueLabel;
}

// The title is shown as given, not looked up as a key. The caller must keep the returned row: the
// group holds just the views, and the tick box refers to the row weakly, so taps do nothing once
// the row is gone.
std::shared_ptr<CheckBoxRow> Settings_UI::AddCheckBoxRow(SettingsGroup& group, const std::string& title,
                                                         const std::string& uncheckedImage,
                                                         const std::string& checkedImage,
                                                         std::shared_ptr<ZVCallBack> callBack)
{
    std::shared_ptr<UiImageView> bg = MakeAndAddBackground(group);
    if (!bg)
        return nullptr;
    auto row = std::make_shared<CheckBoxRow>();
    row->initWithBackground(bg.get(), title, GetImage(uncheckedImage), GetImage(checkedImage), std::move(callBack));
    MoveTo(*bg, State().leftMargin, 0.0f);
    return row;
}

std::shared_ptr<SettingsValueChanger> Settings_UI::AddChangerRow(SettingsGroup& group, const std::string& name,
                                                                 double startingValue,
                                                                 SettingsValueChangeDelegate* delegate)
{
    PanelState& s = State();
    std::shared_ptr<UiImageView> bg = MakeAndAddBackground(group);
    if (!bg)
        return nullptr;
    const float w = bg->frame().width, h = bg->frame().height;
    const float m = h * 0.2f, n = h * 0.15f;
    // The text "999" fixes the label's width for three digits, since setValue does not fit the
    // label again. Centring keeps shorter numbers midway between the buttons.
    std::shared_ptr<UiLabel> valueLabel = SampleCaption("999");
    valueLabel->setAlignment(UiTextAlignment::Center);
    std::shared_ptr<UiLabel> caption = SampleCaption(name, {m, 0.0f, w * 0.8f - n, h * 0.5f - n});
    MoveTo(*caption, m, (h - caption->frame().height) * 0.5f);
    Widen(*caption);

    std::shared_ptr<UiImage> tick = GetImage("TickBox");
    const float iw = tick ? float(tick->width) : 0.0f, ih = tick ? float(tick->height) : 0.0f;
    const auto makeButton = [&](const char* title) {
        auto button = std::make_shared<UiButton>(UiRect{0.0f, 0.0f, iw, ih}, title);
        if (s.sampleLabel)
            button->setTextColor(s.sampleLabel->textColor());
        button->setBackgroundImage(tick);
        if (s.sampleButton)
            button->setFontSize(s.sampleButton->fontSize());
        return button;
    };
    std::shared_ptr<UiButton> plus = makeButton("+"), minus = makeButton("-");
    const float lw = valueLabel->frame().width, lh = valueLabel->frame().height;
    // Minus, value and plus stand side by side: with buttons 30 wide and a label 40 wide the
    // container is 100 wide, and the parts start at 0, 30 and 70.
    auto container = std::make_shared<UiView>(UiRect{0.0f, 0.0f, 2.0f * iw + lw, ih});
    MoveTo(*minus, 0.0f, 0.0f);
    MoveTo(*valueLabel, minus->frame().width, (minus->frame().height - lh) * 0.5f);
    MoveTo(*plus, valueLabel->frame().x + lw, 0.0f);
    container->addSubview(minus);
    container->addSubview(valueLabel);
    container->addSubview(plus);
    // Moving the container carries all three parts, so their positions inside it need no change.
    // Its right edge ends m from the row's.
    MoveTo(*container, w - m - container->frame().width, (h - container->frame().height) * 0.5f);
    bg->addSubview(container);
    bg->addSubview(caption);
    MoveTo(*bg, s.leftMargin, 0.0f);

    auto changer = std::make_shared<SettingsValueChanger>();
    changer->initWithPlus(plus, minus, valueLabel, float(startingValue), 0, delegate);
    // Needed after initWithPlus, which stores the value without showing it; otherwise the label
    // would still read "999". With 0 decimal places the number is shown rounded to a whole one.
    // The caller keeps the changer, as the buttons refer to it weakly.
    changer->setValue(float(startingValue));
    return changer;
}

// The two unnamed parameters are ignored; an emblem and a tag are put on with the returned card's
// setEmblem. The card holds a plain pointer to the background, so use it only while the group or
// the view tree still keeps that background.
std::shared_ptr<PlayerCard> Settings_UI::AddPlayerCardRow(SettingsGroup& group, const std::string& playerName,
                                                          const std::shared_ptr<UiImage>& avatar,
                                                          const std::shared_ptr<UiImage>&, const std::string*)
{
    std::shared_ptr<UiImageView> bg = MakeAndAddBackground(group);
    if (!bg)
        return nullptr;
    auto card = std::make_shared<PlayerCard>();
    card->initWithBackground(bg.get());
    card->setName(playerName, avatar);
    MoveTo(*bg, State().leftMargin, 0.0f);
    return card;
}

// Adds a row for each linked platform and, while editing, for the unlinked ones too. Returns true
// when both platforms got a row: with just "xbl" linked and editing off, one row is added and the
// result is false. New rows go to the end of platformArray, which is not cleared first.
bool Settings_UI::AddAllPlaformRows(SettingsGroup& group, std::vector<std::shared_ptr<PlatformRow>>& platformArray,
                                    bool editing, SettingsAction linkedAction, SettingsAction unlinkedAction)
{
    struct Platform {
        const char* service;
        const char* titleKey;
        const char* icon;
        UiColor colour;
        int32_t tapId;
    };
    // The order here is the order on screen. The last number becomes the tick box's tag, which
    // getPlatform returns.
    const Platform platforms[] = {
        {"xbl", "XBOXSettingsKey", "Settings_Xbox", {138.0f / 255.0f, 182.0f / 255.0f, 95.0f / 255.0f, 1.0f}, 2},
        {"np", "PSNSettingsKey", "Settings_PS3", {44.0f / 255.0f, 45.0f / 255.0f, 116.0f / 255.0f, 1.0f}, 1},
    };
    const std::string tickBox = "TickBox", tick = "TickBox_Tick", add = "Settings_Add";
    int32_t added = 0;
    for (const Platform& p : platforms) {
        const char* user = linkedFind(p.service, LINKED_UserName);
        if (!user && !editing)
            continue;
        const std::string* unchecked = nullptr;
        const std::string* checked = nullptr;
        SettingsAction action;
        // Three cases are left: linked and not editing shows a tick box with linkedAction; linked
        // while editing passes no images, so the row has no box; unlinked while editing shows the
        // add image with unlinkedAction. The actions are copied, not moved, because both platforms
        // may need the same one.
        if (user && !editing) {
            unchecked = &tickBox;
            checked = &tick;
            action = linkedAction;
        } else if (user) {
            action = linkedAction;
        } else {
            unchecked = &add;
            checked = &tick;
            action = unlinkedAction;
        }
        // A null user must become an empty text, as building a std::string from a null pointer is
        // undefined.
        std::shared_ptr<PlatformRow> row = AddPlatformRow(group, Localised(p.titleKey), p.icon, user ? user : "",
                                                          p.colour, unchecked, checked, std::move(action), p.tapId);
        if (!row)
            continue;
        platformArray.push_back(row);
        ++added;
    }
    return added == 2;
}

// A null image name means no image, and without the unchecked image the row gets no tick box on
// screen.
std::shared_ptr<PlatformRow> Settings_UI::AddPlatformRow(SettingsGroup& group, const std::string& title,
                                                         const std::string& platformIcon, const std::string& name,
                                                         const UiColor& nameColour, const std::string* uncheckedImage,
                                                         const std::string* checkedImage, SettingsAction tap,
                                                         int32_t tapId)
{
    std::shared_ptr<UiImageView> bg = MakeAndAddBackground(group);
    if (!bg)
        return nullptr;
    auto row = std::make_shared<PlatformRow>();
    row->initWithBackground(bg.get(), title, GetImage(platformIcon), nameColour,
                            uncheckedImage ? GetImage(*uncheckedImage) : nullptr,
                            checkedImage ? GetImage(*checkedImage) : nullptr, std::move(tap), tapId);
    // The box starts visible and without a tick; the caller sets the tick with setChecked on the
    // returned row.
    row->setName(name, true, false);
    MoveTo(*bg, State().leftMargin, 0.0f);
    return row;
}

std::shared_ptr<SocialNetworkRow> Settings_UI::AddSocialNetworkRow(SettingsGroup& group,
                                                                   const std::string& platformIcon,
                                                                   const std::string& accountNameKey,
                                                                   const std::string& buttonImage,
                                                                   SettingsAction action)
{
    std::shared_ptr<UiImageView> bg = MakeAndAddBackground(group);
    if (!bg)
        return nullptr;
    auto row = std::make_shared<SocialNetworkRow>();
    row->initWithBackground(bg.get(), GetImage(platformIcon), GetImage(buttonImage), std::move(action));
    // "LINK" is a localisation key, like the account name; setButtonText on the returned row
    // changes it later.
    row->setName(accountNameKey, "LINK");
    MoveTo(*bg, State().leftMargin, 0.0f);
    return row;
}

// Call it once for each group, after its last row: a second call would move the contents again,
// and a row added later would follow the closing image. Without a bottom image the group is left
// as it is.
void Settings_UI::FinalizeGroup(SettingsGroup& group)
{
    PanelState& s = State();
    if (group.empty() || !s.bottom)
        return;
    // The cast guards against an element that is no image view, such as the bare caption used when
    // the header image is missing.
    if (auto* last = dynamic_cast<UiImageView*>(group.back().get())) {
        // More than two elements means at least two rows, so the last one gets the bottom image. A
        // lone row is both top and bottom and takes the single image, or the middle one when there
        // is none.
        if (group.size() > 2)
            last->setImage(s.bottom);
        else
            last->setImage(s.single ? s.single : s.middle);
    }
    // With fewer than two rows, group[1] and the last element would be the same row or group[1]
    // would not exist.
    if (group.size() < 3)
        return;
    // Moves what lies on a background, separator included, and not the background itself. On a
    // phone the last row's contents go up by 5 points and the first row's down by 1.25.
    const auto nudge = [](UiView& bg, float dy) {
        for (const auto& sub : bg.subviews())
            MoveTo(*sub, sub->frame().x, sub->frame().y + dy);
    };
    nudge(*group.back(), -8.0f * s.scale);
    nudge(*group[1], 2.0f * s.scale);
}

float Settings_UI::CalculateGroupHeight(const SettingsGroup& group)
{
    float height = 0.0f;
    for (const auto& element : group)
        height += element->frame().height;
    return height;
}

float Settings_UI::CalculateAllGroupsHeight(const std::vector<SettingsGroup>& groups, float spacing)
{
    // Also keeps the unsigned size() - 1 below from wrapping round to a huge number.
    if (groups.empty())
        return 0.0f;
    float height = 0.0f;
    for (const SettingsGroup& group : groups)
        height += CalculateGroupHeight(group);
    // Spacing goes between groups, not after the last: three groups with a spacing of 10 add 20.
    return height + spacing * float(groups.size() - 1);
}

// Lays the groups out from top to bottom and returns the height used. On a phone, a header 40 high
// with two rows of 50 puts the rows at 52 and 102 and returns 152. With a null view the elements
// still get their positions, but none is added anywhere.
float Settings_UI::AddAllGroupsToView(UiView* view, const std::vector<SettingsGroup>& groups, float spacing)
{
    // Empties the view first, so repeated calls do not pile up old rows. Taking the last child
    // each time avoids walking a list that shrinks; elements that a group still holds survive the
    // removal.
    if (view)
        while (!view->subviews().empty())
            view->subviews().back()->removeFromSuperview();
    float y = 0.0f;
    for (const SettingsGroup& group : groups) {
        for (size_t i = 0; i < group.size(); ++i) {
            const std::shared_ptr<UiView>& element = group[i];
            if (view)
                view->addSubview(element);
            // The extra gap comes after the header, before the first row; later rows follow one
            // another without a gap.
            if (i == 1)
                y += IsTablet() ? 25.0f : 12.0f;
            // The x set by the row builders is kept.
            MoveTo(*element, element->frame().x, y);
            y += element->frame().height;
        }
        y += spacing;
    }
    // Takes off the spacing added after the last group.
    return y - spacing;
}
