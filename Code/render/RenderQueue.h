#pragma once
#include <cstdint>

enum : uint32_t { rqInit = 44 };

// INTERIM: the render command queue and its thread; only start, stop, flush and a command without payload.
struct RenderQueue {
    static void Start();
    static void Stop();
    static void Flush(RenderQueue* queue);
    static RenderQueue* Current();
    // Appends a command without payload and commits it, as every writer does.
    static void AppendCommand(RenderQueue* queue, uint32_t command);

    uint32_t lastCommand = 0;
};
