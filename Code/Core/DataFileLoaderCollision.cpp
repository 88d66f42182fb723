/*
 * Decodes collision chunks with four possible tags into collision shapes. LoadCollisionBuffer
 * makes shapes on a file's first read and records each model's id in the file's range;
 * LoadCollisionChunks refills shapes later and searches that range. A third route takes chunks
 * embedded in a clump stream and gives them to the model set beforehand in g_pluginModel. All
 * three end in ReadByVersion, which picks the older parser with separate arrays or ReadColVersion
 * with its single block. Both clear the shape first and drop its data again when the body is
 * refused.
 */
#include "Code/Core/DataFileLoader.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Code/Core/NameKey.h"
#include "Code/render/ProcSurfaceManager.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgStream.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/LevelCache.h"
#include "OS/OsByteReader.h"
#include "OS/OsLog.h"

namespace {

// Stops at the first component that does not read, so a failed vector may be partly filled.
bool ReadVec(OsByteReader& r, CVec3& v) { return r.F32(v.x) && r.F32(v.y) && r.F32(v.z); }

// Array offsets in version 1-3 headers count from chunk byte 4, i.e. offset X is body byte X - 28.
constexpr uint64_t OFFSET_BASE = 28;

// For example, offset 104 under a 76-byte header gives body byte 76, the first one after the
// header.
struct ArrayRef {
    uint64_t offset; // file offset, 0 = absent
    size_t bodyPos;  // body byte where the array starts
};

// An array of `count` records of `size` bytes must lie in the body after the header.
bool LocateArray(uint64_t offset, uint64_t count, uint64_t size, size_t headerLen, size_t bodyLen, ArrayRef& out)
{
    // An absent array passes whatever its count; the caller decides whether a count without an
    // array is acceptable.
    out.offset = offset;
    out.bodyPos = 0;
    if (offset == 0)
        return true;
    if (offset < OFFSET_BASE + headerLen)
        return false;
    uint64_t pos = offset - OFFSET_BASE;
    // The position is checked first so that bodyLen - pos cannot wrap. The product is 64-bit, so a
    // large count cannot wrap it either.
    if (pos > bodyLen || count * size > bodyLen - pos)
        return false;
    out.bodyPos = static_cast<size_t>(pos);
    return true;
}

// Widens 8-byte file faces into triangles and answers the highest index used + 1 (1 without faces).
CCollisionTriangle* WidenFaces(std::span<const uint8_t> body, size_t pos, uint32_t count, uint32_t& vertexCount)
{
    // Null comes back both for no faces and for a failed allocation. The callers ask only with a
    // count above zero, so to them null means failure.
    vertexCount = 1;
    if (count == 0)
        return nullptr;
    CCollisionTriangle* tris = static_cast<CCollisionTriangle*>(std::malloc(sizeof(CCollisionTriangle) * count));
    if (!tris)
        return nullptr;
    // The reads go unchecked because LocateArray has already proved that count records of 8 bytes
    // lie in the body.
    OsByteReader r(body, pos);
    uint32_t highest = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint16_t a = 0, b = 0, c = 0;
        uint8_t surface = 0, lighting = 0;
        r.U16(a); r.U16(b); r.U16(c); r.U8(surface); r.U8(lighting);
        tris[i].a = a; tris[i].b = b; tris[i].c = c;
        tris[i].surface = surface;
        tris[i].lighting = lighting;
        if (a > highest) highest = a;
        if (b > highest) highest = b;
        if (c > highest) highest = c;
    }
    // The file stores no vertex count, so the faces supply it: indices 0, 1, 2 and 2, 3, 7 give 8.
    // The result can reach 65536, one more than 16 bits hold.
    vertexCount = highest + 1;
    return tris;
}

// Vertices are three signed 16-bit numbers in 1/128 units: 192 becomes 1.5, and the reach is -256
// to just under 256. The caller must have located count * 6 bytes.
CVec3* ScaleVertices(std::span<const uint8_t> body, size_t pos, uint32_t count)
{
    CVec3* verts = static_cast<CVec3*>(std::malloc(sizeof(CVec3) * count));
    if (!verts)
        return nullptr;
    OsByteReader r(body, pos);
    const float scale = 1.0f / 128.0f;
    for (uint32_t i = 0; i < count; i++) {
        int16_t x = 0, y = 0, z = 0;
        r.S16(x); r.S16(y); r.S16(z);
        verts[i] = CVec3(x * scale, y * scale, z * scale);
    }
    return verts;
}

// Takes 40 bytes, radius first, and sets the bounds only when all of them have read. The later
// versions put the box first.
bool ReadBoundsV0(OsByteReader& r, CCollisionShape& shape)
{
    float radius;
    CVec3 centre, mn, mx;
    if (!r.F32(radius) || !ReadVec(r, centre) || !ReadVec(r, mn) || !ReadVec(r, mx))
        return false;
    shape.sphere.Set(centre, radius);
    shape.box.Set(mn, mx);
    return true;
}

// Version 0: counts are 32-bit in the file, 16-bit signed in the shape.
bool ParseColl(OsByteReader& r, CCollisionShapeData& d)
{
    // Every section follows one pattern: read the count, check that the records fit, then allocate
    // and fill. The check before the loop is what lets the reads inside it go unchecked. On
    // failure the arrays made so far stay in d for the caller to remove.
    uint32_t n;
    if (!r.U32(n) || n > 0x7FFF || !r.Has(uint64_t(n) * 20))
        return false;
    d.numSpheres = static_cast<int16_t>(n);
    if (n > 0) {
        d.spheres = static_cast<CCollisionSphere*>(std::malloc(sizeof(CCollisionSphere) * n));
        if (!d.spheres) return false;
        for (uint32_t i = 0; i < n; i++) {
            CCollisionSphere& s = d.spheres[i];
            uint8_t surface = 0, piece = 0, unused = 0, lighting = 0;
            r.F32(s.radius); ReadVec(r, s.centre);
            r.U8(surface); r.U8(piece); r.U8(unused); r.U8(lighting);
            s.surface = surface; s.piece = piece; s.lighting = lighting; s.unused = 0;
        }
    }

    // Lines are skipped; the count's low byte, taken as signed, says how many.
    if (!r.U32(n))
        return false;
    // A count of 0x102 skips 2 lines, or 48 bytes; a low byte of 0x80 or more is negative and
    // skips nothing.
    int8_t lines = static_cast<int8_t>(n & 0xFF);
    if (lines > 0 && !r.Skip(uint64_t(lines) * 24))
        return false;

    if (!r.U32(n) || n > 0x7FFF || !r.Has(uint64_t(n) * 28))
        return false;
    d.numBoxes = static_cast<int16_t>(n);
    if (n > 0) {
        d.boxes = static_cast<CCollisionBox*>(std::malloc(sizeof(CCollisionBox) * n));
        if (!d.boxes) return false;
        for (uint32_t i = 0; i < n; i++) {
            CCollisionBox& b = d.boxes[i];
            uint8_t surface = 0, piece = 0, unused = 0, lighting = 0;
            // The memory comes from malloc, so the box is constructed in place before its members
            // are assigned.
            new (&b.box) CBoundingBox();
            ReadVec(r, b.box.min); ReadVec(r, b.box.max);
            r.U8(surface); r.U8(piece); r.U8(unused); r.U8(lighting);
            b.surface = surface; b.piece = piece; b.lighting = lighting; b.unused = 0;
        }
    }

    uint32_t numVertices;
    // This count is not kept in the shape data. The index test in the triangle loop below relies
    // on it, and with no vertices any triangle is refused.
    if (!r.U32(numVertices) || !r.Has(uint64_t(numVertices) * 12))
        return false;
    if (numVertices > 0) {
        d.vertices = static_cast<CVec3*>(std::malloc(sizeof(CVec3) * numVertices));
        if (!d.vertices) return false;
        for (uint32_t i = 0; i < numVertices; i++)
            ReadVec(r, d.vertices[i]);
    }

    if (!r.U32(n) || n > 0x7FFF || !r.Has(uint64_t(n) * 16))
        return false;
    d.numTriangles = static_cast<int16_t>(n);
    if (n > 0) {
        d.triangles = static_cast<CCollisionTriangle*>(std::malloc(sizeof(CCollisionTriangle) * n));
        if (!d.triangles) return false;
        for (uint32_t i = 0; i < n; i++) {
            CCollisionTriangle& t = d.triangles[i];
            uint8_t surface = 0, unused = 0, lighting = 0;
            r.U32(t.a); r.U32(t.b); r.U32(t.c);
            r.U8(surface); r.U8(unused); r.U8(unused); r.U8(lighting);
            t.surface = surface; t.lighting = lighting;
            if (t.a >= numVertices || t.b >= numVertices || t.c >= numVertices)
                return false;
        }
    }
    return true;
}

constexpr uint32_t HEADER_FLAG_HAS_COLLISION = 1u << 1;
constexpr uint32_t HEADER_FLAG_FACE_GROUPS = 1u << 3;

// Reads the header, locates the arrays, copies the body into one block, then decodes into it.
// Triangles and vertices change size when decoded, so they get allocations of their own. A refusal
// after the bounds are set leaves them in the shape, without data.
bool ReadColVersion(std::span<const uint8_t> body, CCollisionShape& shape, int version)
{
    shape.RemoveData();
    // Cleared after RemoveData, so the old data is freed while the flags describing it still
    // stand.
    shape.flags = static_cast<uint8_t>(shape.flags & ~(COLSHAPE_NOT_EMPTY | COLSHAPE_ONE_BLOCK | COLSHAPE_SEPARATE_MESH));

    // The shared fields take 52 bytes. Six 32-bit offsets make 76, and version 2 adds a shadow
    // count and two offsets for 88. Version 3 has 64-bit offsets, hence its longer header.
    const size_t headerLen = version == 1 ? 76 : version == 2 ? 88 : 136;
    OsByteReader r(body);
    CVec3 mn, mx, centre;
    float radius;
    uint16_t numSpheres, numBoxes, numFaces;
    uint8_t numLines, unused;
    uint32_t headerFlags;
    if (body.size() < headerLen || !ReadVec(r, mn) || !ReadVec(r, mx) || !ReadVec(r, centre) || !r.F32(radius) ||
        !r.U16(numSpheres) || !r.U16(numBoxes) || !r.U16(numFaces) || !r.U8(numLines) || !r.U8(unused) ||
        !r.U32(headerFlags))
        return false;
    shape.box.Set(mn, mx);
    shape.sphere.Set(centre, radius);
    // Kept aside until the body is accepted, so a refused shape is not marked as having collision.
    const uint8_t notEmpty = (headerFlags & HEADER_FLAG_HAS_COLLISION) ? COLSHAPE_NOT_EMPTY : 0;
    // A bare header is valid: the shape gets its bounds and no data record.
    if (body.size() == headerLen) {
        shape.flags |= notEmpty;
        return true;
    }

    // Index 0 is spheres, 1 boxes, 2 lines, 3 vertices and 4 faces.
    uint64_t off[6] = {};
    uint32_t numShadowFaces = 0;
    uint64_t offShadowVertices = 0, offShadowFaces = 0;
    if (version == 3) {
        // Steps from body byte 52 to 56, where the 64-bit offsets begin; the skip after the shadow
        // count does the same from 108 to 112.
        r.Skip(4);
        for (uint64_t& o : off) r.U64(o);
        r.U32(numShadowFaces);
        r.Skip(4);
        r.U64(offShadowVertices);
        r.U64(offShadowFaces);
    } else {
        for (uint64_t& o : off) {
            uint32_t v = 0;
            r.U32(v);
            o = v;
        }
        if (version == 2) {
            uint32_t sv = 0, sf = 0;
            r.U32(numShadowFaces); r.U32(sv); r.U32(sf);
            offShadowVertices = sv;
            offShadowFaces = sf;
        }
    }
    // Counts above 32767 do not fit the shape's signed 16-bit fields.
    if (numSpheres > 0x7FFF || numBoxes > 0x7FFF || numFaces > 0x7FFF || numShadowFaces > 0x7FFFFFFF)
        return false;

    // Vertices are not located with the others, because their number is known only after the faces
    // have been widened.
    ArrayRef spheres, boxes, lines, vertices, faces, shadowVertices, shadowFaces;
    const size_t bodyLen = body.size();
    if (!LocateArray(off[0], numSpheres, 20, headerLen, bodyLen, spheres) ||
        !LocateArray(off[1], numBoxes, 28, headerLen, bodyLen, boxes) ||
        !LocateArray(off[2], numLines, 32, headerLen, bodyLen, lines) ||
        !LocateArray(off[4], numFaces, 8, headerLen, bodyLen, faces) ||
        !LocateArray(offShadowFaces, numShadowFaces, 8, headerLen, bodyLen, shadowFaces))
        return false;
    // A count without its array, or an array the shape reads in place at a misaligned address, is a lying file.
    if ((numSpheres && !spheres.offset) || (numBoxes && !boxes.offset) || (numLines && !lines.offset) ||
        (numFaces && !faces.offset))
        return false;
    // One test covers three offsets: a low bit set in any of them survives the OR, and an absent
    // array adds none. Offsets count from 28, and 28 plus any of the header lengths is a multiple
    // of 4, so an aligned offset gives an aligned place in the block.
    if ((spheres.offset | boxes.offset | lines.offset) & 3)
        return false;

    // Record at the front, the body after the header behind it: body byte b lives at block + recordSize + b - headerLen.
    const size_t recordSize = (sizeof(CCollisionShapeData) + 7) & ~size_t(7);
    const size_t tail = bodyLen - headerLen;
    unsigned char* block = static_cast<unsigned char*>(std::malloc(recordSize + tail));
    if (!block)
        return false;
    std::memcpy(block + recordSize, body.data() + headerLen, tail);
    // Needs a position at or past the header, which LocateArray guarantees. With a 76-byte header,
    // body byte 96 lies 20 bytes into the copied tail.
    auto at = [&](size_t bodyPos) { return block + recordSize + (bodyPos - headerLen); };

    CCollisionShapeData* d = new (block) CCollisionShapeData();
    // From here the shape owns the block, so a failure must go through the cleanup at the end
    // rather than return directly.
    shape.data = d;
    shape.flags |= COLSHAPE_ONE_BLOCK | COLSHAPE_SEPARATE_MESH;
    d->numSpheres = static_cast<int16_t>(numSpheres);
    d->numBoxes = static_cast<int16_t>(numBoxes);
    d->numTriangles = static_cast<int16_t>(numFaces);
    d->numLines = numLines;
    if (headerFlags & HEADER_FLAG_FACE_GROUPS)
        d->dataFlags |= COLDATA_FACE_GROUPS;

    // Spheres, boxes and lines are used in place; they are decoded field by field onto their own bytes.
    if (spheres.offset) {
        d->spheres = reinterpret_cast<CCollisionSphere*>(at(spheres.bodyPos));
        // Decodes from the untouched body, not from the block, so writing a record cannot disturb
        // one still to be read.
        OsByteReader sr(body, spheres.bodyPos);
        for (uint32_t i = 0; i < numSpheres; i++) {
            CCollisionSphere s;
            // Centre comes before radius here and lighting is the third byte; in version 0 the
            // radius leads and lighting is the fourth.
            ReadVec(sr, s.centre); sr.F32(s.radius);
            sr.U8(s.surface); sr.U8(s.piece); sr.U8(s.lighting); sr.U8(s.unused);
            std::memcpy(&d->spheres[i], &s, sizeof(s));
        }
    }
    if (boxes.offset) {
        d->boxes = reinterpret_cast<CCollisionBox*>(at(boxes.bodyPos));
        OsByteReader br(body, boxes.bodyPos);
        for (uint32_t i = 0; i < numBoxes; i++) {
            CCollisionBox b;
            ReadVec(br, b.box.min); ReadVec(br, b.box.max);
            br.U8(b.surface); br.U8(b.piece); br.U8(b.lighting); br.U8(b.unused);
            std::memcpy(&d->boxes[i], &b, sizeof(b));
        }
    }
    if (lines.offset) {
        d->lines = at(lines.bodyPos);
        OsByteReader lr(body, lines.bodyPos);
        for (uint32_t i = 0; i < numLines; i++) {
            CCollisionLine l;
            // The two padding floats are read too, to keep the reader in step with 32-byte
            // records.
            ReadVec(lr, l.start); lr.F32(l.pad0); ReadVec(lr, l.end); lr.F32(l.pad1);
            std::memcpy(static_cast<CCollisionLine*>(d->lines) + i, &l, sizeof(l));
        }
    }

    // Later failures are gathered in this flag, so that they all reach the one cleanup below.
    bool ok = true;
    if (faces.offset) {
        uint32_t vertexCount = 1;
        if (numFaces) {
            d->triangles = WidenFaces(body, faces.bodyPos, numFaces, vertexCount);
            ok = d->triangles != nullptr;
        }
        if (ok && (headerFlags & HEADER_FLAG_FACE_GROUPS)) {
            // The group count lies just before the faces, the groups before it, group 0 last.
            ok = faces.bodyPos >= headerLen + 4;
            if (ok) {
                OsByteReader gr(body, faces.bodyPos - 4);
                uint32_t groups = 0;
                gr.U32(groups);
                // With faces at body byte 200 the count is at 196, group 0 at 168 and group 1 at
                // 140.
                size_t countPos = faces.bodyPos - 4;
                // Bounds the group count by the bytes between the header and the count, before any
                // group is read.
                ok = uint64_t(groups) * 28 <= countPos - headerLen;
                for (uint32_t g = 0; ok && g < groups; g++) {
                    // The first and last face numbers are the final 4 bytes of a 28-byte group.
                    OsByteReader one(body, countPos - 28 * (g + 1) + 24);
                    int16_t first = 0, last = 0;
                    one.S16(first);
                    one.S16(last);
                    // Refuses groups that name faces outside the triangle array; last is
                    // inclusive, so it must stay below numFaces.
                    if (first < 0 || last >= static_cast<int32_t>(numFaces))
                        ok = false;
                }
                // The stored pointer leads to the count, and the groups are reached backwards from
                // it.
                if (ok)
                    d->faceGroups = reinterpret_cast<uint32_t*>(at(countPos));
            }
        }
        if (ok && off[3] == 0 && numFaces)
            ok = false; // faces without vertices
        if (ok && off[3] != 0) {
            // As the count is the highest index plus one, a fit here also proves that every face
            // index is in range.
            ok = LocateArray(off[3], vertexCount, 6, headerLen, bodyLen, vertices);
            if (ok)
                ok = (d->vertices = ScaleVertices(body, vertices.bodyPos, vertexCount)) != nullptr;
        }
    } else if (off[3] != 0) {
        // Without faces there is nothing to derive a count from, so a single vertex is read.
        ok = LocateArray(off[3], 1, 6, headerLen, bodyLen, vertices);
        if (ok)
            ok = (d->vertices = ScaleVertices(body, vertices.bodyPos, 1)) != nullptr;
    }
    // Face groups are read in place through a u32 pointer.
    if (ok && d->faceGroups && (reinterpret_cast<uintptr_t>(d->faceGroups) & 3))
        ok = false;

    if (ok && version >= 2) {
        d->numShadowTriangles = static_cast<int32_t>(numShadowFaces);
        uint32_t shadowVertexCount = 1;
        // Shadow faces use the same 8-byte records and the same way of deriving the vertex count
        // as the main mesh.
        if (shadowFaces.offset && numShadowFaces) {
            d->shadowTriangles = WidenFaces(body, shadowFaces.bodyPos, numShadowFaces, shadowVertexCount);
            ok = d->shadowTriangles != nullptr;
        }
        if (ok && offShadowVertices) {
            ok = LocateArray(offShadowVertices, shadowVertexCount, 6, headerLen, bodyLen, shadowVertices);
            if (ok)
                ok = (d->shadowVertices = ScaleVertices(body, shadowVertices.bodyPos, shadowVertexCount)) != nullptr;
        }
        // The flag and the vertex count are set only when faces and both offsets are present, so
        // vertices alone do not make a shadow mesh.
        if (ok && numShadowFaces > 0 && offShadowVertices && offShadowFaces) {
            d->dataFlags |= COLDATA_SHADOW_MESH;
            d->numShadowVertices = static_cast<int32_t>(shadowVertexCount);
        }
    }
    if (!ok) {
        // Frees the block and whatever separate arrays were made; the box and sphere stay.
        shape.RemoveData();
        shape.flags = static_cast<uint8_t>(shape.flags & ~(COLSHAPE_NOT_EMPTY | COLSHAPE_ONE_BLOCK | COLSHAPE_SEPARATE_MESH));
        return false;
    }
    shape.flags |= notEmpty;
    return true;
}

// The number is one less than the tag's digit, so "COL4" is 3; "COLL" is 0 and an unknown tag is
// -1.
int TagVersion(const uint8_t* tag)
{
    if (std::memcmp(tag, "COLL", 4) == 0) return 0;
    if (std::memcmp(tag, "COL2", 4) == 0) return 1;
    if (std::memcmp(tag, "COL3", 4) == 0) return 2;
    if (std::memcmp(tag, "COL4", 4) == 0) return 3;
    return -1;
}

bool ReadByVersion(int version, std::span<const uint8_t> body, CCollisionShape& shape)
{
    switch (version) {
    case 0: return CDataFileLoader::ReadCollisionColl(body, shape);
    case 1: return CDataFileLoader::ReadCollisionCol2(body, shape);
    case 2: return CDataFileLoader::ReadCollisionCol3(body, shape);
    case 3: return CDataFileLoader::ReadCollisionCol4(body, shape);
    default: return false;
    }
}

// The model that receives embedded collision, borrowed; null while chunks are to be passed over.
CModelDef* g_pluginModel = nullptr;

} // namespace

bool CDataFileLoader::ReadCollisionColl(std::span<const uint8_t> body, CCollisionShape& shape)
{
    shape.RemoveData();
    shape.flags = static_cast<uint8_t>(shape.flags & ~(COLSHAPE_NOT_EMPTY | COLSHAPE_ONE_BLOCK | COLSHAPE_SEPARATE_MESH));
    OsByteReader r(body);
    if (!ReadBoundsV0(r, shape))
        return false;
    shape.CreateEmptyData();
    // A failed parse may leave half-filled arrays with their counts already set, so the whole data
    // record is dropped.
    if (!ParseColl(r, *shape.data)) {
        shape.RemoveData();
        return false;
    }
    const CCollisionShapeData& d = *shape.data;
    // Version 0 has no header flag for this, so the counts decide; a shape with bounds alone stays
    // unmarked.
    if (d.numSpheres > 0 || d.numBoxes > 0 || d.numTriangles > 0)
        shape.flags |= COLSHAPE_NOT_EMPTY;
    return true;
}

bool CDataFileLoader::ReadCollisionCol2(std::span<const uint8_t> body, CCollisionShape& shape)
{
    return ReadColVersion(body, shape, 1);
}

bool CDataFileLoader::ReadCollisionCol3(std::span<const uint8_t> body, CCollisionShape& shape)
{
    return ReadColVersion(body, shape, 2);
}

bool CDataFileLoader::ReadCollisionCol4(std::span<const uint8_t> body, CCollisionShape& shape)
{
    return ReadColVersion(body, shape, 3);
}

bool CDataFileLoader::ReadCollisionChunk(std::span<const uint8_t> chunk, CCollisionShape& shape)
{
    if (chunk.size() < COLLISION_CHUNK_HEADER_SIZE)
        return false;
    int version = TagVersion(chunk.data());
    uint32_t size = OsReadLE32(chunk.data() + 4);
    // The size counts from byte 8, so it includes the remaining 24 header bytes. A size of 100
    // means a 108-byte chunk with a 76-byte body. The sum is 64-bit, so a huge size cannot wrap
    // past the test.
    if (version < 0 || size < 24 || uint64_t(size) + 8 > chunk.size())
        return false;
    return ReadByVersion(version, chunk.subspan(COLLISION_CHUNK_HEADER_SIZE, size - 24), shape);
}

// Refills shapes in place, so a model keeps the same shape object across loads. It stops at the
// first refused chunk; models handled before that keep what they got.
bool CDataFileLoader::LoadCollisionChunks(const uint8_t* buffer, uint32_t length, int32_t slot)
{
    CModelDef* candidate = nullptr;
    const CCollisionFileSlot* fileSlot = CCollisionFiles::GetSlot(slot);
    size_t pos = 0;
    // The size test below keeps pos within length, so this subtraction cannot wrap. Eight bytes or
    // fewer left over end the walk as success.
    while (length - pos > 8) {
        const uint8_t* chunk = buffer + pos;
        int version = TagVersion(chunk);
        if (version < 0)
            return true;
        uint32_t size = OsReadLE32(chunk + 4);
        if (size < 24 || uint64_t(size) + 8 > length - pos)
            return false;

        // One byte more than the 22 copied, so a name that fills its field is still terminated.
        char name[23] = {};
        std::memcpy(name, chunk + 8, 22);
        // Little-endian: bytes 0x10 0x27 give 10000.
        uint16_t modelId = static_cast<uint16_t>(chunk[30] | chunk[31] << 8);
        uint32_t key = NameKeyUpperCase(name);
        if (modelId < COLLISION_NO_MODEL_ID)
            candidate = CModelDefStore::Get(modelId);
        // The id is just a hint and the name key decides. With no usable id, the previous chunk's
        // model is tried first, then the file's own range, both ends included.
        if ((!candidate || candidate->nameKey != key)) {
            candidate = nullptr;
            if (fileSlot) {
                for (int32_t id = fileSlot->firstModel; id <= fileSlot->lastModel; id++) {
                    CModelDef* def = CModelDefStore::Get(id);
                    if (def && def->nameKey == key) {
                        candidate = def;
                        break;
                    }
                }
            }
        }

        if (candidate && (candidate->flags & CModelDef::FLAG_OWNS_COLLISION)) {
            if (!candidate->colShape) {
                CCollisionShape* shape = new CCollisionShape;
                if (!shape)
                    return false;
                candidate->SetCollision(shape, true);
            }
            CCollisionShape* shape = candidate->colShape;
            if (!ReadByVersion(version, std::span<const uint8_t>(chunk + COLLISION_CHUNK_HEADER_SIZE, size - 24), *shape))
                return false;
            shape->slot = static_cast<uint8_t>(slot);
            // Done after the read, when the shape already holds its new data.
            if (candidate->GetModelType() == MODEL_TYPE_ATOMIC)
                MarkProceduralSurfaceModel(candidate);
        }
        pos += 8 + uint64_t(size);
    }
    return true;
}

bool CDataFileLoader::LoadCollisionBuffer(const uint8_t* buffer, uint32_t length, int32_t slot, bool onlyUnbound)
{
    if (!buffer)
        return true;
    // Told once, on this first read; the file's later loads meet the same bytes.
    const char* fileName = CCollisionFiles::GetSlotName(slot);
    size_t pos = 0;
    int32_t chunks = 0;
    // Unlike LoadCollisionChunks, a refused shape does not end this walk; the next chunk is still
    // tried.
    while (length - pos > 8) {
        const uint8_t* chunk = buffer + pos;
        const int version = TagVersion(chunk);
        if (version < 0) {
            // After at least one good chunk an unknown tag is taken as the normal end and is not
            // logged.
            if (chunks == 0)
                OsLogFormat("collision file %s: no collision chunk at its start; its models have no collision",
                            fileName);
            break;
        }
        const uint32_t size = OsReadLE32(chunk + 4);
        if (size < 24 || uint64_t(size) + 8 > length - pos) {
            OsLogFormat("collision file %s: chunk %d has a size of %u bytes, past the file; the rest is not read",
                        fileName, chunks + 1, size);
            break;
        }
        ++chunks;
        char name[23] = {};
        std::memcpy(name, chunk + 8, 22);
        const uint16_t modelId = static_cast<uint16_t>(chunk[30] | chunk[31] << 8);
        int32_t id = -1;
        CModelDef* def = nullptr;
        if (modelId < COLLISION_NO_MODEL_ID) {
            def = CModelDefStore::Get(modelId);
            id = modelId;
        }
        // Looks through the whole store by name, because the file's model range is still being
        // built by these very calls.
        if (!def || def->nameKey != NameKeyUpperCase(name))
            def = CModelDefStore::FindByName(name, &id);
        if (def) {
            // Done for every model found, even one that takes no shape here, so that later loads
            // can find it in the range.
            CCollisionFiles::ExtendModelRange(slot, id);
            if ((def->flags & CModelDef::FLAG_OWNS_COLLISION) && !(onlyUnbound && def->colShape)) {
                CCollisionShape* shape = new CCollisionShape;   // null when the shape pool is full
                // The new shape is read in full before the model is touched, so a refused chunk
                // does not cost it an earlier shape.
                if (shape && ReadByVersion(version, std::span<const uint8_t>(chunk + COLLISION_CHUNK_HEADER_SIZE, size - 24), *shape)) {
                    shape->slot = static_cast<uint8_t>(slot);
                    // The model's earlier shape is released, not leaked.
                    def->ReleaseCollision();
                    def->SetCollision(shape, true);
                    // Comes last, once the shape has its data and its slot.
                    CLevelCache::RecordShape(id, *shape);
                } else {
                    // A null shape means that none was free, which is not the file's doing, so it
                    // is not logged here.
                    if (shape)
                        OsLogFormat("collision file %s: the collision of model %s does not read; it has no collision",
                                    fileName, name);
                    delete shape;
                }
            }
        }
        pos += 8 + uint64_t(size);
    }
    return true;
}

void SetCollisionPluginModel(CModelDef* def)
{
    // Stays in force until the next call; reading a chunk does not clear it.
    g_pluginModel = def;
}

bool CollisionPluginReadChunk(std::span<const uint8_t> chunk)
{
    if (!g_pluginModel)
        return false;
    CCollisionShape* shape = new CCollisionShape;
    if (!shape)
        return false;
    // The shape is attached only after it has read, so a refusal leaves the model as it was.
    if (!CDataFileLoader::ReadCollisionChunk(chunk, *shape)) {
        delete shape;
        return false;
    }
    // Vehicles later copy and change their collision, which the one-block form does not allow.
    shape->SeparateData();
    g_pluginModel->SetCollision(shape, true);
    g_pluginModel->flags |= CModelDef::FLAG_COLLISION_IN_MODEL;
    return true;
}

namespace {
// Larger than any chunk whose 16-bit counts and offsets fit its body.
constexpr int32_t kMaxEmbeddedChunk = 16 * 1024 * 1024;
} // namespace

SgStream* CollisionPluginStreamRead(SgStream* stream, int32_t length, void*, int32_t, int32_t)
{
    // The length is limited before the buffer is allocated, so a damaged length cannot ask for a
    // huge one.
    if (!stream || length < 0 || length > kMaxEmbeddedChunk)
        return nullptr;
    std::vector<uint8_t> chunk(static_cast<size_t>(length));
    if (length > 0 && SgStreamRead(stream, chunk.data(), static_cast<uint32_t>(length)) != static_cast<uint32_t>(length))
        return nullptr;
    // Tested after the bytes are taken, so the stream already stands past the extension when it is
    // skipped.
    if (!g_pluginModel)
        return stream;
    return CollisionPluginReadChunk(chunk) ? stream : nullptr;
}

SgStream* CollisionPluginStreamWrite(SgStream* stream, int32_t, const void*, int32_t, int32_t)
{
    return stream;
}

int32_t CollisionPluginStreamSize(const void*, int32_t, int32_t)
{
    // Goes with the empty write callback: there is nothing to store.
    return -1;
}

int32_t AttachCollisionPlugin()
{
    // Registered with zero bytes per clump, since the shape goes to the model and not to the
    // clump. The stream callbacks are attached to the same id, so this must succeed first.
    if (SgClumpRegisterPlugin(0, COLLISION_PLUGIN_ID, nullptr, nullptr, nullptr) < 0)
        return -1;
    return SgClumpRegisterPluginStream(COLLISION_PLUGIN_ID, CollisionPluginStreamRead, CollisionPluginStreamWrite,
                                       CollisionPluginStreamSize);
}
