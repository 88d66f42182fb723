#include <benchmark/benchmark.h>

#include "Code/render/EmuDraw.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqShader.h"
#include "Code/render/RqTarget.h"
#include "OS/OsGLContext.h"
#include "testkit/HeadlessGL.h"
#include "bench/QueueRun.h"

// Program selection and uniform upload per draw: a fixed scene of immediate-mode quads, each with its own object
// matrix and colour, alternating between a textured and an untextured program, drawn through the queue on a real
// GL ES context.
namespace {

constexpr int kQuads = 256;

void Quad(int i)
{
    EmuMatrixMode(EMU_GL_MODELVIEW);
    EmuLoadIdentity();
    EmuTranslate(static_cast<float>(i % 16) * 0.1f - 0.8f, static_cast<float>(i / 16) * 0.1f - 0.8f, 0);
    EmuScalef(0.05f, 0.05f, 1);
    EmuColour4(static_cast<float>(i & 7) / 7.0f, 0.5f, 1.0f, 1.0f);
    if (i & 1)
        EmuEnable(EMU_GL_TEXTURE_2D);
    else
        EmuDisable(EMU_GL_TEXTURE_2D);
    EmuBegin(7);
    EmuTexCoord2(0, 0);
    EmuVertex3(-1, -1, 0);
    EmuTexCoord2(1, 0);
    EmuVertex3(1, -1, 0);
    EmuTexCoord2(1, 1);
    EmuVertex3(1, 1, 0);
    EmuTexCoord2(0, 1);
    EmuVertex3(-1, 1, 0);
    EmuEnd();
}

// Writer side only: the render thread drains in parallel; the frame ends with a finish.
void BM_EmuImmediateQuads(benchmark::State& state)
{
    bench::QueueRun run;
    if (!run.gl.Ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kQuads; i++)
            Quad(i);
        RenderQueue::Finish(gRenderQueue);
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_EmuImmediateQuads)->UseRealTime()->Unit(benchmark::kMillisecond);

// Program selection alone: the same state twice in a row, then a switch between two cached programs.
void BM_EmuSelectProgram(benchmark::State& state)
{
    bench::QueueRun run;
    if (!run.gl.Ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool alternate = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        ++i;
        if (alternate && (i & 1))
            EmuEnable(EMU_GL_TEXTURE_2D);
        else if (alternate)
            EmuDisable(EMU_GL_TEXTURE_2D);
        EmuTranslate(0.001f, 0, 0);
        benchmark::DoNotOptimize(EmuSelectProgram(false));
        EmuCurrentProgram()->CommitUniforms();
        if ((i & 1023) == 0)
            RenderQueue::Finish(gRenderQueue);
    }
    RenderQueue::Finish(gRenderQueue);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmuSelectProgram)->Arg(0)->Arg(1)->UseRealTime();

} // namespace
