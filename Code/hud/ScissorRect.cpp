/*
 * Turns two corners of a pixel rectangle into one left, top, width, height command for the render
 * queue, and drops it when no queue exists.
 */
#include "Code/hud/ScissorRect.h"

#include <cmath>
#include <cstdint>

#include "Code/render/RenderQueue.h"

void QueueScissorRect(float left, float bottom, float right, float top)
{
    RenderQueue* q = gRenderQueue;
    if (!q)
        return;
    q->Begin(rqTargetScissor);
    q->PutI32(static_cast<int32_t>(left));
    q->PutI32(static_cast<int32_t>(top));
    q->PutI32(static_cast<int32_t>(std::fabs(right - left)));
    q->PutI32(static_cast<int32_t>(std::fabs(bottom - top)));
    q->Commit();
    if (!q->threaded)
        RenderQueue::Process(q);
}
