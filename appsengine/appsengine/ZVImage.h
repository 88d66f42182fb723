#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "OS/ui/UiView.h"

// A bitmap of premultiplied RGBA pixels, rows top to bottom, and the library's image utilities on such images.
class ZVImage {
public:
    // The only colour space here: device RGB.
    static constexpr uint32_t kDeviceRgb = 0;
    // Alpha premultiplied and stored last.
    static constexpr uint32_t kPremultipliedLast = 1;

    ZVImage() = default;
    bool isValid() const { return m_width != 0 && m_height != 0; }

    uint8_t* mRawData() const { return m_rawData.get(); }
    // The bitmap owns the buffer from now on.
    void setMRawData(std::unique_ptr<uint8_t[]> data) { m_rawData = std::move(data); }
    uint64_t width() const { return m_width; }
    void setWidth(uint64_t w) { m_width = w; }
    uint64_t height() const { return m_height; }
    void setHeight(uint64_t h) { m_height = h; }
    uint64_t bitsPerComponent() const { return m_bitsPerComponent; }
    void setBitsPerComponent(uint64_t b) { m_bitsPerComponent = b; }
    uint64_t bytesPerRow() const { return m_bytesPerRow; }
    void setBytesPerRow(uint64_t b) { m_bytesPerRow = b; }
    uint32_t colourSpace() const { return m_colourSpace; }
    void setColourSpace(uint32_t c) { m_colourSpace = c; }
    uint32_t bitmapInfo() const { return m_bitmapInfo; }
    void setBitmapInfo(uint32_t b) { m_bitmapInfo = b; }

    // A new bitmap of the image's pixels; null without an image.
    static std::unique_ptr<ZVImage> getImageRawData(const UiImage* image);
    // A new image of the bitmap's pixels (copied).
    static std::shared_ptr<UiImage> getImageFromData(const ZVImage& bitmap);
    // The bundle PNG through the image cache; null when missing.
    static std::shared_ptr<UiImage> loadImage(const std::string& name);
    // The pixel at the point counted from the top left, each byte over 255 (still premultiplied); nothing outside
    // (0, 0, width, height), whose right and bottom edges lie outside.
    static std::optional<UiColor> colorAtPixel(const UiImage* image, UiPoint point);

private:
    std::unique_ptr<uint8_t[]> m_rawData;
    uint64_t m_width = 0, m_height = 0, m_bitsPerComponent = 0, m_bytesPerRow = 0;
    uint32_t m_colourSpace = kDeviceRgb;
    uint32_t m_bitmapInfo = 0;
};
