/*
 * Checks how a track number becomes a window of bytes inside a pack file, using real files written
 * to a temporary data folder. A test writes its tables and packs first, then loads a pack table
 * and opens tracks from it, because loading and opening both read from that folder. The sources
 * that come back carry the track's beat table and stop reading at the end of their window. The
 * last two tests build sources directly, without a table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "Code/audio/StreamPackTable.h"
#include "StreamFixtures.h"
#include "testkit/PackWriter.h"

namespace {

using testkit::BeatEntry;

class StreamPackTableTest : public ::testing::Test {
protected:
    void SetUp() override { m_folders.Install(); }

    // The table files must be written before this call. A failed load is recorded but the table is
    // still returned, so the test carries on.
    std::unique_ptr<CStreamPackTable> Load()
    {
        auto table = std::make_unique<CStreamPackTable>();
        EXPECT_TRUE(table->Load());
        return table;
    }
    static std::string ReadAll(CStreamSource* source)
    {
        // Eight bytes more than the length are asked for, so a read that ran past the window would
        // show up as extra text.
        std::string out(source->length + 8, '\0');
        const int32_t n = source->Read(out.data(), static_cast<uint32_t>(out.size()));
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return out;
    }

    testkit::TempFolders m_folders;
};

// An entry's rank is the count of tracks in the same pack whose number is not above its own. In
// pack 0 the numbers are 30, 10, 20 and 20: 10 ranks 1, both 20s rank 3 and 30 ranks 4, so
// Track_002 is reached by no track.
TEST_F(StreamPackTableTest, TracksOpenTheEntryOfTheirRankInTheirPack)
{
    StreamFixture f;
    // Pack 1's name fills its record: it is read as its first 15 characters.
    f.packs = {"RADIO", "TALKSHOWSTATION1", "NOFILE"};
    f.tracks = {{0, 30}, {0, 10}, {1, 5}, {0, 20}, {0, 20}, {7, 1}, {1, 99}, {2, 1}};
    f.Write(m_folders);
    WriteIndexedStreamPack(m_folders, "RADIO",
                           {{"Track_001.mp3", "one"}, {"Track_002.mp3", "two"}, {"Track_003.mp3", "three"},
                            {"Track_004.mp3", "four"}});
    // Pack 1 is a zip without an index file. The padding entry in front means its track has to be
    // found by name, not by being first.
    testkit::ZipWriter zip;
    zip.Add("padding.bin", "xxxxxxxxxx").Add("Track_001.mp3", "talk");
    m_folders.WriteData("AUDIO/STREAMS/TALKSHOWSTATION.dqa", zip.Finish());

    auto table = Load();
    EXPECT_EQ(table->packCount, 3u);
    EXPECT_EQ(table->trackCount, 8u);
    EXPECT_STREQ(table->PackName(1), "TALKSHOWSTATION");

    const std::pair<int32_t, const char*> opened[] = {{1, "one"}, {3, "three"}, {4, "three"}, {0, "four"},
                                                      {2, "talk"}};
    for (auto [track, text] : opened) {
        // The caller owns the opened source, while the pack reader stays with the table.
        std::unique_ptr<CStreamSource> source(table->OpenTrack(track));
        ASSERT_NE(source, nullptr) << track;
        EXPECT_EQ(source->trackId, track);
        EXPECT_TRUE(source->open);
        EXPECT_EQ(source->position, 0u);
        EXPECT_EQ(source->length, std::strlen(text));
        EXPECT_EQ(ReadAll(source.get()), text) << track;
        ASSERT_NE(source->beatTable, nullptr);
    }
    // The pack readers are made once per pack and kept.
    EXPECT_NE(table->packReaders[0], nullptr);
    EXPECT_NE(table->packReaders[1], nullptr);
    // Pack 2 has no file, and none of its tracks has been asked for up to here.
    EXPECT_EQ(table->packReaders[2], nullptr);

    // Out of range track, out of range pack, no entry of that rank, a pack file that does not open.
    for (int32_t track : {-1, 8, 100, 5, 6, 7})
        EXPECT_EQ(table->OpenTrack(track), nullptr) << track;
}

// Up to the entry of kind 33, the even-numbered entries are kept, then that entry itself, and the
// rest becomes filler. A table whose first kind is 0 is left alone, and one without a kind 33
// entry ends up all filler.
TEST_F(StreamPackTableTest, BeatTablesAreCompactedUpToTheirLastEntry)
{
    // The closing entry sits at odd index 9, which shows that it is kept whatever its index.
    std::vector<BeatEntry> lastAtNine;
    for (int32_t i = 0; i < 9; ++i)
        lastAtNine.push_back({100 * i, 1 + i});
    lastAtNine.push_back({900, 33});
    lastAtNine.push_back({1000, 2});   // after the last entry: dropped
    const std::vector<BeatEntry> firstKindZero = {{7, 0}, {8, 3}, {9, 33}, {10, 4}};
    const std::vector<BeatEntry> noLast = {{5, 1}, {6, 2}, {7, 3}};
    std::vector<BeatEntry> lastAtEnd(1000, BeatEntry{50, 2});
    lastAtEnd[999] = {999, 33};

    StreamFixture f;
    f.packs = {"P"};
    f.tracks = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
    f.beats = {lastAtNine, firstKindZero, noLast, lastAtEnd};
    f.Write(m_folders);
    // The four tracks share the number 1, so each of them ranks 4 and opens Track_004.
    WriteIndexedStreamPack(m_folders, "P", {{"Track_004.mp3", "data"}});
    auto table = Load();

    struct Case {
        int32_t track;
        std::vector<BeatEntry> kept;   // then {-1, 0} to the end
    };
    std::vector<BeatEntry> evenOfLastAtEnd;
    for (int32_t i = 0; i < 500; ++i)
        evenOfLastAtEnd.push_back({50, 2});
    evenOfLastAtEnd.push_back({999, 33});
    const Case cases[] = {
        {0, {{0, 1}, {200, 3}, {400, 5}, {600, 7}, {800, 9}, {900, 33}}},
        {1, firstKindZero},   // kept as stored
        {2, {}},
        {3, evenOfLastAtEnd},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CStreamSource> source(table->OpenTrack(c.track));
        ASSERT_NE(source, nullptr);
        const int32_t* t = source->beatTable;
        for (int32_t i = 0; i < kBeatEntries; ++i) {
            // A default entry is the filler, time -1 and kind 0.
            BeatEntry expected;
            if (i < static_cast<int32_t>(c.kept.size()))
                expected = c.kept[static_cast<size_t>(i)];
            ASSERT_EQ(t[2 * i], expected.timeMs) << c.track << " entry " << i;
            ASSERT_EQ(t[2 * i + 1], expected.kind) << c.track << " entry " << i;
        }
        // 1000 entries of two 4-byte numbers take 8000 bytes. The 68 bytes behind them count from
        // 1 to 68 and must survive the compaction.
        const auto* tail = reinterpret_cast<const uint8_t*>(t) + 8000;
        for (int32_t i = 0; i < 68; ++i)
            ASSERT_EQ(tail[i], i + 1);
    }
}

TEST_F(StreamPackTableTest, LoadFailsWhenAnyTableIsMissing)
{
    StreamFixture f;
    f.packs = {"P", "Q", "R"};
    f.tracks = {{0, 1}, {1, 1}};
    for (const char* missing :
         {"AUDIO/CONFIG/STRMPAKS.DAT", "AUDIO/CONFIG/TRAKLKUP.DAT", "AUDIO/CONFIG/TRKHEAD.DAT", ""}) {
        // Written anew each round, which puts back the file that the round before removed.
        f.Write(m_folders);
        if (*missing)
            std::filesystem::remove(m_folders.DataFolder() + "/" + missing);
        CStreamPackTable table;
        EXPECT_EQ(table.Load(), !*missing) << missing;
        EXPECT_EQ(table.loaded, !*missing);
    }
    // Remainders of a record are ignored.
    m_folders.WriteData("AUDIO/CONFIG/STRMPAKS.DAT", std::string(47, 'A'));
    // 47 bytes hold two 16-byte names and 15 bytes over. The 35 bytes here likewise make two
    // tracks with some left over.
    m_folders.WriteData("AUDIO/CONFIG/TRAKLKUP.DAT", std::string(35, '\0'));
    CStreamPackTable table;
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(table.packCount, 2u);
    EXPECT_EQ(table.trackCount, 2u);
}

TEST_F(StreamPackTableTest, SourcesReadAndSeekInsideTheirWindow)
{
    m_folders.WriteData("AUDIO/STREAMS/W.dqa", std::string("0123456789abcdefghij"));
    CStreamSource source(5, "AUDIO\\STREAMS\\W.dqa", 4, 10);
    ASSERT_TRUE(source.Open());
    // Opening a source that is already open succeeds as well.
    ASSERT_TRUE(source.Open());
    char buffer[32] = {};
    EXPECT_EQ(source.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "456");
    EXPECT_EQ(source.Read(buffer, 32), 7);
    EXPECT_EQ(std::string(buffer, 7), "789abcd");
    EXPECT_EQ(source.Read(buffer, 32), 0);

    // The second argument picks the base: 0 the window's start, 1 the current position, 2 the
    // window's end. From the end the offset counts backwards, so 4 gives 10 - 4 = 6.
    EXPECT_EQ(source.Seek(2, 0), 2);
    EXPECT_EQ(source.Seek(3, 1), 5);
    EXPECT_EQ(source.Read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], '9');
    EXPECT_EQ(source.Seek(4, 2), 6);
    EXPECT_EQ(source.Read(buffer, 32), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");

    // A length of 0 reaches to the end of the file.
    CStreamSource whole(1, "AUDIO\\STREAMS\\W.dqa", 15, 0);
    ASSERT_TRUE(whole.Open());
    EXPECT_EQ(whole.length, 20u);
    EXPECT_FALSE(CStreamSource(1, "AUDIO\\STREAMS\\none.dqa", 0, 0).Open());
}

TEST_F(StreamPackTableTest, AReadThatFailsGivesNothing)
{
    // The window claims more than the file holds.
    m_folders.WriteData("AUDIO/STREAMS/W.dqa", std::string(50, 'x'));
    CStreamSource source(5, "AUDIO\\STREAMS\\W.dqa", 0, 100);
    ASSERT_TRUE(source.Open());
    char buffer[64];
    std::memset(buffer, '?', sizeof buffer);
    EXPECT_EQ(source.Read(buffer, 40), 40);
    std::memset(buffer, '?', sizeof buffer);
    // The window still allows 40 bytes but the file has just 10 left. The short read counts as a
    // failure: it returns 0 and the position stays at 40.
    EXPECT_EQ(source.Read(buffer, 40), 0);
    EXPECT_EQ(source.position, 40u);
}

} // namespace
