/*
 * Carries vertex and index data and draws from the writer thread to GL. The writer-side functions
 * skip selections that gRqBindings already holds and append the rest as commands; the RqExec
 * handlers read each payload back in the order it was written and make the GL calls. Both sides
 * share the buffer records through pointers in the commands: the writer allocates a record, and
 * the render thread fills in its GL name and later frees it. Client data gets no GL buffer: draws
 * read it from the ring, or from a private copy once RqPersistClientData has run.
 */
#include "Code/render/RqBuffer.h"

#include <GLES2/gl2.h>
#include <cstdint>
#include <cstring>

#include "Code/render/GameAlloc.h"
#include "Code/render/RqBindings.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqHandlers.h"
#include "Code/render/RqShader.h"
#include "Code/render/RqTarget.h"
#include "Code/render/RqTexture.h"

namespace {

// Client-side vertex and index data as the render thread sees it: in the ring until the next rewind, then in a
// persistent copy until replaced.
struct ClientData {
    // Points into the ring or at copy; null means no client array, and the handlers then treat
    // offsets as positions in the bound buffer object.
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint8_t* copy = nullptr;
    uint32_t copyCapacity = 0;

    // Must run before the ring space is written again, since data may still point there. Data
    // already in the copy stays where it is.
    void Persist()
    {
        if (!data || data == copy)
            return;
        // The old block can go before the new one exists, because the bytes to save are in the
        // ring, not in the copy. The new one gets a third more than needed, so 3000 bytes allocate
        // 4000 and slightly larger data later fits without another allocation. The product is
        // formed in 64 bits because size * 4 can exceed 32.
        if (copyCapacity < size) {
            GameFree(copy);
            copyCapacity = static_cast<uint32_t>(static_cast<uint64_t>(size) * 4 / 3);
            copy = static_cast<uint8_t*>(GameMalloc(copyCapacity));
            // Without a copy the client data is dropped, so that no pointer into the rewound ring
            // remains.
            if (!copy) {
                copyCapacity = 0;
                data = nullptr;
                size = 0;
                return;
            }
        }
        std::memcpy(copy, data, size);
        data = copy;
    }
};

ClientData g_clientVertex;
ClientData g_clientIndex;
// The attribute settings last given to GL. Each new description is compared with them, so they
// must change together with the GL state.
RqVertexAttrib g_applied[kRqAttribCount];
// Counts GL calls, not draw commands: a quad command with 8 vertices adds 2.
uint32_t g_drawCalls = 0;

// An address with all bits set, which equals neither null nor a real record, so that comparisons
// with it always find a change.
template <typename T> T* Marker() { return reinterpret_cast<T*>(~static_cast<uintptr_t>(0)); }

RenderQueue* Queue() { return gRenderQueue; }

// Small fixed payloads go without Reserve, as Commit rewinds the ring when it is nearly full.
void AppendPtr(uint32_t id, const void* p)
{
    RenderQueue* q = Queue();
    q->Begin(id);
    q->PutPtr(p);
    q->Commit();
}

GLenum GLType(int32_t type)
{
    switch (type) {
    case 1: return GL_BYTE;
    case 2: return GL_UNSIGNED_BYTE;
    case 3: return GL_SHORT;
    case 4: return GL_UNSIGNED_SHORT;
    default: return GL_FLOAT;
    }
}

// GL mode of a primitive code other than quads; 0 when the code draws nothing.
bool GLMode(uint32_t primitive, GLenum* mode)
{
    switch (primitive) {
    case RQ_TRIANGLES: *mode = GL_TRIANGLES; return true;
    case RQ_TRIANGLE_STRIP: *mode = GL_TRIANGLE_STRIP; return true;
    case RQ_TRIANGLE_FAN: *mode = GL_TRIANGLE_FAN; return true;
    case RQ_LINES: *mode = GL_LINES; return true;
    case RQ_LINE_STRIP: *mode = GL_LINE_STRIP; return true;
    // The mode stays unset here, so callers must check the result before using it.
    default: return false;
    }
}

} // namespace

// ---- Writer side ----

RqVertexBuffer* RqVertexBufferCreate(const void* data, uint32_t size)
{
    RqVertexBuffer* vb = new RqVertexBuffer;
    if (gRqBindings.currentVertexState)
        RqVertexStateApply(nullptr);
    // Recorded as selected at once, because the create handler leaves the new buffer bound; the
    // selection inside RqVertexBufferUpdate then appends nothing.
    gRqBindings.currentVertexBuffer = vb;
    gRqBindings.vertexSourceChanged = 1;
    AppendPtr(rqVertexBufferCreate, vb);
    RqVertexBufferUpdate(vb, data, size);
    return vb;
}

void RqVertexBufferUpdate(RqVertexBuffer* vb, const void* data, uint32_t size)
{
    // The handler uploads to whatever buffer is bound, so this one has to be selected first.
    RqVertexBufferSelect(vb);
    RenderQueue* q = Queue();
    // The 64 extra bytes cover the command number, pointer and size, plus the alignment and
    // padding of the block.
    q->Reserve(static_cast<size_t>(size) + 64);
    q->Begin(rqVertexBufferUpdate);
    q->PutPtr(vb);
    q->PutU32(size);
    // An empty update carries no block, and the handler stops after reading the size, so both
    // sides agree on the payload length.
    if (size)
        q->PutBlock(data, size);
    q->Commit();
}

void RqVertexBufferSelect(RqVertexBuffer* vb)
{
    // Leaving a vertex state keeps the marker in currentVertexBuffer, so the comparison below
    // fails and the buffer is bound again.
    if (gRqBindings.currentVertexState)
        RqVertexStateApply(nullptr);
    if (vb == gRqBindings.currentVertexBuffer)
        return;
    // GL ties an attribute pointer to the buffer bound when it was set, so a new buffer needs the
    // pointers set again even if the layout is equal.
    gRqBindings.vertexSourceChanged = 1;
    gRqBindings.currentVertexBuffer = vb;
    AppendPtr(rqVertexBufferSelect, vb);
}

void RqSetClientVertexData(const void* data, uint32_t size, RqClientFill fill, void* user)
{
    if (gRqBindings.currentVertexState)
        RqVertexStateApply(nullptr);
    // With a buffer object bound, GL would take client addresses as offsets into it, so it is
    // unbound first. The marker left by a vertex state is not null and leads here too.
    if (gRqBindings.currentVertexBuffer) {
        gRqBindings.currentVertexBuffer = nullptr;
        AppendPtr(rqVertexBufferSelect, nullptr);
    }
    RenderQueue* q = Queue();
    q->Reserve(static_cast<size_t>(size) + 24);
    q->Begin(rqVertexBufferCPU);
    q->PutU32(size);
    // A fill callback has to write what PutBlock would: an aligned block of size bytes padded to a
    // multiple of 8, because the handler skips exactly that much.
    if (fill)
        fill(q, user);
    else
        q->PutBlock(data, size);
    q->Commit();
    // The new data lies at another address, so the next description must go out even if it is
    // unchanged.
    gRqBindings.vertexSourceChanged = 1;
}

void RqVertexBufferDelete(RqVertexBuffer* vb)
{
    // Unselected before the deletion, so that the record of the current buffer does not keep a
    // pointer the render thread is about to free.
    if (vb == gRqBindings.currentVertexBuffer) {
        gRqBindings.currentVertexBuffer = nullptr;
        AppendPtr(rqVertexBufferSelect, nullptr);
    }
    AppendPtr(rqVertexBufferDelete, vb);
}

RqIndexBuffer* RqIndexBufferCreate(const void* data, uint32_t size)
{
    RqIndexBuffer* ib = new RqIndexBuffer;
    if (gRqBindings.currentVertexState)
        RqVertexStateApply(nullptr);
    gRqBindings.currentIndexBuffer = ib;
    AppendPtr(rqIndexBufferCreate, ib);
    RqIndexBufferUpdate(ib, data, size);
    return ib;
}

void RqIndexBufferUpdate(RqIndexBuffer* ib, const void* data, uint32_t size)
{
    RqIndexBufferSelect(ib);
    // The size sent is a multiple of 4 and the block a multiple of 8. For 10 bytes n is 12 and
    // padded is 16: the data fills the first 10 bytes and the memset clears the last 6.
    uint32_t n = (size + 3) & ~3u;
    RenderQueue* q = Queue();
    q->Reserve(static_cast<size_t>(n) + 64);
    q->Begin(rqIndexBufferUpdate);
    q->PutPtr(ib);
    q->PutU32(n);
    if (n) {
        uint8_t* block = q->AlignWrite();
        if (size)
            std::memcpy(block, data, size);
        uint32_t padded = (n + 7) & ~7u;
        std::memset(block + size, 0, padded - size);
        q->writePtr = block + padded;
    }
    q->Commit();
}

void RqIndexBufferSelect(RqIndexBuffer* ib)
{
    if (gRqBindings.currentVertexState)
        RqVertexStateApply(nullptr);
    if (ib == gRqBindings.currentIndexBuffer)
        return;
    gRqBindings.currentIndexBuffer = ib;
    AppendPtr(rqIndexBufferSelect, ib);
}

void RqSetClientIndexData(const void* data, uint32_t size)
{
    if (gRqBindings.currentVertexState)
        RqVertexStateApply(nullptr);
    // The unbinding must come before the data command, because the select handler clears the
    // client index pointer.
    if (gRqBindings.currentIndexBuffer) {
        gRqBindings.currentIndexBuffer = nullptr;
        AppendPtr(rqIndexBufferSelect, nullptr);
    }
    uint32_t n = (size + 3) & ~3u;
    RenderQueue* q = Queue();
    q->Reserve(static_cast<size_t>(n) + 12);
    q->Begin(rqIndexBufferCPU);
    q->PutU32(n);
    uint8_t* block = q->AlignWrite();
    if (size)
        std::memcpy(block, data, size);
    uint32_t padded = (n + 7) & ~7u;
    std::memset(block + size, 0, padded - size);
    q->writePtr = block + padded;
    q->Commit();
}

void RqIndexBufferDelete(RqIndexBuffer* ib)
{
    if (ib == gRqBindings.currentIndexBuffer) {
        gRqBindings.currentIndexBuffer = nullptr;
        AppendPtr(rqIndexBufferSelect, nullptr);
    }
    AppendPtr(rqIndexBufferDelete, ib);
}

RqVertexState* RqVertexStateCreate(RqVertexBuffer* vb, RqIndexBuffer* ib, const RqVertexAttrib* description)
{
    RqVertexState* vs = new RqVertexState;
    RenderQueue* q = Queue();
    q->Begin(rqVertexStateCreate);
    q->PutPtr(vs);
    // Sent as 64 bits whatever the pointer size, to match the two U64 reads in the handler.
    q->PutU64(reinterpret_cast<uintptr_t>(vb));
    q->PutU64(reinterpret_cast<uintptr_t>(ib));
    q->PutBytes(description, kRqVertexDescriptionSize);
    q->Commit();
    return vs;
}

void RqVertexStateApply(RqVertexState* vs)
{
    if (vs == gRqBindings.currentVertexState)
        return;
    AppendPtr(rqVertexStateApply, vs);
    gRqBindings.currentVertexState = vs;
    // The buffers selected before no longer count as current. The markers make the next selection
    // of any buffer go out, and the altered bytes make the remembered description differ from the
    // next one.
    if (vs) {
        gRqBindings.currentVertexBuffer = Marker<RqVertexBuffer>();
        gRqBindings.currentIndexBuffer = Marker<RqIndexBuffer>();
        const uint32_t forced = 0xFFFF;
        std::memcpy(gRqBindings.lastVertexDescription + 4, &forced, 4);
    }
}

void RqVertexStateDelete(RqVertexState* vs)
{
    // Dropped first, so that currentVertexState does not point at a deleted record.
    if (vs == gRqBindings.currentVertexState)
        RqVertexStateApply(nullptr);
    AppendPtr(rqVertexStateDelete, vs);
}

void RqSetVertexDescription(const RqVertexAttrib* description)
{
    if (gRqBindings.currentVertexState)
        RqVertexStateApply(nullptr);
    // An equal description is skipped only while the vertex source is the same; the pointers
    // depend on both.
    if (!gRqBindings.vertexSourceChanged &&
        std::memcmp(description, gRqBindings.lastVertexDescription, kRqVertexDescriptionSize) == 0)
        return;
    std::memcpy(gRqBindings.lastVertexDescription, description, kRqVertexDescriptionSize);
    RenderQueue* q = Queue();
    q->Begin(rqSetVertexDescription);
    q->PutU32(gRqBindings.vertexSourceChanged);
    q->PutBytes(description, kRqVertexDescriptionSize);
    q->Commit();
    gRqBindings.vertexSourceChanged = 0;
}

void RqDrawIndexed(RqShader* shader, uint32_t primitive, uint32_t count, uint64_t offset)
{
    // Comes before Begin, so that commands appended for the uniforms precede the draw instead of
    // landing inside its payload.
    if (shader)
        shader->CommitUniforms();
    RenderQueue* q = Queue();
    q->Begin(rqDrawIndexed);
    q->PutU32(primitive);
    q->PutU32(count);
    q->PutU64(offset);
    q->Commit();
}

void RqDrawNonIndexed(RqShader* shader, uint32_t primitive, uint32_t first, uint32_t count)
{
    if (shader)
        shader->CommitUniforms();
    RenderQueue* q = Queue();
    q->Begin(rqDrawNonIndexed);
    q->PutU32(primitive);
    q->PutU32(first);
    q->PutU32(count);
    q->Commit();
}

// ---- Render side ----

const uint8_t* RqClientVertexData() { return g_clientVertex.data; }
uint32_t RqClientVertexSize() { return g_clientVertex.size; }
const uint8_t* RqClientIndexData() { return g_clientIndex.data; }
uint32_t RqClientIndexSize() { return g_clientIndex.size; }
uint32_t RqDrawCallCount() { return g_drawCalls; }

// Keeps a pointer into the ring without copying; it holds until the ring is rewound, unless
// RqPersistClientData runs first.
void RqExecVertexBufferCPU(RqReader& r)
{
    uint32_t size = r.U32();
    g_clientVertex.data = r.Block(size);
    g_clientVertex.size = size;
}

void RqExecIndexBufferCPU(RqReader& r)
{
    uint32_t size = r.U32();
    g_clientIndex.data = r.Block(size);
    g_clientIndex.size = size;
}

void RqPersistClientData()
{
    g_clientIndex.Persist();
    g_clientVertex.Persist();
}

void RqExecVertexBufferSelect(RqReader& r)
{
    auto* vb = static_cast<RqVertexBuffer*>(r.Ptr());
    glBindBuffer(GL_ARRAY_BUFFER, vb ? vb->glBuffer : 0);
    // Selecting a buffer object ends the use of client vertices; a null selection leaves the
    // pointer alone.
    if (vb)
        g_clientVertex.data = nullptr;
}

namespace {

// Vertex and index buffers differ only in their record type and binding target.
template <typename Buffer, GLenum Target> void BufferCreate(RqReader& r)
{
    auto* buffer = static_cast<Buffer*>(r.Ptr());
    GLuint name = 0;
    glGenBuffers(1, &name);
    buffer->glBuffer = name;
    glBindBuffer(Target, name);
}

template <typename Buffer, GLenum Target> void BufferUpdate(RqReader& r)
{
    auto* buffer = static_cast<Buffer*>(r.Ptr());
    uint32_t size = r.U32();
    // An empty update leaves the buffer's contents and recorded size as they were.
    if (!size)
        return;
    const uint8_t* block = r.Block(size);
    buffer->size = size;
    // GL copies the bytes during the call, so the ring space may be reused afterwards.
    glBufferData(Target, size, block, GL_STATIC_DRAW);
}

template <typename Buffer> void BufferDelete(RqReader& r)
{
    auto* buffer = static_cast<Buffer*>(r.Ptr());
    GLuint name = buffer->glBuffer;
    glDeleteBuffers(1, &name);
    buffer->glBuffer = 0;
    // Freed here and not by the writer, because commands queued earlier still carry the pointer.
    delete buffer;
}

} // namespace

void RqExecVertexBufferCreate(RqReader& r) { BufferCreate<RqVertexBuffer, GL_ARRAY_BUFFER>(r); }
void RqExecVertexBufferUpdate(RqReader& r) { BufferUpdate<RqVertexBuffer, GL_ARRAY_BUFFER>(r); }
void RqExecVertexBufferDelete(RqReader& r) { BufferDelete<RqVertexBuffer>(r); }

void RqExecIndexBufferSelect(RqReader& r)
{
    auto* ib = static_cast<RqIndexBuffer*>(r.Ptr());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib ? ib->glBuffer : 0);
    g_clientIndex.data = nullptr;
}

void RqExecIndexBufferCreate(RqReader& r) { BufferCreate<RqIndexBuffer, GL_ELEMENT_ARRAY_BUFFER>(r); }
void RqExecIndexBufferUpdate(RqReader& r) { BufferUpdate<RqIndexBuffer, GL_ELEMENT_ARRAY_BUFFER>(r); }
void RqExecIndexBufferDelete(RqReader& r) { BufferDelete<RqIndexBuffer>(r); }

// Makes no GL call; the items are read only to move the cursor past them, in the order they were
// written.
void RqExecVertexStateCreate(RqReader& r)
{
    uint8_t description[kRqVertexDescriptionSize];
    r.Ptr();
    r.U64();
    r.U64();
    r.Bytes(description, sizeof(description));
}

void RqExecVertexStateApply(RqReader& r) { r.Ptr(); }

void RqExecVertexStateDelete(RqReader& r) { delete static_cast<RqVertexState*>(r.Ptr()); }

void RqExecSetVertexDescription(RqReader& r)
{
    uint32_t sourceChanged = r.U32();
    RqVertexAttrib entries[kRqAttribCount];
    r.Bytes(entries, sizeof(entries));
    const uint8_t* base = g_clientVertex.data;
    for (uint32_t i = 0; i < kRqAttribCount; i++) {
        const RqVertexAttrib& e = entries[i];
        RqVertexAttrib& c = g_applied[i];
        if (e.enabled) {
            if (!c.enabled)
                glEnableVertexAttribArray(i);
            // Client pointers are set every time, as the data may have moved while the description
            // stayed equal. With a bound buffer, an unchanged entry is skipped unless the source
            // changed.
            if (sourceChanged || std::memcmp(&e, &c, sizeof(e)) != 0 || base) {
                // Without a client array the offset is into the bound buffer object.
                const uint8_t* pointer =
                    base ? base + e.offset : reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(e.offset));
                glVertexAttribPointer(i, static_cast<GLint>(e.components), GLType(e.type),
                                      e.normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(e.stride), pointer);
            }
        } else if (c.enabled) {
            glDisableVertexAttribArray(i);
        }
    }
    std::memcpy(g_applied, entries, sizeof(entries));
}

void RqExecDrawIndexed(RqReader& r)
{
    uint32_t word = r.U32();
    uint32_t count = r.U32();
    uint64_t offset = r.U64();
    // Noted before the shader check, so a draw skipped for an unusable shader counts here as well.
    RqTargetNoteDraw();
    if (!RqShaderCurrentUsable())
        return;
    RqBindPendingTextures();
    // The primitive word also carries the index width: the kRqIndex32 flag means 4-byte indices,
    // and it must be masked off before the code is compared.
    bool wide = (word & kRqIndex32) != 0;
    uint32_t primitive = word & ~kRqIndex32;
    GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    uint32_t indexSize = wide ? 4 : 2;
    // Without a client array the indices are an offset into the bound buffer object, so the address is computed
    // as an integer (no pointer arithmetic on null).
    const uintptr_t indexBase = reinterpret_cast<uintptr_t>(g_clientIndex.data) + static_cast<uintptr_t>(offset);
    const uint8_t* indices = reinterpret_cast<const uint8_t*>(indexBase);
    // GLES2 has no quads, so each group of four indices becomes its own triangle fan. With 8
    // two-byte indices at offset 100, the fans start at 100 and 108.
    if (primitive == RQ_QUADS) {
        for (uint32_t k = 0; k < count; k += 4) {
            glDrawElements(GL_TRIANGLE_FAN, 4, type,
                           reinterpret_cast<const void*>(indexBase + static_cast<uintptr_t>(k) * indexSize));
            g_drawCalls++;
        }
        return;
    }
    GLenum mode;
    if (!GLMode(primitive, &mode))
        return;
    if (primitive == RQ_TRIANGLE_STRIP && g_clientIndex.data && g_clientVertex.data &&
        gRqCaps.noProprietaryCompression) {
        // Some drivers read disabled arrays on client-side strips: point them at valid data first.
        for (uint32_t i = 0; i < kRqAttribCount; i++) {
            if (g_applied[i].enabled)
                continue;
            // This overwrites the pointer of a disabled attribute without touching g_applied. When
            // the attribute is enabled later, its entry differs from the record and the pointer is
            // set again.
            glVertexAttribPointer(i, 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(g_applied[0].stride),
                                  g_clientVertex.data);
            glDisableVertexAttribArray(i);
        }
    }
    glDrawElements(mode, static_cast<GLsizei>(count), type, indices);
    g_drawCalls++;
}

void RqExecDrawNonIndexed(RqReader& r)
{
    uint32_t primitive = r.U32();
    uint32_t first = r.U32();
    uint32_t count = r.U32();
    RqTargetNoteDraw();
    if (!RqShaderCurrentUsable())
        return;
    RqBindPendingTextures();
    if (primitive == RQ_QUADS) {
        // One fan per four vertices: first 100 and count 8 draw from 100 and from 104.
        for (uint32_t k = 0; k < count; k += 4) {
            glDrawArrays(GL_TRIANGLE_FAN, static_cast<GLint>(first + k), 4);
            g_drawCalls++;
        }
        return;
    }
    GLenum mode;
    if (!GLMode(primitive, &mode))
        return;
    glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
    g_drawCalls++;
}

// Brings GL and g_applied to the same state, all attributes off and no buffer bound, so that the
// next description enables what it needs.
void RqVertexLayoutReset()
{
    for (uint32_t i = 0; i < kRqAttribCount; i++)
        glDisableVertexAttribArray(i);
    std::memset(g_applied, 0, sizeof(g_applied));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Frees the persistent copies and forgets the ring pointers. It makes no GL calls: g_applied is
// cleared as a record only.
void RqClientDataRelease()
{
    for (ClientData* c : {&g_clientVertex, &g_clientIndex}) {
        GameFree(c->copy);
        *c = ClientData();
    }
    std::memset(g_applied, 0, sizeof(g_applied));
}
