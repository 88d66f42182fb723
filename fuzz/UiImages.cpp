// Images of the shell's interface: the input is a PNG file read into an RGBA image, as the views load theirs.
// An image read must be as large as its size says.
#include <cstdint>
#include <memory>
#include <string>

#include "OS/ui/UiView.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzz::DataFolder() + "/ui/fuzz.png";
    fuzz::WriteDataFile("ui/fuzz.png", data, size);
    if (const std::shared_ptr<UiImage> image = UiImage::FromFile(path)) {
        if (image->width <= 0 || image->height <= 0 ||
            image->rgba.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4)
            __builtin_trap();
        image->flippedVertically();
    }
    return 0;
}
