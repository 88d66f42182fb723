/*
 * Exercises CArchiveReader, which reads runs of 2048-byte sectors from open archives into caller
 * buffers on numbered channels. A typical test builds an archive of seeded patterns, opens it for
 * a base position, queues reads at base plus sector, and syncs the channel before it compares the
 * buffer with the same pattern. Reader state is static, so the fixture starts and stops it around
 * each test, and the first successful open is expected in slot 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Code/streaming/ArchiveReader.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/TempFolders.h"

namespace {

class ArchiveReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folders.Install();
        // Five channels are valid here, 0 to 4, which is why the refusal table uses 5 as the first
        // number past the end.
        ASSERT_TRUE(CArchiveReader::Init(5));
    }
    void TearDown() override
    {
        // The order matters: outstanding reads finish, then the reader stops, and only then are
        // the files it reads from closed. Shutdown leaves archives open, so without the last call
        // the next test would not get slot 0.
        CArchiveReader::SyncAll();
        CArchiveReader::Shutdown();
        CArchiveReader::CloseAllArchives();
    }

    // An archive of three pattern files: 1, 3 and 2 sectors.
    uint32_t WriteSmallArchive(const char* name)
    {
        testkit::ArchiveWriter w;
        // The last argument seeds the bytes, so a full read of b.txd must equal PatternBytes(3 *
        // 2048, 20).
        w.AddPattern("a.dff", 1, 10).AddPattern("b.txd", 3, 20).AddPattern("c.col", 2, 30);
        m_folders.WriteData(name, w.Build());
        m_writer = w;
        return w.SectorOf(0);
    }

    testkit::TempFolders m_folders;
    testkit::ArchiveWriter m_writer;
};

TEST_F(ArchiveReaderTest, ReadsSectorRunsOnSeveralChannels)
{
    WriteSmallArchive("TEXDB/ONE.IMG");
    const int64_t base = CArchiveReader::OpenArchive("TEXDB\\ONE.IMG");
    ASSERT_EQ(base, 0);

    std::vector<uint8_t> b0(3 * 2048), b1(2 * 2048);
    const uint32_t pos = static_cast<uint32_t>(base);
    EXPECT_EQ(CArchiveReader::Read(0, b0.data(), pos + m_writer.SectorOf(1), 3), kArchiveReadQueued);
    EXPECT_EQ(CArchiveReader::Read(1, b1.data(), pos + m_writer.SectorOf(2), 2), kArchiveReadQueued);
    // The end is checked before any Sync, so it must be set when a read is queued, not when it
    // completes. It follows the newest request: the start of c.col plus its 2 sectors.
    EXPECT_EQ(CArchiveReader::GetLastReadEnd(), pos + m_writer.SectorOf(2) + 2);
    EXPECT_EQ(CArchiveReader::Sync(0), kArchiveStatusOk);
    EXPECT_EQ(CArchiveReader::Sync(1), kArchiveStatusOk);
    EXPECT_EQ(b0, testkit::PatternBytes(3 * 2048, 20));
    EXPECT_EQ(b1, testkit::PatternBytes(2 * 2048, 30));
    EXPECT_EQ(CArchiveReader::GetStatus(0), kArchiveStatusOk);
}

TEST_F(ArchiveReaderTest, SecondArchiveGetsItsOwnSlot)
{
    WriteSmallArchive("A.IMG");
    testkit::ArchiveWriter w2;
    w2.AddPattern("z.dff", 2, 99);
    m_folders.WriteData("B.IMG", w2.Build());

    EXPECT_EQ(CArchiveReader::OpenArchive("A.IMG"), 0);
    const int64_t second = CArchiveReader::OpenArchive("B.IMG");
    // The slot number sits above the low 24 bits and the sector number within them, so slot 1
    // starts at 16777216.
    ASSERT_EQ(second, int64_t(1) << 24);
    EXPECT_STREQ(CArchiveReader::GetArchiveName(1), "B.IMG");

    std::vector<uint8_t> buf(2 * 2048);
    ASSERT_EQ(CArchiveReader::Read(2, buf.data(), static_cast<uint32_t>(second) + w2.SectorOf(0), 2), 1);
    EXPECT_EQ(CArchiveReader::Sync(2), kArchiveStatusOk);
    EXPECT_EQ(buf, testkit::PatternBytes(2 * 2048, 99));
}

TEST_F(ArchiveReaderTest, MissingArchiveIsADistinctFailureAndTakesNoSlot)
{
    EXPECT_EQ(CArchiveReader::OpenArchive("NOPE.IMG"), kArchiveOpenFailed);
    EXPECT_EQ(CArchiveReader::GetArchiveName(0), nullptr);
    // Slot 0 has no file: a read there is refused, never served from another archive.
    std::vector<uint8_t> buf(2048);
    EXPECT_EQ(CArchiveReader::Read(0, buf.data(), 0, 1), kArchiveReadRefused);

    WriteSmallArchive("REAL.IMG");
    EXPECT_EQ(CArchiveReader::OpenArchive("REAL.IMG"), 0);
}

TEST_F(ArchiveReaderTest, RefusesRequestsThatCanNeverBeServed)
{
    WriteSmallArchive("A.IMG");
    ASSERT_EQ(CArchiveReader::OpenArchive("A.IMG"), 0);
    std::vector<uint8_t> buf(2048);
    // Each row spoils one argument of an otherwise acceptable read of sector 1 in slot 0. The
    // buffer holds one sector, so the oversized request has to be refused before anything is
    // copied.
    struct Case {
        int32_t channel;
        void* buffer;
        uint32_t position;
        uint32_t sectors;
    } cases[] = {
        {0, buf.data(), 1, 0},                  // zero sectors
        {0, nullptr, 1, 1},                     // no buffer
        {-1, buf.data(), 1, 1},                 // bad channel
        {5, buf.data(), 1, 1},                  // channel past the count
        {0, buf.data(), (3u << 24) | 1, 1},     // slot without an archive
        {0, buf.data(), 1, kArchiveMaxSectorsPerRead + 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CArchiveReader::Read(c.channel, c.buffer, c.position, c.sectors), kArchiveReadRefused)
            << "channel " << c.channel << " position " << c.position << " sectors " << c.sectors;
    }
    // Nothing was queued: the channel is idle.
    EXPECT_EQ(CArchiveReader::GetStatus(0), kArchiveStatusOk);
}

TEST_F(ArchiveReaderTest, BusyChannelRefusesASecondReadAndQueuesNothing)
{
    // A large run keeps the reader busy long enough to catch the channel unfinished; a lost race is retried.
    const uint32_t sectors = 2048;
    testkit::ArchiveWriter w;
    w.AddPattern("big.dat", sectors, 7).AddPattern("small.dat", 1, 77);
    m_folders.WriteData("BIG.IMG", w.Build());
    ASSERT_EQ(CArchiveReader::OpenArchive("BIG.IMG"), 0);

    std::vector<uint8_t> big(sectors * 2048), small(2048, 0xEE);
    bool sawBusy = false;
    for (int attempt = 0; attempt < 20 && !sawBusy; ++attempt) {
        // Refilled on each attempt, because a second read that was accepted has overwritten the
        // marker bytes with the small file.
        small.assign(2048, 0xEE);
        ASSERT_EQ(CArchiveReader::Read(0, big.data(), w.SectorOf(0), sectors), kArchiveReadQueued);
        const int32_t second = CArchiveReader::Read(0, small.data(), w.SectorOf(1), 1);
        if (second == kArchiveReadBusy) {
            sawBusy = true;
            const int32_t status = CArchiveReader::GetStatus(0);
            // Status 0 is allowed too, since the reader may finish the run between the refusal and
            // this query.
            EXPECT_TRUE(status == kArchiveStatusQueued || status == kArchiveStatusReading || status == 0);
        }
        EXPECT_EQ(CArchiveReader::Sync(0), kArchiveStatusOk);
        // Being queued means the first run had already finished, so this attempt proved nothing
        // about a busy channel and the small buffer rightly holds new data.
        if (second == kArchiveReadQueued)
            continue;
        // The refused read left the channel as it was: the first read's data, nothing in the small buffer.
        EXPECT_EQ(big, testkit::PatternBytes(sectors * 2048, 7));
        EXPECT_EQ(small, std::vector<uint8_t>(2048, 0xEE));
    }
    if (!sawBusy)
        GTEST_SKIP() << "the reader finished every run before the second read was made";
}

TEST_F(ArchiveReaderTest, TruncatedArchiveReportsReadErrorOnce)
{
    testkit::ArchiveWriter w;
    w.AddPattern("a.dff", 4, 1);
    std::vector<uint8_t> bytes = w.Build();
    ASSERT_GT(bytes.size(), 3000u);
    // a.dff has 4 * 2048 = 8192 bytes. Cutting 3000 leaves 5192, which is two whole sectors and
    // part of the third, so a four-sector read runs out of data while sector 0 stays readable.
    bytes.erase(bytes.end() - 3000, bytes.end()); // the file's last sectors are cut short
    m_folders.WriteData("CUT.IMG", bytes);
    ASSERT_EQ(CArchiveReader::OpenArchive("CUT.IMG"), 0);

    std::vector<uint8_t> buf(4 * 2048);
    ASSERT_EQ(CArchiveReader::Read(1, buf.data(), w.SectorOf(0), 4), kArchiveReadQueued);
    EXPECT_EQ(CArchiveReader::Sync(1), kArchiveStatusReadError);
    // Sync does not clear the status; GetStatus reports it once.
    EXPECT_EQ(CArchiveReader::GetStatus(1), kArchiveStatusReadError);
    EXPECT_EQ(CArchiveReader::GetStatus(1), kArchiveStatusOk);

    // The channel takes a new read after the error.
    ASSERT_EQ(CArchiveReader::Read(1, buf.data(), w.SectorOf(0), 1), kArchiveReadQueued);
    EXPECT_EQ(CArchiveReader::Sync(1), kArchiveStatusOk);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 2048), testkit::PatternBytes(2048, 1));
}

TEST_F(ArchiveReaderTest, SyncOnIdleChannelReturnsAtOnce)
{
    // No read was queued on this channel, so a Sync that waited for a completion would hang the
    // test.
    EXPECT_EQ(CArchiveReader::Sync(3), kArchiveStatusOk);
    EXPECT_EQ(CArchiveReader::GetStatus(3), kArchiveStatusOk);
}

TEST_F(ArchiveReaderTest, ShutdownFinishesQueuedReadsAndJoins)
{
    WriteSmallArchive("A.IMG");
    ASSERT_EQ(CArchiveReader::OpenArchive("A.IMG"), 0);
    std::vector<uint8_t> bufs[5];
    for (int c = 0; c < 5; ++c) {
        bufs[c].assign(2048, 0);
        ASSERT_EQ(CArchiveReader::Read(c, bufs[c].data(), m_writer.SectorOf(1), 1), kArchiveReadQueued);
    }
    // No channel is synced first, so Shutdown itself has to complete all five reads.
    CArchiveReader::Shutdown();
    EXPECT_FALSE(CArchiveReader::IsRunning());
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(bufs[c], testkit::PatternBytes(2048, 20)) << "channel " << c;
    // A second start works on the same open archives.
    ASSERT_TRUE(CArchiveReader::Init(2));
    // A.IMG is not opened again: its slot 0 outlives Shutdown, and only channels 0 and 1 exist
    // now.
    std::vector<uint8_t> buf(2048);
    ASSERT_EQ(CArchiveReader::Read(0, buf.data(), m_writer.SectorOf(2), 1), kArchiveReadQueued);
    EXPECT_EQ(CArchiveReader::Sync(0), kArchiveStatusOk);
    EXPECT_EQ(buf, testkit::PatternBytes(2048, 30));
}

} // namespace
