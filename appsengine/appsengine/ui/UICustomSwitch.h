#pragma once
#include <memory>
#include <string>
#include <vector>

#include "OS/ui/UiControls.h"

class UICustomSwitch;

// Hears every animated change of a switch.
class ZVSwitchDelegate {
public:
    virtual ~ZVSwitchDelegate() = default;
    virtual void switchChanged(UICustomSwitch* sender, bool on) = 0;
};

// A two-state switch on a slider: the track shows the "on" image left of the thumb and the "off" image right of it,
// and two labels in a clipping view slide with the thumb. Every touch flips the state once.
class UICustomSwitch : public UiSlider {
public:
    // A slider that clips to its bounds.
    explicit UICustomSwitch(const UiRect& frame);

    static std::shared_ptr<UICustomSwitch> switchWithLeftText(const std::string& leftText,
                                                              const std::string& rightText,
                                                              std::shared_ptr<UiImage> rightImage,
                                                              std::shared_ptr<UiImage> leftImage);
    void initialize();
    void layoutSubviews() override;

    // Animated: the thumb moves over 0.2 s and the delegate is told; otherwise nobody is.
    void setOn(bool on, bool animated);
    void setOn(bool on) { setOn(on, false); }
    bool isOn() const { return m_on; }

    // The same colour object again changes nothing.
    void setTintColor(std::shared_ptr<const UiColor> colour);
    const std::shared_ptr<const UiColor>& tintColor() const { return m_tintColor; }
    // The image in the colour's hue and saturation with the image's own luminosity and alpha; the image itself
    // without a colour.
    static std::shared_ptr<UiImage> image(const std::shared_ptr<UiImage>& image, const UiColor* tintedWithColor);
    void scaleSwitch(UiSize size);

    void touchesBegan(const std::vector<UiPoint>& touches, const void* event) override;
    void touchesEnded(const std::vector<UiPoint>& touches, const void* event) override;
    void endTrackingWithTouch(UiPoint touch, const void* event) override;

    const std::shared_ptr<ZVSwitchDelegate>& mDelegate() const { return m_delegate; }
    void setMDelegate(std::shared_ptr<ZVSwitchDelegate> d) { m_delegate = std::move(d); }
    const std::shared_ptr<UiView>& clippingView() const { return m_clippingView; }
    void setClippingView(std::shared_ptr<UiView> v) { m_clippingView = std::move(v); }
    const std::shared_ptr<UiLabel>& leftLabel() const { return m_leftLabel; }
    void setLeftLabel(std::shared_ptr<UiLabel> l) { m_leftLabel = std::move(l); }
    const std::shared_ptr<UiLabel>& rightLabel() const { return m_rightLabel; }
    void setRightLabel(std::shared_ptr<UiLabel> l) { m_rightLabel = std::move(l); }

private:
    bool m_on = false;
    std::shared_ptr<const UiColor> m_tintColor;
    std::shared_ptr<UiView> m_clippingView;
    std::shared_ptr<UiLabel> m_rightLabel, m_leftLabel;
    std::shared_ptr<ZVSwitchDelegate> m_delegate;
    bool m_touchedSelf = false;
};
