#include "online/ScreenShape.h"

#include "OS/OsDevice.h"

// INTERIM: the screen-shape measure; reads the window's pixel size (scale 1) in place of the screen's points and
// scale factor.
int32_t IsTallLargeScreen()
{
    if (screenShapeCached)
        return screenShapeAnswer;
    const float w = static_cast<float>(OsScreenWidth());
    const float h = static_cast<float>(OsScreenHeight());
    const float longSide = w > h ? w : h;
    const float aspect = w > h ? w / h : h / w;
    screenShapeAspect = aspect;
    screenShapeAnswer = static_cast<double>(aspect) > 1.6 && longSide > 1200.0f ? 1 : 0;
    screenShapeCached = 1;
    return screenShapeAnswer;
}

int32_t IsExtraTallScreen() { return screenShapeAspect >= 2.0f ? 1 : 0; }
