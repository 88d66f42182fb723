/*
 * Makes breakable meshes for tests and delivers them in two ways. BreakableBody serialises a mesh
 * to the extension's bytes, and ReadBreakableAtomic wraps those in a geometry chunk and reads them
 * back through the scene library, which exercises the loader. BreakableAtomicStandIn skips the
 * loader and fills the run-time arrays directly, redirecting the shared plug-in offset for as long
 * as it lives. Strip supplies a simple mesh for either way.
 */
#include "testkit/BreakableWriter.h"

#include <cstddef>
#include <cstring>

#include "Code/objects/BreakableGeometry.h"
#include "Code/scene/SgStream.h"
#include "testkit/ByteWriter.h"
#include "testkit/ChunkWriter.h"
#include "testkit/ClumpWriter.h"
#include "testkit/SceneWriters.h"

namespace testkit {

// Vertices come in pairs, 2i at y = 0 and 2i + 1 at y = 1, and neighbouring quads share a pair.
// Strip(3, 2) gives 8 vertices and 6 triangles with materials 0, 0, 1, 1, 0, 0. materials must be
// above 0 if there are columns, because of the modulo, and columns may not pass 32767 or the
// 16-bit indices wrap.
BreakableMesh BreakableMesh::Strip(int32_t columns, int32_t materials)
{
    BreakableMesh mesh;
    for (int32_t i = 0; i <= columns; ++i) {
        const auto x = static_cast<float>(i);
        mesh.vertices.push_back({x, 0.0f, 0.0f, x, 0.0f, 100, 100, 100, 255});
        mesh.vertices.push_back({x, 1.0f, 0.0f, x, 1.0f, 100, 100, 100, 255});
    }
    for (int32_t i = 0; i < columns; ++i) {
        const auto a = static_cast<uint16_t>(2 * i), material = static_cast<uint16_t>(i % materials);
        // Both triangles of a quad run counter-clockwise seen from +z; quad 1 gives 2, 4, 3 and 3,
        // 4, 5.
        mesh.triangles.push_back({a, static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 1), material});
        mesh.triangles.push_back(
            {static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3), material});
    }
    for (int32_t i = 0; i < materials; ++i)
        mesh.materials.push_back({"piece" + std::to_string(i), "", {1, 1, 1}});
    return mesh;
}

std::vector<uint8_t> BreakableBody(const BreakableMesh& mesh, int32_t vertexCount, int32_t triangleCount,
                                   int32_t materialCount)
{
    // Any negative count means the mesh's own size. A given count changes only the header and not
    // the arrays, so a test can make the two disagree.
    auto count = [](int32_t given, size_t own) { return static_cast<uint16_t>(given >= 0 ? given : own); };
    ByteWriter w;
    w.U32(1);
    // Within the header the vertex count sits at byte 4, the triangle count at 20 and the material
    // count at 32; the zeros hold these places.
    w.U32(mesh.probeFromBoxCentre).U16(count(vertexCount, mesh.vertices.size())).Zeros(2).Zeros(12);
    w.U16(count(triangleCount, mesh.triangles.size())).Zeros(2).Zeros(8);
    w.U16(count(materialCount, mesh.materials.size())).Zeros(2).Zeros(16);
    // Each attribute is a whole array of its own, not interleaved, so the order of these loops is
    // the format. Strip(3, 2) comes to 4 + 52 + 8 * 24 + 6 * 8 + 2 * 76 = 448 bytes.
    for (const auto& v : mesh.vertices)
        w.F32(v.x).F32(v.y).F32(v.z);
    for (const auto& v : mesh.vertices)
        w.F32(v.u).F32(v.v);
    for (const auto& v : mesh.vertices)
        w.U8(v.r).U8(v.g).U8(v.b).U8(v.a);
    for (const auto& t : mesh.triangles)
        w.U16(t[0]).U16(t[1]).U16(t[2]);
    for (const auto& t : mesh.triangles)
        w.U16(t[3]);
    for (const auto& m : mesh.materials)
        w.FixedString(m.texture, 32);
    for (const auto& m : mesh.materials)
        w.FixedString(m.mask, 32);
    for (const auto& m : mesh.materials)
        w.F32(m.lighting[0]).F32(m.lighting[1]).F32(m.lighting[2]);
    return w.Take();
}

SgAtomic* ReadBreakableAtomic(const BreakableMesh& mesh)
{
    GeometryRecord record = QuadGeometry();
    record.extension = ExtensionEntry(CBreakableGeometry::kPluginId, BreakableBody(mesh));
    ChunkWriter w;
    GeometryChunk(w, record);
    std::vector<uint8_t> bytes = w.Take();
    // The stream is opened on this buffer, so bytes must stay alive and unchanged until the stream
    // is closed.
    SgMemoryArg arg{bytes.data(), static_cast<uint32_t>(bytes.size())};
    SgStream* stream = SgStreamOpen(SG_STREAM_MEMORY, SG_STREAM_READ, &arg);
    if (!stream)
        return nullptr;
    SgGeometry* geometry =
        SgStreamFindChunk(stream, SG_CHUNK_GEOMETRY, nullptr, nullptr) ? SgGeometryStreamRead(stream) : nullptr;
    // Closed before the result is looked at, so a failed read does not leave the stream open.
    SgStreamClose(stream, nullptr);
    if (!geometry)
        return nullptr;
    SgAtomic* atomic = SgAtomicCreate();
    if (atomic)
        SgAtomicSetGeometry(atomic, geometry, 0);
    // Gives up the reference from the read. The returned atomic still needs the geometry and
    // relies on holding its own. If no atomic was made, this releases the geometry and null is
    // returned.
    SgGeometryDestroy(geometry);
    return atomic;
}

BreakableAtomicStandIn::BreakableAtomicStandIn(const BreakableMesh& mesh)
{
    m_savedOffset = CBreakableGeometry::offset;
    CBreakableGeometry::offset = static_cast<int32_t>(offsetof(GeometryWithSlot, slot));
    m_data = CBreakableGeometry::Allocate(static_cast<uint32_t>(mesh.vertices.size()),
                                          static_cast<uint32_t>(mesh.triangles.size()),
                                          static_cast<uint32_t>(mesh.materials.size()));
    m_data->probeFromBoxCentre = mesh.probeFromBoxCentre;
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const auto& v = mesh.vertices[i];
        m_data->vertices[i] = CVec3(v.x, v.y, v.z);
        m_data->texCoords[i] = {v.u, v.v};
        m_data->colours[i] = {v.r, v.g, v.b, v.a};
    }
    for (size_t i = 0; i < mesh.triangles.size(); ++i) {
        // Each triangle must have four entries: three vertex indices and then the material.
        for (size_t k = 0; k < 3; ++k)
            m_data->triangles[i][k] = mesh.triangles[i][k];
        m_data->triangleMaterials[i] = mesh.triangles[i][3];
    }
    for (size_t i = 0; i < mesh.materials.size(); ++i) {
        const auto& m = mesh.materials[i];
        // Copies at most kNameSize - 1 characters and fills the rest of that span with zeros; the
        // last byte keeps what Allocate left there.
        std::strncpy(m_data->textureNames[i], m.texture.c_str(), CBreakableGeometry::kNameSize - 1);
        std::strncpy(m_data->maskNames[i], m.mask.c_str(), CBreakableGeometry::kNameSize - 1);
        m_data->materialLighting[i] = CVec3(m.lighting[0], m.lighting[1], m.lighting[2]);
    }
    m_geometry.slot = m_data;
    // The type is set by hand because no library call creates this atomic.
    m_atomic.base.object.type = SG_OBJECT_ATOMIC;
    m_atomic.geometry = &m_geometry.geometry;
}

BreakableAtomicStandIn::~BreakableAtomicStandIn()
{
    CBreakableGeometry::Free(m_data);
    CBreakableGeometry::offset = m_savedOffset;
}

} // namespace testkit
