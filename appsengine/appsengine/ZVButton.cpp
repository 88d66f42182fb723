/*
 * Keeps one background image per state number and lets the selected-state image decide which
 * points count as hits, whatever state the button is in.
 */
#include "appsengine/appsengine/ZVButton.h"

#include "appsengine/appsengine/ZVImage.h"

void ZVButton::setBackgroundImage(std::shared_ptr<UiImage> image, int32_t state)
{
    m_backgrounds[state] = std::move(image);
}

std::shared_ptr<UiImage> ZVButton::backgroundImage(int32_t state) const
{
    auto it = m_backgrounds.find(state);
    // Using find keeps a lookup from adding an empty entry.
    return it == m_backgrounds.end() ? nullptr : it->second;
}

bool ZVButton::pointInside(UiPoint point) const
{
    const std::shared_ptr<UiImage> image = backgroundImage(kStateSelected);
    if (!image)
        return true;
    const std::optional<UiColor> colour = ZVImage::colorAtPixel(image.get(), point);
    return colour && colour->a > 0.0f;
}
