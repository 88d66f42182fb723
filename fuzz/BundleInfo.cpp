// The application's information list ("Info.json") and a layout file ("layouts/<name>.json"), each one part of
// the input, read for the keys and views the shell asks for.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OS/OsBundleInfo.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 2);
    fuzz::WriteDataFile("Info.json", parts[0].data(), parts[0].size());
    fuzz::WriteDataFile("layouts/fuzz.json", parts[1].data(), parts[1].size());
    for (const char* key : {"CFBundleShortVersionString", "CFBundleIdentifier", "UIMainStoryboardFile", ""})
        OsBundleInfoString(key);
    for (const char* view : {"signIn", "title", "button", ""})
        if (const std::optional<UiRect> frame = OsLayoutFrame("fuzz", view))
            (void)frame->width;
    return 0;
}
