#include "appsengine/appsengine/ZVImage.h"

#include <algorithm>
#include <cstring>

#include "appsengine/appsengine/ImageCache.h"

std::unique_ptr<ZVImage> ZVImage::getImageRawData(const UiImage* image)
{
    if (!image)
        return nullptr;
    auto bitmap = std::make_unique<ZVImage>();
    const size_t w = size_t(std::max(image->width, 0)), h = size_t(std::max(image->height, 0));
    const size_t bytes = w * h * 4;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]());
    std::memcpy(buffer.get(), image->rgba.data(), std::min(bytes, image->rgba.size()));
    bitmap->setMRawData(std::move(buffer));
    bitmap->setWidth(w);
    bitmap->setHeight(h);
    bitmap->setBitsPerComponent(8);
    bitmap->setBytesPerRow(w * 4);
    bitmap->setColourSpace(kDeviceRgb);
    bitmap->setBitmapInfo(kPremultipliedLast);
    return bitmap;
}

std::shared_ptr<UiImage> ZVImage::getImageFromData(const ZVImage& bitmap)
{
    auto image = std::make_shared<UiImage>();
    if (!bitmap.isValid() || !bitmap.mRawData() || bitmap.bytesPerRow() < bitmap.width() * 4)
        return image;
    image->width = int32_t(bitmap.width());
    image->height = int32_t(bitmap.height());
    image->rgba.resize(size_t(bitmap.width() * bitmap.height() * 4));
    for (uint64_t y = 0; y < bitmap.height(); ++y)
        std::memcpy(image->rgba.data() + y * bitmap.width() * 4, bitmap.mRawData() + y * bitmap.bytesPerRow(),
                    size_t(bitmap.width() * 4));
    return image;
}

std::shared_ptr<UiImage> ZVImage::loadImage(const std::string& name) { return ImageCache::instance().loadImage(name); }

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
