// PNG files, as the texture databases read their source images (by data-folder name).
#include <cstdint>

#include "Code/scene/SgImage.h"
#include "Code/scene/SgImagePng.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteDataFile("fuzz.png", data, size);
    if (!fuzz::SceneStarted(false))
        return 0;
    if (SgImage* image = SgImageReadPNG("fuzz.png"))
        SgImageDestroy(image);
    return 0;
}
