#include <gtest/gtest.h>

#include <memory>

#include "OS/ui/UiView.h"
#include "online/ScreenShape.h"

namespace {

// A device of the given screen (points, landscape or portrait) and scale; the screen-shape cache starts empty.
class ScreenProfile {
public:
    ScreenProfile(float width, float height, double scale)
        : m_window(std::make_unique<UiWindow>(UiRect{0.0f, 0.0f, width, height}))
    {
        m_window->makeKeyAndVisible();
        UiSetMainScreenScale(scale);
        screenShapeCached = 0;
        screenShapeAnswer = 0;
        screenShapeAspect = 0.0f;
    }
    ~ScreenProfile()
    {
        screenShapeCached = 0;
        screenShapeAnswer = 0;
        screenShapeAspect = 0.0f;
        UiSetMainScreenScale(1.0);
    }
    ScreenProfile(const ScreenProfile&) = delete;
    ScreenProfile& operator=(const ScreenProfile&) = delete;

    UiWindow& window() { return *m_window; }

private:
    std::unique_ptr<UiWindow> m_window;
};

TEST(ScreenShapeTest, DevicesClassifyByPointsAndScale)
{
    const struct {
        float w, h;
        double scale;
        int32_t tallLarge, extraTall;
    } rows[] = {
        {320, 480, 2, 0, 0},   // elongation 1.5
        {375, 667, 2, 1, 0},   {414, 736, 3, 1, 0}, {375, 812, 3, 1, 1},
        {768, 1024, 2, 0, 0},  // a tablet's 4:3
        {667, 375, 2, 1, 0},   // landscape measures the same
        {800, 1280, 1, 1, 0},  // exactly 1.6 in single precision is just above 1.6
        {600, 1200, 1, 0, 1},  // a long side of exactly 1200 pixels is not dense
        {1200, 600, 1, 0, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.w << " x " << r.h << " @" << r.scale);
        ScreenProfile device(r.w, r.h, r.scale);
        EXPECT_EQ(IsExtraTallScreen(), 0) << "nothing measured yet";
        EXPECT_EQ(IsTallLargeScreen(), r.tallLarge);
        EXPECT_EQ(IsExtraTallScreen(), r.extraTall);
    }
}

TEST(ScreenShapeTest, TheFirstAnswerHoldsForTheRun)
{
    ScreenProfile device(375, 812, 3);
    EXPECT_EQ(IsTallLargeScreen(), 1);
    device.window().setBounds(UiRect{0.0f, 0.0f, 768.0f, 1024.0f});
    UiSetMainScreenScale(1.0);
    EXPECT_EQ(IsTallLargeScreen(), 1);
    EXPECT_EQ(IsExtraTallScreen(), 1);
}

} // namespace
