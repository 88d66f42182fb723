/*
 * Checks the image operations of ZVImage: tinting, turning, masking, stroke drawing and view
 * snapshots. MakeImage and Gradient build small inputs whose results can be worked out by hand,
 * and PixelOf reads single pixels back for comparison. Exact colours are compared where pixels are
 * merely moved or fully covered, and Near is used where blending rounds. The drawing calls share
 * one open canvas, so they have to stand between beginDraw and endDraw, and the image must be
 * fetched before endDraw.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "OS/ui/UiImageContext.h"
#include "appsengine/appsengine/ZVImage.h"

namespace {

using Rgba = std::array<int, 4>;

// Pixels are given row by row from the top, and the list must hold w * h of them, as nothing here
// checks it. Components must lie in 0 to 255, since the cast keeps just the low byte.
std::shared_ptr<UiImage> MakeImage(int32_t w, int32_t h, const std::vector<Rgba>& pixels)
{
    auto image = std::make_shared<UiImage>();
    image->width = w;
    image->height = h;
    for (const Rgba& p : pixels)
        for (int c : p)
            image->rgba.push_back(uint8_t(c));
    return image;
}

Rgba PixelOf(const UiImage& image, int32_t x, int32_t y)
{
    // Rows are packed without padding: (1, 1) in an image 3 wide starts at byte (1 * 3 + 1) * 4 =
    // 16. An x beyond the width would silently read from the next row.
    const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Within one step of each byte (rounding of the blends).
::testing::AssertionResult Near(const Rgba& got, const Rgba& want)
{
    // Every channel has to be within one step, alpha included; the first one that is not reports
    // both whole pixels.
    for (size_t i = 0; i < 4; ++i)
        if (std::abs(got[i] - want[i]) > 1)
            return ::testing::AssertionFailure()
                   << "got " << got[0] << "," << got[1] << "," << got[2] << "," << got[3] << " want " << want[0]
                   << "," << want[1] << "," << want[2] << "," << want[3];
    return ::testing::AssertionSuccess();
}

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kClear{0, 0, 0, 0};

// Pixel (x, y) = (2x, 4y, 0), opaque.
std::shared_ptr<UiImage> Gradient(int32_t w, int32_t h)
{
    // Up to 128 columns and 64 rows no two pixels are alike, so a matching colour identifies the
    // source pixel. The largest use, 100 x 50, reaches 198 and 196 and does not wrap.
    std::vector<Rgba> pixels;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels.push_back({(2 * x) & 255, (4 * y) & 255, 0, 255});
    return MakeImage(w, h, pixels);
}

TEST(ZVImageTest, ColorizeTintsThroughTheImagesAlpha)
{
    EXPECT_EQ(ZVImage::colorizeImage(nullptr, UiColor::White()), nullptr);
    // Opaque orange, clear, half-transparent white.
    const auto image = MakeImage(3, 1, {{255, 128, 0, 255}, kClear, {255, 255, 255, 128}});
    // The tint halves red alone, so the orange's 255 becomes 128. For the half-transparent white,
    // alpha comes to 0.5 + 0.5 - 0.5 * 0.5 = 0.75, which is 192. Its premultiplied red is 0.25 +
    // 0.125 + 0.125 = 0.5, and 0.5 / 0.75 gives 170.
    const auto tinted = ZVImage::colorizeImage(image.get(), {0.5f, 1.0f, 1.0f, 1.0f});
    ASSERT_NE(tinted, nullptr);
    ASSERT_EQ(tinted->width, 3);
    ASSERT_EQ(tinted->height, 1);
    EXPECT_TRUE(Near(PixelOf(*tinted, 0, 0), {128, 128, 0, 255}));
    EXPECT_TRUE(Near(PixelOf(*tinted, 1, 0), kClear));
    // The half-covered fill under the half-transparent image multiplied over it.
    EXPECT_TRUE(Near(PixelOf(*tinted, 2, 0), {170, 255, 255, 192}));
}

TEST(ZVImageTest, RotateTurnsByTheOrientationsAngleOnTheImagesOwnCanvas)
{
    EXPECT_EQ(ZVImage::rotate(nullptr, 1), nullptr);
    const auto image = MakeImage(2, 2, {kRed, kGreen, kBlue, kWhite});
    struct Case {
        int64_t orientation;
        std::array<Rgba, 4> pixels; // row by row
    };
    // Orientation 0 is a quarter turn counter-clockwise, bringing green from the top right to the
    // top left. Orientation 1 is a quarter turn clockwise, bringing blue up from the bottom left.
    // 3 and the out-of-range -1 leave the picture as it was.
    for (const Case& c : {Case{0, {kGreen, kWhite, kRed, kBlue}}, Case{1, {kBlue, kRed, kWhite, kGreen}},
                          Case{3, {kRed, kGreen, kBlue, kWhite}}, Case{-1, {kRed, kGreen, kBlue, kWhite}}}) {
        const auto turned = ZVImage::rotate(image.get(), c.orientation);
        ASSERT_NE(turned, nullptr);
        ASSERT_EQ(turned->width, 2);
        ASSERT_EQ(turned->height, 2);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(PixelOf(*turned, i % 2, i / 2), c.pixels[size_t(i)]) << c.orientation << " pixel " << i;
    }
    // 45 degrees: the corners leave the canvas, the centre stays.
    const auto diamond = ZVImage::rotate(Gradient(10, 10).get(), 2);
    // The turned square covers |dx| + |dy| up to about 7.07 around the centre (5, 5). The middle
    // of pixel (0, 0) is 4.5 + 4.5 = 9 away and stays clear; that of (5, 0) is 0.5 + 4.5 = 5 away
    // and is covered.
    ASSERT_EQ(diamond->width, 10);
    EXPECT_EQ(PixelOf(*diamond, 0, 0), kClear);
    EXPECT_EQ(PixelOf(*diamond, 5, 0)[3], 255);
}

TEST(ZVImageTest, RotatedImagesGetACanvasThatFitsThem)
{
    EXPECT_EQ(ZVImage::imageRotatedByDegrees(90.0, nullptr), nullptr);
    // Unequal sides make a canvas with unswapped width and height show up at once.
    const auto wide = Gradient(100, 50);
    const auto upright = ZVImage::imageRotatedByDegrees(90.0, wide.get());
    ASSERT_NE(upright, nullptr);
    EXPECT_EQ(upright->width, 50);
    EXPECT_EQ(upright->height, 100);
    // Clockwise: the top-left corner goes to the top right, the bottom right to the bottom left.
    EXPECT_EQ(PixelOf(*upright, 49, 0), PixelOf(*wide, 0, 0));
    EXPECT_EQ(PixelOf(*upright, 0, 99), PixelOf(*wide, 99, 49));
    // In general source (x, y) lands on (49 - y, x); here (20, 39) lands on (10, 20).
    EXPECT_EQ(PixelOf(*upright, 10, 20), PixelOf(*wide, 20, 39));

    // The cosine of pi / 2 is not exactly zero in floating point, so the size checks would catch a
    // canvas that rounding makes one pixel too large.
    const auto byRadians = ZVImage::imageRotatedByRadians(std::numbers::pi / 2.0, wide.get());
    ASSERT_NE(byRadians, nullptr);
    EXPECT_EQ(byRadians->width, upright->width);
    EXPECT_EQ(byRadians->height, upright->height);
    EXPECT_EQ(byRadians->rgba, upright->rgba);

    // 10 x 10 by 45 degrees needs about 14.14 a side: 15 whole pixels. The top-left corner comes to the top.
    const auto square = Gradient(10, 10);
    const auto diamond = ZVImage::imageRotatedByDegrees(45.0, square.get());
    EXPECT_EQ(diamond->width, 15);
    EXPECT_EQ(diamond->height, 15);
    EXPECT_EQ(PixelOf(*diamond, 0, 0), kClear);
    // This source pixel fits a turn about 7.07, half of 14.14, rather than 7.5, half of the
    // whole-pixel canvas. Pixel middle (7.5, 1.5) then maps back to about (1.36, 0.76), inside
    // source pixel (1, 0).
    EXPECT_EQ(PixelOf(*diamond, 7, 1), PixelOf(*square, 1, 0));
}

// Black in the mask keeps a pixel, white removes it, and grey g leaves alpha 255 - g, so 128 gives
// 127. A removed pixel loses its colour too and compares equal to kClear.
TEST(ZVImageTest, MaskHidesWhereTheMaskIsLight)
{
    const auto image = MakeImage(3, 2, {kRed, kRed, kRed, kGreen, kGreen, kGreen});
    // Stretched over both rows; a grey mask's first component decides.
    const auto mask = MakeImage(3, 1, {{0, 0, 0, 255}, kWhite, {128, 128, 128, 255}});
    // Both the image and the mask are required; if either is null there is no result.
    EXPECT_EQ(ZVImage::maskImageWithImage(nullptr, mask.get()), nullptr);
    EXPECT_EQ(ZVImage::maskImageWithImage(image.get(), nullptr), nullptr);
    const auto masked = ZVImage::maskImageWithImage(image.get(), mask.get());
    ASSERT_NE(masked, nullptr);
    ASSERT_EQ(masked->width, 3);
    ASSERT_EQ(masked->height, 2);
    EXPECT_EQ(PixelOf(*masked, 0, 0), kRed);
    EXPECT_EQ(PixelOf(*masked, 1, 0), kClear);
    EXPECT_TRUE(Near(PixelOf(*masked, 2, 0), {255, 0, 0, 127}));
    EXPECT_EQ(PixelOf(*masked, 0, 1), kGreen);
    EXPECT_EQ(PixelOf(*masked, 1, 1), kClear);
}

TEST(ZVImageTest, StrokesDrawIntoTheOpenCanvas)
{
    const UiColor red{1.0f, 0.0f, 0.0f, 1.0f};
    // Nothing open: the strokes do nothing and there is no image.
    ZVImage::drawLine({0, 0}, {5, 5}, red, 2);
    EXPECT_EQ(ZVImage::getImage(), nullptr);

    // The canvas takes its 20 x 20 size from the rectangle, one pixel per point.
    ZVImage::beginDraw({5.0f, 5.0f, 20.0f, 20.0f}); // the origin does not count
    ZVImage::drawPoint({10.0f, 10.0f}, red, 5);     // the circle in (8, 8, 5, 5), centre (10.5, 10.5)
    ZVImage::drawLine({2.0f, 2.0f}, {17.0f, 2.0f}, red, 9); // 2 wide whatever the width says
    const auto image = ZVImage::getImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 20);
    ASSERT_EQ(image->height, 20);
    struct Case {
        int32_t x, y;
        bool painted;
    };
    // Pixels whose middles are 2 or 3 from the ring's centre are painted, those at 0 and 4 are
    // not. The line covers y 1 to 3 and x 2 to 17, hence rows 1 and 2 and columns 2 to 16, with no
    // caps beyond its ends.
    for (const Case& c : {Case{10, 8, true}, Case{8, 10, true}, Case{10, 13, true}, Case{10, 10, false},
                          Case{10, 14, false}, Case{6, 6, false}, // the ring
                          Case{5, 1, true}, Case{5, 2, true}, Case{5, 0, false}, Case{5, 3, false},
                          Case{2, 1, true}, Case{1, 1, false}, Case{16, 2, true}, Case{17, 2, false}}) { // the line
        EXPECT_EQ(PixelOf(*image, c.x, c.y), c.painted ? kRed : kClear) << c.x << "," << c.y;
    }
    ZVImage::endDraw();
    // The canvas is gone after endDraw, while the image fetched earlier is a separate object.
    EXPECT_EQ(ZVImage::getImage(), nullptr);

    ZVImage::beginDraw({0.0f, 0.0f, 20.0f, 20.0f});
    // The outline is 2 wide and centred on the edge: the left side at x = 4 paints columns 3 and
    // 4, the right side at x = 14 paints columns 13 and 14, and the inside stays clear.
    ZVImage::drawRect({4.0f, 4.0f, 10.0f, 10.0f}, nullptr, red);
    // Null and empty lists must draw nothing and leave the open canvas usable for the strokes that
    // follow.
    ZVImage::drawPointsWithVector2(nullptr, nullptr, red, 3.0);
    const std::vector<Vector2> none;
    ZVImage::drawPointsWithVector2(&none, nullptr, red, 3.0);
    ZVImage::drawPointsWithNodes(nullptr, nullptr, red, 3.0);
    // Centred on 17.5 and 3 wide, both strokes cover 16 to 19, which is pixels 16, 17 and 18 in
    // full. Half-covered edge pixels would fail the exact colour comparison.
    const std::vector<std::shared_ptr<Node>> nodes = {Node::nodeWithPosition({2.0, 17.5}),
                                                      Node::nodeWithPosition({17.5, 17.5}),
                                                      Node::nodeWithPosition({17.5, 2.0})};
    ZVImage::drawPointsWithNodes(&nodes, nullptr, red, 3.0);
    const auto drawn = ZVImage::getImage();
    ZVImage::endDraw();
    ASSERT_NE(drawn, nullptr);
    for (const Case& c : {Case{4, 9, true}, Case{3, 9, true}, Case{13, 9, true}, Case{14, 9, true}, Case{9, 4, true},
                          Case{2, 9, false}, Case{9, 9, false}, Case{5, 9, false}, // the rectangle
                          Case{10, 16, true}, Case{10, 18, true}, Case{10, 15, false}, Case{17, 17, true},
                          Case{16, 10, true}, Case{19, 10, false}, Case{17, 1, false}}) { // the polyline
        EXPECT_EQ(PixelOf(*drawn, c.x, c.y), c.painted ? kRed : kClear) << c.x << "," << c.y;
    }
}

TEST(ZVImageTest, ViewSnapshotsIgnoreTheViewsTransformAndFollowTheScale)
{
    EXPECT_EQ(ZVImage::createImageFromUIView(nullptr, 1.0f), nullptr);
    // The frame's origin is away from zero so that a snapshot drawn at the view's place in its
    // parent, not at its own corner, would miss the 8 x 4 canvas.
    auto view = std::make_shared<UiView>(UiRect{30.0f, 40.0f, 4.0f, 2.0f});
    view->setBackgroundColor({1.0f, 0.0f, 0.0f, 1.0f});
    // The subview starts at x = 2, which is pixel 4 at scale 2: column 3 is still red and column 5
    // is blue.
    auto right = std::make_shared<UiView>(UiRect{2.0f, 0.0f, 2.0f, 2.0f});
    right->setBackgroundColor({0.0f, 0.0f, 1.0f, 1.0f});
    view->addSubview(right);
    const UiTransform turn = UiTransform::Rotation(1.0f);
    view->setTransform(turn);
    const auto image = ZVImage::createImageFromUIView(view.get(), 2.0f);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->height, 4);
    EXPECT_EQ(PixelOf(*image, 1, 1), kRed);
    EXPECT_EQ(PixelOf(*image, 3, 3), kRed);
    EXPECT_EQ(PixelOf(*image, 5, 1), kBlue);
    // The snapshot ignores the transform but must leave the view with it, and must also close the
    // image context it drew in.
    EXPECT_EQ(view->transform(), turn);
    EXPECT_EQ(UiCurrentImageContext(), nullptr);
}

} // namespace
