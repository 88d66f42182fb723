#pragma once

// Queues the render queue's scissor for a pixel rectangle (left, bottom, right, top; y downwards). An all-zero
// rectangle switches the scissor off.
void QueueScissorRect(float left, float bottom, float right, float top);
