#include <gtest/gtest.h>

#include <vector>

#include "Code/render/EmuDraw.h"
#include "tests/Code/streaming/StreamerFixture.h"

namespace {

// A converter that notes whether the emulation batches meshes while it converts.
class BatchWatchingConverter : public CountingConverter {
public:
    std::vector<int32_t> batching;
    bool Convert(EResourceKind kind, int32_t index, const uint8_t* data, uint32_t size, const char* texDb) override
    {
        batching.push_back(EmuIsMeshBatching());
        return CountingConverter::Convert(kind, index, data, size, texDb);
    }
};

class StreamerMeshBatching : public StreamerFixture {
protected:
    void SetUp() override
    {
        StreamerFixture::SetUp();
        CResourceStreamer::SetConverter(&m_watch);
    }
    BatchWatchingConverter m_watch;
};

// The meshes a finished resource makes share buffers: batching is on for each conversion and off between them.
TEST_F(StreamerMeshBatching, EveryConversionRunsWithMeshBatchingOn)
{
    m_watch.modelIds = {{"a", 10}, {"b", 11}};
    m_watch.models[10] = CountingConverter::Model{};
    m_watch.models[11] = CountingConverter::Model{};
    testkit::ArchiveWriter w;
    w.AddPattern("a.dff", 1, 0x10).AddPattern("b.dff", 1, 0x20);
    w.AddPattern("pad.txt", 16, 0);
    AddArchive("TEXDB\\VRX3.IMG", w);
    CResourceStreamer::Init();
    for (int32_t id : {10, 11})
        CResourceStreamer::RequestResource(id, 0);
    ASSERT_EQ(EmuIsMeshBatching(), 0);
    CResourceStreamer::LoadRequestedNow(false);
    EXPECT_EQ(m_watch.batching, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(EmuIsMeshBatching(), 0);
    EXPECT_EQ(EmuIsDrawingSuppressed(), 0);
}

} // namespace
