/*
 * Streams the vertex data of geometries flagged native. A chunk holds an item count, six 32-bit
 * fields per item, then the interleaved vertices. Reading checks the items against the chunk
 * length, loads the vertices as one block, adjusts their colours by the read marks, describes the
 * block to the emulation and stores the resulting mesh as the geometry's draw object. Writing goes
 * the other way from the geometry's plain arrays. The writer and the size query both take their
 * layout from WriterItems, so the two agree. The read marks are shared state and must be set
 * before the read they are meant for.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Code/render/EmuDraw.h"
#include "Code/render/GameAlloc.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/GlInstancing.h"
#include "Code/render/RenderQueue.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgMesh.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgStream.h"

// Native geometry data (geometry plug-in 0x510): interleaved vertices ready for the emulation, described by one item
// per attribute.

namespace {

constexpr uint32_t kAttributeCount = 7;
// The largest coordinate a signed short can hold at 512 steps per unit: 32767 / 512.
constexpr float kShortTexLimit = 63.998047f;

// Both marks keep their value from one read to the next until GlNativeSetReadMarks changes them;
// the reader doesn't clear them.
int32_t s_brighterNight = 0;
int32_t s_opaque = 0;

// These codes are what the stream stores; GlTypeOf turns them into GL enums for the emulation.
enum : uint32_t { TYPE_FLOAT = 0, TYPE_BYTE, TYPE_UBYTE, TYPE_SHORT, TYPE_USHORT };

// An unknown code becomes GL_FLOAT. ComponentBytes likewise counts 4 bytes for it, so the size
// checked by the reader is the size of the type given to the emulation.
uint32_t GlTypeOf(uint32_t code)
{
    static const uint32_t table[5] = {0x1406, 0x1400, 0x1401, 0x1402, 0x1403};
    return code < 5 ? table[code] : 0x1406;
}

uint32_t ComponentBytes(uint32_t code)
{
    switch (code) {
    case TYPE_BYTE:
    case TYPE_UBYTE: return 1;
    case TYPE_SHORT:
    case TYPE_USHORT: return 2;
    default: return 4;
    }
}

// In the stream an item is these six values in this order, 24 bytes. The offset counts bytes from
// the start of the vertex, and the stride is repeated in each item.
struct Item {
    uint32_t attribute, type, normalized, components, stride, offset;
};

// Assembles the value lowest byte first, whatever the host's byte order. The top byte is cast
// before the shift so it can't run into the sign bit of an int. On a short read the output is left
// untouched.
bool ReadU32(SgStream* stream, uint32_t* out)
{
    uint8_t b[4];
    if (SgStreamRead(stream, b, 4) != 4)
        return false;
    *out = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int32_t i = 0; i < 4; i++)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The skin of a geometry, when the skin plug-in is registered at all.
const SgSkin* SkinOf(const SgGeometry* g)
{
    return SgGeometryGetPluginOffset(SG_PLUGIN_SKIN) >= 0 ? SgSkinGeometryGetSkin(g) : nullptr;
}

// Needs the flag as well as the data. Attribute 6 is added only when this holds, which is why
// BuildNative can use the night colours without a null test.
bool HasColour2(const SgGeometry* g)
{
    const NightColourData* night = GetNightColours(g);
    return (g->flags & kGeometryNightColours) && night && night->night;
}

// The items the writer produces for a geometry, in order.
std::vector<Item> WriterItems(const SgGeometry* g, bool* wideWeights)
{
    std::vector<Item> items;
    uint32_t offset = 0;
    // Each item starts where the previous one ended, so the order of the calls is the vertex
    // layout. With short texture coordinates, normals and both colours, the offsets are 0, 12, 16,
    // 20 and 24 and the stride is 28.
    auto add = [&](uint32_t attribute, uint32_t type, uint32_t normalized, uint32_t components, uint32_t bytes) {
        items.push_back({attribute, type, normalized, components, 0, offset});
        offset += bytes;
    };
    add(0, TYPE_FLOAT, 0, 3, 12);
    if (g->numTexCoordSets > 0 && g->texCoords[0]) {
        bool big = false;
        // An item has one type for the whole geometry, so a single coordinate above the limit
        // moves the set to floats, at 8 bytes per vertex instead of 4.
        for (int32_t v = 0; v < g->numVertices && !big; v++)
            big = g->texCoords[0][v].u > kShortTexLimit || g->texCoords[0][v].v > kShortTexLimit;
        if (big)
            add(1, TYPE_FLOAT, 0, 2, 8);
        else
            add(1, TYPE_SHORT, 0, 2, 4);
    }
    // Three bytes are used but four reserved, which keeps the items after it on 4-byte offsets.
    if ((g->flags & SG_GEOMETRY_NORMALS) && g->morphTargets && g->morphTargets[0].normals)
        add(2, TYPE_BYTE, 1, 3, 4);
    if ((g->flags & SG_GEOMETRY_PRELIT) && g->preLitLum)
        add(3, TYPE_UBYTE, 1, 4, 4);
    if (HasColour2(g))
        add(6, TYPE_UBYTE, 1, 4, 4);
    *wideWeights = false;
    if (const SgSkin* skin = SkinOf(g)) {
        if (skin->vertexWeights && skin->vertexBoneIndices) {
            *wideWeights = SgSkinNeedsWideWeights(skin, g->numVertices);
            if (*wideWeights)
                add(4, TYPE_USHORT, 1, 4, 8);
            else
                add(4, TYPE_UBYTE, 1, 4, 4);
            add(5, TYPE_UBYTE, 0, 4, 4);
        }
    }
    // The stride is known only once the last item is in, so it is filled in afterwards.
    for (Item& item : items)
        item.stride = offset;
    return items;
}

} // namespace

// Rounds positive values: 0.5 gives 64 (63.5 + 0.5), and 1.0 gives 127. The scale is 127 for
// positive values and 128 for negative ones, the two ends of a signed byte.
int8_t GlPackNormal(float c)
{
    if (c >= 0)
        return static_cast<int8_t>(std::min(std::trunc(c * 127 + 0.5f), 127.0f));
    if (c < -1.0f)
        return -128;
    const float v = std::trunc(c * 128 + 0.5f);
    return static_cast<int8_t>(std::max(v, -128.0f));
}

// Truncates toward zero at 512 steps per unit, so 1.5 becomes 768; results outside the short range
// stick to its ends.
int16_t GlPackTexCoord(float c)
{
    const float v = std::trunc(c * 512);
    return static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

// The sum is made as an int, so it saturates instead of wrapping: 250 + 12 gives 255.
uint8_t GlBrighten(uint8_t value, int32_t amount) { return static_cast<uint8_t>(std::min(value + amount, 255)); }

void GlNativeSetReadMarks(int32_t brighterNight, int32_t opaque)
{
    s_brighterNight = brighterNight;
    s_opaque = opaque;
}

void GlNativeGetReadMarks(int32_t* brighterNight, int32_t* opaque)
{
    *brighterNight = s_brighterNight;
    *opaque = s_opaque;
}

// The draw object is taken for an emulation mesh only under the native flag.
EmuMesh* GlGeometryNativeMesh(const SgGeometry* geometry)
{
    return (geometry->flags & SG_GEOMETRY_NATIVE) ? static_cast<EmuMesh*>(geometry->drawObject) : nullptr;
}

SgStream* GlNativeGeometryRead(SgStream* stream, int32_t length, void* object, int32_t, int32_t)
{
    auto* g = static_cast<SgGeometry*>(object);
    if (length < 0)
        return nullptr;
    if (!(g->flags & SG_GEOMETRY_NATIVE))
        return length == 0 ? stream : SgStreamSkip(stream, static_cast<uint32_t>(length));
    // The layout has one texture coordinate attribute, so the geometry is cut to one set and its
    // flags are changed to match.
    if (g->numTexCoordSets > 1) {
        g->numTexCoordSets = 1;
        g->flags = (g->flags | SG_GEOMETRY_TEXTURED) & ~SG_GEOMETRY_TEXTURED2;
    }
    EmuMeshReset();
    uint32_t count = 0;
    // The count is limited first, which keeps 24 * count small (168 at most) and lets the later
    // subtraction from the length stay non-negative.
    if (!ReadU32(stream, &count) || count > kAttributeCount || 4u + 24u * count > static_cast<uint32_t>(length))
        return nullptr;
    Item items[kAttributeCount];
    bool seen[kAttributeCount] = {};
    uint32_t stride = 0;
    int32_t colourOffset = -1;
    int32_t colour2Offset = -1;
    for (uint32_t i = 0; i < count; i++) {
        Item& it = items[i];
        uint32_t* fields[6] = {&it.attribute, &it.type, &it.normalized, &it.components, &it.stride, &it.offset};
        for (uint32_t* f : fields) {
            if (!ReadU32(stream, f))
                return nullptr;
        }
        // Every number from the file is checked before it indexes the layout or the vertex.
        if (it.attribute >= kAttributeCount || seen[it.attribute] || it.components < 1 || it.components > 4)
            return nullptr;
        if (i == 0)
            stride = it.stride;
        const uint32_t bytes = it.components * ComponentBytes(it.type);
        // All items must share one non-zero stride. The offset is compared before the subtraction,
        // which would otherwise wrap. With stride 16 and offset 12, an item of 4 bytes fits and
        // one of 8 is refused.
        if (it.stride != stride || stride == 0 || it.offset > stride || bytes > stride - it.offset)
            return nullptr;
        seen[it.attribute] = true;
        // The colour steps below touch up to byte offset + 3, so a shorter item leaves the offset
        // at -1 and is passed over.
        if (it.attribute == 3)
            colourOffset = (bytes >= 4) ? static_cast<int32_t>(it.offset) : -1;
        if (it.attribute == 6)
            colour2Offset = (bytes >= 4) ? static_cast<int32_t>(it.offset) : -1;
    }
    if (g->numVertices < 0)
        return nullptr;
    // The product is taken in 64 bits so a large vertex count can't wrap past the check. Once it
    // fits the length, the 32-bit casts below lose nothing.
    const uint64_t vertexBytes = static_cast<uint64_t>(g->numVertices) * stride;
    if (vertexBytes > static_cast<uint64_t>(length) - 4u - 24u * count)
        return nullptr;
    // An empty geometry still asks for one byte, so null here means only a failed allocation.
    auto* block = static_cast<uint8_t*>(GameMalloc(vertexBytes ? vertexBytes : 1));
    if (!block)
        return nullptr;
    if (SgStreamRead(stream, block, static_cast<uint32_t>(vertexBytes)) != vertexBytes) {
        GameFree(block);
        return nullptr;
    }
    for (int32_t v = 0; v < g->numVertices; v++) {
        uint8_t* vertex = block + static_cast<size_t>(v) * stride;
        if (s_brighterNight && colour2Offset >= 0) {
            uint8_t* c = vertex + colour2Offset;
            c[0] = GlBrighten(c[0], 12);
            c[1] = GlBrighten(c[1], 12);
            c[2] = GlBrighten(c[2], 16);
        }
        // Alpha is forced to 255 only when the vertex has both colours.
        if (s_opaque && colourOffset >= 0 && colour2Offset >= 0) {
            vertex[colourOffset + 3] = 255;
            vertex[colour2Offset + 3] = 255;
        }
    }
    for (uint32_t i = 0; i < count; i++)
        EmuMeshSetAttribute(items[i].attribute, items[i].components, GlTypeOf(items[i].type), items[i].normalized,
                            items[i].offset);
    EmuMeshSetVertices(block, static_cast<uint32_t>(vertexBytes), static_cast<uint32_t>(g->numVertices), stride);
    // Grouped meshes upload through the queue; without one the mesh stays client-side.
    EmuMesh* mesh = EmuMeshCreate(gRenderQueue ? 0 : 1, 1);
    if (!mesh) {
        GameFree(block);
        return nullptr;
    }
    // The old draw object goes only after the new mesh exists, so a failed read leaves it in
    // place.
    SgMeshReleaseDrawObject(g->drawObject);
    g->drawObject = mesh;
    return stream;
}

namespace {

// Appends the count, the items and then the vertices to the buffer. Any change to what is appended
// must also be made in GlNativeGeometryGetSize.
bool BuildNative(const SgGeometry* g, std::vector<uint8_t>& out)
{
    bool wide = false;
    const std::vector<Item> items = WriterItems(g, &wide);
    const uint32_t stride = items.empty() ? 0 : items[0].stride;
    PutU32(out, static_cast<uint32_t>(items.size()));
    for (const Item& it : items) {
        for (uint32_t f : {it.attribute, it.type, it.normalized, it.components, it.stride, it.offset})
            PutU32(out, f);
    }
    const size_t base = out.size();
    // The vertices start out zeroed, so bytes no attribute fills have a fixed value.
    out.resize(base + static_cast<size_t>(g->numVertices) * stride, 0);
    // When set, red, green and blue of both colours go up by 18 (100 becomes 118) while alpha is
    // kept.
    const bool raise = (g->flags & kGeometryNightColours) && (g->flags & SG_GEOMETRY_PRELIT);
    const NightColourData* night = GetNightColours(g);
    const SgSkin* skin = SkinOf(g);
    for (int32_t v = 0; v < g->numVertices; v++) {
        uint8_t* vertex = out.data() + base + static_cast<size_t>(v) * stride;
        for (const Item& it : items) {
            uint8_t* at = vertex + it.offset;
            switch (it.attribute) {
            case 0: {
                const SgV3d p = g->morphTargets && g->morphTargets[0].vertices ? g->morphTargets[0].vertices[v]
                                                                               : SgV3d{0, 0, 0};
                memcpy(at, &p, 12);
                break;
            }
            case 1: {
                const SgTexCoords& t = g->texCoords[0][v];
                if (it.type == TYPE_FLOAT) {
                    memcpy(at, &t, 8);
                } else {
                    const int16_t s[2] = {GlPackTexCoord(t.u), GlPackTexCoord(t.v)};
                    memcpy(at, s, 4);
                }
                break;
            }
            case 2: {
                const SgV3d& n = g->morphTargets[0].normals[v];
                at[0] = static_cast<uint8_t>(GlPackNormal(n.x));
                at[1] = static_cast<uint8_t>(GlPackNormal(n.y));
                at[2] = static_cast<uint8_t>(GlPackNormal(n.z));
                at[3] = 0;
                break;
            }
            case 3:
            case 6: {
                const uint8_t* c = it.attribute == 3 ? &g->preLitLum[v].red : night->night + 4 * v;
                memcpy(at, c, 4);
                if (raise) {
                    for (int32_t k = 0; k < 3; k++)
                        at[k] = GlBrighten(at[k], 18);
                }
                break;
            }
            case 4:
                if (wide) {
                    uint16_t w[4];
                    SgSkinPackWideWeights(skin->vertexWeights[v], w);
                    memcpy(at, w, 8);
                } else {
                    SgSkinPackByteWeights(skin->vertexWeights[v], at);
                }
                break;
            // The four bone indices are packed in one word, lowest byte first: 0x04030201 is
            // stored as 1, 2, 3, 4.
            case 5: {
                const uint32_t b = skin->vertexBoneIndices[v];
                for (int32_t k = 0; k < 4; k++)
                    at[k] = static_cast<uint8_t>(b >> (8 * k));
                break;
            }
            default: break;
            }
        }
    }
    return true;
}

} // namespace

// A geometry without the native flag writes nothing and hands the stream back, matching the size
// of 0 reported for it.
SgStream* GlNativeGeometryWrite(SgStream* stream, int32_t, const void* object, int32_t, int32_t)
{
    const auto* g = static_cast<const SgGeometry*>(object);
    if (!(g->flags & SG_GEOMETRY_NATIVE))
        return stream;
    std::vector<uint8_t> bytes;
    BuildNative(g, bytes);
    return SgStreamWrite(stream, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

int32_t GlNativeGeometryGetSize(const void* object, int32_t, int32_t)
{
    const auto* g = static_cast<const SgGeometry*>(object);
    if (!(g->flags & SG_GEOMETRY_NATIVE))
        return 0;
    bool wide = false;
    const std::vector<Item> items = WriterItems(g, &wide);
    const uint32_t stride = items.empty() ? 0 : items[0].stride;
    // Five items with stride 28 and 100 vertices make 4 + 120 + 2800 = 2924 bytes, the same count
    // BuildNative produces.
    return static_cast<int32_t>(4 + 24 * items.size() + static_cast<uint32_t>(g->numVertices) * stride);
}
