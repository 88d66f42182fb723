#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/ChunkWriter.h"

namespace testkit {

// Writers for the scene-object chunks (textures, materials, material lists, lights, geometry with its bin-mesh
// extension) on top of ChunkWriter. Each writes one whole chunk, header included, with the writer's stamp.

struct TextureRecord {
    uint32_t word = 0x1102;   // filter and addressing word as stored
    std::string name;
    std::string mask;
};

struct MaterialRecord {
    uint8_t colour[4] = {255, 255, 255, 255};
    float surface[3] = {1, 1, 1};   // ambient, specular, diffuse
    bool textured = false;
    TextureRecord texture;
    uint32_t structLength = 28;     // bytes of the struct actually written (cut or zero-padded)
    std::vector<uint8_t> extension; // contents of the material's extension chunk (sub-chunks, headers included)
};

struct LightRecord {
    float radius = 0;
    float colour[3] = {1, 1, 1};
    float minusCosAngle = 1;
    uint32_t flags = 3;
    uint32_t type = 1;
    uint32_t structLength = 24;
};

struct MeshRecord {
    int32_t material = 0;   // index in the geometry's material list
    std::vector<uint32_t> indices;
};

struct BinMeshRecord {
    uint32_t flags = 0;     // 0 lists, 1 strips
    std::vector<MeshRecord> meshes;
    bool nativeIndices = false;   // 16-bit indices (native geometry)
    int32_t totalAdjust = 0;      // added to the total index count written, for malformed fixtures
};

struct MorphRecord {
    float sphere[4] = {0, 0, 0, 0};
    std::vector<float> vertices;   // 3 per vertex; empty: has-vertices 0
    std::vector<float> normals;    // 3 per vertex; empty: has-normals 0
};

struct GeometryRecord {
    uint32_t flags = 0;
    int32_t vertexCount = 0;
    bool withSurface = false;                // version-0x34000 structs carry the surface properties
    float surface[3] = {1, 1, 1};
    std::vector<uint8_t> prelit;             // 4 per vertex when flag 0x08
    std::vector<std::vector<float>> texCoords;   // one set of 2 per vertex each
    struct Triangle {
        uint16_t v0, v1, v2;
        int16_t material;
    };
    std::vector<Triangle> triangles;
    std::vector<MorphRecord> morphs = {MorphRecord{}};
    std::vector<int32_t> materialEntries;    // -1: a material chunk follows
    std::vector<MaterialRecord> materials;   // one per negative entry
    bool hasBinMesh = false;
    BinMeshRecord binMesh;
    std::vector<uint8_t> extension;          // further sub-chunks of the geometry's extension, as bytes
};

constexpr uint32_t kChunkBinMesh = 0x50E;

ChunkWriter& TextureChunk(ChunkWriter& w, const TextureRecord& texture);
ChunkWriter& MaterialChunk(ChunkWriter& w, const MaterialRecord& material);
ChunkWriter& MaterialListChunk(ChunkWriter& w, const std::vector<int32_t>& entries,
                               const std::vector<MaterialRecord>& materials);
ChunkWriter& LightChunk(ChunkWriter& w, const LightRecord& light);
// The bin-mesh extension sub-chunk (plug-in 0x50E), header included.
ChunkWriter& BinMeshChunk(ChunkWriter& w, const BinMeshRecord& mesh);
// A geometry chunk; the struct carries the record's counts as they are (triangle count = triangles written).
ChunkWriter& GeometryChunk(ChunkWriter& w, const GeometryRecord& geometry);

// One slot of a material-effects record. `value` is the bump factor or the environment coefficient; `textures`
// holds the slot's texture chunks in order (bump map: the bumped texture, then the bump map; null entries are
// written as has-texture 0).
struct MatFXSlotRecord {
    uint32_t type = 0;
    float value = 0;
    int32_t frameBufferAlpha = 0;
    int32_t srcBlend = 5;
    int32_t dstBlend = 6;
    std::vector<const TextureRecord*> textures;
};

struct MatFXRecord {
    uint32_t effectType = 0;
    MatFXSlotRecord slots[2];
};

constexpr uint32_t kChunkMatFX = 0x120;
constexpr uint32_t kChunkAnimHierarchy = 0x11E;

// The material-effects extension sub-chunk (plug-in 0x120), header included.
ChunkWriter& MatFXChunk(ChunkWriter& w, const MatFXRecord& effects);

struct AnimNodeRecord {
    int32_t id = 0;
    int32_t index = 0;
    int32_t flags = 0;
};

// A frame's hierarchy sub-chunk: version, node id, then (with nodes) count, flags, stored keyframe size and nodes.
struct AnimHierarchyRecord {
    uint32_t version = 0x100;
    int32_t nodeId = -1;
    uint32_t flags = 0;
    int32_t keyFrameSize = 28;   // as stored: the keyframe without its two keyframe pointers
    std::vector<AnimNodeRecord> nodes;
    int32_t countAdjust = 0;     // added to the node count written, for malformed fixtures
};

// The hierarchy extension sub-chunk (plug-in 0x11E), header included.
ChunkWriter& AnimHierarchyChunk(ChunkWriter& w, const AnimHierarchyRecord& hierarchy);

// A skin in the newer form: per vertex four bone indices (one byte each) and four weights, per bone an inverse
// matrix (right, up, at, position, each padded to four floats), then the split data (no tables).
struct SkinRecord {
    uint8_t bones = 1;
    std::vector<uint8_t> usedBones;
    uint8_t maxWeights = 4;
    std::vector<uint32_t> vertexBones;
    std::vector<std::array<float, 4>> weights;
    std::vector<std::array<float, 16>> inverseMatrices;
    int32_t boneLimit = 0;
};
constexpr uint32_t kSkinPluginId = 0x116;
// The skin as a geometry extension sub-chunk (plug-in 0x116), header included.
std::vector<uint8_t> SkinExtensionEntry(const SkinRecord& skin);

// Texture-coordinate set count implied by geometry format flags.
int32_t TexCoordSetsFor(uint32_t flags);

} // namespace testkit
