// Collision files: the chunk walk of a streamed collision file into the shapes of three models, then each chunk
// read on its own and probed with the line, vertical-line and shape tests that use every index a body holds.
#include <cstdint>
#include <span>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/PlacementMatrix.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Runs the three tests for what they read, not for their answers: the results are dropped, so a
// bad index shows up as a crash or a sanitizer report.
void Probe(CCollisionShape& shape)
{
    // An identity placement, so the line coordinates below are also the shape's own.
    CPlacementMatrix matrix;
    matrix.right = CVec3(1.0f, 0.0f, 0.0f);
    matrix.forward = CVec3(0.0f, 1.0f, 0.0f);
    matrix.up = CVec3(0.0f, 0.0f, 1.0f);
    matrix.position = CVec3(0.0f, 0.0f, 0.0f);
    CCollisionLine line;
    line.Set(CVec3(-50.0f, -40.0f, 30.0f), CVec3(60.0f, 45.0f, -20.0f));
    CCollisionContact contact{};
    float best = 1.0f;
    CCollisionTests::ProcessLineOfSight(line, matrix, shape, contact, best, false, false);
    CCollisionLine down;
    down.Set(CVec3(0.5f, 0.5f, 100.0f), CVec3(0.5f, 0.5f, -100.0f));
    // Reset because the line test above was given the same variable and may have changed it.
    best = 1.0f;
    CCollisionHitTriangle hit{};
    CCollisionTests::ProcessVerticalLine(down, matrix, shape, contact, best, false, &hit);
    CCollisionContact contacts[CCollisionTests::NUM_CONTACT_SLOTS];
    CCollisionContact lineContacts[64];
    float lineValues[64];
    // The shape meets itself at the same placement, so the two sides overlap completely.
    CCollisionTests::ShapeVsShape(matrix, shape, matrix, shape, contacts, lineContacts, lineValues, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kNames[3] = {"alpha", "beta", "gamma"};
    if (!CEntityPools::IsCreated())
        CEntityPools::Create();
    CTrianglePlaneCache::Init();
    CCollisionTests::Init();
    CCollisionFiles::Init();
    const int32_t slot = CCollisionFiles::AddSlot("fuzz_col");
    CAtomicModelDef defs[3];
    for (int i = 0; i < 3; i++) {
        defs[i].nameKey = NameKeyUpperCase(kNames[i]);
        defs[i].flags = CModelDef::FLAG_OWNS_COLLISION;
        // The table gets pointers to locals of this call, so they must be taken out again before
        // it returns.
        CModelDefStore::ms_models[100 + i] = &defs[i];
        CCollisionFiles::ExtendModelRange(slot, 100 + i);
    }
    CDataFileLoader::LoadCollisionBuffer(data, static_cast<uint32_t>(size), slot);
    CDataFileLoader::LoadCollisionChunks(data, static_cast<uint32_t>(size), slot);
    // A model can end up without a shape, for instance when the input is empty.
    for (CAtomicModelDef& def : defs)
        if (def.colShape && def.colShape->data)
            Probe(*def.colShape);

    // Each chunk on its own, as the model's embedded collision reads it.
    size_t at = 0;
    while (size - at >= COLLISION_CHUNK_HEADER_SIZE) {
        // Little-endian length, built bytewise as data + at may be unaligned: 20 01 00 00 gives
        // 288. The top byte is widened before its shift to keep it out of the sign bit.
        const uint32_t length = static_cast<uint32_t>(data[at + 4] | data[at + 5] << 8 | data[at + 6] << 16) |
                                static_cast<uint32_t>(data[at + 7]) << 24;
        // The length leaves out the first 8 bytes. With 100 bytes left, 92 fits and 93 stops the
        // walk; subtracting on this side avoids overflow in length + 8.
        if (length > size - at - 8)
            break;
        CCollisionShape shape;
        if (CDataFileLoader::ReadCollisionChunk(std::span<const uint8_t>(data + at, length + 8), shape) && shape.data)
            Probe(shape);
        // Moves on by at least 8, so even zero lengths end the loop, and never past size.
        at += length + 8;
    }

    for (int i = 0; i < 3; i++)
        CModelDefStore::ms_models[100 + i] = nullptr;
    CCollisionFiles::Shutdown();
    for (CAtomicModelDef& def : defs)
        def.ReleaseCollision();
    CCollisionTests::Shutdown();
    CTrianglePlaneCache::Shutdown();
    return 0;
}
