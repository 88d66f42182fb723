#include "testkit/SceneWriters.h"

namespace testkit {

namespace {

ChunkWriter& Floats(ChunkWriter& w, const std::vector<float>& values)
{
    for (float v : values)
        w.F32(v);
    return w;
}

} // namespace

int32_t TexCoordSetsFor(uint32_t flags)
{
    if ((flags >> 16) & 0xff)
        return static_cast<int32_t>((flags >> 16) & 0xff);
    if (flags & 0x80)
        return 2;
    return (flags & 0x04) ? 1 : 0;
}

ChunkWriter& TextureChunk(ChunkWriter& w, const TextureRecord& texture)
{
    w.Begin(kChunkTexture);
    w.Begin(kChunkStruct).U32(texture.word).End();
    w.String(texture.name).String(texture.mask).EmptyExtension();
    return w.End();
}

ChunkWriter& MaterialChunk(ChunkWriter& w, const MaterialRecord& material)
{
    ByteWriter record;
    record.I32(0).Bytes(material.colour, 4).I32(0).I32(material.textured ? 1 : 0);
    record.F32(material.surface[0]).F32(material.surface[1]).F32(material.surface[2]);
    std::vector<uint8_t> bytes = record.Data();
    bytes.resize(material.structLength, 0);
    w.Begin(kChunkMaterial);
    w.Chunk(kChunkStruct, bytes);
    if (material.textured)
        TextureChunk(w, material.texture);
    w.Chunk(kChunkExtension, material.extension);
    return w.End();
}

ChunkWriter& MatFXChunk(ChunkWriter& w, const MatFXRecord& effects)
{
    w.Begin(kChunkMatFX).U32(effects.effectType);
    for (const MatFXSlotRecord& slot : effects.slots) {
        w.U32(slot.type);
        switch (slot.type) {
        case 1:
            w.F32(slot.value);
            break;
        case 2:
            w.F32(slot.value).I32(slot.frameBufferAlpha);
            break;
        case 4:
            w.I32(slot.srcBlend).I32(slot.dstBlend);
            break;
        default:
            continue;
        }
        const size_t count = slot.type == 1 ? 2 : 1;
        for (size_t i = 0; i < count; i++) {
            const TextureRecord* texture = i < slot.textures.size() ? slot.textures[i] : nullptr;
            w.I32(texture ? 1 : 0);
            if (texture)
                TextureChunk(w, *texture);
        }
    }
    return w.End();
}

ChunkWriter& AnimHierarchyChunk(ChunkWriter& w, const AnimHierarchyRecord& hierarchy)
{
    w.Begin(kChunkAnimHierarchy).U32(hierarchy.version).I32(hierarchy.nodeId);
    const int32_t count = static_cast<int32_t>(hierarchy.nodes.size()) + hierarchy.countAdjust;
    w.I32(count);
    if (count > 0) {
        w.U32(hierarchy.flags).I32(hierarchy.keyFrameSize);
        for (const AnimNodeRecord& node : hierarchy.nodes)
            w.I32(node.id).I32(node.index).I32(node.flags);
    }
    return w.End();
}

ChunkWriter& MaterialListChunk(ChunkWriter& w, const std::vector<int32_t>& entries,
                               const std::vector<MaterialRecord>& materials)
{
    w.Begin(kChunkMaterialList);
    w.Begin(kChunkStruct).I32(static_cast<int32_t>(entries.size()));
    for (int32_t e : entries)
        w.I32(e);
    w.End();
    for (const MaterialRecord& m : materials)
        MaterialChunk(w, m);
    return w.End();
}

ChunkWriter& LightChunk(ChunkWriter& w, const LightRecord& light)
{
    ByteWriter record;
    record.F32(light.radius).F32(light.colour[0]).F32(light.colour[1]).F32(light.colour[2]).F32(light.minusCosAngle);
    record.U32((light.flags & 0xff) | (light.type << 16));
    std::vector<uint8_t> bytes = record.Data();
    bytes.resize(light.structLength, 0);
    w.Begin(kChunkLight);
    w.Chunk(kChunkStruct, bytes);
    w.EmptyExtension();
    return w.End();
}

ChunkWriter& BinMeshChunk(ChunkWriter& w, const BinMeshRecord& mesh)
{
    uint32_t total = 0;
    for (const MeshRecord& m : mesh.meshes)
        total += static_cast<uint32_t>(m.indices.size());
    w.Begin(kChunkBinMesh).U32(mesh.flags).U32(static_cast<uint32_t>(mesh.meshes.size())).U32(total + static_cast<uint32_t>(mesh.totalAdjust));
    for (const MeshRecord& m : mesh.meshes) {
        w.U32(static_cast<uint32_t>(m.indices.size())).I32(m.material);
        for (uint32_t i : m.indices) {
            if (mesh.nativeIndices)
                w.U16(static_cast<uint16_t>(i));
            else
                w.U32(i);
        }
    }
    return w.End();
}

ChunkWriter& GeometryChunk(ChunkWriter& w, const GeometryRecord& g)
{
    w.Begin(kChunkGeometry);
    w.Begin(kChunkStruct)
        .U32(g.flags)
        .I32(static_cast<int32_t>(g.triangles.size()))
        .I32(g.vertexCount)
        .I32(static_cast<int32_t>(g.morphs.size()));
    if (g.withSurface)
        w.F32(g.surface[0]).F32(g.surface[1]).F32(g.surface[2]);
    const bool native = (g.flags & 0x01000000) != 0;
    if (!native && g.vertexCount > 0) {
        if (g.flags & 0x08)
            w.Bytes(g.prelit);
        for (const std::vector<float>& set : g.texCoords)
            Floats(w, set);
        for (const GeometryRecord::Triangle& t : g.triangles) {
            w.U32(static_cast<uint32_t>(t.v0) << 16 | t.v1);
            w.U32(static_cast<uint32_t>(t.v2) << 16 | static_cast<uint16_t>(t.material));
        }
    }
    for (const MorphRecord& m : g.morphs) {
        w.F32(m.sphere[0]).F32(m.sphere[1]).F32(m.sphere[2]).F32(m.sphere[3]);
        w.I32(m.vertices.empty() ? 0 : 1).I32(m.normals.empty() ? 0 : 1);
        Floats(w, m.vertices);
        Floats(w, m.normals);
    }
    w.End();   // the struct holds everything up to the material list
    MaterialListChunk(w, g.materialEntries, g.materials);
    w.Begin(kChunkExtension);
    if (g.hasBinMesh)
        BinMeshChunk(w, g.binMesh);
    w.Bytes(g.extension);
    w.End();
    return w.End();
}

std::vector<uint8_t> SkinExtensionEntry(const SkinRecord& skin)
{
    ChunkWriter w;
    w.Begin(kSkinPluginId);
    w.U32(skin.bones | static_cast<uint32_t>(skin.usedBones.size()) << 8 | static_cast<uint32_t>(skin.maxWeights) << 16);
    w.Bytes(skin.usedBones);
    for (uint32_t bones : skin.vertexBones)
        w.U32(bones);
    for (const std::array<float, 4>& weight : skin.weights)
        w.F32(weight[0]).F32(weight[1]).F32(weight[2]).F32(weight[3]);
    for (const std::array<float, 16>& m : skin.inverseMatrices)
        for (float f : m)
            w.F32(f);
    w.I32(skin.boneLimit).I32(0).I32(0);
    w.End();
    return w.Take();
}

} // namespace testkit
