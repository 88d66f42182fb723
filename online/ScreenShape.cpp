/*
 * Measures the main screen once and keeps the answer. IsExtraTallScreen only reads the stored
 * aspect, so it gives 0 until IsTallLargeScreen has run.
 */
#include "online/ScreenShape.h"

#include "OS/ui/UiView.h"

int32_t IsTallLargeScreen()
{
    if (screenShapeCached)
        return screenShapeAnswer;
    const UiRect bounds = UiMainScreenBounds();
    const float w = bounds.width;
    const float h = bounds.height;
    const double scale = UiMainScreenScale();
    const float longSide = w > h ? w : h;
    const auto pixels = static_cast<float>(scale * static_cast<double>(longSide));
    // A screen without a size (no window yet) measures as square.
    float aspect = 1.0f;
    if (w > 0.0f && h > 0.0f)
        aspect = w > h ? w / h : h / w;
    screenShapeAspect = aspect;
    // Both tests must hold: 2208 by 1242 pixels (aspect 1.78) gives 1, 960 by 640 (1.5) gives 0.
    screenShapeAnswer = static_cast<double>(aspect) > 1.6 && pixels > 1200.0f ? 1 : 0;
    screenShapeCached = 1;
    return screenShapeAnswer;
}

int32_t IsExtraTallScreen() { return screenShapeAspect >= 2.0f ? 1 : 0; }
