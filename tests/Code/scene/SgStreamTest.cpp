/*
 * Tests the chunk streams over memory, custom callbacks and files. Most tests build bytes with
 * ChunkWriter, read them back through a stream and take the raised error right after the call that
 * caused it, so that it is not mistaken for a later one. Writing to memory ends with a close that
 * hands the buffer to the caller, who frees it with SgFree. The file tests run in temporary
 * folders that are put in place before the scene starts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/scene/SgMemory.h"
#include "Code/scene/SgStream.h"
#include "tests/Code/scene/SceneFixture.h"
#include "OS/OsFile.h"
#include "testkit/ChunkWriter.h"
#include "testkit/TempFolders.h"

namespace {

using testkit::ChunkWriter;

class SgStreamTest : public SceneTest {};

TEST(SgChunkStamp, EncodesAndDecodesBothStyles)
{
    struct Case {
        uint32_t stamp;
        uint32_t version;
        uint32_t build;
    };
    const Case cases[] = {
        {SgChunkStampEncode(0x36003, 0xffff), 0x36003, 0xffff},
        {SgChunkStampEncode(0x34000, 0x1234), 0x34000, 0x1234},
        {0x310, 0x31000, 0},     // old style: version = stamp << 8
        {0xffff, 0xffff00, 0},
    };
    for (const Case& c : cases) {
        // The build starts at 1, so an old-style stamp passes only if the decoder really writes 0.
        uint32_t version = 0, build = 1;
        SgChunkStampDecode(c.stamp, &version, &build);
        EXPECT_EQ(version, c.version) << std::hex << c.stamp;
        EXPECT_EQ(build, c.build);
    }
    EXPECT_EQ(SgChunkStampEncode(0x36003, 0xffff), testkit::ChunkStamp());
    EXPECT_EQ(SgChunkIsComplex(16), 1);
    EXPECT_EQ(SgChunkIsComplex(1), 0);
    EXPECT_EQ(SgChunkIsComplex(0x253F2FE), 0);
}

TEST_F(SgStreamTest, FindChunkSkipsOtherTypesAndChecksVersions)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t wanted;
        int32_t found;
        uint32_t version;
        SgError error;
    };
    // Turns a lambda that fills a writer into the finished bytes, so that each case can build its
    // own input inside the table.
    auto bytes = [](auto build) {
        ChunkWriter w;
        build(w);
        return w.Take();
    };
    const Case cases[] = {
        {"skips a string chunk by length",
         bytes([](ChunkWriter& w) { w.String("skip me").Begin(1).I32(7).End(); }), 1, 1, 0x36003, kNoError},
        {"newer version reported as the current one",
         bytes([](ChunkWriter& w) { w.SetVersion(0x37002).Begin(1).I32(7).End(); }), 1, 1, 0x36003, kNoError},
        {"old-style stamp in range",
         bytes([](ChunkWriter& w) { w.SetRawStamp(testkit::OldChunkStamp(0x35000)).Begin(1).I32(7).End(); }), 1, 1,
         0x35000, kNoError},
        {"old version refused",
         bytes([](ChunkWriter& w) { w.SetRawStamp(0x310).Begin(1).I32(7).End(); }), 1, 0, 0, {0, SG_ERR_BAD_VERSION}},
        {"a plug-in id chunk puts the finder out of step",
         bytes([](ChunkWriter& w) { w.Begin(0x253F2FE).End().Begin(16).End(); }), 16, 0, 0, kNoError},
        {"type 43 is skipped",
         bytes([](ChunkWriter& w) { w.Begin(43).Zeros(4).End().Begin(16).End(); }), 16, 1, 0x36003, kNoError},
        {"nothing left", {}, 1, 0, 0, kEndOfData},
    };
    // A miss does not always raise an error. Empty input leaves kEndOfData, while the case that
    // goes out of step returns 0 with no error, so a caller has to test the return value.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadStream in(c.bytes);
        uint32_t length = 99, version = 0;
        EXPECT_EQ(SgStreamFindChunk(in, c.wanted, &length, &version), c.found);
        if (c.found) {
            EXPECT_EQ(version, c.version);
            // The cases that look for type 1 hold one 32-bit value, the others an empty chunk.
            // Length starts at 99, so a length that was not written would be noticed.
            EXPECT_EQ(length, c.wanted == 1 ? 4u : 0u);
        }
        EXPECT_EQ(TakeError(), c.error);
    }
}

TEST_F(SgStreamTest, MemoryReadStopsAtTheEnd)
{
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<uint8_t>(i);
    ReadStream in(data);
    uint8_t buffer[20] = {};
    ASSERT_NE(SgStreamSkip(in, 20), nullptr);
    // After skipping 20 of the 32 bytes, a request for 20 gives the remaining 12. The short count
    // comes with an end-of-data error, and the bytes that were there are still delivered.
    EXPECT_EQ(SgStreamRead(in, buffer, 20), 12u);
    EXPECT_EQ(buffer[0], 20);
    EXPECT_EQ(buffer[11], 31);
    EXPECT_EQ(in.Position(), 32u);
    EXPECT_EQ(TakeError(), kEndOfData);
    // At the very end even a skip of one byte fails, and it raises the error again.
    EXPECT_EQ(SgStreamSkip(in, 1), nullptr);
    EXPECT_EQ(TakeError(), kEndOfData);
}

TEST_F(SgStreamTest, MemoryWriteGrowsAndHandsTheBufferBack)
{
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, nullptr);
    ASSERT_NE(out, nullptr);
    std::vector<uint8_t> data(600, 0xAB);
    ASSERT_NE(SgStreamWrite(out, data.data(), 600), nullptr);
    // The first 600 bytes do not fit in 512, so the buffer grows to 512 + 600 = 1112. The next 10
    // bytes fit without growing.
    EXPECT_EQ(out->memory.size, 1112u) << "512 first, then grown by the length";
    ASSERT_NE(SgStreamWrite(out, data.data(), 10), nullptr);
    SgMemoryArg result = {};
    EXPECT_EQ(SgStreamClose(out, &result), 1);
    ASSERT_NE(result.start, nullptr);
    // The length is the number of bytes written, not the 1112 allocated.
    EXPECT_EQ(result.length, 610u);
    EXPECT_EQ(result.start[609], 0xAB);
    SgFree(result.start);

    // The start is just some non-null pointer. Closing a read stream must not fill this in,
    // because there is no buffer to hand over.
    SgMemoryArg untouched = {reinterpret_cast<uint8_t*>(&untouched), 1234};
    uint8_t bytes[4] = {};
    SgMemoryArg arg = {bytes, 4};
    SgStream* in = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
    EXPECT_EQ(SgStreamWrite(in, bytes, 1), nullptr) << "a read stream's buffer is the caller's";
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_STREAM_ACCESS}));
    EXPECT_EQ(SgStreamClose(in, &untouched), 1);
    EXPECT_EQ(untouched.length, 1234u);
}

TEST_F(SgStreamTest, AppendContinuesAfterTheGivenBytes)
{
    // The buffer comes from SgMalloc because the stream takes it over and may grow it. Only the
    // pointer returned by the close is freed, since the old one may no longer be valid.
    auto* start = static_cast<uint8_t*>(SgMalloc(3));
    memcpy(start, "abc", 3);
    SgMemoryArg arg = {start, 3};
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_APPEND, &arg);
    ASSERT_NE(SgStreamWrite(out, "d", 1), nullptr);
    SgMemoryArg result = {};
    SgStreamClose(out, &result);
    ASSERT_EQ(result.length, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(result.start), 4), "abcd");
    SgFree(result.start);
}

TEST_F(SgStreamTest, OpenRefusesBadTypesAndModes)
{
    EXPECT_EQ(SgStreamOpen(9, SG_STREAM_READ, nullptr), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_STREAM_TYPE}));
    EXPECT_EQ(SgStreamOpen(SG_STREAM_MEMORY, 7, nullptr), nullptr);
    EXPECT_EQ(TakeError(), (SgError{0, SG_ERR_STREAM_ACCESS}));
}

TEST_F(SgStreamTest, ChunkHeaderRoundTrip)
{
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, nullptr);
    // The build 0x1ffff needs 17 bits, but the stamp has room for 16, so 0xffff is stored and read
    // back.
    SgStreamWriteChunkHeader(out, 16, 40, 0x36003, 0x1ffff);
    SgMemoryArg result = {};
    SgStreamClose(out, &result);
    std::vector<uint8_t> bytes(result.start, result.start + result.length);
    SgFree(result.start);
    ChunkWriter expected;
    expected.Header(16, 40);
    EXPECT_EQ(bytes, expected.Take()) << "the build is cut to 16 bits";

    ReadStream in(bytes);
    SgChunkInfo info = {};
    ASSERT_NE(SgStreamReadChunkInfo(in, &info), nullptr);
    EXPECT_EQ(info.type, 16u);
    EXPECT_EQ(info.length, 40u);
    EXPECT_EQ(info.version, 0x36003u);
    EXPECT_EQ(info.build, 0xffffu);
    EXPECT_EQ(info.isComplex, 1);
}

TEST_F(SgStreamTest, StringChunksOfBothWidths)
{
    ChunkWriter w;
    w.Begin(1).I32(0).End().String("wheel_lf").UnicodeString("door");
    ReadStream in(w.Take());
    char name[32];
    // The reader looks for the next string chunk by itself, passing over the integer chunk in
    // front of it.
    ASSERT_EQ(SgStreamReadString(in, name, sizeof(name)), name);
    EXPECT_STREQ(name, "wheel_lf");
    // Without a buffer the reader allocates one of the right size, which the caller must release
    // with SgFree.
    char* wide = SgStreamReadString(in, nullptr, 0);
    ASSERT_NE(wide, nullptr);
    EXPECT_STREQ(wide, "door") << "a 10-byte 16-bit string gives 5 characters with the terminator";
    SgFree(wide);
}

TEST_F(SgStreamTest, StringReaderIsBoundedByTheBuffer)
{
    ChunkWriter w;
    w.String("a_rather_long_name").I32(0x55);
    ReadStream in(w.Take());
    char small[5];
    // Filled with x so that a missing terminator would show. Of the 5 bytes, 4 hold text and the
    // last holds the terminator.
    memset(small, 'x', sizeof(small));
    ASSERT_NE(SgStreamReadString(in, small, sizeof(small)), nullptr);
    EXPECT_STREQ(small, "a_ra");
    int32_t after = 0;
    // If the unread part of the string were left in the stream, this would read characters instead
    // of 0x55.
    ASSERT_NE(SgStreamReadInt32(in, &after, 4), nullptr) << "the rest of the chunk is consumed";
    EXPECT_EQ(after, 0x55);

    // A chunk without its terminator still gives terminated text.
    ChunkWriter raw;
    raw.Begin(testkit::kChunkString).Chars("abcd").End();
    ReadStream in2(raw.Take());
    char* text = SgStreamReadString(in2, nullptr, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "abcd");
    SgFree(text);
}

TEST_F(SgStreamTest, ArrayReadsMustFillTheBuffer)
{
    ChunkWriter w;
    w.I32(1).I32(2).U16(3);
    ReadStream in(w.Take());
    int32_t values[2] = {};
    ASSERT_NE(SgStreamReadInt32(in, values, 8), nullptr);
    EXPECT_EQ(values[1], 2);
    float more[2];
    // Two bytes are left and 8 are wanted. Unlike SgStreamRead, which returns a short count, the
    // typed readers treat a partly filled array as a failure and return null.
    EXPECT_EQ(SgStreamReadReal(in, more, 8), nullptr);
    EXPECT_EQ(TakeError(), kEndOfData);
    EXPECT_EQ(SgStreamReadInt32(in, values, 4), nullptr);
    EXPECT_EQ(TakeError(), kEndOfData);
}

TEST_F(SgStreamTest, RealsAreWrittenInPieces)
{
    std::vector<float> values(100);
    for (size_t i = 0; i < values.size(); i++)
        values[i] = static_cast<float>(i) * 0.5f;
    SgStream* out = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_WRITE, nullptr);
    // The size is given in bytes, not in floats: 100 floats are 400 bytes. Comparing the whole
    // result shows that no piece is lost, repeated or out of order.
    ASSERT_NE(SgStreamWriteReal(out, values.data(), 400), nullptr);
    SgMemoryArg result = {};
    SgStreamClose(out, &result);
    ASSERT_EQ(result.length, 400u);
    EXPECT_EQ(memcmp(result.start, values.data(), 400), 0);
    SgFree(result.start);
}

// Custom streams over a std::string.
struct StringSink {
    std::string data;
    size_t readAt = 0;
    bool closed = false;
};

TEST_F(SgStreamTest, CustomStreamsCallTheCallbacks)
{
    StringSink sink;
    // The callbacks stand in the order close, read, write, skip, followed by the data pointer that
    // each of them gets as its first argument.
    SgStreamCustom callbacks = {
        [](void* d, void*) -> int32_t { static_cast<StringSink*>(d)->closed = true; return 1; },
        [](void* d, void* buffer, uint32_t length) -> uint32_t {
            auto* s = static_cast<StringSink*>(d);
            // Gives out no more than what is left, so a read at the end returns a short count or
            // 0.
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(length, s->data.size() - s->readAt));
            memcpy(buffer, s->data.data() + s->readAt, n);
            s->readAt += n;
            return n;
        },
        [](void* d, const void* buffer, uint32_t length) -> int32_t {
            static_cast<StringSink*>(d)->data.append(static_cast<const char*>(buffer), length);
            return 1;
        },
        [](void* d, uint32_t count) -> int32_t {
            auto* s = static_cast<StringSink*>(d);
            // Skipping exactly to the end is allowed; going past it is refused and leaves readAt
            // where it was.
            if (s->readAt + count > s->data.size())
                return 0;
            s->readAt += count;
            return 1;
        },
        &sink,
    };
    SgStream* stream = SgStreamOpen(SG_STREAM_CUSTOM, SG_STREAM_WRITE, &callbacks);
    ASSERT_NE(stream, nullptr);
    SgStreamWriteChunkHeader(stream, 2, 4, 0x36003, 0xffff);
    // Four bytes take in the terminator, matching the length in the chunk header.
    SgStreamWrite(stream, "abc", 4);
    SgStreamWriteChunkHeader(stream, 1, 0, 0x36003, 0xffff);
    uint32_t length = 0;
    EXPECT_EQ(SgStreamFindChunk(stream, 1, &length, nullptr), 1) << "found after skipping the string by callback";
    // The string header, its 4 bytes and the second header make 12 + 4 + 12 = 28 bytes, all
    // consumed, since the chunk that was found is empty.
    EXPECT_EQ(sink.readAt, sink.data.size());
    EXPECT_EQ(SgStreamClose(stream, nullptr), 1);
    EXPECT_TRUE(sink.closed);
}

} // namespace

namespace {

class SgFileStreamTest : public SceneTest {
protected:
    void SetUp() override
    {
        // The folders must be in place and the index reset before the base class starts the scene,
        // so that no file lookup uses state from before the change.
        m_folders.Install();
        OsBundleIndexReset();
        SceneTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse order: the scene shuts down first, and the index is then reset so that later
        // tests do not find entries for these folders.
        SceneTest::TearDown();
        OsBundleIndexReset();
    }
    testkit::TempFolders m_folders;
};

TEST_F(SgFileStreamTest, ReadsChunksFromAFileByName)
{
    testkit::ChunkWriter w;
    w.String("skipped").Begin(testkit::kChunkStruct).I32(0x1234).End();
    m_folders.WriteData("models/test.dff", w.Take());

    // The file was written as models/test.dff, so the lookup has to accept backslashes and ignore
    // case.
    EXPECT_EQ(sgEngine->fileFuncs.exists("MODELS\\TEST.DFF"), 1);
    EXPECT_EQ(sgEngine->fileFuncs.exists("MODELS\\NONE.DFF"), 0);
    SgStream* stream = SgStreamOpen(SG_STREAM_FILENAME, SG_STREAM_READ, "MODELS\\TEST.DFF");
    ASSERT_NE(stream, nullptr);
    uint32_t length = 0;
    ASSERT_EQ(SgStreamFindChunk(stream, testkit::kChunkStruct, &length, nullptr), 1);
    // The finder stops just behind the chunk header, so what is left of the file is the 4-byte
    // value.
    EXPECT_EQ(SgStreamBytesLeft(stream), 4u);
    int32_t value = 0;
    ASSERT_NE(SgStreamReadInt32(stream, &value, 4), nullptr);
    EXPECT_EQ(value, 0x1234);
    // The only value has been read, so this hits the end of the file: null comes back and the
    // error is raised.
    EXPECT_EQ(SgStreamReadInt32(stream, &value, 4), nullptr);
    EXPECT_EQ(TakeError(), (SgError{1, SG_ERR_END_OF_STREAM})) << "end of file";
    EXPECT_EQ(SgStreamClose(stream, nullptr), 1);

    EXPECT_EQ(SgStreamOpen(SG_STREAM_FILENAME, SG_STREAM_READ, "MODELS\\NONE.DFF"), nullptr);
}

TEST_F(SgFileStreamTest, WritesAFileInTheUserFolderAndReadsLines)
{
    SgStream* out = SgStreamOpen(SG_STREAM_FILENAME, SG_STREAM_WRITE, "out.txt");
    ASSERT_NE(out, nullptr);
    // The 14 bytes are the text without its terminator: 5 for the first line, 4 for the second and
    // 5 for the last, which has no line end.
    ASSERT_NE(SgStreamWrite(out, "one\r\ntwo\nthree", 14), nullptr);
    EXPECT_EQ(SgStreamClose(out, nullptr), 1);
    ASSERT_TRUE(testkit::FileExists(m_folders.UserFolder() + "/out.txt"));

    OsFile* file = nullptr;
    ASSERT_EQ(OsFileOpen(OS_FILE_USER, &file, "out.txt", OS_FILE_READ), OS_FILE_OK);
    SgStream* in = SgStreamOpen(SG_STREAM_FILE, SG_STREAM_READ, file);
    ASSERT_NE(in, nullptr);
    char line[8];
    const SgFileFunctions& files = sgEngine->fileFuncs;
    // The carriage return is dropped, so both kinds of line end come out as a single newline.
    EXPECT_STREQ(files.readLine(line, sizeof(line), file), "one\n");
    // With room for 3 bytes the line is cut to 2 characters and a terminator. The next call goes
    // on inside the same line and returns the rest.
    EXPECT_STREQ(files.readLine(line, 3, file), "tw");
    EXPECT_STREQ(files.readLine(line, sizeof(line), file), "o\n");
    EXPECT_STREQ(files.readLine(line, sizeof(line), file), "three");
    // The last line came back without a newline; only the call after it returns null.
    EXPECT_EQ(files.readLine(line, sizeof(line), file), nullptr);
    EXPECT_EQ(files.endOfFile(file), 1);
    EXPECT_EQ(SgStreamClose(in, nullptr), 1);   // the handle stays the caller's
    OsFileClose(file);
}

} // namespace
