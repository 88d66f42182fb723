#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/render/SceneUtils.h"
#include "bench/BenchRatio.h"
#include "testkit/TouchFakes.h"

// Every heap allocation of the process is counted, so a frame of the touch controls can show it makes none.
namespace {
std::atomic<int64_t> g_allocations{0};
}

void* operator new(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replacement pair is malloc and free underneath, which the compiler cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using testkit::FakeTouchPlatform;

constexpr int32_t kWidgets = CTouchControls::kWidgetSlots;

// All 190 slots: buttons and regions on a 19 x 10 grid of the virtual screen, every one enabled.
void FillWidgets()
{
    for (int32_t id = 0; id < kWidgets; ++id) {
        const CLayoutPosition at{16.0f + 32.0f * static_cast<float>(id % 19), 20.0f + 44.0f * static_cast<float>(id / 19),
                                 14.0f, 18.0f};
        CTouchControls::widgets[id] = id % 3 == 0 ? static_cast<CTouchWidget*>(new CTouchRegion(nullptr, at, 0, 0))
                                                  : new CTouchButton(nullptr, at, 1, 0, 0);
        CTouchControls::widgets[id]->hitScale = 1.5f;
    }
}

void EnableAll()
{
    for (int32_t id = 0; id < kWidgets; ++id)
        CTouchControls::IsWidgetTouched(id, nullptr, 1 << 30);
}

// The touch pass, the widget update and both draw passes with all widgets enabled and four touches down; the
// baseline is a plain loop doing the same 4 x 190 rectangle tests.
void BM_TouchFrame(benchmark::State& state)
{
    FakeTouchPlatform platform;
    renderWidth = 1280;
    renderHeight = 896;
    CTouchControls::touchCount = 4;
    FillWidgets();
    EnableAll();
    CTouchControls::UpdateAll();

    CWidgetRect rects[kWidgets];
    for (int32_t id = 0; id < kWidgets; ++id)
        rects[id] = CTouchControls::widgets[id]->screenRect;
    const int32_t touchX[4] = {100, 400, 800, 1200}, touchY[4] = {100, 300, 500, 800};

    int32_t frame = 0;
    int64_t allocationsInFrames = 0;
    constexpr int32_t kFramesPerBatch = 50;
    bench::AgainstBaseline(
        state, kFramesPerBatch,
        [&] {
            const int64_t before = g_allocations.load();
            for (int32_t i = 0; i < kFramesPerBatch; ++i) {
                // Every other frame the four touches begin again, so the begin and end scans run too.
                for (int32_t s = 0; s < 4; ++s) {
                    if ((frame & 1) == 0)
                        FakeTouchPlatform::Down(s, touchX[s] + frame % 7, touchY[s]);
                    else
                        FakeTouchPlatform::Up(s);
                }
                FakeTouchPlatform::time += 0.02;
                CTouchControls::ProcessTouches();
                CTouchControls::UpdateAll();
                CTouchControls::DrawPass(0);
                CTouchControls::DrawPass(1);
                FakeTouchPlatform::Advance();
                ++frame;
            }
            allocationsInFrames += g_allocations.load() - before;
        },
        [&] {
            int32_t hits = 0;
            for (int32_t i = 0; i < kFramesPerBatch; ++i)
                for (int32_t s = 0; s < 4; ++s) {
                    const float x = static_cast<float>(touchX[s] + i % 7), y = static_cast<float>(touchY[s]);
                    for (const CWidgetRect& r : rects)
                        hits += r.left <= x && x <= r.right && r.top <= y && y <= r.bottom ? 1 : 0;
                }
            benchmark::DoNotOptimize(hits);
        },
        [] { EnableAll(); });
    state.counters["allocations"] = static_cast<double>(allocationsInFrames);
    if (allocationsInFrames != 0)
        state.SkipWithError("the touch frame allocated");
    CTouchControls::DeleteAllWidgets();
}
BENCHMARK(BM_TouchFrame)->UseManualTime();

} // namespace
