#include "Code/render/RenderQueue.h"

namespace {

RenderQueue g_queue;
RenderQueue* g_current = nullptr;

} // namespace

// INTERIM: an unthreaded queue record; no render thread yet.
void RenderQueue::Start() { g_current = &g_queue; }

// INTERIM: forgets the queue record.
void RenderQueue::Stop() { g_current = nullptr; }

// INTERIM: nothing is queued, so nothing to wait for.
void RenderQueue::Flush(RenderQueue*) {}

// INTERIM: the queue record while started.
RenderQueue* RenderQueue::Current() { return g_current; }

// INTERIM: remembers the command; no handler runs it.
void RenderQueue::AppendCommand(RenderQueue* queue, uint32_t command)
{
    if (queue)
        queue->lastCommand = command;
}
