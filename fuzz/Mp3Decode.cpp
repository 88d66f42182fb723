// An MP3 image as the bank loader decodes it whole, and as a stream decoded from a pack window.
// Streams decode to some 80 times their size, and the decoder's coverage is not seen: what one input decodes is
// bounded (the first kWholeBytes decoded whole, kStreamBlocks blocks of the stream), so inputs run at fuzzing speed.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Code/audio/Mp3StreamDecoder.h"
#include "Code/render/GameAlloc.h"
#include "OS/OsUserMusic.h"
#include "fuzz/FuzzSupport.h"

namespace {
constexpr size_t kWholeBytes = 1024;
constexpr int kStreamBlocks = 2;
constexpr int32_t kBlockBytes = 8192;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OsMp3DecoderInit();
    uint32_t bytes = 0;
    int32_t channels = 0, rate = 0, lengthMs = 0;
    if (void* pcm = Mp3DecodeToMemory(data, static_cast<uint32_t>(std::min(size, kWholeBytes)), &bytes, &channels,
                                      &rate, &lengthMs))
        GameFree(pcm);

    fuzz::WriteDataFile("AUDIO/STREAMS/M.dqa", data, size);
    CMp3StreamDecoder decoder(new CStreamSource(0, "AUDIO\\STREAMS\\M.dqa", 0, 0));
    if (!decoder.Open())
        return 0;
    static std::vector<uint8_t> pcm(kBlockBytes);
    bool ended = false;
    for (int i = 0; i < kStreamBlocks && !ended; ++i)
        decoder.Decode(pcm.data(), kBlockBytes, &ended);
    decoder.SeekMs(1);
    decoder.Decode(pcm.data(), kBlockBytes, &ended);
    return 0;
}
