#pragma once
#include <cstdint>

// Queue-side buffer objects: created on the writer thread, their GL names written by the render thread.
struct RqVertexBuffer {
    uint32_t size = 0;
    uint32_t glBuffer = 0;
    virtual ~RqVertexBuffer() {}
};

// Holds 16-bit indices.
struct RqIndexBuffer {
    uint32_t size = 0;
    uint32_t glBuffer = 0;
    virtual ~RqIndexBuffer() {}
};

// A bundle of buffers and a description; holds no GL object.
struct RqVertexState {
    virtual ~RqVertexState() {}
};

// One of the seven vertex attributes of a vertex description (20 bytes, copied into the queue as it stands).
struct RqVertexAttrib {
    uint8_t enabled;
    uint8_t normalized;
    uint8_t pad[2];
    uint32_t components;
    uint32_t stride;
    uint32_t offset;
    int32_t type; // 0 float, 1 byte, 2 unsigned byte, 3 short, 4 unsigned short
};
static_assert(sizeof(RqVertexAttrib) == 20, "vertex attribute entry is 20 bytes");

constexpr uint32_t kRqAttribCount = 7;
constexpr uint32_t kRqVertexDescriptionSize = 140;

// Primitive codes of the draws; other codes draw nothing.
enum RqPrimitive : uint32_t {
    RQ_TRIANGLES = 0,
    RQ_TRIANGLE_STRIP = 1,
    RQ_TRIANGLE_FAN = 2,
    RQ_QUADS = 3,
    RQ_LINES = 4,
    RQ_LINE_STRIP = 5,
};
// Or-ed into the primitive word of an indexed draw whose indices are 32-bit; only sent when the driver has
// GL_OES_element_index_uint.
constexpr uint32_t kRqIndex32 = 0x10000;

class RqShader;
class RenderQueue;

// Writer thread (each appends and commits its commands).
RqVertexBuffer* RqVertexBufferCreate(const void* data, uint32_t size);
void RqVertexBufferUpdate(RqVertexBuffer* vb, const void* data, uint32_t size);
void RqVertexBufferSelect(RqVertexBuffer* vb);
void RqVertexBufferDelete(RqVertexBuffer* vb);
// fill, when given, writes the block itself: it rounds writePtr up to 8, writes size bytes and advances writePtr by size
// rounded up to 8.
using RqClientFill = void (*)(RenderQueue* queue, void* user);
void RqSetClientVertexData(const void* data, uint32_t size, RqClientFill fill = nullptr, void* user = nullptr);

RqIndexBuffer* RqIndexBufferCreate(const void* data, uint32_t size);
void RqIndexBufferUpdate(RqIndexBuffer* ib, const void* data, uint32_t size);
void RqIndexBufferSelect(RqIndexBuffer* ib);
void RqIndexBufferDelete(RqIndexBuffer* ib);
void RqSetClientIndexData(const void* data, uint32_t size);

RqVertexState* RqVertexStateCreate(RqVertexBuffer* vb, RqIndexBuffer* ib, const RqVertexAttrib* description);
void RqVertexStateApply(RqVertexState* vs);
void RqVertexStateDelete(RqVertexState* vs);

// description: kRqAttribCount entries.
void RqSetVertexDescription(const RqVertexAttrib* description);

void RqDrawIndexed(RqShader* shader, uint32_t primitive, uint32_t count, uint64_t offset);
void RqDrawNonIndexed(RqShader* shader, uint32_t primitive, uint32_t first, uint32_t count);

// Render thread: number of GL draw calls issued so far (for tests and diagnostics).
uint32_t RqDrawCallCount();
