// Packed-image descriptions, as the UI library's image cache reads them (by data-folder name), and a sub-image
// request against what they describe.
#include <cstdint>

#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/ImageCache.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::DataFolder();
    fuzz::WriteDataFile("fuzz.json", data, size);
    ImageCache::resetForTests();
    ImageCache& cache = ImageCache::instance();
    cache.loadPackedImageFile("fuzz", "fuzz");
    cache.getCachedImage("a", "fuzz");
    ImageCache::resetForTests();
    UiRunLoopReset();
    return 0;
}
