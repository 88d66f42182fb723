/*
 * Turns a slider with the range 0 to 1 into an on/off switch with sliding labels and a tintable
 * track. A touch flips the stored state when it begins; the end of the touch moves the thumb to
 * match and tells the delegate. Two end handlers can see the same touch, and a shared flag keeps
 * the second from finishing it again. The labels are placed from the value currently on show, so
 * they travel with the thumb. initialize has to run after the track images are set, since it
 * measures one of them.
 */
#include "appsengine/appsengine/ui/UICustomSwitch.h"

#include <algorithm>
#include <cmath>

#include "OS/OsDevice.h"
#include "appsengine/AppsEngine.h"
#include "appsengine/appsengine/audio/ZVAudio.h"

namespace {

// Measures for one device class: the clipping view's origin and how much narrower than the track
// it is, then the labels' font, size, start position and gaps.
struct SwitchSizes {
    float clipX, clipY, clipShrink, fontSize, labelW, labelH, rightX, labelY, leftInset, rightInset;
};

const SwitchSizes& Sizes()
{
    // The tablet values are twice the phone's, except labelY, which is 5 against 3. A change to
    // one row usually needs the other changed too.
    static const SwitchSizes phone{6, 2, 11, 13, 48, 23, -5, 3, 2, 10};
    static const SwitchSizes tablet{12, 4, 22, 26, 96, 46, -10, 5, 4, 20};
    return OsDeviceIsPhone() == 0 ? tablet : phone;
}

constexpr double kSwitchAnimation = 0.2;

// The weights add up to 1, so adding the same amount to all three channels moves the luminosity by
// exactly that amount. SetLum relies on this.
float Lum(float r, float g, float b) { return 0.3f * r + 0.59f * g + 0.11f * b; }

// The colour with its luminosity moved to l, clipped back into range as the colour blend mode does.
void SetLum(float& r, float& g, float& b, float l)
{
    // Red (1, 0, 0) has luminosity 0.3; moved to 0.5 it becomes (1.2, 0.2, 0.2), and the clip
    // below pulls it to (1, 0.286, 0.286), still at 0.5.
    const float d = l - Lum(r, g, b);
    r += d, g += d, b += d;
    const float lum = Lum(r, g, b);
    const float lo = std::min({r, g, b}), hi = std::max({r, g, b});
    // Channels shrink towards the luminosity until the lowest reaches 0, which keeps the
    // luminosity. The second test avoids a division by zero. For a colour with channels in 0 to 1
    // at most one of the two clips runs, as the spread between channels cannot exceed 1.
    if (lo < 0.0f && lum - lo > 0.0f) {
        r = lum + (r - lum) * lum / (lum - lo);
        g = lum + (g - lum) * lum / (lum - lo);
        b = lum + (b - lum) * lum / (lum - lo);
    }
    if (hi > 1.0f && hi - lum > 0.0f) {
        r = lum + (r - lum) * (1.0f - lum) / (hi - lum);
        g = lum + (g - lum) * (1.0f - lum) / (hi - lum);
        b = lum + (b - lum) * (1.0f - lum) / (hi - lum);
    }
}

} // namespace

UICustomSwitch::UICustomSwitch(const UiRect& frame) : UiSlider(frame) { setClipsToBounds(true); }

std::shared_ptr<UICustomSwitch> UICustomSwitch::switchWithLeftText(const std::string& leftText,
                                                                   const std::string& rightText,
                                                                   std::shared_ptr<UiImage> rightImage,
                                                                   std::shared_ptr<UiImage> leftImage)
{
    const float w = rightImage ? float(rightImage->width) : 0.0f, h = rightImage ? float(rightImage->height) : 0.0f;
    // Two points wider than the "off" image: a 77 x 27 image makes a 79 x 27 switch.
    auto sw = std::make_shared<UICustomSwitch>(UiRect{0.0f, 0.0f, w + 2.0f, h});
    sw->setMinimumTrackImage(std::move(leftImage));
    sw->setMaximumTrackImage(std::move(rightImage));
    // Runs between the two groups of calls: it needs the track image set above and creates the
    // labels whose texts are set below.
    sw->initialize();
    sw->m_leftLabel->setText(leftText);
    sw->m_rightLabel->setText(rightText);
    sw->setExclusiveTouch(true);
    return sw;
}

void UICustomSwitch::initialize()
{
    const SwitchSizes& s = Sizes();
    setBackgroundColor(UiColor::Clear());
    setMinimumValue(0.0f);
    setMaximumValue(1.0f);
    setContinuous(false);
    // The form without animation, so setting up does not reach a delegate.
    setOn(false);
    setValue(0.0f);

    const std::shared_ptr<UiImage>& track = minimumTrackImage();
    const float tw = track ? float(track->width) : 0.0f, th = track ? float(track->height) : 0.0f;
    // On a phone a 77 wide track gives a clipping view 66 wide starting at x = 6, which hides the
    // labels outside the track.
    m_clippingView = std::make_shared<UiView>(UiRect{s.clipX, s.clipY, tw - s.clipShrink, th});
    m_clippingView->setClipsToBounds(true);
    // Lets touches on the labels reach the slider underneath.
    m_clippingView->setUserInteractionEnabled(false);
    m_clippingView->setBackgroundColor(UiColor::Clear());
    addSubview(m_clippingView);

    std::string onText = AppBundleString("ON"), offText = AppBundleString("OFF");
    // Keeps the label from being blank when the bundle gives no text; switchWithLeftText replaces
    // both texts afterwards.
    if (onText.empty())
        onText = "l";
    if (offText.empty())
        offText = "O";

    m_leftLabel = std::make_shared<UiLabel>(UiRect{0.0f, 0.0f, s.labelW, s.labelH});
    m_leftLabel->setText(onText);
    m_leftLabel->setAlignment(UiTextAlignment::Center);
    m_leftLabel->setTextColor(UiColor::White());
    m_leftLabel->setBackgroundColor(UiColor::Clear());
    m_leftLabel->setFontSize(s.fontSize);
    m_clippingView->addSubview(m_leftLabel);

    m_rightLabel = std::make_shared<UiLabel>(UiRect{s.rightX, 0.0f, s.labelW, s.labelH});
    m_rightLabel->setText(offText);
    m_rightLabel->setAlignment(UiTextAlignment::Center);
    m_rightLabel->setTextColor({0.5f, 0.5f, 0.5f, 1.0f});
    m_rightLabel->setBackgroundColor(UiColor::Clear());
    m_rightLabel->setFontSize(s.fontSize);
    m_clippingView->addSubview(m_rightLabel);
    layoutSubviews();
}

void UICustomSwitch::layoutSubviews()
{
    // A layout can come before initialize has made these views.
    if (!m_clippingView || !m_leftLabel || !m_rightLabel)
        return;
    // Taking the view out and adding it again puts it above the switch's other subviews.
    m_clippingView->UiView::removeFromSuperview();
    addSubview(m_clippingView);
    const SwitchSizes& s = Sizes();
    const float thumbW = thumbImage() ? float(thumbImage()->width) : 0.0f;
    // The value on show, not the final one, so that the labels keep up with an animated thumb.
    const float width = bounds().width, travel = width - thumbW, v = presentationValue();
    const float cx = m_clippingView->frame().x;
    UiRect left = m_leftLabel->frame();
    // On a phone with width 79, thumb 29 and clip x 6, travel is 50. On gives -6 - 2 = -8, in
    // view; off gives -56 - 2 = -58, so the 48 wide label ends at -10, out of sight.
    left.x = std::trunc(travel * v - travel - cx) - s.leftInset;
    left.y = s.labelY;
    left.height = s.labelH;
    m_leftLabel->setFrame(left);
    UiRect right = m_rightLabel->frame();
    // With the same numbers the right label sits at 23 - 10 = 13 when off and at 73 - 10 = 63 when
    // on, almost wholly past a 66 wide clip.
    right.x = std::trunc(width + travel * v - travel - cx) - s.rightInset;
    right.y = s.labelY;
    right.height = s.labelH;
    m_rightLabel->setFrame(right);
}

void UICustomSwitch::setOn(bool on, bool animated)
{
    // Stored before the slider and the delegate are called, so isOn already gives the new state to
    // both.
    m_on = on;
    if (!animated) {
        setValue(on ? 1.0f : 0.0f);
        return;
    }
    setValue(on ? 1.0f : 0.0f, kSwitchAnimation);
    // The local copy keeps the delegate alive if it replaces itself during the call. It is told
    // even when the state is the same as before.
    if (std::shared_ptr<ZVSwitchDelegate> d = m_delegate)
        d->switchChanged(this, m_on);
}

void UICustomSwitch::setTintColor(std::shared_ptr<const UiColor> colour)
{
    if (colour == m_tintColor)
        return;
    m_tintColor = std::move(colour);
    // Starts from the named image each time, so tints do not pile up, and a null colour brings the
    // plain picture back.
    setMinimumTrackImage(image(UiImage::Named("switchBlueBg.png"), m_tintColor.get()));
}

std::shared_ptr<UiImage> UICustomSwitch::image(const std::shared_ptr<UiImage>& image, const UiColor* colour)
{
    if (!colour || !image)
        return image;
    // Works on a copy, because the source image may be shared with other views.
    auto out = std::make_shared<UiImage>(*image);
    const size_t pixels = size_t(image->width) * size_t(image->height);
    // Four bytes a pixel; the second test stops at the end of the data when it is shorter than
    // width times height.
    for (size_t i = 0; i < pixels && i * 4 + 3 < out->rgba.size(); ++i) {
        uint8_t* p = out->rgba.data() + i * 4;
        float r = colour->r, g = colour->g, b = colour->b;
        SetLum(r, g, b, Lum(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f));
        const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        // The fill's alpha blends the new colour over the drawn image; the mask keeps the image's alpha.
        const float a = std::clamp(colour->a, 0.0f, 1.0f);
        // A colour with red 1 and alpha 0.25 over a byte of 102 gives 0.25 + 0.4 * 0.75 = 0.55,
        // stored as 140. The fourth byte, alpha, is not written.
        p[0] = byte(r * a + p[0] / 255.0f * (1.0f - a));
        p[1] = byte(g * a + p[1] / 255.0f * (1.0f - a));
        p[2] = byte(b * a + p[2] / 255.0f * (1.0f - a));
    }
    return out;
}

void UICustomSwitch::scaleSwitch(UiSize size) { setTransform(UiTransform::Scaling(size.width, size.height)); }

void UICustomSwitch::touchesBegan(const std::vector<UiPoint>& touches, const void* event)
{
    UiSlider::touchesBegan(touches, event);
    m_touchedSelf = false;
    // The state flips here, while the thumb and the delegate wait for the end of the touch.
    m_on = !m_on;
    if (ZVAudio* player = AudioManager::instance().getFreeInstance())
        player->playSoundInSeqence("FRONT_END", "NAV_UP");
}

void UICustomSwitch::endTrackingWithTouch(UiPoint touch, const void* event)
{
    UiSlider::endTrackingWithTouch(touch, event);
    // Tells touchesEnded that this touch is finished; the line after sends the thumb to the end
    // matching the state, wherever the drag left it.
    m_touchedSelf = true;
    setOn(m_on, true);
}

void UICustomSwitch::touchesEnded(const std::vector<UiPoint>& touches, const void* event)
{
    // Keeps the switch alive if a handler called below drops the last other reference to it.
    std::shared_ptr<UiView> keep = shared_from_this();
    UiSlider::touchesEnded(touches, event);
    if (m_touchedSelf)
        return;
    // Comes before the event, so its receivers read the settled state.
    setOn(m_on, true);
    sendActionsForControlEvents(kUiControlEventValueChanged);
}
