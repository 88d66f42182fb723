#include <cstdint>
#include <cstring>

#include "Code/render/GameAlloc.h"
#include "Code/render/RqHandlers.h"

namespace {

// Client-side vertex and index data as the render thread sees it: in the ring until the next rewind, then in a
// persistent copy until replaced.
struct ClientData {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint8_t* copy = nullptr;
    uint32_t copyCapacity = 0;

    void Persist()
    {
        if (!data || data == copy)
            return;
        if (copyCapacity < size) {
            GameFree(copy);
            copyCapacity = static_cast<uint32_t>(static_cast<uint64_t>(size) * 4 / 3);
            copy = static_cast<uint8_t*>(GameMalloc(copyCapacity));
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

} // namespace

const uint8_t* RqClientVertexData() { return g_clientVertex.data; }
uint32_t RqClientVertexSize() { return g_clientVertex.size; }
const uint8_t* RqClientIndexData() { return g_clientIndex.data; }
uint32_t RqClientIndexSize() { return g_clientIndex.size; }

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

// The handlers below consume their payloads and do no GL work until buffers, vertex layout and draws are built.

// INTERIM: array buffer select; stands in for the buffer and draw commands.
void RqExecVertexBufferSelect(RqReader& r)
{
    if (r.Ptr())
        g_clientVertex.data = nullptr;
}
// INTERIM: vertex buffer create; stands in for the buffer and draw commands.
void RqExecVertexBufferCreate(RqReader& r) { r.Ptr(); }
// INTERIM: vertex buffer upload; stands in for the buffer and draw commands.
void RqExecVertexBufferUpdate(RqReader& r)
{
    r.Ptr();
    uint32_t size = r.U32();
    if (size)
        r.Block(size);
}
// INTERIM: vertex buffer delete; stands in for the buffer and draw commands.
void RqExecVertexBufferDelete(RqReader& r) { r.Ptr(); }
// INTERIM: element buffer select; stands in for the buffer and draw commands.
void RqExecIndexBufferSelect(RqReader& r)
{
    r.Ptr();
    g_clientIndex.data = nullptr;
}
// INTERIM: index buffer create; stands in for the buffer and draw commands.
void RqExecIndexBufferCreate(RqReader& r) { r.Ptr(); }
// INTERIM: index buffer upload; stands in for the buffer and draw commands.
void RqExecIndexBufferUpdate(RqReader& r)
{
    r.Ptr();
    uint32_t size = r.U32();
    if (size)
        r.Block(size);
}
// INTERIM: index buffer delete; stands in for the buffer and draw commands.
void RqExecIndexBufferDelete(RqReader& r) { r.Ptr(); }
void RqExecVertexStateCreate(RqReader& r)
{
    uint8_t description[140];
    r.Ptr();
    r.U64();
    r.U64();
    r.Bytes(description, sizeof(description));
}
void RqExecVertexStateApply(RqReader& r) { r.Ptr(); }
// INTERIM: vertex state delete; stands in for the buffer and draw commands.
void RqExecVertexStateDelete(RqReader& r) { r.Ptr(); }
// INTERIM: vertex description; stands in for the buffer and draw commands.
void RqExecSetVertexDescription(RqReader& r)
{
    uint8_t description[140];
    r.U32();
    r.Bytes(description, sizeof(description));
}
// INTERIM: indexed draw; stands in for the buffer and draw commands.
void RqExecDrawIndexed(RqReader& r)
{
    r.U32();
    r.U32();
    r.U64();
}
// INTERIM: non-indexed draw; stands in for the buffer and draw commands.
void RqExecDrawNonIndexed(RqReader& r)
{
    r.U32();
    r.U32();
    r.U32();
}

void RqClientDataRelease()
{
    for (ClientData* c : {&g_clientVertex, &g_clientIndex}) {
        GameFree(c->copy);
        *c = ClientData();
    }
}
