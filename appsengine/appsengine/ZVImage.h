#pragma once
#include <optional>

#include "OS/ui/UiView.h"

// Bitmap and image utilities on premultiplied RGBA images, rows top to bottom.
class ZVImage {
public:
    // The pixel at the point counted from the top left, each byte over 255 (still premultiplied); nothing outside
    // (0, 0, width, height), whose right and bottom edges lie outside.
    static std::optional<UiColor> colorAtPixel(const UiImage* image, UiPoint point);
};
