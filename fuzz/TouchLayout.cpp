// The touch layout files: one input read as the default layout from the data folder, then as the player's own
// layout ("Adjustable.cfg" in the user folder), which is read over the default.
#include <cstdint>

#include "Code/hud/TouchControls.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::DataFolder();
    fuzz::WriteDataFile("data/TouchDefaultTablet4x3.cfg", data, size);
    CTouchControls::ReadLayoutFile("TouchDefaultTablet4x3.cfg", true);
    fuzz::WriteUserFile("Adjustable.cfg", data, size);
    CTouchControls::ReadLayoutFile("Adjustable.cfg", false);
    return 0;
}
