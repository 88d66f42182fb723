/*
 * Makes test data for player clothing: the text of a rules file, and an archive of skinned part
 * models. A PlayerPartRecord, such as TrianglePart returns, is turned by PlayerPartClump into a
 * clump with one frame, geometry and atomic per shape, and PlayerArchive writes each clump as a
 * model file. Bones in the shapes are indices into the part's boneIds, not the ids themselves.
 */
#include "testkit/OutfitWriter.h"

#include <algorithm>

#include "testkit/ArchiveWriter.h"
#include "testkit/SceneWriters.h"

namespace testkit {

std::string ClothesRulesFile(const std::vector<std::vector<std::string>>& blocks)
{
    std::string text;
    for (const std::vector<std::string>& block : blocks) {
        // A block without lines still gives a "rule" and an "end" line.
        text += "rule\n";
        for (const std::string& line : block)
            text += line + "\n";
        text += "end\n";
    }
    return text;
}

PlayerPartRecord TrianglePart(const std::vector<int32_t>& boneIds, float normalX, float fatX, float rippedX)
{
    PlayerPartRecord part;
    part.boneIds = boneIds;
    part.triangles = {{0, 1, 2, 0}};
    auto shape = [](float x) {
        PlayerPartShape s;
        s.positions = {x, 0, 0, x + 1, 0, 0, x, 1, 0};
        s.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
        s.uvs = {0, 0, 1, 0, 0, 1};
        s.bones = {0, 0, 0};
        s.weights.assign(3, {1, 0, 0, 0});
        return s;
    };
    part.normal = shape(normalX);
    part.fat = shape(fatX);
    part.ripped = shape(rippedX);
    return part;
}

namespace {

GeometryRecord ShapeGeometry(const PlayerPartRecord& part, const PlayerPartShape& shape)
{
    GeometryRecord g;
    g.flags = 0x10 | 0x04;
    g.vertexCount = static_cast<int32_t>(shape.positions.size() / 3);
    g.texCoords = {shape.uvs};
    g.triangles = part.triangles;
    MorphRecord m;
    m.sphere[3] = 2.0f;
    m.vertices = shape.positions;
    m.normals = shape.normals;
    g.morphs = {m};
    g.materialEntries = {-1};
    g.materials = {MaterialRecord{}};
    SkinRecord skin;
    skin.bones = static_cast<uint8_t>(part.boneIds.size());
    // The bones some vertex leans on, in order.
    for (size_t v = 0; v < shape.bones.size(); ++v)
        for (int32_t k = 0; k < 4; ++k) {
            // Byte k of the word belongs to weight k: the word 0x0201 with weights {0.5, 0.5, 0,
            // 0} yields bones 1 and 2. Without the weight test, the zero bytes of unused places
            // would add bone 0.
            const uint8_t bone = static_cast<uint8_t>(shape.bones[v] >> (8 * k));
            if (v < shape.weights.size() && shape.weights[v][static_cast<size_t>(k)] > 0.0f &&
                std::find(skin.usedBones.begin(), skin.usedBones.end(), bone) == skin.usedBones.end())
                skin.usedBones.push_back(bone);
        }
    std::sort(skin.usedBones.begin(), skin.usedBones.end());
    skin.vertexBones = shape.bones;
    skin.weights = shape.weights;
    // One identity matrix per bone; the count has to agree with skin.bones above.
    skin.inverseMatrices.assign(part.boneIds.size(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    g.extension = SkinExtensionEntry(skin);
    return g;
}

} // namespace

ClumpRecord PlayerPartClump(const PlayerPartRecord& part)
{
    ClumpRecord c;
    // Frames, names and extensions are parallel lists, so each new frame must add to all three.
    // The root's extension stays empty.
    c.frames = {FrameRecord{}};
    c.frameNames = {"part"};
    c.frameExtensions = {{}};
    AnimHierarchyRecord hierarchy;
    // The first bone id names the hierarchy's root node, or -1 when the part has no bones.
    hierarchy.nodeId = part.boneIds.empty() ? -1 : part.boneIds[0];
    for (size_t i = 0; i < part.boneIds.size(); i++)
        hierarchy.nodes.push_back({part.boneIds[i], static_cast<int32_t>(i), 0});
    ChunkWriter h;
    AnimHierarchyChunk(h, hierarchy);
    const std::vector<uint8_t> hierarchyBytes = h.Take();

    // A null pointer marks a shape that is left out, and the loop skips it.
    const std::pair<const char*, const PlayerPartShape*> shapes[] = {
        {"normal", part.withNormal ? &part.normal : nullptr}, {"fat", part.withFat ? &part.fat : nullptr},
        {"ripped", part.withRipped ? &part.ripped : nullptr}};
    for (const auto& [name, shape] : shapes) {
        if (!shape)
            continue;
        FrameRecord f;
        f.parent = 0;
        c.frames.push_back(f);
        c.frameNames.push_back(name);
        c.frameExtensions.push_back(hierarchyBytes);
        c.geometries.push_back(ShapeGeometry(part, *shape));
        AtomicRecord a;
        // The indices are taken after the pushes and so count just the shapes present: with "fat"
        // left out, "ripped" gets frame 2 and geometry 1.
        a.frame = static_cast<int32_t>(c.frames.size() - 1);
        a.geometry = static_cast<int32_t>(c.geometries.size() - 1);
        c.atomics.push_back(a);
    }
    return c;
}

std::vector<uint8_t> PlayerArchive(const std::vector<std::pair<std::string, PlayerPartRecord>>& parts)
{
    ArchiveWriter archive;
    for (const auto& [model, part] : parts)
        archive.Add(model + ".dff", ClumpFile({PlayerPartClump(part)}));
    return archive.Build();
}

} // namespace testkit
