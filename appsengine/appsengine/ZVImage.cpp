/*
 * Converts between UiImage pixels, which hold straight alpha, and premultiplied ZVImage bitmaps,
 * and makes new images by drawing on the current image context. The functions that return a drawn
 * image open a context, draw through its `toPixels` map, and take the result while closing it.
 * beginDraw leaves its context open instead, so the stroke functions that follow share it until
 * endDraw, and getImage has to be called before that.
 */
#include "appsengine/appsengine/ZVImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "OS/ui/UiCanvas.h"
#include "OS/ui/UiImageContext.h"
#include "appsengine/appsengine/ImageCache.h"

namespace {

// Images hold straight alpha; bitmaps and read colours are premultiplied.
uint8_t Premultiplied(uint8_t c, uint8_t a) { return uint8_t((uint32_t(c) * a + 127) / 255); }
// Undoes Premultiplied, rounding to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
// clamp catches a colour byte larger than its alpha, such as 200 at alpha 100, which would
// otherwise come to 510. Alpha 0 has no colour to recover and must not reach the division.
uint8_t Straight(uint8_t c, uint8_t a)
{
    return a == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (uint32_t(c) * 255 + a / 2) / a));
}

// The canvas's image, then the canvas closed.
std::shared_ptr<UiImage> TakeImage()
{
    // The image has to be read first, because the next call closes the context it comes from.
    std::shared_ptr<UiImage> image = UiImageFromCurrentImageContext();
    UiEndImageContext();
    return image;
}

UiRect ImageRect(const UiImage& image) { return {0.0f, 0.0f, float(image.width), float(image.height)}; }

// The image turned by `radians` about the centre of a canvas of `size`.
std::shared_ptr<UiImage> DrawTurned(const UiImage& image, UiSize size, float radians)
{
    UiImageContext& context = UiBeginImageContext(size, 1.0f);
    // Applied from last to first: turn about the origin, move to the canvas centre, then convert
    // to pixels. Drawing the image centred on the origin below is what makes it turn about its own
    // middle.
    const UiTransform map = context.toPixels.after(UiTransform::Translation(size.width * 0.5f, size.height * 0.5f))
                                .after(UiTransform::Rotation(radians));
    const float w = float(image.width), h = float(image.height);
    context.canvas.drawImage(image, {-w * 0.5f, -h * 0.5f, w, h}, map, 1.0f);
    return TakeImage();
}

} // namespace

std::unique_ptr<ZVImage> ZVImage::getImageRawData(const UiImage* image)
{
    if (!image)
        return nullptr;
    auto bitmap = std::make_unique<ZVImage>();
    // A negative size counts as 0, which leaves a bitmap whose isValid is false.
    const size_t w = size_t(std::max(image->width, 0)), h = size_t(std::max(image->height, 0));
    const size_t bytes = w * h * 4;
    // The trailing parentheses zero the buffer, so pixels that the source data does not reach stay
    // transparent black.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]());
    // Copies only whole pixels that exist on both sides: 10 source bytes give 10 / 4 * 4 = 8,
    // which keeps the read at `i + 3` in range.
    const size_t copied = std::min(bytes, image->rgba.size()) / 4 * 4;
    for (size_t i = 0; i < copied; i += 4) {
        const uint8_t a = image->rgba[i + 3];
        for (size_t k = 0; k < 3; ++k)
            buffer[i + k] = Premultiplied(image->rgba[i + k], a);
        buffer[i + 3] = a;
    }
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
    // An unusable bitmap gives a newly made image without pixels, not null. Rows shorter than
    // width * 4 are refused because the loop below reads that many bytes from each.
    if (!bitmap.isValid() || !bitmap.mRawData() || bitmap.bytesPerRow() < bitmap.width() * 4)
        return image;
    image->width = int32_t(bitmap.width());
    image->height = int32_t(bitmap.height());
    image->rgba.resize(size_t(bitmap.width() * bitmap.height() * 4));
    for (uint64_t y = 0; y < bitmap.height(); ++y) {
        // Source rows are bytesPerRow apart and result rows width * 4 apart, so padding at the end
        // of a source row is dropped.
        const uint8_t* from = bitmap.mRawData() + y * bitmap.bytesPerRow();
        uint8_t* to = image->rgba.data() + y * bitmap.width() * 4;
        for (uint64_t x = 0; x < bitmap.width() * 4; x += 4) {
            for (uint64_t k = 0; k < 3; ++k)
                to[x + k] = Straight(from[x + k], from[x + 3]);
            to[x + 3] = from[x + 3];
        }
    }
    return image;
}

std::shared_ptr<UiImage> ZVImage::loadImage(const std::string& name) { return ImageCache::instance().loadImage(name); }

std::optional<UiColor> ZVImage::colorAtPixel(const UiImage* image, UiPoint point)
{
    if (!image)
        return std::nullopt;
    const float w = float(image->width), h = float(image->height);
    // Written as a negated "inside" test so that a NaN coordinate, which fails every comparison,
    // is turned away before the integer casts.
    if (!(point.x >= 0.0f && point.y >= 0.0f && point.x < w && point.y < h))
        return std::nullopt;
    const size_t x = size_t(int32_t(point.x)), y = size_t(int32_t(point.y));
    // In an image 10 pixels wide, the point (3.7, 2.2) is pixel (3, 2), at byte (2 * 10 + 3) * 4 =
    // 92.
    const size_t at = (y * size_t(image->width) + x) * 4;
    // The pixel data can be shorter than width and height suggest, so the offset is checked
    // against its real size.
    if (at + 4 > image->rgba.size())
        return std::nullopt;
    const uint8_t* p = image->rgba.data() + at;
    const auto channel = [&](size_t k) { return float(Premultiplied(p[k], p[3])) / 255.0f; };
    return UiColor{channel(0), channel(1), channel(2), float(p[3]) / 255.0f};
}

std::shared_ptr<UiImage> ZVImage::createImageFromUIView(UiView* view, float scale)
{
    if (!view)
        return nullptr;
    // The view itself is changed for the snapshot: its transform is kept here, replaced by
    // identity while drawing, and put back once the image is taken.
    const UiTransform kept = view->transform();
    view->setTransform(UiTransform::Identity());
    UiImageContext& context = UiBeginImageContext(view->frame().size(), scale);
    context.canvas.paintViewTree(*view, context.toPixels);
    std::shared_ptr<UiImage> image = TakeImage();
    view->setTransform(kept);
    return image;
}

std::shared_ptr<UiImage> ZVImage::colorizeImage(const UiImage* image, const UiColor& colour)
{
    if (!image)
        return nullptr;
    const UiRect rect = ImageRect(*image);
    UiImageContext& context = UiBeginImageContext(rect.size(), 1.0f);
    UiCanvas& canvas = context.canvas;
    // The mask limits the flat fill to the image's shape. It is cleared before the multiply pass,
    // which would otherwise be weighted by the image's alpha twice.
    canvas.clipToMask(*image, rect, context.toPixels, UiMaskSource::Alpha);
    canvas.fillRect(rect, context.toPixels, colour, 1.0f);
    canvas.clearClipMask();
    // Where the image is opaque, an image channel of 0.5 over a fill channel of 0.8 comes out as
    // 0.4.
    canvas.setBlendMode(UiBlendMode::Multiply);
    canvas.drawImage(*image, rect, context.toPixels, 1.0f);
    return TakeImage();
}

std::shared_ptr<UiImage> ZVImage::rotate(const UiImage* image, int64_t orientation)
{
    if (!image)
        return nullptr;
    float degrees = 0.0f;
    if (orientation == 0)
        degrees = -90.0f;
    else if (orientation == 1)
        degrees = 90.0f;
    else if (orientation == 2)
        degrees = 45.0f;
    // Since the canvas keeps the image's size, a 100 by 50 image turned by 90 degrees keeps only
    // its middle 50 by 50.
    return DrawTurned(*image, ImageRect(*image).size(), MathHelper::degreesToRadians(degrees));
}

std::shared_ptr<UiImage> ZVImage::imageRotatedByDegrees(double degrees, const UiImage* image)
{
    if (!image)
        return nullptr;
    const double radians = degrees / 180.0 * std::numbers::pi;
    const double cs = std::fabs(std::cos(radians)), sn = std::fabs(std::sin(radians));
    const double w = double(image->width), h = double(image->height);
    // The box around the turned rectangle: 100 by 50 at 90 degrees gives 50 wide and 100 high. The
    // absolute sine and cosine keep both sides from going negative at angles beyond the first
    // quadrant.
    const UiSize box{float(w * cs + h * sn), float(w * sn + h * cs)};
    return DrawTurned(*image, box, float(radians));
}

std::shared_ptr<UiImage> ZVImage::imageRotatedByRadians(double radians, const UiImage* image)
{
    return imageRotatedByDegrees(radians * 180.0 / std::numbers::pi, image);
}

std::shared_ptr<UiImage> ZVImage::maskImageWithImage(const UiImage* image, const UiImage* mask)
{
    if (!image || !mask)
        return nullptr;
    const UiRect rect = ImageRect(*image);
    UiImageContext& context = UiBeginImageContext(rect.size(), 1.0f);
    // The mask is stretched over the image's rectangle, so the two may differ in size.
    context.canvas.clipToMask(*mask, rect, context.toPixels, UiMaskSource::InvertedFirstComponent);
    context.canvas.drawImage(*image, rect, context.toPixels, 1.0f);
    return TakeImage();
}

void ZVImage::beginDraw(const UiRect& rect) { UiBeginImageContext(rect.size(), 1.0f); }

void ZVImage::endDraw() { UiEndImageContext(); }

std::shared_ptr<UiImage> ZVImage::getImage() { return UiImageFromCurrentImageContext(); }

void ZVImage::drawRect(const UiRect& rect, UiCanvas* /*canvas*/, const UiColor& colour)
{
    if (UiImageContext* context = UiCurrentImageContext())
        context->canvas.strokePath({{rect.x, rect.y}, {rect.maxX(), rect.y}, {rect.maxX(), rect.maxY()},
                                    {rect.x, rect.maxY()}},
                                   true, 2.0f, context->toPixels, colour);
}

void ZVImage::drawPoint(UiPoint point, const UiColor& colour, int32_t width)
{
    // Integer division: a width of 5 gives 2, so the circle reaches from 2 before the point to 3
    // after it.
    const float half = float(width / 2);
    if (UiImageContext* context = UiCurrentImageContext())
        context->canvas.strokeEllipse({point.x - half, point.y - half, float(width), float(width)}, 2.0f,
                                      context->toPixels, colour);
}

void ZVImage::drawLine(UiPoint from, UiPoint to, const UiColor& colour, int32_t /*width*/)
{
    if (UiImageContext* context = UiCurrentImageContext())
        context->canvas.strokePath({from, to}, false, 2.0f, context->toPixels, colour);
}

void ZVImage::drawPointsWithVector2(const std::vector<Vector2>* points, const void* /*unused*/,
                                    const UiColor& colour, double lineWidth)
{
    UiImageContext* context = UiCurrentImageContext();
    if (!points || points->empty() || !context)
        return;
    std::vector<UiPoint> path;
    path.reserve(points->size());
    for (const Vector2& v : *points)
        path.push_back({v.x(), v.y()});
    context->canvas.strokePath(path, false, float(lineWidth), context->toPixels, colour);
}

void ZVImage::drawPointsWithNodes(const std::vector<std::shared_ptr<Node>>* nodes, const void* second,
                                  const UiColor& colour, double lineWidth)
{
    if (!nodes || nodes->empty())
        return;
    // The positions are gathered in a temporary list, which has to last only until the stroke call
    // returns.
    std::vector<Vector2> points;
    points.reserve(nodes->size());
    for (const auto& node : *nodes)
        points.push_back(node->position());
    drawPointsWithVector2(&points, second, colour, lineWidth);
}
