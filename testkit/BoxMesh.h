/*
 * Builds test geometry from axis-aligned boxes and turns it into the records that the clump writer
 * takes. Box adds six faces through Quad, which appends to parallel vertex arrays and a triangle
 * list. Build then copies the arrays into a GeometryRecord, gets the bounding sphere from
 * BoundedMorph and sorts the triangles into one mesh per material. Bones are not part of that
 * record: they stay in vertexBone for whoever writes the skin. Add all boxes before calling Build,
 * since the record is a copy.
 */
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testkit/ClumpWriter.h"

namespace testkit {

// ---- boxes -------------------------------------------------------------------------------------------------------

// The one morph of a geometry: its positions and normals (three floats a vertex) and the sphere round the box that
// bounds them.
inline MorphRecord BoundedMorph(const std::vector<float>& vertices, const std::vector<float>& normals)
{
    // Expects whole triples and at least one vertex; with none, the start limits below would
    // remain and give a radius of about 1.7e9.
    MorphRecord m;
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (size_t v = 0; v < vertices.size(); v += 3)
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], vertices[v + k]);
            hi[k] = std::max(hi[k], vertices[v + k]);
        }
    // The radius is half the box diagonal, so the sphere holds every vertex but need not be the
    // tightest one. A box from (0,0,0) to (2,4,4) has its centre at (1,2,2) and sums 1 + 4 + 4 =
    // 9, which gives radius 3.
    float radius = 0;
    for (int k = 0; k < 3; k++) {
        m.sphere[k] = (lo[k] + hi[k]) * 0.5f;
        radius += (hi[k] - lo[k]) * (hi[k] - lo[k]) * 0.25f;
    }
    m.sphere[3] = std::sqrt(radius);
    m.vertices = vertices;
    m.normals = normals;
    return m;
}

// Geometry made of textured boxes; every box remembers the bone it hangs from.
struct BoxMesh {
    std::vector<float> vertices, normals, uvs;
    std::vector<GeometryRecord::Triangle> triangles;
    // One entry per vertex, in step with the other arrays: entry v belongs to the position
    // starting at vertices[3 * v].
    std::vector<uint8_t> vertexBone;
    size_t materialCount = 1;

    // A quad from four corners, counter-clockwise seen from the side the normal points to.
    void Quad(const std::array<std::array<float, 3>, 4>& c, const std::array<float, 3>& n, const float uv[4],
              int16_t material, uint8_t bone)
    {
        // Index of the first new vertex, so it must be taken before the loop appends. Indices are
        // 16-bit, which limits a mesh to 65536 vertices, or 2730 boxes of 24.
        const uint16_t base = static_cast<uint16_t>(vertices.size() / 3);
        // The first two corners get v1 and the last two v0. Box lists the low-z corners of its
        // side walls first, so v0 ends up at the top of a wall.
        const float u[4][2] = {{uv[0], uv[3]}, {uv[2], uv[3]}, {uv[2], uv[1]}, {uv[0], uv[1]}};
        for (int i = 0; i < 4; i++) {
            vertices.insert(vertices.end(), {c[i][0], c[i][1], c[i][2]});
            normals.insert(normals.end(), {n[0], n[1], n[2]});
            uvs.insert(uvs.end(), {u[i][0], u[i][1]});
            vertexBone.push_back(bone);
        }
        // Both triangles start at corner 0 and run in corner order, which keeps the quad's
        // winding; for base 4 they are 4, 5, 6 and 4, 6, 7.
        triangles.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), material});
        triangles.push_back({base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), material});
    }

    // An axis-aligned box; `uv` is the texture rectangle (u0, v0, u1, v1) every face shows.
    void Box(const float lo[3], const float hi[3], const float uv[4], int16_t material, uint8_t bone = 0)
    {
        // lo must hold the smaller value on each axis. Swapping the two on a single axis would
        // turn the winding against the normals. Faces share no vertices, because each needs its
        // own normal and texture corners.
        const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
        Quad({{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, {0, -1, 0}, uv, material, bone);
        Quad({{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}, {1, 0, 0}, uv, material, bone);
        Quad({{{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}}, {0, 1, 0}, uv, material, bone);
        Quad({{{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}}, {-1, 0, 0}, uv, material, bone);
        Quad({{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}, {0, 0, 1}, uv, material, bone);
        Quad({{{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}}, {0, 0, -1}, uv, material, bone);
    }

    // The materials in order: (texture name, colour).
    GeometryRecord Build(const std::vector<std::pair<std::string, std::array<uint8_t, 4>>>& materials) const
    {
        GeometryRecord g;
        g.flags = 0x02 | 0x04 | 0x10 | 0x20;   // positions, textured, normals, lit
        g.vertexCount = static_cast<int32_t>(vertices.size() / 3);
        g.texCoords = {uvs};
        g.triangles = triangles;
        g.morphs = {BoundedMorph(vertices, normals)};
        g.hasBinMesh = true;
        for (size_t i = 0; i < materials.size(); i++) {
            MaterialRecord mat;
            mat.textured = true;
            mat.texture.name = materials[i].first;
            std::copy(materials[i].second.begin(), materials[i].second.end(), mat.colour);
            // One entry per material, so this list stays as long as the materials list.
            g.materialEntries.push_back(-1);
            g.materials.push_back(mat);
            MeshRecord mesh;
            mesh.material = static_cast<int32_t>(i);
            // Collects the triangles of this material as plain index triples; a single box of one
            // material gives 36 indices. A material without triangles still gets an empty mesh,
            // and a triangle whose material is not in the list lands in no mesh.
            for (const GeometryRecord::Triangle& t : triangles)
                if (t.material == static_cast<int16_t>(i))
                    mesh.indices.insert(mesh.indices.end(), {t.v0, t.v1, t.v2});
            g.binMesh.meshes.push_back(mesh);
        }
        return g;
    }
};

// Sets only the parent index and the position; the axes and flags keep the defaults of
// FrameRecord.
inline FrameRecord FrameAt(int32_t parent, float x, float y, float z)
{
    FrameRecord f;
    f.parent = parent;
    f.pos[0] = x;
    f.pos[1] = y;
    f.pos[2] = z;
    return f;
}

} // namespace testkit
