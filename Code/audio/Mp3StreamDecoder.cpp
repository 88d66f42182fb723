/*
 * Feeds MP3 data to mpg123 and takes PCM back, block by block for a playing stream or in one go
 * for an image in memory. A stream has to be opened first, which creates the handle, finds the
 * format and works out the length. Decode then alternates between reading PCM and feeding more
 * input, and SeekMs moves the library and the source together.
 */
#include "Code/audio/Mp3StreamDecoder.h"

#include <algorithm>
#include <cstdio>

#include "Code/render/GameAlloc.h"

namespace {

// A feed-mode handle with quiet errors; null when mpg123 refuses one.
mpg123_handle* NewFeedHandle(bool monoOutput)
{
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    if (monoOutput) {
        // The stream's buffers are 16-bit mono: stereo tracks are mixed down.
        mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_MONO_MIX, 0.0);
        // All output formats are cleared and only 16-bit mono is allowed again at each rate the
        // library knows, so the track keeps its own rate.
        mpg123_format_none(handle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(handle, rates[i], MPG123_MONO, MPG123_ENC_SIGNED_16);
    } else {
        mpg123_format_all(handle);
    }
    if (mpg123_open_feed(handle) != MPG123_OK) {
        mpg123_delete(handle);
        return nullptr;
    }
    return handle;
}

} // namespace

CMp3StreamDecoder::CMp3StreamDecoder(CStreamSource* streamSource) : CStreamDecoder(streamSource)
{
    input = static_cast<uint8_t*>(GameMalloc(kInputBytes));
}

CMp3StreamDecoder::~CMp3StreamDecoder()
{
    if (decoder)
        mpg123_delete(decoder);
    GameFree(input);
}

bool CMp3StreamDecoder::Open()
{
    if (!source)
        return false;
    decoder = NewFeedHandle(true);
    if (!decoder)
        return false;
    // These first bytes have to hold enough for mpg123 to find a frame; otherwise mpg123_getformat
    // fails and so does the open.
    const int32_t n = source->Read(input, kFirstFeedBytes);
    if (n > 0)
        mpg123_feed(decoder, input, static_cast<size_t>(n));
    int enc = 0;
    if (mpg123_getformat(decoder, &sampleRate, &channels, &enc) != MPG123_OK)
        return false;
    encoding = enc;
    if (mpg123_info(decoder, &frameInfo) != MPG123_OK)
        return false;
    if (frameInfo.rate == 44100 && frameInfo.bitrate == 32)
        return false;
    // In feed mode mpg123 cannot see the size of the file, and mpg123_length needs it for its
    // estimate.
    mpg123_set_filesize(decoder, static_cast<off_t>(source->length));
    const off_t samples = mpg123_length(decoder);
    // Half a second is taken off, with a floor of 200 ms: 441000 samples at 44100 Hz are 10000 ms
    // and give 9500, while a 600 ms track gives 200.
    const double ms = static_cast<double>(samples) / static_cast<double>(frameInfo.rate) * 1000.0 - 500.0;
    lengthMs = static_cast<int32_t>(std::max(ms, 200.0));
    outputBlock = static_cast<int32_t>(mpg123_outblock(decoder));
    // Set last, so after a failed open the time and rate getters answer -1 and SeekMs does
    // nothing.
    open = true;
    return true;
}

int32_t CMp3StreamDecoder::Decode(void* buffer, int32_t bytes, bool* ended)
{
    *ended = false;
    int32_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < bytes) {
        size_t done = 0;
        const int32_t ask = std::min(outputBlock, bytes - total);
        const int result = mpg123_read(decoder, out + total, static_cast<size_t>(ask), &done);
        if (result == MPG123_NEED_MORE) {
            const int32_t n = source->Read(input, kInputBytes);
            if (n <= 0) {
                *ended = true;
                break;
            }
            mpg123_feed(decoder, input, static_cast<size_t>(n));
            continue;
        }
        // A result without bytes that does not ask for input, such as an error, ends the track and
        // keeps the loop from spinning.
        if (done == 0) {
            *ended = true;
            break;
        }
        total += static_cast<int32_t>(done);
    }
    if (frameInfo.rate > 0 && channels > 0)
        decodedMs += static_cast<int32_t>(static_cast<int64_t>(total / 2) * 1000 / (frameInfo.rate * channels));
    return total;
}

void CMp3StreamDecoder::SeekMs(int32_t ms)
{
    if (!open)
        return;
    const off_t sample = static_cast<off_t>(static_cast<int64_t>(frameInfo.rate) * ms / 1000);
    off_t inputOffset = 0;
    // mpg123 reports the input byte it wants next after the seek, so the source must continue from
    // there.
    if (mpg123_feedseek(decoder, sample, SEEK_SET, &inputOffset) >= 0)
        source->Seek(static_cast<int32_t>(inputOffset), 0);
}

void* Mp3DecodeToMemory(const void* data, uint32_t size, uint32_t* outBytes, int32_t* outChannels,
                        int32_t* outSampleRate, int32_t* outLengthMs)
{
    mpg123_handle* handle = NewFeedHandle(false);
    if (!handle)
        return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_feed(handle, static_cast<const unsigned char*>(data), size);
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK) {
        mpg123_delete(handle);
        return nullptr;
    }
    constexpr size_t kRead = 16384;
    size_t capacity = std::max<size_t>(static_cast<size_t>(size) * 6, 1);
    auto* pcm = static_cast<uint8_t*>(GameMalloc(capacity));
    size_t total = 0;
    for (;;) {
        // Keeps room for a full read: with 20000 bytes held and a capacity of 30000, the block
        // grows to 36384 * 3 / 2 = 54576.
        if (total + kRead > capacity) {
            capacity = (total + kRead) * 3 / 2;
            pcm = static_cast<uint8_t*>(GameRealloc(pcm, capacity));
        }
        size_t done = 0;
        mpg123_read(handle, pcm + total, kRead, &done);
        // The whole image was fed beforehand, so a read that brings nothing means that there is no
        // more to decode.
        if (done == 0)
            break;
        total += done;
    }
    mpg123_delete(handle);
    *outBytes = static_cast<uint32_t>(total);
    *outChannels = channels;
    *outSampleRate = static_cast<int32_t>(rate);
    *outLengthMs = rate ? static_cast<int32_t>(static_cast<int64_t>(total) * 500 / rate) : 0;
    return pcm;
}
