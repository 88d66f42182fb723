#pragma once
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqTarget.h"
#include "OS/OsGLContext.h"
#include "testkit/HeadlessGL.h"

namespace bench {

// The render thread and a 64 x 64 target on a headless GL ES context, with the emulation's state started.
struct QueueRun {
    testkit::HeadlessGL gl{64, 64};
    RqTarget* target = nullptr;
    QueueRun()
    {
        if (!gl.Ok())
            return;
        OsMakeGLContextCurrent();
        OsReleaseGLContext();
        RenderQueue::Start();
        RqAppendInit();
        RenderQueue::Flush(gRenderQueue);
        EmuStateInit();
        target = RqTargetCreate(64, 64, 1, 1);
        RqTargetSelect(target, 0);
    }
    ~QueueRun()
    {
        if (!gl.Ok())
            return;
        EmuProgramCacheReset();
        RqTargetDelete(target);
        RenderQueue::Flush(gRenderQueue);
        RenderQueue::Stop();
        OsMakeGLContextCurrent();
    }
};

} // namespace bench
