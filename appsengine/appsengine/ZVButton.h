#pragma once
#include <cstdint>
#include <map>
#include <memory>

#include "OS/ui/UiView.h"

// A button whose touch area is the opaque part of its selected-state background image.
class ZVButton : public UiButton {
public:
    static constexpr int32_t kStateSelected = 4;

    using UiButton::UiButton;
    void setBackgroundImage(std::shared_ptr<UiImage> image, int32_t state);
    std::shared_ptr<UiImage> backgroundImage(int32_t state) const;

    // Without a selected-state background image every point is inside; with one, only points on pixels of it whose
    // alpha is above 0 (the point taken as a position in the image).
    bool pointInside(UiPoint point) const;

private:
    std::map<int32_t, std::shared_ptr<UiImage>> m_backgrounds;
};
