#pragma once
#include <cstdint>
#include <mpg123.h>

#include "Code/audio/StreamDecoder.h"

// An MP3 track of a stream pack, fed to mpg123 from its source and decoded to 16-bit mono.
class CMp3StreamDecoder : public CStreamDecoder {
public:
    static constexpr int32_t kFirstFeedBytes = 5120;
    static constexpr int32_t kInputBytes = 16384;

    explicit CMp3StreamDecoder(CStreamSource* streamSource);
    bool Open() override;
    int32_t Decode(void* buffer, int32_t bytes, bool* ended) override;
    int32_t GetLengthMs() override { return open ? lengthMs : -1; }
    int32_t GetDecodedMs() override { return open ? decodedMs : -1; }
    void SeekMs(int32_t ms) override;
    int32_t GetSampleRate() override { return open ? static_cast<int32_t>(sampleRate) : -1; }
    ~CMp3StreamDecoder() override;
    int32_t GetTrackId() override { return source ? source->trackId : -1; }
    const int32_t* GetBeatTable() override { return source ? source->beatTable : nullptr; }

    bool open = false;
    mpg123_handle* decoder = nullptr;
    long sampleRate = 0;
    int32_t channels = 0;
    int32_t encoding = 0;
    mpg123_frameinfo frameInfo{};
    int32_t lengthMs = 0;
    int32_t decodedMs = 0;
    int32_t outputBlock = 0;
    uint8_t* input = nullptr;
};

// Decodes a whole MP3 image held in memory; a new block of PCM (freed with GameFree) or null.
void* Mp3DecodeToMemory(const void* data, uint32_t size, uint32_t* outBytes, int32_t* outChannels,
                        int32_t* outSampleRate, int32_t* outLengthMs);
