// Streamed tracks: a long track decoded through the stream decoder and the stream channel's buffer fill, against
// mpg123 decoding the same bytes directly; and the longest buffer fill of a splice into the next track.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchRatio.h"
#include "Code/audio/Mp3StreamDecoder.h"
#include "Code/audio/StreamChannel.h"
#include "OS/OsUserMusic.h"
#include "testkit/MpegAudioWriter.h"
#include "testkit/TempFolders.h"

namespace {

constexpr int kFrames = 6000;   // 22050 Hz, 384 samples a frame: about 104 seconds
constexpr double kTrackSeconds = kFrames * 384.0 / 22050.0;

// Gives back an opened decoder that the caller owns. Here it is held in a channel's pointer and
// deleted through it after the run.
CStreamDecoder* OpenTrack(const char* path, uint32_t size)
{
    auto* decoder = new CMp3StreamDecoder(new CStreamSource(0, path, 0, size));
    decoder->Open();
    return decoder;
}

// Decodes the whole track through a stream channel's fill; answers the bytes.
int64_t FillWholeTrack(CStreamChannel& channel, const char* path, uint32_t size)
{
    channel.current = OpenTrack(path, size);
    int64_t total = 0;
    for (;;) {
        const int32_t n = channel.FillBuffer(channel.staging, CStreamChannel::kBufferBytes);
        total += n;
        // A fill shorter than the buffer marks the end of the track. Its bytes are already in the
        // total, and a track that ends exactly on a buffer boundary takes one more fill to end the
        // loop.
        if (n < CStreamChannel::kBufferBytes)
            break;
    }
    delete channel.current;
    // The channel outlives this run, so it must not keep a pointer to the deleted decoder.
    channel.current = nullptr;
    return total;
}

// mpg123 fed the same bytes directly, with the same 16-bit mono output.
int64_t DecodeDirectly(const std::vector<uint8_t>& image, std::vector<uint8_t>& out)
{
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_MONO_MIX, 0.0);
    // Clearing the accepted formats first leaves the one set next as the only choice, so mpg123
    // cannot pick another rate or sample size. At 2 bytes a sample, 6000 frames of 384 samples
    // come to 4,608,000 bytes.
    mpg123_format_none(h);
    mpg123_format(h, 22050, MPG123_MONO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(h);
    int64_t total = 0;
    size_t fed = 0;
    for (;;) {
        size_t done = 0;
        const int r = mpg123_read(h, out.data(), out.size(), &done);
        // Added before the result is looked at, because mpg123 can hand out decoded bytes together
        // with a request for more input.
        total += static_cast<int64_t>(done);
        if (r == MPG123_NEED_MORE) {
            // With the whole image fed, a request for more input means the end of the track.
            if (fed >= image.size())
                break;
            const size_t n = std::min<size_t>(16384, image.size() - fed);
            mpg123_feed(h, image.data() + fed, n);
            fed += n;
        } else if (r != MPG123_OK && r != MPG123_NEW_FORMAT) {
            // MPG123_NEW_FORMAT only announces the output format, so the loop goes on after it; an
            // error or MPG123_DONE ends it with the bytes decoded so far.
            break;
        }
    }
    mpg123_delete(h);
    return total;
}

void BM_StreamDecodeLongTrack(benchmark::State& state)
{
    OsMp3DecoderInit();
    testkit::TempFolders folders;
    const std::vector<uint8_t> image = testkit::ToneLayer1Frames(kFrames, 22050);
    folders.WriteData("AUDIO/STREAMS/B.dqa", image);
    folders.Install();
    CStreamChannel* channel = new CStreamChannel;
    // As large as one channel fill, so both sides ask for PCM in pieces of the same size.
    std::vector<uint8_t> out(CStreamChannel::kBufferBytes);
    int64_t subjectBytes = 0, baselineBytes = 0;
    double subjectSeconds = 0.0;
    bench::AgainstBaseline(
        state, 1,
        [&] {
            // Timed here as well, since the real-time figure needs the subject's own seconds. A
            // later run overwrites the value, so the last one counts.
            const auto t0 = std::chrono::steady_clock::now();
            subjectBytes = FillWholeTrack(*channel, "AUDIO\\STREAMS\\B.dqa", static_cast<uint32_t>(image.size()));
            subjectSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        },
        [&] { baselineBytes = DecodeDirectly(image, out); });
    // Seconds of audio per second of decoding: 104.5 s of track in 0.1 s gives 1045.
    state.counters["x real time"] = subjectSeconds > 0.0 ? kTrackSeconds / subjectSeconds : 0.0;
    // Only the lengths are compared, not the samples. If they differ, the two sides did unequal
    // work and their ratio means nothing.
    if (subjectBytes != baselineBytes)
        state.SkipWithError("the two decodes gave different amounts of PCM");
    delete channel;
}
BENCHMARK(BM_StreamDecodeLongTrack)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StreamFillWithSplice(benchmark::State& state)
{
    OsMp3DecoderInit();
    testkit::TempFolders folders;
    const std::vector<uint8_t> first = testkit::ToneLayer1Frames(500, 22050);
    const std::vector<uint8_t> second = testkit::ToneLayer1Frames(500, 22050);
    folders.WriteData("AUDIO/STREAMS/S1.dqa", first);
    folders.WriteData("AUDIO/STREAMS/S2.dqa", second);
    folders.Install();
    CStreamChannel* channel = new CStreamChannel;
    double longest = 0.0;
    for (auto _ : state) {
        // Opening the decoders stays out of the measured time. The channel is reused, so its
        // pointers and state are set again for each iteration.
        state.PauseTiming();
        channel->current = OpenTrack("AUDIO\\STREAMS\\S1.dqa", static_cast<uint32_t>(first.size()));
        channel->next = OpenTrack("AUDIO\\STREAMS\\S2.dqa", static_cast<uint32_t>(second.size()));
        channel->state = -3;
        state.ResumeTiming();
        // Fills until the splice has happened and one more buffer of the second track.
        for (int i = 0; i < 8 && (channel->next || i < 2); ++i) {
            // At least two fills and at most eight: from the third on, the loop continues only
            // while next is still set, and the cap ends it if the splice does not come.
            const double s = bench::SecondsOf([&] { channel->FillBuffer(channel->staging, CStreamChannel::kBufferBytes); });
            // Kept across iterations, so the counter shows the worst fill and not a mean.
            longest = std::max(longest, s);
        }
        state.PauseTiming();
        delete channel->current;
        delete channel->next;
        channel->current = channel->next = nullptr;
        state.ResumeTiming();
    }
    state.counters["longest fill ms"] = longest * 1e3;
    delete channel;
}
BENCHMARK(BM_StreamFillWithSplice)->Unit(benchmark::kMillisecond);

} // namespace
