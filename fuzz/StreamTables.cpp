// The stream configuration and a stream pack: pack names, track lookup, beat tables, the pack's index file and its
// data, loaded as the stream thread loads them; the first tracks opened by rank and their MP3 data decoded a little,
// seeked and decoded again.
#include <cstdint>
#include <vector>

#include "Code/audio/Mp3StreamDecoder.h"
#include "Code/audio/StreamPackTable.h"
#include "OS/OsUserMusic.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OsMp3DecoderInit();
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 5);
    const char* const names[] = {"AUDIO/CONFIG/STRMPAKS.DAT", "AUDIO/CONFIG/TRAKLKUP.DAT", "AUDIO/CONFIG/TRKHEAD.DAT",
                                 "AUDIO/STREAMS/F.dqa.idx", "AUDIO/STREAMS/F.dqa"};
    for (size_t i = 0; i < 5; ++i)
        fuzz::WriteDataFile(names[i], parts[i].data(), parts[i].size());

    CStreamPackTable table;
    if (!table.Load())
        return 0;
    std::vector<uint8_t> pcm(CMp3StreamDecoder::kInputBytes);
    for (int32_t track = 0; track < 4; ++track) {
        CStreamSource* source = table.OpenTrack(track);
        if (!source)
            continue;
        CMp3StreamDecoder decoder(source);
        if (!decoder.Open())
            continue;
        bool ended = false;
        for (int i = 0; i < 4 && !ended; ++i)
            decoder.Decode(pcm.data(), static_cast<int32_t>(pcm.size()), &ended);
        decoder.SeekMs(decoder.GetLengthMs() / 2);
        decoder.Decode(pcm.data(), static_cast<int32_t>(pcm.size()), &ended);
    }
    return 0;
}
