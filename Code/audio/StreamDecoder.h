#pragma once
#include <cstdint>

#include "Code/audio/StreamPackTable.h"

// A stream the stream channel plays: decodes piece by piece into 16-bit PCM. A source given at construction is
// opened at once and destroyed with the decoder.
class CStreamDecoder {
public:
    explicit CStreamDecoder(CStreamSource* streamSource) : source(streamSource)
    {
        if (source)
            source->Open();
    }
    virtual bool Open() = 0;
    // Writes up to `bytes` bytes of PCM and answers the count; `ended` is set when the stream has no more data.
    virtual int32_t Decode(void* buffer, int32_t bytes, bool* ended) = 0;
    virtual int32_t GetLengthMs() = 0;
    virtual int32_t GetDecodedMs() = 0;
    virtual void SeekMs(int32_t ms) = 0;
    virtual int32_t GetSampleRate() = 0;
    virtual ~CStreamDecoder() { delete source; }
    virtual int32_t GetTrackId() = 0;
    // The 1000-entry beat table of {time ms, kind}; null without a source.
    virtual const int32_t* GetBeatTable() = 0;

    CStreamDecoder(const CStreamDecoder&) = delete;
    CStreamDecoder& operator=(const CStreamDecoder&) = delete;

    CStreamSource* source = nullptr;
    bool isUserTrack = false;
};
