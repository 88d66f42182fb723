/*
 * Fills the backgrounds of settings rows with labels, images and buttons, placed by shares of the
 * background's height. An init method comes first and makes the controls; the setters then fill in
 * texts, ticks and values and rely on those controls existing. Text colour and font size come from
 * the settings panel's shared sample label and font rule. A tap runs a closure stored in the
 * button; the check-box row and the value changer are reached from it through weak pointers, so
 * somebody else has to keep those objects alive.
 */
#include "online/SettingsRows.h"

#include <cmath>
#include <cstdio>

#include "appsengine/AppsEngine.h"
#include "appsengine/appsengine/ZVImage.h"
#include "online/SettingsUI.h"

namespace {

struct RowSizes {
    float w, h, m, n;
};

RowSizes Sizes(const UiView& bg)
{
    const float w = bg.frame().width, h = bg.frame().height;
    return {w, h, h * 0.2f, h * 0.15f};
}

// Black stands in while the panel has not yet made its sample label, so rows can be built before
// that.
UiColor SampleColour()
{
    UiLabel* sample = Settings_UI::SampleLabel();
    return sample ? sample->textColor() : UiColor::Black();
}

std::shared_ptr<UiLabel> RowLabel(const UiRect& frame, const UiColor& colour)
{
    auto label = std::make_shared<UiLabel>(frame);
    label->setTextColor(colour);
    label->setBackgroundColor(UiColor::Clear());
    label->setFontSize(Settings_UI::GetFontForSize(20.0f));
    return label;
}

// Keeps the image's aspect: a 200 by 100 image at height 30 gets width 60. A null image or one of
// height 0 gives 0, which also avoids dividing by zero.
float ImageWidthForHeight(const UiImage* image, float height)
{
    return image && image->height > 0 ? float(image->width) * height / float(image->height) : 0.0f;
}

// The crew tag's image: band `band` of the 12-band strip with the tag centred at 0.6 of its width.
std::shared_ptr<UiImage> CrewTagImage(const std::shared_ptr<UiImage>& strip, const std::string& tag, int32_t band)
{
    // A strip lower than 12 pixels would give bands of height 0 in the integer division below.
    if (!strip || strip->height < 12)
        return nullptr;
    const float sw = float(strip->width), bh = float(strip->height / 12);
    auto canvas = std::make_shared<UiView>(UiRect{0.0f, 0.0f, sw, bh});
    auto bandView = std::make_shared<UiImageView>(strip);
    // The strip is shifted up until the wanted band starts at the canvas's top: with bands 10
    // high, band 2 puts the strip at y = -20. The canvas is one band high.
    bandView->setFrame({0.0f, -float(band) * bh, sw, float(strip->height)});
    canvas->addSubview(bandView);
    auto label = std::make_shared<UiLabel>();
    label->setText(tag);
    label->sizeToFit();
    label->setCenter({0.6f * sw, bh * 0.5f});
    canvas->addSubview(label);
    return ZVImage::createImageFromUIView(canvas.get(), 1.0f);
}

} // namespace

// ---- Player card ----

void PlayerCard::initWithBackground(UiView* background)
{
    // The background is not owned and must outlive the card. The views are made even when it is
    // null; setName and setEmblem then return without touching anything.
    bg = background;
    name = std::make_shared<UiLabel>();
    name->setTextColor(SampleColour());
    name->setBackgroundColor(UiColor::Clear());
    avatar = std::make_shared<UiImageView>();
    crewEmblem = std::make_shared<UiImageView>();
    crewTag = std::make_shared<UiImageView>();
    if (!bg)
        return;
    bg->addSubview(avatar);
    bg->addSubview(name);
    bg->addSubview(crewEmblem);
    bg->addSubview(crewTag);
}

void PlayerCard::setName(const std::string& text, const std::shared_ptr<UiImage>& image)
{
    if (!bg)
        return;
    // For a background 100 high, n is 15, so the avatar is 70 high and starts 15 from the top.
    const RowSizes s = Sizes(*bg);
    const float H = s.h - 2.0f * s.n;
    // Without an image the avatar has no width and the name follows the margin.
    const float W = ImageWidthForHeight(image.get(), H);
    avatar->setFrame({s.m, s.n, W, H});
    if (image)
        avatar->setImage(image);
    const float right = avatar->frame().maxX();
    name->setFrame({right + s.n, s.n, s.w - right - 2.0f * s.n, H * 0.5f});
    name->setText(text);
    name->setFontSize(Settings_UI::GetFontForSize(24.0f));
    // Fitted last, because the size depends on the text and the font size. The frame set above
    // gives the position after the avatar.
    name->sizeToFit();
}

// Call setName first: the emblem is lined up with the left edge of the name label, which setName
// places.
void PlayerCard::setEmblem(const std::shared_ptr<UiImage>& emblem, const std::string* tag, bool systemClan,
                           bool privateClan, bool, int32_t)
{
    if (!bg)
        return;
    const RowSizes s = Sizes(*bg);
    const float k = s.n;
    float c = 0.0f, y = 0.0f;
    if (emblem) {
        // The emblem's bottom edge sits n above the row's bottom: with h = 100 and n = 15, c is 30
        // and y is 55. Rounding up keeps the frame on whole points.
        c = std::ceil(s.h * 0.45f - k);
        y = std::ceil(s.h - k - c);
        crewEmblem->setFrame({std::ceil(name->frame().x), y, std::ceil(ImageWidthForHeight(emblem.get(), c)), c});
        crewEmblem->setImage(emblem);
        crewEmblem->setHidden(false);
    } else {
        crewEmblem->setHidden(true);
    }
    if (!tag || tag->empty()) {
        crewTag->setHidden(true);
        return;
    }
    // The system flag wins when both flags are set; a crew with neither takes band 6.
    const int32_t band = systemClan ? 2 : privateClan ? 10 : 6;
    std::shared_ptr<UiImage> image = CrewTagImage(UiImage::Named("crewTagBg"), *tag, band);
    crewTag->setImage(image);
    // The tag shares the emblem's top and height and starts a quarter of n beyond its right edge.
    // The image is null when the strip is missing or too low, and the width is then 0.
    const UiRect e = crewEmblem->frame();
    crewTag->setFrame({std::ceil(e.x + e.width + 0.25f * k), y, std::ceil(ImageWidthForHeight(image.get(), c)),
                       c});
    crewTag->setHidden(false);
}

// ---- Platform row ----

void PlatformRow::initWithBackground(UiView* background, const std::string& platformName,
                                     const std::shared_ptr<UiImage>& platformIcon, const UiColor& nameColour,
                                     std::shared_ptr<UiImage> unchecked, std::shared_ptr<UiImage> checked,
                                     SettingsAction tap, int32_t tapId)
{
    // Made before the early return, because setName and setChecked use the tick box without a null
    // test.
    checkbox = std::make_shared<UiButton>(UiRect{}, "");
    uncheckedImage = std::move(unchecked);
    checkedImage = std::move(checked);
    if (!background)
        return;
    const RowSizes s = Sizes(*background);
    std::shared_ptr<UiLabel> title = RowLabel({s.m, s.n, s.w * 0.8f - s.n, s.h * 0.5f - s.n}, SampleColour());
    title->setText(platformName);
    background->addSubview(title);
    if (platformIcon) {
        const float ih = s.h * 0.45f;
        auto icon = std::make_shared<UiImageView>(platformIcon);
        icon->setFrame({s.m, s.h * 0.45f, ImageWidthForHeight(platformIcon.get(), ih), ih});
        background->addSubview(icon);
        // The account name takes the lower half of the row, beside the icon. Without an icon
        // nameLabel stays null, which setName allows for.
        nameLabel = RowLabel({icon->frame().maxX() + s.n * 0.5f, s.h * 0.5f, s.w * 0.7f, s.h * 0.5f - s.n}, nameColour);
        background->addSubview(nameLabel);
    }
    if (uncheckedImage) {
        const float iw = float(uncheckedImage->width), ih = float(uncheckedImage->height);
        checkbox->setBackgroundImage(uncheckedImage);
        checkbox->setFrame({s.w - iw - s.m, (s.h - ih) * 0.5f, iw, ih});
        if (tap) {
            // The button owns this closure, so it holds a plain pointer to the button; a shared
            // pointer would make the button keep itself alive for ever.
            UiButton* self = checkbox.get();
            checkbox->setTapAction([tap = std::move(tap), self] { tap(self); });
        }
        // getPlatform reads this tag back, which lets a tap handler tell the platforms apart.
        checkbox->setTag(tapId);
        background->addSubview(checkbox);
    }
}

void PlatformRow::setName(const std::string& text, bool checkboxPresent, bool checkboxSelected)
{
    if (nameLabel)
        nameLabel->setText(text);
    // The tick is a second image over the unchecked background image; a null image takes the tick
    // away and leaves the empty box.
    checkbox->setImage(checkboxSelected ? checkedImage : nullptr);
    checkbox->setHidden(!checkboxPresent);
}

void PlatformRow::setChecked(bool value) { checkbox->setImage(value ? checkedImage : nullptr); }

int32_t PlatformRow::getPlatform() const { return checkbox ? checkbox->tag() : 0; }

// ---- Check-box row ----

void CheckBoxRow::initWithBackground(UiView* background, const std::string& title, std::shared_ptr<UiImage> unchecked,
                                     std::shared_ptr<UiImage> checkedImg, std::shared_ptr<ZVCallBack> callBack)
{
    checkbox = std::make_shared<UiButton>(UiRect{}, "");
    uncheckedImage = std::move(unchecked);
    checkedImage = std::move(checkedImg);
    callback = std::move(callBack);
    if (!background)
        return;
    const RowSizes s = Sizes(*background);
    // The label's height is cut to whole points and the label centred on the row's middle: with h
    // = 88, 44 - 13.2 gives 30, and the label starts at y = 29.
    const float e = std::trunc(s.h * 0.5f - s.n);
    std::shared_ptr<UiLabel> label = RowLabel({s.m, s.h * 0.5f - e * 0.5f, s.w * 0.8f - s.n, e}, SampleColour());
    label->setText(title);
    background->addSubview(label);
    const float iw = uncheckedImage ? float(uncheckedImage->width) : 0.0f;
    const float ih = uncheckedImage ? float(uncheckedImage->height) : 0.0f;
    checkbox->setBackgroundImage(uncheckedImage);
    checkbox->setFrame({s.w - iw - s.m, (s.h - ih) * 0.5f, iw, ih});
    // The row owns the tick box and the tick box owns the closure, so a strong pointer here would
    // be a cycle. The row must already be held by a shared_ptr when this runs; otherwise the weak
    // pointer is empty and taps do nothing.
    std::weak_ptr<PlatformRow> weak = weak_from_this();
    UiButton* self = checkbox.get();
    checkbox->setTapAction([weak, self] {
        // The cast down is valid because this closure is set by a CheckBoxRow. The locked pointer
        // keeps the row alive until the handler returns, even if the callback drops the last other
        // reference.
        if (auto row = std::static_pointer_cast<CheckBoxRow>(weak.lock()))
            row->callbackHandler(self);
    });
    background->addSubview(checkbox);
}

void CheckBoxRow::callbackHandler(UiView* sender)
{
    (void)sender;
    // The state changes before the callback runs, so a callback that asks isChecked sees the new
    // value.
    setChecked(!checked);
    // The local copy keeps the callback object alive if the call replaces or clears the row's
    // callback.
    if (std::shared_ptr<ZVCallBack> c = callback)
        c->callback(checkbox.get());
}

// Sets the state and the picture without telling the callback, so code can preset a row without
// setting off its action.
void CheckBoxRow::setChecked(bool value)
{
    checked = value;
    PlatformRow::setChecked(value);
}

// ---- Social-network row ----

void SocialNetworkRow::initWithBackground(UiView* background, const std::shared_ptr<UiImage>& iconImage,
                                          const std::shared_ptr<UiImage>& buttonImage, SettingsAction buttonAction)
{
    button = std::make_shared<UiButton>(UiRect{}, "");
    if (!background)
        return;
    const RowSizes s = Sizes(*background);
    const float c = s.h * 0.4f;
    auto icon = std::make_shared<UiImageView>(iconImage);
    icon->setFrame({s.m, (s.h - c) * 0.5f, ImageWidthForHeight(iconImage.get(), c), c});
    background->addSubview(icon);
    nameLabel = RowLabel({icon->frame().maxX() + s.n, 0.0f, s.w * 0.5f, s.h}, SampleColour());
    background->addSubview(nameLabel);
    const float iw = buttonImage ? float(buttonImage->width) : 0.0f;
    const float ih = buttonImage ? float(buttonImage->height) : 0.0f;
    button->setFrame({s.w - s.m - iw, (s.h - ih) * 0.5f, iw, ih});
    button->setBackgroundImage(buttonImage);
    if (buttonAction) {
        // A plain pointer, as in PlatformRow: the closure lives inside the button it points to.
        UiButton* self = button.get();
        button->setTapAction([action = std::move(buttonAction), self] { action(self); });
    }
    button->setTextColor(UiColor::White());
    const float side = Settings_UI::IsTablet() ? 10.0f : 5.0f;
    button->setTextInsets({0.0f, side, 0.0f, side});
    button->setAdjustsFontSizeToFitWidth(true);
    button->setFontSize(Settings_UI::GetFontForSize(20.0f));
    background->addSubview(button);
}

// nameLabel is null when the row was made without a background, but the button exists after any
// initWithBackground, so setButtonText needs no test.
void SocialNetworkRow::setName(const std::string& nameKey, const std::string& buttonTextKey)
{
    if (nameLabel)
        nameLabel->setText(Localization::getStringWithKey(nameKey));
    setButtonText(buttonTextKey);
}

void SocialNetworkRow::setButtonText(const std::string& buttonTextKey)
{
    button->setText(Localization::getStringWithKey(buttonTextKey));
}

// ---- Value changer ----

void SettingsValueChanger::initWithPlus(std::shared_ptr<UiButton> plus, std::shared_ptr<UiButton> minus,
                                        std::shared_ptr<UiLabel> label, float v, int32_t places,
                                        SettingsValueChangeDelegate* d)
{
    plusButton = std::move(plus);
    minusButton = std::move(minus);
    valueLabel = std::move(label);
    // Stored but not shown: the label keeps its old text until setValue is called.
    m_value = v;
    decimalPlaces = places;
    delegate = d;
    // The buttons hold the changer weakly, so it must be owned by a shared_ptr before this call.
    // Once the changer is gone a tap does nothing.
    std::weak_ptr<SettingsValueChanger> weak = weak_from_this();
    if (plusButton) {
        UiButton* self = plusButton.get();
        plusButton->setTapAction([weak, self] {
            if (auto changer = weak.lock())
                changer->plusPressed(self);
        });
    }
    if (minusButton) {
        UiButton* self = minusButton.get();
        minusButton->setTapAction([weak, self] {
            if (auto changer = weak.lock())
                changer->minusPressed(self);
        });
    }
}

void SettingsValueChanger::setValue(float v)
{
    // The full value is kept and only the text is rounded: 3.14159 with 2 places shows 3.14, while
    // value() still returns 3.14159. Without a label the value is stored all the same.
    m_value = v;
    if (!valueLabel)
        return;
    char text[64];
    // snprintf cuts a text that would not fit the buffer and still ends it with a zero.
    std::snprintf(text, sizeof text, "%.*f", decimalPlaces, double(v));
    valueLabel->setText(text);
}

void SettingsValueChanger::plusPressed(UiView*) {}

void SettingsValueChanger::minusPressed(UiView*) {}
