/*
 * Runs the chunk readers over damaged streams and checks that each read fails with the expected
 * error, without a large allocation and without leaving frames behind. A case names a Reader and
 * the bytes to read; RunReader makes the matching call and reduces its outcome to a bool. Bytes
 * and Truncated build the input, and the fixture registers a small frame plugin so that extension
 * data has a reader to reach.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Code/scene/SgFrame.h"
#include "Code/scene/SgMemory.h"
#include "tests/Code/scene/SceneFixture.h"
#include "testkit/AllocationWatch.h"
#include "testkit/ChunkWriter.h"

namespace {

using testkit::ChunkWriter;
using testkit::FrameRecord;

constexpr uint32_t kTagPlugin = 0x253F202;

// Accepts a payload of exactly four bytes, the size registered for the plugin, and writes it at
// the plugin's offset inside the frame. A null return reports failure for other lengths.
SgStream* ReadTag(SgStream* stream, int32_t length, void* object, int32_t offset, int32_t)
{
    return length == 4 ? SgStreamReadInt32(stream, static_cast<uint8_t*>(object) + offset, 4) : nullptr;
}

class MalformedChunkTest : public SceneTest {
protected:
    void RegisterPlugins() override
    {
        // The 4 reserves as many bytes in each frame as ReadTag writes, and both calls must name
        // the same id for the reader to find that space.
        SgFrameRegisterPlugin(4, kTagPlugin, nullptr, nullptr, nullptr);
        SgFrameRegisterPluginStream(kTagPlugin, ReadTag, nullptr, nullptr);
    }
};

// Frames that a failed read left behind would still be queued as dirty roots.
int DirtyRootCount()
{
    int n = 0;
    // The list is circular with its head inside the engine, so the walk ends on coming back to the
    // head. An empty list has a head pointing at itself and gives 0.
    for (SgLink* l = sgEngine->dirtyFrames.next; l != &sgEngine->dirtyFrames; l = l->next)
        n++;
    return n;
}

enum class Reader { FindStruct, StringIntoBuffer, StringAllocated, FrameExtension, FrameList };

// Returns true when the read succeeded, which each case here treats as a failure. Whatever a
// successful read hands over is released before returning, so an unexpected success does not also
// upset the count of dirty roots.
bool RunReader(Reader reader, SgStream* stream)
{
    switch (reader) {
    case Reader::FindStruct:
        return SgStreamFindChunk(stream, testkit::kChunkStruct, nullptr, nullptr) == 1;
    case Reader::StringIntoBuffer: {
        char name[32];
        return SgStreamReadString(stream, name, sizeof(name)) != nullptr;
    }
    case Reader::StringAllocated: {
        // With no buffer given, the reader allocates the string and the caller has to release it
        // with SgFree.
        char* text = SgStreamReadString(stream, nullptr, 0);
        if (text)
            SgFree(text);
        return text != nullptr;
    }
    case Reader::FrameExtension: {
        SgFrame* frame = SgFrameCreate();
        const bool ok = SgRegistryReadExtension(&sgFrameRegistry, stream, frame) != nullptr;
        // The frame belongs to this function and goes whether or not the read worked; otherwise it
        // could be counted as something the reader left behind.
        SgFrameDestroy(frame);
        return ok;
    }
    case Reader::FrameList: {
        SgFrameList list = {};
        // Nothing is released on this path: a reader that fails has to undo its own frames, which
        // DirtyRootCount checks afterwards.
        if (!SgFrameListStreamRead(stream, &list))
            return false;
        // Runs backwards so that children go before their parents: with twoFrames, frame 1 is
        // destroyed first and then its parent, frame 0.
        for (int32_t i = list.count - 1; i >= 0; i--)
            SgFrameDestroy(list.frames[i]);
        SgFrameListDeinit(&list);
        return true;
    }
    }
    return false;
}

template <typename Build>
std::vector<uint8_t> Bytes(Build build)
{
    ChunkWriter w;
    build(w);
    return w.Take();
}

// Takes the bytes by value, so the caller's copy stays whole. The cut must not exceed the size, as
// the unsigned subtraction would wrap to a huge length.
std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t cut)
{
    bytes.resize(bytes.size() - cut);
    return bytes;
}

TEST_F(MalformedChunkTest, FailCleanlyWithTheErrorRecordSet)
{
    FrameRecord root;
    FrameRecord child;
    child.parent = 0;
    const std::vector<FrameRecord> twoFrames = {root, child};

    struct Case {
        const char* name;
        Reader reader;
        std::vector<uint8_t> bytes;
        SgError error;
    };
    // Header writes whatever length it is given, which lets a case claim more than it holds. The
    // expected error tells two failures apart: kEndOfData where the stream itself runs out,
    // kReadError where a length, count or index contradicts the data around it. Ten million
    // frames, for example, fit the stated struct length of 4 + 56 * 10000000 = 560000004 bytes, so
    // the count passes that test, but one record of 56 bytes follows and the result is kEndOfData.
    const Case cases[] = {
        {"empty stream", Reader::FindStruct, {}, kEndOfData},
        {"header cut after 5 bytes", Reader::FindStruct, {1, 0, 0, 0, 4}, kEndOfData},
        {"skipped chunk longer than the stream", Reader::FindStruct,
         Bytes([](ChunkWriter& w) { w.Header(testkit::kChunkString, 0x7ffffff0).Zeros(8); }), kEndOfData},
        {"string chunk past the end", Reader::StringIntoBuffer,
         Bytes([](ChunkWriter& w) { w.Header(testkit::kChunkString, 40).Chars("short"); }), kEndOfData},
        {"huge string chunk is not allocated for", Reader::StringAllocated,
         Bytes([](ChunkWriter& w) { w.Header(testkit::kChunkString, 0xfffffff0).Chars("x"); }), kEndOfData},
        {"huge 16-bit string chunk", Reader::StringAllocated,
         Bytes([](ChunkWriter& w) { w.Header(testkit::kChunkUnicodeString, 0xfffffff0).Zeros(4); }), kEndOfData},
        {"sub-chunk longer than its extension", Reader::FrameExtension,
         Bytes([](ChunkWriter& w) { w.Header(testkit::kChunkExtension, 16).Header(kTagPlugin, 8).I32(1).I32(2); }),
         kReadError},
        {"sub-chunk header cut by its parent", Reader::FrameExtension,
         Bytes([](ChunkWriter& w) { w.Header(testkit::kChunkExtension, 6).Header(0x99, 0); }), kReadError},
        {"unknown sub-chunk past its parent", Reader::FrameExtension,
         Bytes([](ChunkWriter& w) { w.Header(testkit::kChunkExtension, 12).Header(0x99, 0x10000).Zeros(64); }),
         kReadError},
        {"extension from an old library", Reader::FrameExtension,
         Bytes([](ChunkWriter& w) { w.SetRawStamp(0x302).Begin(testkit::kChunkExtension).End(); }),
         {0, SG_ERR_BAD_VERSION}},
        {"frame count past the chunk", Reader::FrameList,
         Bytes([](ChunkWriter& w) { w.Begin(testkit::kChunkStruct).I32(0x7fffffff).Zeros(56).End(); }), kReadError},
        {"frame count that only the struct length backs", Reader::FrameList,
         Bytes([](ChunkWriter& w) { w.Header(testkit::kChunkStruct, 4 + 56 * 10000000).I32(10000000).Zeros(56); }),
         kEndOfData},
        {"negative frame count", Reader::FrameList,
         Bytes([](ChunkWriter& w) { w.Begin(testkit::kChunkStruct).I32(-3).End(); }), kReadError},
        {"struct too short for its count", Reader::FrameList,
         Bytes([](ChunkWriter& w) { w.Begin(testkit::kChunkStruct).Zeros(2).End(); }), kReadError},
        {"frame record cut short", Reader::FrameList,
         Bytes([](ChunkWriter& w) { w.Header(testkit::kChunkStruct, 4 + 56).I32(1).Zeros(30); }), kEndOfData},
        {"parent index of a later frame", Reader::FrameList,
         Bytes([&](ChunkWriter& w) {
             FrameRecord forward;
             forward.parent = 1;
             w.FrameListStruct({root, forward});
         }),
         kReadError},
        {"frame its own parent", Reader::FrameList,
         Bytes([&](ChunkWriter& w) {
             FrameRecord self;
             // The list is {root, self}, so this frame has index 1 and names itself.
             self.parent = 1;
             w.FrameListStruct({root, self});
         }),
         kReadError},
        {"parent index below -1", Reader::FrameList,
         Bytes([&](ChunkWriter& w) {
             FrameRecord bad;
             bad.parent = -2;
             w.FrameListStruct({bad});
         }),
         kReadError},
        {"missing extension chunks", Reader::FrameList,
         Bytes([&](ChunkWriter& w) { w.FrameListStruct(twoFrames).EmptyExtension(); }), kEndOfData},
        {"frame list from an old library", Reader::FrameList,
         Bytes([&](ChunkWriter& w) { w.SetRawStamp(0x310).FrameListStruct(twoFrames); }), {0, SG_ERR_BAD_VERSION}},
        {"frame list with its last byte missing", Reader::FrameList,
         Truncated(Bytes([&](ChunkWriter& w) {
                       // Both frame records and the first extension are whole. The cut leaves
                       // three of the four payload bytes in the second extension, so the read
                       // fails at its very end, when there is the most to undo.
                       w.FrameListStruct(twoFrames).EmptyExtension();
                       w.Begin(testkit::kChunkExtension).Begin(kTagPlugin).I32(1).End().End();
                   }),
                   1),
         kEndOfData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadStream in(c.bytes);
        // Created after the input stream, so that the stream's own set-up is kept out of the
        // measurement.
        testkit::AllocationWatch watch;
        EXPECT_FALSE(RunReader(c.reader, in));
        // The limit is 1 MiB. Trusting a stated string length of 0xfffffff0 would ask for almost 4
        // GiB, and ten million frames would go far beyond the limit even at one pointer each.
        EXPECT_LT(watch.Largest(), size_t{1} << 20);
        EXPECT_EQ(TakeError(), c.error);
        EXPECT_EQ(DirtyRootCount(), 0) << "nothing left behind";
    }
}

} // namespace
