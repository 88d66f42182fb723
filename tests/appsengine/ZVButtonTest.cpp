/*
 * Checks pixel lookup, bitmap conversion and image-based hit testing against one small picture.
 * CornerImage builds a fresh copy on each call, so the tests share no state. The ZVImage tests
 * read its pixels one by one and then send them to a bitmap and back; the button test hands the
 * same picture to a ZVButton and expects a transparent pixel to let the touch through.
 */
#include <gtest/gtest.h>

#include <optional>

#include "appsengine/appsengine/ZVButton.h"
#include "appsengine/appsengine/ZVImage.h"

namespace {

// 4 x 3 image: top-left pixel half-transparent red, bottom-right corner fully transparent, the rest opaque, each
// pixel's green byte its index.
std::shared_ptr<UiImage> CornerImage()
{
    auto image = std::make_shared<UiImage>();
    image->width = 4;
    image->height = 3;
    for (uint8_t i = 0; i < 12; ++i) {
        const bool corner = i == 11;
        // Bytes are not premultiplied here: pixel 0 is 255, 0, 0, 128. Pixel 11 is zero throughout
        // because premultiplying at alpha 0 would lose its colour and break the round trip below.
        image->rgba.insert(image->rgba.end(), {uint8_t(i == 0 ? 255 : 0), uint8_t(corner ? 0 : i), 0,
                                               uint8_t(corner ? 0 : (i == 0 ? 128 : 255))});
    }
    return image;
}

TEST(ZVImageTest, ColorAtPixelReadsFromTheTopLeftAndNothingOutside)
{
    const auto image = CornerImage();
    struct Case {
        UiPoint p;
        std::optional<UiColor> colour;
    };
    // The expected colour is premultiplied: red 255 at alpha 128 comes back as 128/255, not 1.
    const float half = 128.0f / 255.0f;
    // Fractions drop to the pixel they fall in, so (1.9, 0.5) is pixel 1, and (2, 1) is pixel 1 *
    // 4 + 2 = 6. A negative coordinate must be refused before that, or -0.5 would pass as column
    // 0.
    for (const Case& c : {Case{{0, 0}, UiColor{half, 0, 0, half}}, Case{{1.9f, 0.5f}, UiColor{0, 1 / 255.0f, 0, 1}},
                          Case{{2, 1}, UiColor{0, 6 / 255.0f, 0, 1}}, Case{{3, 2}, UiColor{0, 0, 0, 0}},
                          Case{{4, 0}, std::nullopt}, Case{{0, 3}, std::nullopt}, Case{{-0.5f, 0}, std::nullopt}}) {
        EXPECT_EQ(ZVImage::colorAtPixel(image.get(), c.p), c.colour) << c.p.x << "," << c.p.y;
    }
}

TEST(ZVImageTest, BitmapsRoundTripTheImagesPixels)
{
    EXPECT_FALSE(ZVImage().isValid());
    EXPECT_EQ(ZVImage::getImageRawData(nullptr), nullptr);
    const auto image = CornerImage();
    const std::unique_ptr<ZVImage> bitmap = ZVImage::getImageRawData(image.get());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->isValid());
    EXPECT_EQ(bitmap->width(), 4u);
    EXPECT_EQ(bitmap->height(), 3u);
    EXPECT_EQ(bitmap->bytesPerRow(), 16u);
    EXPECT_EQ(bitmap->bitmapInfo(), ZVImage::kPremultipliedLast);
    EXPECT_EQ(bitmap->mRawData()[1 * 16 + 2 * 4 + 1], 6); // row 1, column 2: green byte 6
    EXPECT_EQ(bitmap->mRawData()[0], 128);                // premultiplied: full red at half alpha
    const std::shared_ptr<UiImage> back = ZVImage::getImageFromData(*bitmap);
    EXPECT_EQ(back->width, 4);
    EXPECT_EQ(back->height, 3);
    // Exact equality is possible because 255 at alpha 128 premultiplies to 128 and divides back to
    // 255.
    EXPECT_EQ(back->rgba, image->rgba);
}

TEST(ZVButtonTest, HitTestFollowsTheSelectedImagesOpaquePixels)
{
    // The frame is ten times the image's size, so the points below show that image pixels are
    // matched one to one and not stretched to the frame.
    ZVButton button(UiRect{0, 0, 40, 30}, "");
    EXPECT_TRUE(button.pointInside({-100, 500})); // no selected image: every point
    button.setBackgroundImage(CornerImage(), 0);
    EXPECT_TRUE(button.pointInside({-100, 500})); // only the selected state's image counts
    button.setBackgroundImage(CornerImage(), ZVButton::kStateSelected);
    EXPECT_TRUE(button.pointInside({0, 0}));
    EXPECT_TRUE(button.pointInside({2, 2}));
    EXPECT_FALSE(button.pointInside({3, 2})); // transparent corner
    EXPECT_FALSE(button.pointInside({10, 1})); // beyond the image, though inside the button
}

} // namespace
