// An MP3 image as the bank loader decodes it whole, and as a stream decoded from a pack window.
#include <cstdint>
#include <vector>

#include "Code/audio/Mp3StreamDecoder.h"
#include "Code/render/GameAlloc.h"
#include "OS/OsUserMusic.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OsMp3DecoderInit();
    uint32_t bytes = 0;
    int32_t channels = 0, rate = 0, lengthMs = 0;
    if (void* pcm = Mp3DecodeToMemory(data, static_cast<uint32_t>(size), &bytes, &channels, &rate, &lengthMs))
        GameFree(pcm);

    fuzz::WriteDataFile("AUDIO/STREAMS/M.dqa", data, size);
    CMp3StreamDecoder decoder(new CStreamSource(0, "AUDIO\\STREAMS\\M.dqa", 0, 0));
    if (!decoder.Open())
        return 0;
    std::vector<uint8_t> pcm(8192);
    bool ended = false;
    for (int i = 0; i < 64 && !ended; ++i)
        decoder.Decode(pcm.data(), static_cast<int32_t>(pcm.size()), &ended);
    decoder.SeekMs(1);
    decoder.Decode(pcm.data(), static_cast<int32_t>(pcm.size()), &ended);
    return 0;
}
