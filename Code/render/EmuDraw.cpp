/*
 * Turns GL-style immediate batches and meshes into draw commands on the render queue, and manages
 * the vertex and index buffers that meshes share. Immediate calls gather elements per array in
 * gEmuImmediate between EmuBegin and EmuEnd, which packs them into the queue as one draw. Meshes
 * are described in gEmuMeshCurrent, turned into heap objects by EmuMeshCreate and drawn by
 * DrawMesh, either from their own memory or from a group's buffers. While batching is on, new
 * meshes collect in one open group, mesh draws do nothing, and a later upload moves the collected
 * data into the group's buffer pair. The state is plain globals without locks, so these calls
 * belong on one thread.
 */
#include "Code/render/EmuDraw.h"

#include <cstdio>
#include <cstring>

#include "Code/render/Emu3DTarget.h"
#include "Code/render/EmuPrograms.h"
#include "Code/render/EmuState.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/RenderQueue.h"
#include "Code/render/RqCaps.h"
#include "Code/render/RqShader.h"
#include "OS/OsLog.h"

EmuImmediate gEmuImmediate;
EmuMesh gEmuMeshCurrent;

// Sixteen buffer pairs created together and handed out one pair per group. Slots are not reused:
// the counters only rise, and the pool is freed as a whole once each pair handed out has been
// released.
struct EmuBufferPool {
    RqVertexBuffer* vertexBuffers[16];
    RqIndexBuffer* indexBuffers[16];
    uint32_t vertexHandedOut;
    uint32_t indexHandedOut;
    // Groups given back so far. When this equals vertexHandedOut no group refers to the pool any
    // more, even if some of its pairs were never handed out.
    uint32_t released;
};

// One buffer pair shared by the meshes uploaded together. A mesh refers to it through batchGroup
// while it waits for upload and through group afterwards, never both, so it holds one reference at
// a time.
struct EmuMeshGroup {
    uint32_t refs;
    EmuBufferPool* pool;
    uint32_t slot; // index of its two buffers in the pool
    RqVertexBuffer* vertexBuffer;
    RqIndexBuffer* indexBuffer;
    // Newest first, linked through EmuMesh::next; UploadGroup empties the list.
    EmuMesh* meshes; // not yet uploaded
};

namespace {

// In bytes of vertices and indices together. A batch at or below it stays open when batching ends,
// so that the next batch can add to it.
constexpr uint32_t kGroupUploadThreshold = 16384;

// The pool that still has pairs to hand out. Once full it is dropped from here and lives on
// through its groups' pool pointers.
EmuBufferPool* g_openPool = nullptr;
EmuMeshGroup* g_openGroup = nullptr;
uint8_t g_batching = 0;

// `to` must be a power of two, since the mask relies on it: RoundUp(20, 16) is (20 + 15) & ~15 =
// 32, and 0 stays 0.
uint32_t RoundUp(uint32_t v, uint32_t to) { return (v + to - 1) & ~(to - 1); }

// Client-side data larger than this could not travel in one ring pass.
bool FitsQueue(uint64_t bytes)
{
    RenderQueue* q = gRenderQueue;
    // The margin of 2048 bytes leaves room for what travels in the queue besides the data itself.
    if (bytes + 2048 <= q->Capacity())
        return true;
    OsLogFormat("Emu: %llu bytes of draw data do not fit the queue; draw skipped",
                 static_cast<unsigned long long>(bytes));
    return false;
}

// ---- Immediate mode ----

void Append(EmuArray& a, const void* element, uint32_t components, uint32_t stride, int32_t type)
{
    // Stride 0 marks an array that has had no element since EmuBegin; its first element fixes the
    // form for the whole batch.
    if (a.stride == 0) {
        a.components = components;
        a.stride = stride;
        a.type = type;
    } else if (a.stride != stride || a.type != type || a.components != components) {
        // One form per array per batch: an element of another form does not fit the array's stride.
        if (gEmuImmediate.rejectedElements++ == 0)
            OsLogString("Emu: immediate element of another form than the batch's first dropped");
        return;
    }
    uint32_t needed = a.length + stride;
    if (a.capacity < needed) {
        // Growing by half keeps reallocations rare. With 8-byte elements the capacity goes 12, 24,
        // 48: the second element needs 16 and gets 24, the fourth needs 32 and gets 48. If the
        // allocation fails, the element is lost but the earlier ones stay valid.
        uint32_t capacity = needed * 3 / 2;
        auto* grown = static_cast<uint8_t*>(GameMalloc(capacity));
        if (!grown)
            return;
        if (a.length)
            std::memcpy(grown, a.data, a.length);
        GameFree(a.data);
        a.data = grown;
        a.capacity = capacity;
    }
    std::memcpy(a.data + a.length, element, stride);
    a.length = needed;
}

// An array without a form counts as empty, which also avoids a division by zero.
uint32_t Count(const EmuArray& a) { return a.stride ? a.length / a.stride : 0; }

// The 3-D target is told of each draw first, with its positions when they go through the programs' standard
// transform (not skinned, not the reflection pass's, not a custom program's).
bool StandardTransform(bool skinned)
{
    return !skinned && !(gEmu.flags & EMU_REFLECTION_PASS) && !EmuUsesCustomProgram();
}

// Writes the arrays one after another straight into the queue. The order, the skipping of empty
// arrays and the rounding to 4 bytes must match the offsets DrawImmediate computes, or the
// attributes would read from the wrong places.
void FillImmediate(RenderQueue* q, void*)
{
    uint8_t* out = q->AlignWrite();
    for (const EmuArray& a : gEmuImmediate.arrays) {
        if (Count(a) == 0)
            continue;
        std::memcpy(out, a.data, a.length);
        out += RoundUp(a.length, 4);
    }
    q->writePtr = out;
    q->AlignWrite();
}

// Draws the gathered batch. The flags that describe its arrays are set before EmuSelectProgram
// runs; with selectProgram false the program already current is kept and the draw is skipped if
// there is none.
void DrawImmediate(bool selectProgram)
{
    EmuImmediate& im = gEmuImmediate;
    const EmuArray& position = im.arrays[EMU_ARRAY_POSITION];
    const Emu3DTargetPositions positions{position.data, Count(position), position.components, position.stride};
    // This comes before any other work because a pending mask may change the current target here.
    // Positions that are not floats, or that bypass the standard transform, are passed as null,
    // which counts as reaching the whole target.
    Emu3DTargetBeforeDraw(StandardTransform(false) && position.type == 0 ? &positions : nullptr);
    const EmuArray& tex = im.arrays[EMU_ARRAY_TEXCOORD];
    const EmuArray& colour = im.arrays[EMU_ARRAY_COLOUR];
    const EmuArray& normal = im.arrays[EMU_ARRAY_NORMAL];
    if (Count(tex) >= 1) {
        gEmu.flags = tex.components == 4 ? gEmu.flags | EMU_TEXCOORD_PROJECTIVE : gEmu.flags & ~EMU_TEXCOORD_PROJECTIVE;
        gEmu.flags = tex.type != 0 ? gEmu.flags | EMU_TEXCOORD_FIXED : gEmu.flags & ~EMU_TEXCOORD_FIXED;
    } else {
        gEmu.flags &= ~EMU_TEXCOORD_PROJECTIVE;
    }
    gEmu.flags |= EMU_NO_VERTEX_COLOUR;
    if (Count(colour) >= 1) {
        gEmu.stateFlags |= EMU_S_VERTEX_COLOURS;
        gEmu.flags &= ~EMU_NO_VERTEX_COLOUR;
    } else {
        gEmu.stateFlags &= ~EMU_S_VERTEX_COLOURS;
    }
    gEmu.flags &= ~(EMU_NORMAL_UBYTE | EMU_SKIN3 | EMU_SKIN4);
    bool hasNormals = Count(normal) >= 1;
    if (hasNormals && normal.type == 2)
        gEmu.flags |= EMU_NORMAL_UBYTE;
    bool usable = selectProgram ? EmuSelectProgram(hasNormals) : EmuCurrentProgram() != nullptr;
    // Cleared before the early return, so that a batch without a program still ends and later
    // colour calls set the current colour instead of adding vertices' colours.
    gEmu.stateFlags &= ~EMU_S_IN_BATCH;
    if (!usable)
        return;

    RqVertexAttrib description[kRqAttribCount];
    std::memset(description, 0, sizeof(description));
    static const uint32_t kAttribute[4] = {0, 1, 2, 3};
    uint32_t offset = 0;
    for (uint32_t i = 0; i < 4; i++) {
        const EmuArray& a = im.arrays[i];
        if (Count(a) == 0)
            continue;
        RqVertexAttrib& e = description[kAttribute[i]];
        e.enabled = 1;
        // Byte data is normalised, so a colour byte of 255 reaches the program as 1.0; floats pass
        // unchanged.
        e.normalized = (a.type == 1 || a.type == 2) ? 1 : 0;
        e.components = a.components;
        e.stride = a.stride;
        e.offset = offset;
        e.type = a.type;
        // The arrays are not interleaved. Three positions of 12 bytes take 0 to 35, so the next
        // array that is not empty starts at offset 36.
        offset += RoundUp(a.length, 4);
    }
    uint32_t total = offset;
    if (!FitsQueue(total))
        return;
    gRenderQueue->Reserve(static_cast<size_t>(total) + 71);
    RqSetClientVertexData(nullptr, total, FillImmediate, nullptr);
    RqSetVertexDescription(description);
    RqDrawNonIndexed(EmuCurrentProgram(), EmuPrimitiveCode(im.mode), 0, Count(im.arrays[EMU_ARRAY_POSITION]));
}

// ---- Meshes ----

void ReleaseGroup(EmuMeshGroup* group);

// Clears each pointer after the delete, so the sweep over the whole pool in ReleaseGroup can pass
// slots that were already deleted on low-end devices.
void DeletePoolBuffers(EmuBufferPool* pool, uint32_t slot)
{
    if (pool->indexBuffers[slot]) {
        RqIndexBufferDelete(pool->indexBuffers[slot]);
        pool->indexBuffers[slot] = nullptr;
    }
    if (pool->vertexBuffers[slot]) {
        RqVertexBufferDelete(pool->vertexBuffers[slot]);
        pool->vertexBuffers[slot] = nullptr;
    }
}

// Takes the next buffer pair, starting a new pool when none is open. The group comes back with
// refs 0, and the caller must count its first mesh. Returns null when memory runs out.
EmuMeshGroup* OpenGroup()
{
    if (!g_openPool) {
        g_openPool = static_cast<EmuBufferPool*>(GameCalloc(1, sizeof(EmuBufferPool)));
        if (!g_openPool)
            return nullptr;
        for (uint32_t i = 0; i < 16; i++) {
            g_openPool->indexBuffers[i] = RqIndexBufferCreate(nullptr, 0);
            g_openPool->vertexBuffers[i] = RqVertexBufferCreate(nullptr, 0);
        }
    }
    auto* group = static_cast<EmuMeshGroup*>(GameCalloc(1, sizeof(EmuMeshGroup)));
    if (!group)
        return nullptr;
    EmuBufferPool* pool = g_openPool;
    group->pool = pool;
    group->slot = pool->vertexHandedOut;
    group->vertexBuffer = pool->vertexBuffers[pool->vertexHandedOut++];
    group->indexBuffer = pool->indexBuffers[pool->indexHandedOut++];
    if (pool->vertexHandedOut >= 16 || pool->indexHandedOut >= 16)
        g_openPool = nullptr; // closed to new groups
    return group;
}

// Packs the waiting meshes into one vertex and one index block, uploads both and frees the meshes'
// own copies. If the temporary memory cannot be had, nothing changes: the meshes stay linked to
// the group and go on drawing from their own data.
void UploadGroup(EmuMeshGroup* group)
{
    uint32_t vertexTotal = 0, indexTotal = 0;
    for (EmuMesh* m = group->meshes; m; m = m->next) {
        vertexTotal += RoundUp(m->vertexBytes, 16);
        indexTotal += m->indexCount;
    }
    // An even number of 16-bit indices makes the size a multiple of 4 bytes: 5 indices become 6
    // slots, 12 bytes, with the last one zero from GameCalloc.
    uint32_t indexSlots = RoundUp(indexTotal, 2);
    // At least one byte is requested, because an allocation of size zero may return null and would
    // look like a failure.
    auto* vertices = static_cast<uint8_t*>(GameCalloc(1, vertexTotal ? vertexTotal : 1));
    auto* indices = static_cast<uint16_t*>(GameCalloc(1, indexSlots ? indexSlots * 2 : 2));
    if (!vertices || !indices) {
        GameFree(vertices);
        GameFree(indices);
        return;
    }
    // The list runs newest first, so filling from the end puts the meshes in creation order. With
    // A of 20 bytes and then B of 40, the total is 32 + 48 = 80; B is placed at 32 and A at 0.
    uint32_t vertexPos = vertexTotal, indexPos = indexTotal;
    for (EmuMesh* m = group->meshes; m; m = m->next) {
        vertexPos -= RoundUp(m->vertexBytes, 16);
        if (m->vertexBytes)
            std::memcpy(vertices + vertexPos, m->vertexData, m->vertexBytes);
        for (RqVertexAttrib& a : m->attributes) {
            if (a.stride == 0)
                a.stride = m->stride;
            // Moving the attribute offsets to the mesh's place in the shared buffer lets its
            // indices stay relative to its own first vertex.
            a.offset += vertexPos;
        }
        indexPos -= m->indexCount;
        if (m->indexCount)
            std::memcpy(indices + indexPos, m->indexData, static_cast<size_t>(m->indexCount) * 2);
        m->indexOffset = indexPos * 2;
        // The reference held through batchGroup passes to group, so the count does not change.
        m->group = group;
        m->batchGroup = nullptr;
        GameFree(m->indexData);
        GameFree(m->vertexData);
        m->indexData = nullptr;
        m->vertexData = nullptr;
    }
    group->meshes = nullptr;
    RqIndexBufferUpdate(group->indexBuffer, indices, indexSlots * 2);
    RqVertexBufferUpdate(group->vertexBuffer, vertices, vertexTotal);
    GameFree(vertices);
    GameFree(indices);
}

void CloseOpenGroup()
{
    if (!g_openGroup)
        return;
    EmuMeshGroup* group = g_openGroup;
    // Cleared first, so the group takes no further meshes whether or not the upload succeeds.
    g_openGroup = nullptr;
    UploadGroup(group);
}

// Drops one mesh's reference. The last one frees the group, and the last group handed out from a
// pool frees the pool with all its buffers.
void ReleaseGroup(EmuMeshGroup* group)
{
    if (--group->refs > 0)
        return;
    if (group == g_openGroup)
        g_openGroup = nullptr;
    EmuBufferPool* pool = group->pool;
    pool->released++;
    // Low-end devices give the buffer memory back at once; elsewhere the pair waits until the
    // whole pool goes.
    if (gRqCaps.lowEndDevice)
        DeletePoolBuffers(pool, group->slot);
    GameFree(group);
    if (pool->released == pool->vertexHandedOut) {
        for (uint32_t i = 0; i < 16; i++)
            DeletePoolBuffers(pool, i);
        // A pool can empty before all 16 pairs were used, while it is still the open one; the
        // pointer must not outlive it.
        if (pool == g_openPool)
            g_openPool = nullptr;
        GameFree(pool);
    }
}

// Takes a mesh that still waits for upload out of its group. For an uploaded mesh, or one without
// a group, batchGroup is null and nothing happens.
void Unlink(EmuMesh* mesh)
{
    EmuMeshGroup* group = mesh->batchGroup;
    if (!group)
        return;
    for (EmuMesh** link = &group->meshes; *link; link = &(*link)->next) {
        if (*link == mesh) {
            *link = mesh->next;
            break;
        }
    }
    mesh->batchGroup = nullptr;
    mesh->next = nullptr;
    ReleaseGroup(group);
}

// Indices of the description's type in the mesh form: 16-bit, or 32-bit when they do not fit 16 bits.
bool CopyIndices(EmuMesh* mesh, const void* source)
{
    uint32_t count = mesh->indexCount;
    mesh->wideIndices = 0;
    if (!source || count == 0) {
        mesh->indexData = nullptr;
        mesh->indexBytes = 0;
        mesh->indexCount = 0;
        return true;
    }
    if (mesh->indexType == 0x1405) {
        const auto* wide = static_cast<const uint32_t*>(source);
        bool fits = true;
        for (uint32_t i = 0; i < count && fits; i++)
            fits = wide[i] <= 0xFFFF;
        if (!fits) {
            mesh->indexData = GameMalloc(static_cast<size_t>(count) * 4);
            if (!mesh->indexData)
                return false;
            std::memcpy(mesh->indexData, source, static_cast<size_t>(count) * 4);
            mesh->indexBytes = count * 4;
            mesh->wideIndices = 1;
            return true;
        }
    }
    auto* narrow = static_cast<uint16_t*>(GameMalloc(static_cast<size_t>(count) * 2));
    if (!narrow)
        return false;
    for (uint32_t i = 0; i < count; i++) {
        if (mesh->indexType == 0x1405)
            narrow[i] = static_cast<uint16_t>(static_cast<const uint32_t*>(source)[i]);
        else if (mesh->indexType == 0x1401)
            narrow[i] = static_cast<const uint8_t*>(source)[i];
        else
            std::memcpy(&narrow[i], static_cast<const uint8_t*>(source) + i * 2, 2);
    }
    mesh->indexData = narrow;
    mesh->indexBytes = count * 2;
    return true;
}

// Sets the global flags from the enabled attributes: 1 is the texture coordinate, 2 the normal, 3
// the colour, and 4 with 5 the skinning. Each bit is set or cleared on every call, so nothing
// carries over from the mesh drawn before.
void DeriveMeshBits(const EmuMesh* mesh)
{
    const RqVertexAttrib* a = mesh->attributes;
    if (a[1].enabled) {
        gEmu.flags = a[1].components == 4 ? gEmu.flags | EMU_TEXCOORD_PROJECTIVE : gEmu.flags & ~EMU_TEXCOORD_PROJECTIVE;
        gEmu.flags = a[1].type == 3 ? gEmu.flags | EMU_TEXCOORD_FIXED : gEmu.flags & ~EMU_TEXCOORD_FIXED;
    } else {
        gEmu.flags &= ~(EMU_TEXCOORD_PROJECTIVE | EMU_TEXCOORD_FIXED);
    }
    gEmu.flags = (a[2].enabled && a[2].type == 2) ? gEmu.flags | EMU_NORMAL_UBYTE : gEmu.flags & ~EMU_NORMAL_UBYTE;
    if (a[3].enabled) {
        gEmu.stateFlags |= EMU_S_VERTEX_COLOURS;
        gEmu.flags &= ~EMU_NO_VERTEX_COLOUR;
    } else {
        gEmu.stateFlags &= ~EMU_S_VERTEX_COLOURS;
        gEmu.flags |= EMU_NO_VERTEX_COLOUR;
    }
    gEmu.flags &= ~(EMU_SKIN3 | EMU_SKIN4);
    if (a[4].enabled && a[5].enabled)
        gEmu.flags |= a[4].components == 4 ? EMU_SKIN4 : EMU_SKIN3;
}

// The primitives of a draw of 32-bit indices as a list, in groups small enough for the queue, drawn from gathered
// vertices: the way to draw them when the driver has no 32-bit indices.
void DrawWideSplit(const EmuMesh* vm, const uint32_t* idx, uint32_t count, uint32_t primitive)
{
    const bool lines = primitive == RQ_LINES || primitive == RQ_LINE_STRIP;
    const uint32_t per = lines ? 2 : 3;
    const uint32_t stride = vm->stride;
    if (stride == 0)
        return;
    // Whole primitives within 64 KB: with a stride of 32 and triangles, 65536 / 32 = 2048 vertices
    // are cut to 2046. A very large stride still gets room for one primitive.
    uint32_t perChunk = (65536 / stride) / per * per;
    if (perChunk < per)
        perChunk = per;
    auto* gathered = static_cast<uint8_t*>(GameMalloc(static_cast<size_t>(perChunk) * stride));
    if (!gathered)
        return;
    uint32_t filled = 0;
    auto flush = [&]() {
        if (!filled)
            return;
        RqSetClientVertexData(gathered, filled * stride);
        RqSetVertexDescription(vm->attributes);
        RqDrawNonIndexed(EmuCurrentProgram(), lines ? RQ_LINES : RQ_TRIANGLES, 0, filled);
        filled = 0;
    };
    auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
        const uint32_t corners[3] = {idx[a], idx[b], lines ? 0 : idx[c]};
        // The test against vertexCount comes first, so corners[i] + 1 cannot wrap for an index of
        // 0xFFFFFFFF.
        for (uint32_t i = 0; i < per; i++)
            if (corners[i] >= vm->vertexCount || static_cast<uint64_t>(corners[i] + 1) * stride > vm->vertexBytes)
                return; // an index outside the vertices: that primitive is left out
        for (uint32_t i = 0; i < per; i++)
            std::memcpy(gathered + static_cast<size_t>(filled + i) * stride,
                        static_cast<const uint8_t*>(vm->vertexData) + static_cast<size_t>(corners[i]) * stride, stride);
        filled += per;
        // Flushes as soon as another primitive would not fit, so emit can write without checking
        // the space beforehand.
        if (filled + per > perChunk)
            flush();
    };
    switch (primitive) {
    case RQ_TRIANGLES:
        for (uint32_t i = 0; i + 2 < count; i += 3)
            emit(i, i + 1, i + 2);
        break;
    case RQ_TRIANGLE_STRIP:
        // Every second triangle of a strip has the opposite winding, so its first two corners are
        // swapped: i = 1 gives 2, 1, 3. Without this, face culling would drop half of them.
        for (uint32_t i = 0; i + 2 < count; i++)
            (i & 1) ? emit(i + 1, i, i + 2) : emit(i, i + 1, i + 2);
        break;
    case RQ_TRIANGLE_FAN:
        for (uint32_t i = 1; i + 1 < count; i++)
            emit(0, i, i + 1);
        break;
    case RQ_QUADS:
        // Each quad becomes the triangles 0, 1, 2 and 0, 2, 3; one or more vertices left over at
        // the end are ignored.
        for (uint32_t k = 0; k + 3 < count; k += 4) {
            emit(k, k + 1, k + 2);
            emit(k, k + 2, k + 3);
        }
        break;
    case RQ_LINES:
        for (uint32_t i = 0; i + 1 < count; i += 2)
            emit(i, i + 1, 0);
        break;
    case RQ_LINE_STRIP:
        for (uint32_t i = 0; i + 1 < count; i++)
            emit(i, i + 1, 0);
        break;
    default: break;
    }
    flush();
    GameFree(gathered);
}

void NormaliseStrides(EmuMesh* mesh)
{
    for (RqVertexAttrib& a : mesh->attributes)
        if (a.stride == 0)
            a.stride = mesh->stride;
}

// Draws vm's vertices with im's indices [first, first + count) (im null: non-indexed, all vertices).
void DrawMesh(EmuMesh* vm, EmuMesh* im, uint32_t mode, uint32_t first, uint32_t count)
{
    if (g_batching)
        return;
    NormaliseStrides(vm);
    const uint32_t primitive = EmuPrimitiveCode(mode);
    const bool indexed = im && im->indexCount > 0;
    // Written as a subtraction so that first + count cannot overflow. Of 100 indices, first 90
    // with count 10 passes and count 11 is skipped.
    if (indexed && (first > im->indexCount || count > im->indexCount - first)) {
        OsLogFormat("Emu: index range %u+%u outside %u indices; draw skipped", first, count,
                     im->indexCount);
        return;
    }
    uint32_t vertexBytes = vm->vertexBytes;
    // Bytes beyond the last whole vertex are not sent: 3 vertices of stride 32 send 96 bytes even
    // if the block holds 100.
    if (static_cast<uint64_t>(vm->vertexCount) * vm->stride < vertexBytes)
        vertexBytes = vm->vertexCount * vm->stride;
    {
        const RqVertexAttrib& p = vm->attributes[0];
        const bool skinned = vm->attributes[4].enabled && vm->attributes[5].enabled;
        // The positions can be examined only while the mesh still has its own vertex data, as
        // floats, with the last vertex ending inside the block. An uploaded mesh has none left and
        // so counts as reaching the whole target.
        const bool known = vm->vertexData && p.enabled && p.type == 0 && vm->vertexCount > 0 &&
                           p.offset + static_cast<uint64_t>(vm->vertexCount - 1) * p.stride + p.components * 4 <=
                               vm->vertexBytes;
        const Emu3DTargetPositions positions{static_cast<const uint8_t*>(vm->vertexData) + (known ? p.offset : 0),
                                             vm->vertexCount, p.components, p.stride};
        Emu3DTargetBeforeDraw(known && StandardTransform(skinned) ? &positions : nullptr);
    }
    const bool wide = indexed && im->wideIndices;
    if (wide && !gRqCaps.hasElementIndexUint) {
        DeriveMeshBits(vm);
        if (!EmuSelectProgram(vm->attributes[2].enabled != 0))
            return;
        DrawWideSplit(vm, static_cast<const uint32_t*>(im->indexData) + first, count, primitive);
        return;
    }
    if (vm->group) {
        RqVertexBufferSelect(vm->group->vertexBuffer);
    } else {
        if (!FitsQueue(vertexBytes))
            return;
        RqSetClientVertexData(vm->vertexData, vertexBytes);
    }
    if (indexed) {
        if (im->group) {
            RqIndexBufferSelect(im->group->indexBuffer);
        } else {
            if (!FitsQueue(im->indexBytes))
                return;
            RqSetClientIndexData(im->indexData, im->indexBytes);
        }
    }
    RqSetVertexDescription(vm->attributes);
    DeriveMeshBits(vm);
    if (!EmuSelectProgram(vm->attributes[2].enabled != 0))
        return;
    if (indexed) {
        // A byte offset. Starting at index 6 with 16-bit indices gives 12, plus the mesh's place
        // in the shared index buffer when it has a group.
        uint64_t offset = static_cast<uint64_t>(first) * (wide ? 4 : 2) + (im->group ? im->indexOffset : 0);
        RqDrawIndexed(EmuCurrentProgram(), primitive | (wide ? kRqIndex32 : 0), count, offset);
    } else {
        RqDrawNonIndexed(EmuCurrentProgram(), primitive, 0, vm->vertexCount);
    }
}

} // namespace

// Maps GL primitive modes to the queue's codes. Modes without a case of their own, such as points
// (0) and line loops (2), are drawn as triangles.
uint32_t EmuPrimitiveCode(uint32_t mode)
{
    switch (mode) {
    case 1: return RQ_LINES;
    case 3: return RQ_LINE_STRIP;
    case 5: return RQ_TRIANGLE_STRIP;
    case 6: return RQ_TRIANGLE_FAN;
    case 7: return RQ_QUADS;
    default: return RQ_TRIANGLES;
    }
}

// GL's byte, unsigned byte, short and unsigned short (0x1400 to 0x1403) become 1 to 4. Everything
// else, float (0x1406) included, becomes 0, the code for floats.
int32_t EmuQueueType(uint32_t glType)
{
    return glType >= 0x1400 && glType <= 0x1403 ? static_cast<int32_t>(glType - 0x1400 + 1) : 0;
}

void EmuBegin(uint32_t mode)
{
    EmuImmediate& im = gEmuImmediate;
    if (!im.initialised) {
        std::memset(im.arrays, 0, sizeof(im.arrays));
        im.initialised = 1;
    }
    gEmu.stateFlags |= EMU_S_IN_BATCH;
    // Only the contents are reset; data and capacity stay, so later batches reuse the memory.
    for (EmuArray& a : im.arrays) {
        a.length = 0;
        a.stride = 0;
        a.type = 0;
    }
    im.mode = mode;
}

void EmuVertex2(float x, float y)
{
    const float v[2] = {x, y};
    Append(gEmuImmediate.arrays[EMU_ARRAY_POSITION], v, 2, 8, 0);
}

void EmuVertex3(float x, float y, float z)
{
    const float v[3] = {x, y, z};
    Append(gEmuImmediate.arrays[EMU_ARRAY_POSITION], v, 3, 12, 0);
}

void EmuVertex3v(const float* xyz) { Append(gEmuImmediate.arrays[EMU_ARRAY_POSITION], xyz, 3, 12, 0); }

void EmuTexCoord2(float u, float v)
{
    const float t[2] = {u, v};
    Append(gEmuImmediate.arrays[EMU_ARRAY_TEXCOORD], t, 2, 8, 0);
}

void EmuTexCoord2v(const float* uv) { Append(gEmuImmediate.arrays[EMU_ARRAY_TEXCOORD], uv, 2, 8, 0); }

// Inside a batch the colour belongs to the vertices; outside it becomes the current colour, marked
// as changed only when its bytes differ.
void EmuColour4v(const float* rgba)
{
    if (gEmu.stateFlags & EMU_S_IN_BATCH) {
        Append(gEmuImmediate.arrays[EMU_ARRAY_COLOUR], rgba, 4, 16, 0);
        return;
    }
    if (std::memcmp(gEmu.currentColour, rgba, 16) != 0) {
        std::memcpy(gEmu.currentColour, rgba, 16);
        gEmu.currentColourChanged = 1;
    }
}

void EmuColour4(float r, float g, float b, float a)
{
    const float c[4] = {r, g, b, a};
    EmuColour4v(c);
}

// Inside a batch the four bytes are stored as they are; outside they are scaled to floats, so 255
// gives 1.0.
void EmuColour4ub(const uint8_t* rgba)
{
    if (gEmu.stateFlags & EMU_S_IN_BATCH) {
        Append(gEmuImmediate.arrays[EMU_ARRAY_COLOUR], rgba, 4, 4, 2);
        return;
    }
    const float c[4] = {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
    EmuColour4v(c);
}

void EmuEnd() { DrawImmediate(true); }

void EmuEndWithCurrentProgram() { DrawImmediate(false); }

void EmuReadPixels(uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t, uint32_t, void* destination)
{
    // A scene still waiting in the 3-D target is drawn to the screen first, otherwise the pixels
    // read would lack it.
    if (Emu3DTargetIsPending())
        Emu3DTargetShow();
    RenderQueue* q = gRenderQueue;
    RenderQueue::Flush(q);
    uint64_t bytes = static_cast<uint64_t>(width) * height * 4;
    // Four bytes per pixel whatever format the caller names. A size that does not fit 32 bits is
    // passed as 0 rather than cut short.
    RqAppendReadPixels(x, y, width, height, destination, bytes > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(bytes));
    RenderQueue::Flush(q);
}

void EmuMeshReset() { std::memset(&gEmuMeshCurrent, 0, sizeof(gEmuMeshCurrent)); }

void EmuMeshSetIndices(const void* indices, uint32_t glType, uint32_t count)
{
    EmuMesh& m = gEmuMeshCurrent;
    m.indexData = const_cast<void*>(indices);
    m.indexType = glType;
    m.indexCount = count;
    m.indexBytes = glType == 0x1401 ? count : glType == 0x1405 ? count * 4 : count * 2;
}

// Keeps the pointer without copying, so the memory must stay valid until EmuMeshCreate has copied
// or adopted it.
void EmuMeshSetVertices(void* vertices, uint32_t bytes, uint32_t count, uint32_t stride)
{
    EmuMesh& m = gEmuMeshCurrent;
    m.vertexData = vertices;
    m.vertexBytes = bytes;
    m.vertexCount = count;
    m.stride = stride;
}

// Leaves the attribute's stride alone. After EmuMeshReset it is 0, which later stands for the
// mesh's own stride.
void EmuMeshSetAttribute(uint32_t number, uint32_t components, uint32_t glType, uint32_t normalized, uint32_t offset)
{
    if (number >= kRqAttribCount)
        return;
    RqVertexAttrib& a = gEmuMeshCurrent.attributes[number];
    a.enabled = 1;
    a.normalized = normalized ? 1 : 0;
    a.components = components;
    a.offset = offset;
    a.type = EmuQueueType(glType);
}

// Makes a mesh from the current description. Indices are copied in any case; vertices are copied,
// or taken over with adoptVertices, and then must come from the game allocator because GameFree
// releases them. On failure it returns null and adopted vertices remain the caller's. Without a
// group the mesh is still complete and draws from its own memory.
EmuMesh* EmuMeshCreate(int32_t noGroup, int32_t adoptVertices)
{
    auto* mesh = static_cast<EmuMesh*>(GameMalloc(sizeof(EmuMesh)));
    if (!mesh)
        return nullptr;
    *mesh = gEmuMeshCurrent;
    mesh->ownsData = 1;
    mesh->group = nullptr;
    mesh->next = nullptr;
    mesh->batchGroup = nullptr;
    mesh->indexOffset = 0;
    if (!CopyIndices(mesh, gEmuMeshCurrent.indexData)) {
        GameFree(mesh);
        return nullptr;
    }
    if (!adoptVertices && mesh->vertexData) {
        void* copy = GameMalloc(mesh->vertexBytes ? mesh->vertexBytes : 1);
        if (!copy) {
            GameFree(mesh->indexData);
            GameFree(mesh);
            return nullptr;
        }
        std::memcpy(copy, mesh->vertexData, mesh->vertexBytes);
        mesh->vertexData = copy;
    }
    // Groups hold 16-bit indices, so a mesh with 32-bit ones stays on its own.
    if (noGroup || mesh->wideIndices)
        return mesh;
    if (g_batching) {
        if (!g_openGroup)
            g_openGroup = OpenGroup();
        if (!g_openGroup)
            return mesh;
        mesh->next = g_openGroup->meshes;
        g_openGroup->meshes = mesh;
        mesh->batchGroup = g_openGroup;
        g_openGroup->refs++;
        return mesh;
    }
    // A small batch left open earlier is uploaded now, before this mesh gets a group to itself.
    CloseOpenGroup();
    EmuMeshGroup* group = OpenGroup();
    if (!group)
        return mesh;
    group->meshes = mesh;
    mesh->batchGroup = group;
    group->refs = 1;
    UploadGroup(group);
    return mesh;
}

// Copies the description with its pointers, not the data behind them, so the vertices remain the
// mesh's own.
void* EmuMeshLoad(const EmuMesh* mesh)
{
    gEmuMeshCurrent = *mesh;
    return gEmuMeshCurrent.vertexData;
}

void EmuMeshStore(EmuMesh* mesh) { *mesh = gEmuMeshCurrent; }

void EmuMeshDraw(EmuMesh* mesh, uint32_t mode)
{
    if (mesh)
        DrawMesh(mesh, mesh, mode, 0, mesh->indexCount);
}

void EmuMeshDrawRange(EmuMesh* vertexMesh, EmuMesh* indexMesh, uint32_t mode, uint32_t firstIndex,
                      uint32_t indexCount)
{
    if (vertexMesh)
        DrawMesh(vertexMesh, indexMesh, mode, firstIndex, indexCount);
}

// Draws through a temporary mesh that joins no group, so no buffers are used and the current
// description stays as it was.
void EmuMeshDrawCurrent(uint32_t mode)
{
    if (g_batching)
        return;
    EmuMesh* mesh = EmuMeshCreate(1, 0);
    if (!mesh)
        return;
    DrawMesh(mesh, mesh, mode, 0, mesh->indexCount);
    EmuMeshDestroy(mesh);
}

void EmuMeshDestroy(EmuMesh* mesh)
{
    // A description that owns nothing, such as one just reset, is left untouched.
    if (!mesh || !mesh->ownsData)
        return;
    // Must precede the frees, because the group's list would otherwise keep a pointer to a dead
    // mesh.
    Unlink(mesh);
    GameFree(mesh->indexData);
    GameFree(mesh->vertexData);
    if (mesh->group)
        ReleaseGroup(mesh->group);
    GameFree(mesh);
}

// Null also for a mesh that still waits in the open group, since group is set at upload.
EmuMeshGroup* EmuMeshGetGroup(const EmuMesh* mesh) { return mesh ? mesh->group : nullptr; }

// Turning batching off uploads the open group once it is large enough. Meshes of 1500 vertex bytes
// and 300 indices count 1504 + 600 = 2104 each: seven make 14728 and stay open, eight make 16832
// and are uploaded. Meshes left waiting can be drawn meanwhile from their own memory.
void EmuSetMeshBatching(int32_t on)
{
    g_batching = on ? 1 : 0;
    if (on || !g_openGroup)
        return;
    uint32_t bytes = 0;
    for (EmuMesh* m = g_openGroup->meshes; m; m = m->next)
        bytes += RoundUp(m->vertexBytes, 16) + m->indexCount * 2;
    if (bytes > kGroupUploadThreshold)
        CloseOpenGroup();
}

int32_t EmuIsMeshBatching() { return g_batching; }
