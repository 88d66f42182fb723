#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Code/render/EmuDraw.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqTarget.h"
#include "OS/OsGLContext.h"
#include "tests/Code/render/RenderGLFixture.h"

namespace rendertest {

inline char* HeapCopy(const char* text)
{
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(GameMalloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

// Commands counted as the render thread runs them (handlers wrapped by the fixture).
inline uint32_t g_commandCounts[RQ_COMMAND_COUNT];
inline RqHandler g_realHandlers[RQ_COMMAND_COUNT];
template <uint32_t Id> void CountingHandler(RqReader& r)
{
    g_commandCounts[Id]++;
    g_realHandlers[Id](r);
}

// A debug marker the render thread stops on until the test lets it go.
inline std::atomic<bool> g_renderHeld{false};
inline void HeldMarker(RqReader& r)
{
    while (g_renderHeld.load())
        std::this_thread::yield();
    g_realHandlers[rqDebugMarker](r);
}

// The queue on the shared context with fresh emulation state, drawing into a 32 x 32 target with depth.
class EmuGLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rendertest::StartQueue());
        q = gRenderQueue;
        EmuProgramCacheReset();
        Wrap<rqBuildShader>();
        Wrap<rqDrawNonIndexed>();
        Wrap<rqDrawIndexed>();
        Wrap<rqSetAlphaTest>();
        Wrap<rqSelectShader>();
        std::memset(g_commandCounts, 0, sizeof(g_commandCounts));
        target = RqTargetCreate(kSize, kSize, 1, 1);
        RqTargetSelect(target, 0);
    }
    // The render thread reads the handler table while it runs commands: swap slots only once it has run them all.
    template <uint32_t Id> void Wrap()
    {
        RenderQueue::Finish(q);
        g_realHandlers[Id] = q->handlers[Id];
        q->handlers[Id] = CountingHandler<Id>;
    }
    // Commands of a kind that ran so far (waits for the render thread).
    uint32_t Ran(uint32_t id)
    {
        RenderQueue::Finish(q);
        return g_commandCounts[id];
    }
    // Commands queued from here on run only after ReleaseRenderThread.
    void HoldRenderThread()
    {
        RenderQueue::Finish(q);
        if (q->handlers[rqDebugMarker] != HeldMarker) {
            g_realHandlers[rqDebugMarker] = q->handlers[rqDebugMarker];
            q->handlers[rqDebugMarker] = HeldMarker;
        }
        g_renderHeld = true;
        RqAppendDebugMarker();
    }
    void ReleaseRenderThread() { g_renderHeld = false; }
    std::vector<uint8_t> ReadAll()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4, 0x11);
        EmuReadPixels(0, 0, kSize, kSize, 0, 0, pixels.data());
        return pixels;
    }
    static const uint8_t* Texel(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y)
    {
        return &pixels[(y * kSize + x) * 4];
    }
    void Clear(float r, float g, float b)
    {
        const float colour[4] = {r, g, b, 1};
        RqClear(3, colour, 1.0f, 0);
    }
    void TearDown() override
    {
        ReleaseRenderThread();
        EmuProgramCacheReset();
        if (target)
            RqTargetDelete(target);
        if (gRenderQueue) {
            RenderQueue::Flush(gRenderQueue);
            RenderQueue::Stop();
        }
        OsMakeGLContextCurrent();
    }

    static constexpr uint32_t kSize = 32;
    RenderQueue* q = nullptr;
    RqTarget* target = nullptr;
};


} // namespace rendertest
