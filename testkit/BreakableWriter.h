#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgGeometry.h"

struct CBreakableGeometry;

namespace testkit {

// A breakable mesh as the geometry extension 0x253F2FD stores it.
struct BreakableMesh {
    struct Vertex {
        float x, y, z;
        float u = 0, v = 0;
        uint8_t r = 255, g = 255, b = 255, a = 255;
    };
    struct Material {
        std::string texture;
        std::string mask;
        float lighting[3] = {1, 1, 1};
    };
    uint32_t probeFromBoxCentre = 0;
    std::vector<Vertex> vertices;
    std::vector<std::vector<uint16_t>> triangles;   // three vertex indices and the material index
    std::vector<Material> materials;

    // A flat grid of `columns` x 1 quads (two triangles each) on z = 0, quad i of material i % materials.
    static BreakableMesh Strip(int32_t columns, int32_t materials);
};

// The extension body: the present word 1, the 52-byte header with the counts, then the arrays. Counts given as -1
// are the mesh's own.
std::vector<uint8_t> BreakableBody(const BreakableMesh& mesh, int32_t vertexCount = -1, int32_t triangleCount = -1,
                                   int32_t materialCount = -1);

// A new atomic (no frame) whose geometry, a quad, is read through the scene library with the mesh in its extension;
// the plug-in must be registered and the library started. Null when the read fails.
SgAtomic* ReadBreakableAtomic(const BreakableMesh& mesh);

// An atomic whose geometry carries the mesh as breakable data, made without the scene library: the geometry's
// extension slot sits right after it, and the plug-in offset points there while this lives (restored after). No
// frame: the pieces start from the identity.
class BreakableAtomicStandIn {
public:
    explicit BreakableAtomicStandIn(const BreakableMesh& mesh);
    ~BreakableAtomicStandIn();
    BreakableAtomicStandIn(const BreakableAtomicStandIn&) = delete;
    BreakableAtomicStandIn& operator=(const BreakableAtomicStandIn&) = delete;

    SgObject* Drawable() { return &m_atomic.base.object; }
    CBreakableGeometry* Data() { return m_data; }

private:
    struct alignas(16) GeometryWithSlot {
        SgGeometry geometry;
        CBreakableGeometry* slot;
    };
    SgAtomic m_atomic{};
    GeometryWithSlot m_geometry{};
    CBreakableGeometry* m_data = nullptr;
    int32_t m_savedOffset = -1;
};

} // namespace testkit
