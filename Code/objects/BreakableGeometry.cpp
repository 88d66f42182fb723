/*
 * Attaches optional breakable data to a geometry through a plugin slot, and reads and writes that
 * data as a chunk of the geometry's stream. RegisterPlugin reserves room for one pointer and keeps
 * its byte offset, which Of later uses to find the data. The construct and destruct callbacks
 * empty the slot and free what it owns, while StreamRead builds the data with Allocate and stores
 * it only once it has been checked. StreamSize and StreamWrite describe the same layout that
 * StreamRead expects, so a change to one has to be made in the others.
 */
#include "Code/objects/BreakableGeometry.h"

#include <cstring>
#include <new>
#include <vector>

#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgStream.h"
#include "Code/scene/SgTexture.h"

// The stream code copies vertices and lighting as raw blocks of 12 bytes per vector, so padding in
// CVec3 would break the layout.
static_assert(sizeof(CVec3) == 12);

namespace {

// The slot lies at a byte offset inside the geometry; the offset must be the one the plugin
// registration handed out.
CBreakableGeometry*& BreakableSlot(void* geometry, int32_t at)
{
    return *reinterpret_cast<CBreakableGeometry**>(static_cast<uint8_t*>(geometry) + at);
}

CBreakableGeometry* BreakableSlotValue(const void* geometry, int32_t at)
{
    return *reinterpret_cast<CBreakableGeometry* const*>(static_cast<const uint8_t*>(geometry) + at);
}

// Rounds up to a multiple of 8, so that each array in the shared block starts aligned, the texture
// pointers included: 13 becomes 16, and 16 stays 16.
size_t BreakableAlign8(size_t n) { return (n + 7) & ~size_t{7}; }

// Bytes of the stream's layout after the present word.
uint32_t BreakableBodySize(uint32_t vertices, uint32_t triangles, uint32_t materials)
{
    // A vertex takes 12 + 8 + 4 bytes, a triangle 6 + 2, and a material two names plus 12 bytes of
    // lighting. With 4 vertices, 2 triangles and 1 material that is 96 + 16 + 76 = 188 bytes after
    // the header. Even counts of 65535 stay far below the uint32_t limit.
    return CBreakableGeometry::kHeaderSize + vertices * 24 + triangles * 8 + materials * 76;
}

// Copied with memcpy because the position in the chunk need not be aligned for the type. The bytes
// are taken in the machine's own order.
uint16_t BreakableU16At(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t BreakableU32At(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void BreakablePutU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void BreakablePutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

} // namespace

int32_t CBreakableGeometry::RegisterPlugin()
{
    offset = SgGeometryRegisterPlugin(static_cast<int32_t>(sizeof(void*)), kPluginId, PluginConstruct, PluginDestruct,
                                      nullptr);
    if (offset == -1)
        return 0;
    if (SgGeometryRegisterPluginStream(kPluginId, StreamRead, StreamWrite, StreamSize) == -1) {
        // Undoes the stored offset so that Of answers null when the stream callbacks could not be
        // registered.
        offset = -1;
        return 0;
    }
    return 1;
}

void* CBreakableGeometry::PluginConstruct(void* object, int32_t at, int32_t)
{
    // The slot must start as null, because the destructor and Of take any other value for a
    // pointer to live data.
    BreakableSlot(object, at) = nullptr;
    return object;
}

void* CBreakableGeometry::PluginDestruct(void* object, int32_t at, int32_t)
{
    CBreakableGeometry*& data = BreakableSlot(object, at);
    Free(data);
    data = nullptr;
    return object;
}

// Puts the object and its nine arrays into one zeroed block, so one deletion releases them
// together. Returns null when a count does not fit its uint16_t field or memory runs out.
CBreakableGeometry* CBreakableGeometry::Allocate(uint32_t vertexCount, uint32_t triangleCount, uint32_t materialCount)
{
    if (vertexCount > 0xFFFF || triangleCount > 0xFFFF || materialCount > 0xFFFF)
        return nullptr;
    // These are the sizes of the parts, not their positions. The order must match the calls to
    // next below, which hand the parts out one after another.
    const size_t at[] = {
        BreakableAlign8(sizeof(CBreakableGeometry)),
        BreakableAlign8(sizeof(CVec3) * vertexCount),
        BreakableAlign8(sizeof(TexCoord) * vertexCount),
        BreakableAlign8(sizeof(Colour) * vertexCount),
        BreakableAlign8(sizeof(uint16_t) * 3 * triangleCount),
        BreakableAlign8(sizeof(uint16_t) * triangleCount),
        BreakableAlign8(sizeof(SgTexture*) * materialCount),
        BreakableAlign8(size_t{kNameSize} * materialCount),
        BreakableAlign8(size_t{kNameSize} * materialCount),
        BreakableAlign8(sizeof(CVec3) * materialCount),
    };
    size_t total = 0;
    for (size_t part : at)
        total += part;
    // The trailing parentheses zero the block, so the texture pointers start as null and Free can
    // be called before a texture has been loaded.
    auto* block = new (std::nothrow) uint8_t[total]();
    if (!block)
        return nullptr;
    auto* data = new (block) CBreakableGeometry;
    uint8_t* p = block + at[0];
    auto next = [&p](size_t size) {
        uint8_t* here = p;
        p += size;
        return here;
    };
    data->vertexCount = static_cast<uint16_t>(vertexCount);
    data->triangleCount = static_cast<uint16_t>(triangleCount);
    data->materialCount = static_cast<uint16_t>(materialCount);
    data->vertices = reinterpret_cast<CVec3*>(next(at[1]));
    data->texCoords = reinterpret_cast<TexCoord*>(next(at[2]));
    data->colours = reinterpret_cast<Colour*>(next(at[3]));
    data->triangles = reinterpret_cast<uint16_t(*)[3]>(next(at[4]));
    data->triangleMaterials = reinterpret_cast<uint16_t*>(next(at[5]));
    data->textures = reinterpret_cast<SgTexture**>(next(at[6]));
    data->textureNames = reinterpret_cast<char(*)[kNameSize]>(next(at[7]));
    data->maskNames = reinterpret_cast<char(*)[kNameSize]>(next(at[8]));
    data->materialLighting = reinterpret_cast<CVec3*>(next(at[9]));
    return data;
}

// Accepts null. The textures are released first, while the arrays still exist; the object was
// built in place inside a byte array, so it is destroyed explicitly and the block is deleted as
// bytes.
void CBreakableGeometry::Free(CBreakableGeometry* data)
{
    if (!data)
        return;
    for (uint16_t i = 0; i < data->materialCount; ++i)
        if (data->textures[i])
            SgTextureDestroy(data->textures[i]);
    data->~CBreakableGeometry();
    delete[] reinterpret_cast<uint8_t*>(data);
}

// The chunk's length bounds every count, and every index must name a vertex or material that exists; data that
// breaks either is refused (the geometry is left without breakable data) and the chunk is passed over.
SgStream* CBreakableGeometry::StreamRead(SgStream* stream, int32_t length, void* object, int32_t at, int32_t)
{
    BreakableSlot(object, at) = nullptr;
    // Too short for the present word: the bytes are skipped and the geometry stays without data.
    // Null is returned only when the skip fails.
    if (length < 4)
        return length <= 0 || SgStreamSkip(stream, static_cast<uint32_t>(length)) ? stream : nullptr;
    std::vector<uint8_t> body(static_cast<size_t>(length));
    // Taking the whole chunk at once leaves the stream at its end, so the later refusals can
    // simply return the stream and loading goes on.
    if (SgStreamRead(stream, body.data(), static_cast<uint32_t>(length)) != static_cast<uint32_t>(length))
        return nullptr;
    // A present word of 0 is what StreamWrite stores for a geometry without breakable data.
    if (BreakableU32At(body.data()) == 0 || body.size() < 4 + kHeaderSize)
        return stream;
    const uint8_t* h = body.data() + 4;
    const uint32_t v = BreakableU16At(h + 4), t = BreakableU16At(h + 20), m = BreakableU16At(h + 32);
    // Checked before allocating, so the copies below stay inside the chunk. Surplus bytes at the
    // end are tolerated.
    if (4 + BreakableBodySize(v, t, m) > body.size())
        return stream;
    CBreakableGeometry* data = Allocate(v, t, m);
    if (!data)
        return stream;
    data->probeFromBoxCentre = BreakableU32At(h);
    const uint8_t* p = h + kHeaderSize;
    // The arrays are packed without gaps in the chunk but padded to 8 bytes in memory, so they are
    // copied one at a time.
    auto take = [&p](void* out, size_t size) {
        std::memcpy(out, p, size);
        p += size;
    };
    take(data->vertices, size_t{12} * v);
    take(data->texCoords, size_t{8} * v);
    take(data->colours, size_t{4} * v);
    take(data->triangles, size_t{6} * t);
    take(data->triangleMaterials, size_t{2} * t);
    take(data->textureNames, size_t{kNameSize} * m);
    take(data->maskNames, size_t{kNameSize} * m);
    take(data->materialLighting, size_t{12} * m);
    bool valid = true;
    for (uint32_t i = 0; i < t && valid; ++i) {
        // With no materials this fails for the first triangle, so triangles always need at least
        // one material.
        valid = data->triangleMaterials[i] < m;
        for (uint16_t corner : data->triangles[i])
            valid = valid && corner < v;
    }
    if (!valid) {
        // No texture has been loaded yet, so this only gives the block back.
        Free(data);
        return stream;
    }
    for (uint32_t i = 0; i < m; ++i) {
        // A name from the chunk may fill its field completely; the last byte is overwritten so
        // that it always ends.
        data->textureNames[i][kNameSize - 1] = '\0';
        data->maskNames[i][kNameSize - 1] = '\0';
        // An empty mask name is passed on as null.
        const char* mask = data->maskNames[i][0] != '\0' ? data->maskNames[i] : nullptr;
        data->textures[i] = SgTextureRead(data->textureNames[i], mask);
    }
    // Stored last, so the geometry never points to data that was refused.
    BreakableSlot(object, at) = data;
    return stream;
}

SgStream* CBreakableGeometry::StreamWrite(SgStream* stream, int32_t, const void* object, int32_t at, int32_t)
{
    const CBreakableGeometry* data = BreakableSlotValue(object, at);
    // Zero-filled, so header bytes that are not set below are written as 0. Without data the body
    // is just the four-byte present word, also 0.
    std::vector<uint8_t> body(static_cast<size_t>(StreamSize(object, at, 0)), 0);
    if (data) {
        const uint32_t v = data->vertexCount, t = data->triangleCount, m = data->materialCount;
        BreakablePutU32(body.data(), 1);
        uint8_t* h = body.data() + 4;
        BreakablePutU32(h, data->probeFromBoxCentre);
        BreakablePutU16(h + 4, data->vertexCount);
        BreakablePutU16(h + 20, data->triangleCount);
        BreakablePutU16(h + 32, data->materialCount);
        uint8_t* p = h + kHeaderSize;
        auto put = [&p](const void* in, size_t size) {
            if (size)
                std::memcpy(p, in, size);
            p += size;
        };
        put(data->vertices, size_t{12} * v);
        put(data->texCoords, size_t{8} * v);
        put(data->colours, size_t{4} * v);
        put(data->triangles, size_t{6} * t);
        put(data->triangleMaterials, size_t{2} * t);
        put(data->textureNames, size_t{kNameSize} * m);
        put(data->maskNames, size_t{kNameSize} * m);
        put(data->materialLighting, size_t{12} * m);
    }
    return SgStreamWrite(stream, body.data(), static_cast<uint32_t>(body.size()));
}

// Must equal what StreamWrite produces, as it also sizes that function's buffer; the 4 is the
// present word.
int32_t CBreakableGeometry::StreamSize(const void* object, int32_t at, int32_t)
{
    const CBreakableGeometry* data = BreakableSlotValue(object, at);
    if (!data)
        return 4;
    return static_cast<int32_t>(4 + BreakableBodySize(data->vertexCount, data->triangleCount, data->materialCount));
}

// Null for a null geometry, before a successful registration, or when the geometry carries no
// breakable data. The geometry keeps ownership of the result.
CBreakableGeometry* CBreakableGeometry::Of(const SgGeometry* geometry)
{
    if (!geometry || offset < 0)
        return nullptr;
    return BreakableSlotValue(geometry, offset);
}
