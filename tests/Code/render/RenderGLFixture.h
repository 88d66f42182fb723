#pragma once
#include "Code/render/RenderQueue.h"
#include "Code/render/RenderServices.h"
#include "Code/render/RqCaps.h"
#include "OS/OsGLContext.h"
#include "testkit/HeadlessGL.h"

namespace rendertest {

// One context for the whole test binary, kept until exit: the driver stays loaded, so leak reports from inside it can
// be told apart (and are suppressed) instead of pointing at an unloaded module; a fresh context per test also leaked
// inside the software driver.
inline testkit::HeadlessGL& SharedGL()
{
    static testkit::HeadlessGL* gl = new testkit::HeadlessGL(64, 64);
    return *gl;
}

// Starts the renderer on the shared context (handed to the render thread) as the game's first frame does: the queue
// with its start-up commands and the emulation's start-up defaults.
inline bool StartQueue()
{
    if (!SharedGL().Ok())
        return false;
    OsMakeGLContextCurrent();
    OsReleaseGLContext();
    return StartRenderer();
}

// Runs what is queued, stops the queue and takes the context back.
inline void StopQueue()
{
    RenderQueue::Flush(gRenderQueue);
    RenderQueue::Stop();
    OsMakeGLContextCurrent();
}

} // namespace rendertest
