// The touch layout files: one input read as the default layout from the data folder, then as the player's own
// layout ("Adjustable.cfg" in the user folder), which is read over the default; both on a 4:3 screen and on a wide,
// tall and large one, where the default's positions move in from the edges and the scale words shrink.
#include <cstdint>

#include "Code/hud/TouchControls.h"
#include "fuzz/FuzzSupport.h"
#include "online/ScreenShape.h"
#include "testkit/TouchFakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static testkit::FakeTouchPlatform platform;
    fuzz::DataFolder();
    fuzz::WriteDataFile("data/TouchDefaultTablet4x3.cfg", data, size);
    fuzz::WriteUserFile("Adjustable.cfg", data, size);
    struct Shape {
        int32_t width, height, tallLarge;
    };
    for (const Shape shape : {Shape{1024, 768, 0}, Shape{2400, 1080, 1}}) {
        testkit::FakeTouchPlatform::width = shape.width;
        testkit::FakeTouchPlatform::height = shape.height;
        screenShapeCached = 1;
        screenShapeAnswer = shape.tallLarge;
        CTouchControls::ResetLayoutPositions();
        CTouchControls::ReadLayoutFile("TouchDefaultTablet4x3.cfg", true);
        CTouchControls::ReadLayoutFile("Adjustable.cfg", false);
    }
    return 0;
}
