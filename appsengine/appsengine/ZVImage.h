#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OS/ui/UiView.h"
#include "appsengine/appsengine/MathHelper.h"
#include "appsengine/appsengine/ai/Node.h"

class UiCanvas;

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
    // A snapshot of the view and its subviews, untransformed, at `scale` pixels a point.
    static std::shared_ptr<UiImage> createImageFromUIView(UiView* view, float scale);
    // The colour where the image is painted (through its alpha), multiplied by the image; null without an image.
    static std::shared_ptr<UiImage> colorizeImage(const UiImage* image, const UiColor& colour);
    // Turned about its centre on a canvas of its own size (corners that leave it are cut): orientation 0 by -90
    // degrees, 1 by 90, 2 by 45, others not at all. Positive angles turn clockwise. Null without an image.
    static std::shared_ptr<UiImage> rotate(const UiImage* image, int64_t orientation);
    // Turned clockwise about its centre on a canvas that fits the turned image; null without an image.
    static std::shared_ptr<UiImage> imageRotatedByDegrees(double degrees, const UiImage* image);
    static std::shared_ptr<UiImage> imageRotatedByRadians(double radians, const UiImage* image);
    // The image where the mask (stretched over it, sampled by its first component) is 0, hidden where it is 255,
    // faded between. Null without both.
    static std::shared_ptr<UiImage> maskImageWithImage(const UiImage* image, const UiImage* mask);

    // An image canvas of the rectangle's size (its origin is ignored) for the stroke operations; `getImage` reads it,
    // `endDraw` closes it. The strokes do nothing without an open canvas.
    static void beginDraw(const UiRect& rect);
    static void endDraw();
    static std::shared_ptr<UiImage> getImage();
    // Line width 2. The canvas argument is not used.
    static void drawRect(const UiRect& rect, UiCanvas* canvas, const UiColor& colour);
    // The circle inscribed in the square of side `width` whose corner is the point less half the width (whole
    // number, toward zero); line width 2.
    static void drawPoint(UiPoint point, const UiColor& colour, int32_t width);
    // Line width 2 whatever `width` says.
    static void drawLine(UiPoint from, UiPoint to, const UiColor& colour, int32_t width);
    // One stroke through the vectors in order; nothing for a missing or empty list. The second argument is not used.
    static void drawPointsWithVector2(const std::vector<Vector2>* points, const void* unused, const UiColor& colour,
                                      double lineWidth);
    // As above through the nodes' `position` vectors.
    static void drawPointsWithNodes(const std::vector<std::shared_ptr<Node>>* nodes, const void* second,
                                    const UiColor& colour, double lineWidth);

private:
    std::unique_ptr<uint8_t[]> m_rawData;
    uint64_t m_width = 0, m_height = 0, m_bitsPerComponent = 0, m_bytesPerRow = 0;
    uint32_t m_colourSpace = kDeviceRgb;
    uint32_t m_bitmapInfo = 0;
};
