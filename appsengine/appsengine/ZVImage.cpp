#include "appsengine/appsengine/ZVImage.h"

std::optional<UiColor> ZVImage::colorAtPixel(const UiImage* image, UiPoint point)
{
    if (!image)
        return std::nullopt;
    const float w = float(image->width), h = float(image->height);
    if (!(point.x >= 0.0f && point.y >= 0.0f && point.x < w && point.y < h))
        return std::nullopt;
    const size_t x = size_t(int32_t(point.x)), y = size_t(int32_t(point.y));
    const size_t at = (y * size_t(image->width) + x) * 4;
    if (at + 4 > image->rgba.size())
        return std::nullopt;
    const uint8_t* p = image->rgba.data() + at;
    return UiColor{float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f, float(p[3]) / 255.0f};
}
