// The crew emblem reader: the input is the emblem picture as the title-files host serves it, decoded as the emblem
// fetch decodes it. A picture it makes holds every pixel of its size, and no larger than an emblem can be.
#include <cstdint>
#include <string>

#include "online/QxPlayerInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::shared_ptr<CrewEmblem> emblem = EmblemDecodePng(bytes);
    if (!emblem)
        return 0;
    if (emblem->width < 1 || emblem->height < 1 || emblem->width > int32_t(kCrewEmblemMaxSide) ||
        emblem->height > int32_t(kCrewEmblemMaxSide) ||
        emblem->rgba.size() != size_t(emblem->width) * size_t(emblem->height) * 4)
        __builtin_trap();
    uint32_t sum = 0;
    for (const uint8_t b : emblem->rgba)
        sum += b;
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
