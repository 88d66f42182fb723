/*
 * Turns clump records into nested chunks on a caller's ChunkWriter, and fills ready-made records
 * for fixtures. ClumpChunk drives the nesting and fixes the stream order; the chunk functions here
 * end what they begin, so the writer returns at the depth it came with. The builders return plain
 * records that a test can still alter before ClumpFile turns them into bytes. Extension fields
 * hold finished sub-chunks, which are copied in as they stand.
 */
#include "testkit/ClumpWriter.h"

namespace testkit {

// Uses a writer of its own, so the length is already patched when the bytes are taken. Three bytes
// of data give 15 bytes: the 12-byte header and the data. Several results can be joined in one
// extension field.
std::vector<uint8_t> ExtensionEntry(uint32_t pluginId, const std::vector<uint8_t>& data)
{
    ChunkWriter w;
    w.Begin(pluginId).Bytes(data).End();
    return w.Take();
}

ChunkWriter& CameraChunk(ChunkWriter& w, const CameraRecord& c)
{
    w.Begin(kChunkCamera)
        .Begin(kChunkStruct)
        .Floats({c.viewWindow[0], c.viewWindow[1], c.viewOffset[0], c.viewOffset[1], c.nearClip, c.farClip, c.fogPlane})
        .I32(c.projection)
        .End()
        .EmptyExtension()
        .End();
    return w;
}

static ChunkWriter& Extension(ChunkWriter& w, const std::vector<uint8_t>& body)
{
    return w.Begin(kChunkExtension).Bytes(body).End();
}

ChunkWriter& AtomicChunk(ChunkWriter& w, const AtomicRecord& a)
{
    w.Begin(kChunkAtomic).Begin(kChunkStruct);
    const int32_t fields[4] = {a.frame, a.geometry, static_cast<int32_t>(a.flags), 0};
    // Writes the fields that fit whole into structLength: 12 gives three fields, 10 gives two (8
    // bytes). Above 16 the rest is zeros, so 20 adds four zero bytes.
    for (uint32_t i = 0; i < 4 && i * 4 + 4 <= a.structLength; i++)
        w.I32(fields[i]);
    if (a.structLength > 16)
        w.Zeros(a.structLength - 16);
    w.End();
    if (a.ownGeometry)
        GeometryChunk(w, a.geometryRecord);
    Extension(w, a.extension);
    return w.End();
}

ChunkWriter& ClumpChunk(ChunkWriter& w, const ClumpRecord& c)
{
    // The marker is INT32_MIN, so 0 and small negative numbers remain usable as deliberately wrong
    // counts. An override changes the number in the struct, not the chunks that follow.
    const int32_t atomics = c.atomicCount != ClumpRecord::kRealCount ? c.atomicCount : static_cast<int32_t>(c.atomics.size());
    const int32_t lights = c.lightCount != ClumpRecord::kRealCount ? c.lightCount : static_cast<int32_t>(c.lights.size());
    const int32_t cameras = c.cameraCount != ClumpRecord::kRealCount ? c.cameraCount : static_cast<int32_t>(c.cameras.size());
    w.Begin(kChunkClump).Begin(kChunkStruct).I32(atomics).I32(lights).I32(cameras).End();
    // FrameList gives every frame an empty extension, which is enough when there is nothing to put
    // in them. Otherwise the extensions are written by hand, still one per frame, because they are
    // matched to frames by position alone.
    if (c.frameNames.empty() && c.frameExtensions.empty()) {
        w.FrameList(c.frames);
    } else {
        w.Begin(kChunkFrameList).FrameListStruct(c.frames);
        for (size_t i = 0; i < c.frames.size(); i++) {
            const std::string name = i < c.frameNames.size() ? c.frameNames[i] : std::string();
            w.Begin(kChunkExtension);
            // The name goes in without a terminator; the sub-chunk's length tells where it ends.
            if (!name.empty())
                w.Begin(kFrameNodeNameId).Bytes(name.data(), name.size()).End();
            if (i < c.frameExtensions.size())
                w.Bytes(c.frameExtensions[i]);
            w.End();
        }
        w.End();
    }
    w.Begin(kChunkGeometryList).Begin(kChunkStruct).I32(static_cast<int32_t>(c.geometries.size())).End();
    for (const GeometryRecord& g : c.geometries)
        GeometryChunk(w, g);
    w.End();
    for (const AtomicRecord& a : c.atomics)
        AtomicChunk(w, a);
    // The frame index travels in a struct chunk just before the light's own chunk, as its sibling;
    // cameras follow the same pattern.
    for (const ClumpLightRecord& l : c.lights) {
        w.Begin(kChunkStruct).I32(l.frame).End();
        LightChunk(w, l.light);
    }
    for (const ClumpCameraRecord& cam : c.cameras) {
        w.Begin(kChunkStruct).I32(cam.frame).End();
        CameraChunk(w, cam.camera);
    }
    Extension(w, c.extension);
    return w.End();
}

GeometryRecord QuadGeometry(float size)
{
    GeometryRecord g;
    g.flags = 0x10 | 0x04;   // normals, textured
    g.vertexCount = 4;
    g.texCoords = {{0, 0, 1, 0, 1, 1, 0, 1}};
    g.triangles = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    MorphRecord m;
    // The corners lie about 1.414 times size from the origin, so 1.5 times size reaches past them.
    m.sphere[3] = size * 1.5f;
    m.vertices = {-size, -size, 0, size, -size, 0, size, size, 0, -size, size, 0};
    m.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    g.morphs = {m};
    g.materialEntries = {-1};
    g.materials = {MaterialRecord{}};
    return g;
}

ClumpRecord NamedClump(const std::vector<std::string>& names)
{
    ClumpRecord c;
    c.frames = {FrameRecord{}};
    c.frameNames = {"root"};
    c.geometries = {QuadGeometry()};
    // Name i belongs to frame i + 1, since frame 0 is the root. Two names give frames 0 to 2,
    // atomics on frames 1 and 2, and x positions 1 and 2. The atomics keep the default geometry
    // index 0 and so share the single quad.
    for (size_t i = 0; i < names.size(); i++) {
        FrameRecord f;
        f.parent = 0;
        f.pos[0] = static_cast<float>(i + 1);
        c.frames.push_back(f);
        c.frameNames.push_back(names[i]);
        AtomicRecord a;
        a.frame = static_cast<int32_t>(i + 1);
        c.atomics.push_back(a);
    }
    return c;
}

ClumpRecord SkinnedClump(const std::string& name, const std::vector<int32_t>& boneIds)
{
    ClumpRecord c;
    c.frames = {FrameRecord{}};
    c.frameNames = {name};
    AnimHierarchyRecord hierarchy;
    hierarchy.nodeId = boneIds.empty() ? -1 : boneIds[0];
    for (size_t i = 0; i < boneIds.size(); i++)
        hierarchy.nodes.push_back({boneIds[i], static_cast<int32_t>(i), 0});
    ChunkWriter h;
    AnimHierarchyChunk(h, hierarchy);
    // The hierarchy goes to frame 0 as raw bytes, which ClumpChunk writes behind the name in the
    // same extension.
    c.frameExtensions = {h.Take()};
    GeometryRecord g = QuadGeometry();
    SkinRecord skin;
    // The bone count is kept in eight bits, so boneIds may hold at most 255 ids. The arrays of
    // four below match the quad's four vertices, and there is one identity matrix per bone.
    skin.bones = static_cast<uint8_t>(boneIds.size());
    skin.usedBones = {0};
    skin.vertexBones.assign(4, 0);
    skin.weights.assign(4, {1.0f, 0.0f, 0.0f, 0.0f});
    skin.inverseMatrices.assign(boneIds.size(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    g.extension = SkinExtensionEntry(skin);
    c.geometries = {g};
    c.atomics = {AtomicRecord{}};
    return c;
}

std::vector<uint8_t> ClumpFile(const std::vector<ClumpRecord>& clumps)
{
    ChunkWriter w;
    for (const ClumpRecord& c : clumps)
        ClumpChunk(w, c);
    return w.Take();
}

} // namespace testkit
