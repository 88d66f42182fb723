/*
 * Checks a stream decoder that reads MPEG audio in feeds from a window inside a larger file, and a
 * function that decodes a whole image in memory. The streams are generated frame by frame, so
 * sample counts, lengths and read positions can be worked out from the number of frames. A stream
 * is opened first and then decoded piece by piece until the end flag is set; a seek past the end
 * and a failed read both show up through that flag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Code/audio/Mp3StreamDecoder.h"
#include "Code/render/GameAlloc.h"
#include "OS/OsUserMusic.h"
#include "testkit/MpegAudioWriter.h"
#include "testkit/TempFolders.h"

namespace {

using testkit::SilentLayer3Frames;
using testkit::ToneLayer1Frames;

class Mp3StreamDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OsMp3DecoderInit();
        m_folders.Install();
    }
    // A decoder over a source windowing `image` inside a pack file, behind 100 bytes of other data; `claim` makes
    // the window claim more bytes than the file holds.
    std::unique_ptr<CMp3StreamDecoder> Decoder(const std::vector<uint8_t>& image, uint32_t claim = 0)
    {
        // The 100 filler bytes make the window offset count: a source that ignored it would feed
        // 0x55 bytes instead of the first frame. Read positions in the tests leave these bytes
        // out.
        std::vector<uint8_t> file(100 + image.size(), 0x55);
        std::copy(image.begin(), image.end(), file.begin() + 100);
        // Each call rewrites the same file, so two decoders that are alive in one test have to use
        // the same image.
        m_folders.WriteData("AUDIO/STREAMS/T.dqa", file);
        auto* source = new CStreamSource(42, "AUDIO\\STREAMS\\T.dqa", 100,
                                         claim ? claim : static_cast<uint32_t>(image.size()));
        return std::make_unique<CMp3StreamDecoder>(source);
    }
    // Decodes to the end in pieces of `piece` bytes; answers the PCM.
    static std::vector<int16_t> DecodeAll(CMp3StreamDecoder& d, int32_t piece = 147456)
    {
        std::vector<int16_t> pcm;
        std::vector<int16_t> buffer(static_cast<size_t>(piece / 2));
        for (int guard = 0; guard < 10000; ++guard) {
            bool ended = false;
            // Less than a full piece may come back only together with the end flag. The checks are
            // EXPECT and ADD_FAILURE because the fatal ASSERT forms need a function that returns
            // void.
            const int32_t n = d.Decode(buffer.data(), piece, &ended);
            EXPECT_EQ(n % 2, 0);
            pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + n / 2);
            if (ended)
                return pcm;
            EXPECT_EQ(n, piece);
        }
        ADD_FAILURE() << "the stream never ended";
        return pcm;
    }
    static int32_t Peak(const std::vector<int16_t>& pcm)
    {
        int32_t peak = 0;
        // The peak is kept in 32 bits because the size of the lowest sample, 32768, does not fit
        // in 16. No samples give 0.
        for (int16_t s : pcm)
            peak = std::max(peak, std::abs(static_cast<int32_t>(s)));
        return peak;
    }

    testkit::TempFolders m_folders;
};

TEST_F(Mp3StreamDecoderTest, OpenReadsTheFirstFeedAndReportsFormatAndLength)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> image;
        int32_t rate;
        int32_t samples;
        bool loud;
    };
    // The samples in a frame depend on the format: 1152 for Layer III at 44100 Hz, 576 at 22050
    // Hz, and 384 for Layer I.
    const Case cases[] = {
        {"silence 44100", SilentLayer3Frames(100), 44100, 100 * 1152, false},
        {"silence 22050", SilentLayer3Frames(200, 22050), 22050, 200 * 576, false},
        {"tone 22050", ToneLayer1Frames(300, 22050), 22050, 300 * 384, true},
        {"tone 44100 stereo", ToneLayer1Frames(300, 44100, true), 44100, 300 * 384, true},
        {"short", SilentLayer3Frames(3), 44100, 3 * 1152, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = Decoder(c.image);
        EXPECT_EQ(d->GetSampleRate(), -1);
        EXPECT_EQ(d->GetLengthMs(), -1);
        EXPECT_EQ(d->GetDecodedMs(), -1);
        ASSERT_TRUE(d->Open());
        // Opening reads 5120 bytes, or the whole image if that is smaller: the three frames of the
        // short case, at 417 bytes, make 1251.
        EXPECT_EQ(d->source->position, std::min<uint32_t>(5120, static_cast<uint32_t>(c.image.size())));
        EXPECT_EQ(d->GetSampleRate(), c.rate);
        EXPECT_EQ(d->channels, 1);   // stereo is mixed down
        EXPECT_EQ(d->GetTrackId(), 42);
        // The reported length is 500 ms under the real one, but at least 200. For 100 frames,
        // 115200 * 1000 / 44100 is 2612, which gives 2112; three frames last 78 ms, which gives
        // 200.
        const int32_t expectedLength = std::max(c.samples * 1000 / c.rate - 500, 200);
        EXPECT_NEAR(d->GetLengthMs(), expectedLength, 30);

        const std::vector<int16_t> pcm = DecodeAll(*d);
        EXPECT_NEAR(static_cast<double>(pcm.size()), c.samples, 1152.0);
        EXPECT_NEAR(d->GetDecodedMs(), static_cast<double>(pcm.size()) * 1000.0 / c.rate, 3.0);
        EXPECT_EQ(Peak(pcm) > 8000, c.loud) << Peak(pcm);
        EXPECT_EQ(d->source->position, c.image.size());
    }
}

TEST_F(Mp3StreamDecoderTest, LaterFeedsAre16384Bytes)
{
    auto d = Decoder(SilentLayer3Frames(200));
    ASSERT_TRUE(d->Open());
    // 4608 bytes hold 2304 mono samples, or two frames, and use up about 834 bytes of the stream.
    // With steps this small, two feeds cannot hide in one call.
    std::vector<uint8_t> buffer(4608);
    bool ended = false;
    uint32_t before = d->source->position;
    for (int i = 0; i < 40 && !ended; ++i) {
        d->Decode(buffer.data(), static_cast<int32_t>(buffer.size()), &ended);
        const uint32_t after = d->source->position;
        if (after != before) {
            // A feed that reaches the end may be shorter: of the 83400 bytes, the first 5120 and
            // four full feeds leave 12744.
            EXPECT_TRUE(after - before == 16384u || after == 200u * 417u) << after - before;
        }
        before = after;
    }
}

TEST_F(Mp3StreamDecoderTest, StreamsThatCannotBeDecodedAreRefused)
{
    // One frame at 32 kbit/s ahead of 50 ordinary ones is enough for a refusal, so good frames
    // later on do not rescue a stream.
    std::vector<uint8_t> lowRateFirst = SilentLayer3Frames(1, 44100, 32);
    const std::vector<uint8_t> rest = SilentLayer3Frames(50);
    lowRateFirst.insert(lowRateFirst.end(), rest.begin(), rest.end());
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"32 kbit/s at 44100 Hz", SilentLayer3Frames(50, 44100, 32)},
        {"first frame at 32 kbit/s", lowRateFirst},
        {"not MPEG audio", std::vector<uint8_t>(8000, 0x37)},
    };
    for (const auto& [name, image] : cases) {
        auto d = Decoder(image);
        EXPECT_FALSE(d->Open()) << name;
        EXPECT_EQ(d->GetSampleRate(), -1) << name;
    }
    // A decoder without a source can still be asked for everything: it refuses to open and answers
    // null or -1.
    CMp3StreamDecoder none(nullptr);
    EXPECT_FALSE(none.Open());
    EXPECT_EQ(none.GetBeatTable(), nullptr);
    EXPECT_EQ(none.GetTrackId(), -1);
}

TEST_F(Mp3StreamDecoderTest, SeekSkipsToItsTimeAndBeyondTheEndEndsTheNextDecode)
{
    auto d = Decoder(SilentLayer3Frames(200));
    ASSERT_TRUE(d->Open());
    // Two seconds at 44100 Hz are 88200 samples, which leaves 142200 of the 230400. The decoded
    // time stays 0 because it counts what Decode has handed out, not the place in the stream.
    d->SeekMs(2000);
    EXPECT_EQ(d->GetDecodedMs(), 0);
    // What is left after 2 s of the 200 frames.
    EXPECT_NEAR(static_cast<double>(DecodeAll(*d).size()), 200 * 1152 - 88200, 1152.0);

    auto far = Decoder(SilentLayer3Frames(200));
    ASSERT_TRUE(far->Open());
    // The stream lasts about 5224 ms. Going past that is not reported by the seek; the next Decode
    // returns 0 bytes and sets the end flag.
    far->SeekMs(60000);
    std::vector<uint8_t> buffer(4608);
    bool ended = false;
    EXPECT_EQ(far->Decode(buffer.data(), 4608, &ended), 0);
    EXPECT_TRUE(ended);
}

TEST_F(Mp3StreamDecoderTest, AReadThatFailsEndsTheStream)
{
    const std::vector<uint8_t> image = SilentLayer3Frames(100);
    // The window claims 83400 bytes where the file has 41700 of image. The third read of 16384
    // would start at 37888 and end at 54272, beyond what is there.
    auto d = Decoder(image, static_cast<uint32_t>(image.size()) * 2);
    ASSERT_TRUE(d->Open());
    const std::vector<int16_t> pcm = DecodeAll(*d);
    // The feeds of 5120 and 2 x 16384 bytes decode; the next read runs past the end of the file and fails, which
    // ends the stream instead of feeding stale bytes.
    EXPECT_NEAR(static_cast<double>(pcm.size()), (5120 + 2 * 16384) / 417 * 1152, 1152.0);
    EXPECT_EQ(Peak(pcm), 0);
    // The failed read does not move the position, which stays at the end of the last good feed.
    EXPECT_EQ(d->source->position, 5120u + 2 * 16384);
}

TEST_F(Mp3StreamDecoderTest, DecodeToMemoryGivesTheWholeImage)
{
    struct Case {
        std::vector<uint8_t> image;
        int32_t rate, channels, samples;
    };
    // Unlike the stream decoder, this function keeps stereo as two channels and accepts 32 kbit/s.
    // In the last case a frame is 104 bytes, so 41600 bytes of image become 921600 bytes of PCM,
    // about 22 times as much.
    const Case cases[] = {
        {SilentLayer3Frames(100), 44100, 1, 100 * 1152},
        {SilentLayer3Frames(100, 22050), 22050, 1, 100 * 576},
        {ToneLayer1Frames(300, 22050), 22050, 1, 300 * 384},
        {ToneLayer1Frames(300, 44100, true), 44100, 2, 300 * 384},
        // Many samples per image byte: the block grows past 6 x the image.
        {SilentLayer3Frames(400, 44100, 32), 44100, 1, 400 * 1152},
    };
    for (const Case& c : cases) {
        uint32_t bytes = 0;
        int32_t channels = 0, rate = 0, lengthMs = 0;
        void* pcm = Mp3DecodeToMemory(c.image.data(), static_cast<uint32_t>(c.image.size()), &bytes, &channels,
                                      &rate, &lengthMs);
        ASSERT_NE(pcm, nullptr);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(rate, c.rate);
        EXPECT_NEAR(static_cast<double>(bytes), c.samples * 2.0 * c.channels, 1152.0 * 2 * c.channels);
        EXPECT_EQ(lengthMs, static_cast<int32_t>(static_cast<int64_t>(bytes) * 500 / rate));
        // The block belongs to the caller and goes back through GameFree.
        GameFree(pcm);
    }
    const std::vector<uint8_t> garbage(4000, 0x37);
    uint32_t bytes = 0;
    int32_t channels = 0, rate = 0, lengthMs = 0;
    // Data without a single valid frame gives null, so there is no block to free.
    EXPECT_EQ(Mp3DecodeToMemory(garbage.data(), 4000, &bytes, &channels, &rate, &lengthMs), nullptr);
}

} // namespace
