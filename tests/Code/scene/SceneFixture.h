#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Code/scene/SgEngine.h"
#include "Code/scene/SgStream.h"

// Runs each test inside a started scene engine; RegisterPlugins runs between init and open.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SgEngineInit(nullptr, InitFlags(), 0x400000), 1);
        RegisterPlugins();
        ASSERT_EQ(SgEngineOpen(&m_display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        TakeError();
    }

    void TearDown() override
    {
        EXPECT_EQ(SgEngineStop(), 1);
        EXPECT_EQ(SgEngineClose(), 1);
        EXPECT_EQ(SgEngineTerm(), 1);
        // The error record outlives the engine: a failure the test left unread goes with it.
        TakeError();
    }

    virtual void RegisterPlugins() {}
    virtual uint32_t InitFlags() const { return 0; }

    static SgError TakeError()
    {
        SgError e;
        SgErrorGet(&e);
        return e;
    }

    int m_display = 0;
};

inline bool operator==(const SgError& a, const SgError& b) { return a.pluginId == b.pluginId && a.code == b.code; }
inline void PrintTo(const SgError& e, std::ostream* os) { *os << "{" << e.pluginId << ", " << std::hex << e.code << "}"; }

constexpr SgError kNoError = {0, SG_ERR_NONE};
constexpr SgError kEndOfData = {1, SG_ERR_END_OF_STREAM};
constexpr SgError kReadError = {0, SG_ERR_READ};

// A memory read stream over bytes it owns (an exact-size heap copy, so that over-reads trip the sanitizer).
class ReadStream {
public:
    explicit ReadStream(const std::vector<uint8_t>& bytes) : m_bytes(bytes)
    {
        SgMemoryArg arg = {m_bytes.data(), static_cast<uint32_t>(m_bytes.size())};
        m_stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
    }
    ~ReadStream()
    {
        if (m_stream)
            SgStreamClose(m_stream, nullptr);
    }
    ReadStream(const ReadStream&) = delete;
    ReadStream& operator=(const ReadStream&) = delete;

    SgStream* operator->() const { return m_stream; }
    operator SgStream*() const { return m_stream; }
    uint32_t Position() const { return m_stream->memory.position; }

private:
    std::vector<uint8_t> m_bytes;
    SgStream* m_stream = nullptr;
};
