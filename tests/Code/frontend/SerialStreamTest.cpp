/*
 * Checks how a byte stream is cut into fixed-size pieces on its way to and from a file, with a
 * closing byte sum, optional sync counters and error states, and that a null entity gives the
 * handle -1. The stream's state is static, so the fixture sets its fields by hand to open it and
 * resets them after a test. Data passes through one piece buffer: Write fills it, and a full
 * buffer or Flush moves it to the file. Closing does not flush, so the order is open, Write,
 * Flush, Close.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "Code/Core/FileAccess.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "OS/OsFile.h"
#include "testkit/TempFolders.h"

namespace {

using S = CSerialStream;

// A piece is 65000 bytes, one less than the buffer capacity of 65001 tested below.
constexpr uint32_t kPiece = S::kPieceSize;

// i * 31 alone repeats every 256 bytes; the xor with i >> 8 makes neighbouring blocks differ, so
// data that lands 256 bytes off does not compare equal.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 31 + seed) ^ (i >> 8));
    return bytes;
}

// Adds up in 32 bits like the stored sum; two full pieces reach at most 130000 * 255 = 33150000,
// so nothing wraps.
uint32_t SumOf(const uint8_t* bytes, size_t size)
{
    return std::accumulate(bytes, bytes + size, 0u, [](uint32_t a, uint8_t b) { return a + b; });
}

// The stream over a save file of a temporary user folder, opened the way the save and load operations open it.
class SerialStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        CFileAccess::UseUserDirectory();
        S::saveErrorCode = 0;
        S::syncFlag = false;
    }
    // Also runs when an ASSERT ends a test early, so an open file or a raised flag does not reach
    // the next test through the static members.
    void TearDown() override
    {
        S::CloseFile();
        S::FreeBuffer();
        S::syncFlag = false;
        S::failed = false;
        S::saveErrorCode = 0;
        CFileAccess::SelectDataFolder("");
    }
    void OpenForWriting(const char* mode = "wb")
    {
        S::ResetCounters();
        S::failed = false;
        S::file = CFileAccess::Open("stream.b", mode);
        ASSERT_NE(S::file, nullptr);
        S::filePosition = 0;
        S::position = 0;
        S::AllocateBuffer();
        S::byteSum = 0;
    }
    void OpenForReading()
    {
        S::ResetCounters();
        S::failed = false;
        S::file = CFileAccess::Open("stream.b", "rb");
        ASSERT_NE(S::file, nullptr);
        S::fileSize = static_cast<uint32_t>(CFileAccess::GetSize(S::file));
        S::filePosition = 0;
        S::pieceLength = kPiece;
        // A position equal to the piece length marks the buffer as used up, so the first Read has
        // to fetch a piece.
        S::position = kPiece;
        S::AllocateBuffer();
        S::byteSum = 0;
    }
    // Drops whatever is still buffered; a test that wants its last partial piece in the file calls
    // Flush first.
    void Close()
    {
        S::FreeBuffer();
        EXPECT_TRUE(S::CloseFile());
    }
    std::vector<uint8_t> File() const { return testkit::ReadFile(folders.UserFolder() + "/stream.b"); }

    testkit::TempFolders folders;
};

TEST_F(SerialStreamTest, PiecesReachTheFileOnlyWhenTheNextWriteNeedsRoom)
{
    OpenForWriting();
    EXPECT_EQ(S::bufferCapacity, 65001u);
    const std::vector<uint8_t> data = Pattern(kPiece + 1, 7);
    ASSERT_TRUE(S::Write(data.data(), 40000));
    ASSERT_TRUE(S::Write(data.data() + 40000, static_cast<int32_t>(kPiece) - 40000));
    EXPECT_EQ(S::position, kPiece) << "a full piece stays in the buffer";
    EXPECT_EQ(S::filePosition, 0u);
    ASSERT_TRUE(S::Write(data.data() + kPiece, 1));
    EXPECT_EQ(S::filePosition, kPiece);
    EXPECT_EQ(S::position, 1u);
    EXPECT_EQ(S::byteSum, SumOf(data.data(), kPiece)) << "the written piece is summed once";
    EXPECT_TRUE(S::Write(nullptr, 0));
    EXPECT_TRUE(S::Write(nullptr, -5));
    Close();
    EXPECT_EQ(S::bufferCapacity, 0u);
    // The byte after the full piece was still in the buffer at Close, so the file holds exactly
    // one piece.
    const std::vector<uint8_t> file = File();
    ASSERT_EQ(file.size(), kPiece);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), data.begin()));
}

TEST_F(SerialStreamTest, AValueThatCrossesAPieceIsSplitWithOneSyncCounter)
{
    // With sync on, a 2-byte counter precedes the value: 64950 + 2 leaves 48 bytes of the first
    // piece, against 50 without it.
    const struct {
        bool sync;
        uint32_t inFirstPiece;
    } cases[] = {{false, 50}, {true, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sync);
        OpenForWriting();
        const std::vector<uint8_t> head = Pattern(64950, 3);
        ASSERT_TRUE(S::Write(head.data(), static_cast<int32_t>(head.size())));
        // Switched on after the head is written, so the first counter lands at offset 64950.
        S::syncFlag = c.sync;
        const std::vector<uint8_t> value = Pattern(100, 9);
        ASSERT_TRUE(S::Write(value.data(), 100));
        S::syncFlag = false;
        EXPECT_EQ(S::filePosition, kPiece);
        // With sync this is 100 - 48 = 52; another counter at the start of the second piece would
        // make it 54.
        EXPECT_EQ(S::position, 100 - c.inFirstPiece) << "no second counter at the split";
        // The rest of the value has to be compared before Close frees the buffer.
        EXPECT_TRUE(std::equal(value.begin() + c.inFirstPiece, value.end(), S::pieceBuffer.get()));
        Close();
        const std::vector<uint8_t> file = File();
        ASSERT_EQ(file.size(), kPiece);
        if (c.sync) {
            EXPECT_EQ(file[64950], 0x00);
            EXPECT_EQ(file[64951], 0x40) << "the first counter is 16384";
        }
        EXPECT_TRUE(std::equal(value.begin(), value.begin() + c.inFirstPiece, file.end() - c.inFirstPiece));
    }
}

TEST_F(SerialStreamTest, TheLastPieceEndsWithTheSumOfEveryEarlierByte)
{
    OpenForWriting();
    // kLastPieceData leaves 4 bytes free in a piece, so the appended sum brings the file to
    // exactly two pieces.
    const std::vector<uint8_t> data = Pattern(kPiece + S::kLastPieceData, 1);
    ASSERT_TRUE(S::Write(data.data(), static_cast<int32_t>(kPiece)));
    ASSERT_TRUE(S::Write(data.data() + kPiece, S::kLastPieceData));
    ASSERT_TRUE(S::Flush(true));
    EXPECT_EQ(S::position, 0u);
    Close();
    const std::vector<uint8_t> file = File();
    ASSERT_EQ(file.size(), 2 * kPiece);
    uint32_t stored = 0;
    std::memcpy(&stored, file.data() + file.size() - 4, 4);
    EXPECT_EQ(stored, SumOf(file.data(), file.size() - 4));

    // An empty piece with the sum appended is a piece of 4 bytes; an empty piece alone writes nothing.
    OpenForWriting();
    ASSERT_TRUE(S::Flush(false));
    EXPECT_EQ(S::filePosition, 0u);
    ASSERT_TRUE(S::Write(data.data(), 10));
    // Sends the 10 bytes out and empties the buffer, so the next Flush adds just the sum: 10 + 4 =
    // 14 bytes.
    ASSERT_TRUE(S::Flush(false));
    ASSERT_TRUE(S::Flush(true));
    Close();
    ASSERT_EQ(File().size(), 14u);
    std::memcpy(&stored, File().data() + 10, 4);
    EXPECT_EQ(stored, SumOf(data.data(), 10));
}

TEST_F(SerialStreamTest, ReadingHandsBackTheWrittenValuesAcrossPieces)
{
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        OpenForWriting();
        S::syncFlag = sync;
        // Leaves 10 bytes of the first piece for the next value, or 6 with the two counters
        // written by then, so that value crosses the boundary either way.
        const std::vector<uint8_t> big = Pattern(64990, 5);
        const std::vector<uint8_t> value = Pattern(100, 6);
        const int32_t last = -12345;
        ASSERT_TRUE(S::Write(big.data(), static_cast<int32_t>(big.size())));
        ASSERT_TRUE(S::Write(value.data(), 100));
        ASSERT_TRUE(S::Write(&last, 4));
        S::syncFlag = false;
        // Pad the last piece to a multiple of 4 bytes, as the closing step does.
        S::position = (S::position + 3) / 4 * 4;
        // Without sync the second piece holds 94 bytes and is padded to 96; with three counters it
        // is 100 already. A piece of 94 bytes would be refused on reading.
        ASSERT_TRUE(S::Flush(false));
        Close();

        OpenForReading();
        // Must match the flag used for writing, or the counters would be taken for data.
        S::syncFlag = sync;
        std::vector<uint8_t> bigBack(big.size()), valueBack(100);
        int32_t lastBack = 0;
        ASSERT_TRUE(S::Read(bigBack.data(), static_cast<int32_t>(bigBack.size())));
        ASSERT_TRUE(S::Read(valueBack.data(), 100));
        ASSERT_TRUE(S::Read(&lastBack, 4));
        EXPECT_EQ(bigBack, big);
        EXPECT_EQ(valueBack, value);
        EXPECT_EQ(lastBack, last);
        // Holds even with padding left unread, because the position advances by whole pieces.
        EXPECT_EQ(S::filePosition, S::fileSize);

        // Past the end of the file: false, but no failure and no error code.
        S::syncFlag = false;
        uint8_t more[8];
        EXPECT_FALSE(S::Read(more, 8));
        EXPECT_FALSE(S::failed);
        EXPECT_EQ(S::saveErrorCode, 0);
        Close();
    }
}

TEST_F(SerialStreamTest, APieceThatIsNotAMultipleOfFourBytesIsNotRead)
{
    // firstPiece is the result of the first ReadPiece: 65006 bytes give one full piece and then a
    // rest of 6, which is refused.
    const struct {
        size_t size;
        bool firstPiece;
    } cases[] = {{0, false}, {3, false}, {8, true}, {kPiece + 6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        folders.WriteUser("stream.b", Pattern(c.size, 2));
        OpenForReading();
        EXPECT_EQ(S::ReadPiece(), c.firstPiece);
        EXPECT_FALSE(S::ReadPiece()) << "the end, or a 6-byte rest";
        EXPECT_FALSE(S::failed);
        EXPECT_EQ(S::saveErrorCode, 0);
        Close();
    }
}

TEST_F(SerialStreamTest, AFailedPieceWriteClosesTheFileAndFailsEveryLaterCall)
{
    // Opening with "rb" needs an existing file.
    folders.WriteUser("stream.b", Pattern(8, 0));
    OpenForWriting("rb");   // a handle that takes no writes
    const std::vector<uint8_t> data = Pattern(kPiece, 4);
    // Succeeds because a full piece just fills the buffer; the next byte forces the write that
    // fails.
    ASSERT_TRUE(S::Write(data.data(), static_cast<int32_t>(kPiece)));
    EXPECT_FALSE(S::Write(data.data(), 1));
    EXPECT_TRUE(S::failed);
    // The failing write also closes the file, so the code of either step is accepted.
    EXPECT_TRUE(S::saveErrorCode == S::kErrorWrite || S::saveErrorCode == S::kErrorClose) << S::saveErrorCode;
    EXPECT_EQ(S::file, nullptr);
    EXPECT_EQ(S::pieceBuffer, nullptr);
    EXPECT_EQ(S::bufferCapacity, 0u);
    uint8_t byte = 0;
    EXPECT_FALSE(S::Write(&byte, 1));
    EXPECT_FALSE(S::Read(&byte, 1));
    EXPECT_FALSE(S::Flush(true));
    EXPECT_FALSE(S::ReadPiece());
}

TEST_F(SerialStreamTest, SyncCountersCountUpAndAreSkippedOnReading)
{
    OpenForWriting();
    S::syncFlag = true;
    const uint16_t values[3] = {7, 8, 9};
    for (const uint16_t& v : values)
        ASSERT_TRUE(S::Write(&v, 2));
    S::syncFlag = false;
    ASSERT_TRUE(S::Flush(false));
    Close();
    const std::vector<uint8_t> file = File();
    // Counters run from 0x4000, low byte first, each before its value. Three groups of 4 bytes
    // make 12, so the piece can be read back without padding.
    const std::vector<uint8_t> expected = {0x00, 0x40, 7, 0, 0x01, 0x40, 8, 0, 0x02, 0x40, 9, 0};
    EXPECT_EQ(file, expected);

    OpenForReading();
    S::syncFlag = true;
    for (const uint16_t& v : values) {
        uint16_t back = 0;
        // Asks for the value's 2 bytes alone; the counter before it is consumed by Read.
        ASSERT_TRUE(S::Read(&back, 2));
        EXPECT_EQ(back, v);
    }
    S::syncFlag = false;
    Close();
}

TEST_F(SerialStreamTest, SaveHandlesOfNoEntityAreMinusOne)
{
    EXPECT_EQ(CSaveGame::GetPedHandle(nullptr), -1);
    EXPECT_EQ(CSaveGame::GetVehicleHandle(nullptr), -1);
    EXPECT_EQ(CSaveGame::GetObjectHandle(nullptr), -1);
}

} // namespace
