/*
 * Generates the three world marker models in code. The shape functions fill a MarkerMesh with
 * flat-shaded triangles, its Build turns them into a geometry record, and SampleMarkerClump hangs
 * that record on a single frame and atomic. The table from SampleMarkerModels feeds both the
 * definitions text and the archive's model files, so ids and names stay in step. Its names come
 * from CWorldMarkers, and the shape is picked by comparing against those same names.
 */
#include "testkit/SampleMarkers.h"

#include <cmath>

#include "Code/worldfx/Markers.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/BoxMesh.h"
#include "testkit/SampleWorld.h"
#include "testkit/TextTableWriter.h"

namespace testkit {

namespace {

// One step is 15 degrees. The hoop is the largest mesh with 24 * 4 quads * 6 = 576 vertices, well
// within the 16-bit triangle indices.
constexpr int32_t kMarkerSegments = 24;
constexpr float kMarkerTurn = 6.2831853f;

struct MarkerVec {
    float x, y, z;
};

MarkerVec MarkerSub(MarkerVec a, MarkerVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MarkerVec MarkerCross(MarkerVec a, MarkerVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
MarkerVec MarkerUnit(MarkerVec a)
{
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    // A triangle without area has a zero cross product; it gets a +z normal rather than a division
    // by zero.
    return l > 0.0f ? MarkerVec{a.x / l, a.y / l, a.z / l} : MarkerVec{0.0f, 0.0f, 1.0f};
}

// Flat-shaded triangles, each counter-clockwise seen from the side its normal points to.
struct MarkerMesh {
    std::vector<float> vertices, normals;
    std::vector<GeometryRecord::Triangle> triangles;

    void Triangle(MarkerVec a, MarkerVec b, MarkerVec c, MarkerVec n)
    {
        // Read before the loop appends anything, as it is the index of the first new vertex: 18
        // floats already stored give base 6.
        const auto base = static_cast<uint16_t>(vertices.size() / 3);
        // Corners are not shared between triangles, because each one carries its own face normal
        // and that keeps the edges hard.
        for (const MarkerVec& v : {a, b, c}) {
            vertices.insert(vertices.end(), {v.x, v.y, v.z});
            normals.insert(normals.end(), {n.x, n.y, n.z});
        }
        triangles.push_back({base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), 0});
    }
    // The corner order alone decides which way the face looks. For the diamond's first upper face,
    // (0.3, 0, 0), (0, 0.3, 0), (0, 0, 0.5), the cross product is (0.15, 0.15, 0.09), outwards and
    // up.
    void Triangle(MarkerVec a, MarkerVec b, MarkerVec c) { Triangle(a, b, c, MarkerUnit(MarkerCross(MarkerSub(b, a), MarkerSub(c, a)))); }
    // A quad a, b, c, d (counter-clockwise from its front) with the given normal at every corner.
    void Quad(MarkerVec a, MarkerVec b, MarkerVec c, MarkerVec d, MarkerVec n)
    {
        Triangle(a, b, c, n);
        Triangle(a, c, d, n);
    }

    // Positions, normals and lit, one white untextured material.
    GeometryRecord Build() const
    {
        GeometryRecord g;
        g.flags = 0x02 | 0x10 | 0x20;
        g.vertexCount = static_cast<int32_t>(vertices.size() / 3);
        g.triangles = triangles;
        g.morphs = {BoundedMorph(vertices, normals)};
        // In the material list -1 means that the material itself follows, not a reference to an
        // earlier one.
        g.materialEntries = {-1};
        g.materials = {MaterialRecord{}};
        g.hasBinMesh = true;
        MeshRecord mesh;
        // The same faces again as a plain index list, in the same order and winding as the
        // triangles.
        for (const GeometryRecord::Triangle& t : triangles)
            mesh.indices.insert(mesh.indices.end(), {t.v0, t.v1, t.v2});
        g.binMesh.meshes = {mesh};
        return g;
    }
};

MarkerVec MarkerAround(float radius, int32_t step, float z)
{
    // Step kMarkerSegments lands on step 0 again up to rounding, so callers can pass i + 1 without
    // wrapping it.
    const float a = kMarkerTurn * static_cast<float>(step) / static_cast<float>(kMarkerSegments);
    return {radius * std::cos(a), radius * std::sin(a), z};
}

// Four faces above and four below a square waist.
GeometryRecord DiamondGeometry()
{
    MarkerMesh mesh;
    const float w = kSampleDiamondHalfWidth, h = kSampleDiamondHalfHeight;
    const MarkerVec top{0.0f, 0.0f, h}, bottom{0.0f, 0.0f, -h};
    const MarkerVec waist[4] = {{w, 0.0f, 0.0f}, {0.0f, w, 0.0f}, {-w, 0.0f, 0.0f}, {0.0f, -w, 0.0f}};
    for (int32_t i = 0; i < 4; i++) {
        const MarkerVec a = waist[i], b = waist[(i + 1) % 4];
        mesh.Triangle(a, b, top);
        // The two waist corners are swapped here; in the order used above, the lower face would
        // look inwards.
        mesh.Triangle(b, a, bottom);
    }
    return mesh.Build();
}

// The wall of a tube, facing outwards.
GeometryRecord CylinderGeometry()
{
    MarkerMesh mesh;
    for (int32_t i = 0; i < kMarkerSegments; i++) {
        const MarkerVec a = MarkerAround(1.0f, i, 0.0f), b = MarkerAround(1.0f, i + 1, 0.0f);
        const MarkerVec c = MarkerAround(1.0f, i + 1, kSampleCylinderHeight), d = MarkerAround(1.0f, i, kSampleCylinderHeight);
        mesh.Quad(a, b, c, d, MarkerUnit(MarkerAround(1.0f, i, 0.0f)));
    }
    return mesh.Build();
}

// A ring of square section: the outer and inner walls and both flat sides.
GeometryRecord HoopGeometry()
{
    MarkerMesh mesh;
    const float outer = 1.0f, inner = 1.0f - kSampleHoopWidth, t = kSampleHoopWidth * 0.5f;
    const MarkerVec up{0.0f, 0.0f, 1.0f}, down{0.0f, 0.0f, -1.0f};
    for (int32_t i = 0; i < kMarkerSegments; i++) {
        const MarkerVec out = MarkerUnit(MarkerAround(1.0f, i, 0.0f));
        const MarkerVec in{-out.x, -out.y, 0.0f};
        mesh.Quad(MarkerAround(outer, i, -t), MarkerAround(outer, i + 1, -t), MarkerAround(outer, i + 1, t), MarkerAround(outer, i, t), out);
        // Starts at step i + 1, the reverse of the outer wall, so that the front looks towards the
        // axis and agrees with the normal.
        mesh.Quad(MarkerAround(inner, i + 1, -t), MarkerAround(inner, i, -t), MarkerAround(inner, i, t), MarkerAround(inner, i + 1, t), in);
        mesh.Quad(MarkerAround(inner, i, t), MarkerAround(outer, i, t), MarkerAround(outer, i + 1, t), MarkerAround(inner, i + 1, t), up);
        mesh.Quad(MarkerAround(outer, i, -t), MarkerAround(inner, i, -t), MarkerAround(inner, i + 1, -t), MarkerAround(outer, i + 1, -t),
                  down);
    }
    return mesh.Build();
}

} // namespace

const std::vector<SampleMarkerModel>& SampleMarkerModels()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<SampleMarkerModel> models = {{4020, CWorldMarkers::kModelNames[0]},
                                                          {4021, CWorldMarkers::kModelNames[1]},
                                                          {4022, CWorldMarkers::kModelNames[2]}};
    return models;
}

std::string SampleMarkerDefinitionsText()
{
    std::vector<std::string> lines = {"# the world markers' models: id, name, texture dictionary, draw distance, flags",
                                      "objs"};
    for (const SampleMarkerModel& m : SampleMarkerModels())
        lines.push_back(std::to_string(m.id) + ", " + m.name + ", " + kSampleTexDictionary + ", 300, 0");
    lines.push_back("end");
    return TextLines(lines);
}

ClumpRecord SampleMarkerClump(const std::string& name)
{
    ClumpRecord clump;
    clump.frames = {FrameRecord{}};
    clump.frameNames = {name};
    // The array's elements are character pointers, so this makes a temporary string, which the
    // reference keeps alive to the end of the function.
    const std::string& n0 = CWorldMarkers::kModelNames[0];
    // The first two names are matched by text; any other name gets the hoop.
    clump.geometries = {name == n0 ? DiamondGeometry() : name == CWorldMarkers::kModelNames[1] ? CylinderGeometry() : HoopGeometry()};
    AtomicRecord atomic;
    atomic.frame = 0;
    atomic.geometry = 0;
    clump.atomics = {atomic};
    return clump;
}

void AddSampleMarkersToArchive(ArchiveWriter& archive)
{
    for (const SampleMarkerModel& m : SampleMarkerModels())
        archive.Add(std::string(m.name) + ".dff", ClumpFile({SampleMarkerClump(m.name)}));
}

} // namespace testkit
