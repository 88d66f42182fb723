#pragma once
#include <cstdint>
#include <climits>
#include <string>
#include <vector>

#include "testkit/ChunkWriter.h"
#include "testkit/SceneWriters.h"

namespace testkit {

// A whole clump chunk (type 16): counts, frame list, geometry list, atomics, lights, cameras and the clump's
// extension, each written as the clump stream reader expects.

// Frame extension carrying the node name.
constexpr uint32_t kFrameNodeNameId = 0x253F2FE;

struct AtomicRecord {
    int32_t frame = 0;
    int32_t geometry = 0;
    uint32_t flags = 5;
    uint32_t structLength = 16;             // bytes of the struct written (longer: zero-padded)
    bool ownGeometry = false;               // a geometry chunk of its own (when the clump's list is empty)
    GeometryRecord geometryRecord;
    std::vector<uint8_t> extension;         // sub-chunks of the atomic's extension, as bytes
};

struct CameraRecord {
    float viewWindow[2] = {1, 1};
    float viewOffset[2] = {0, 0};
    float nearClip = 0.05f;
    float farClip = 10.0f;
    float fogPlane = 5.0f;
    int32_t projection = 1;
};

struct ClumpLightRecord {
    int32_t frame = 0;
    LightRecord light;
};

struct ClumpCameraRecord {
    int32_t frame = 0;
    CameraRecord camera;
};

struct ClumpRecord {
    std::vector<FrameRecord> frames = {FrameRecord{}};
    std::vector<GeometryRecord> geometries;
    std::vector<AtomicRecord> atomics;
    std::vector<ClumpLightRecord> lights;
    std::vector<ClumpCameraRecord> cameras;
    std::vector<uint8_t> extension;         // sub-chunks of the clump's extension, as bytes
    // Node names of the frames (frame extension 0x253F2FE), by frame index; missing or empty: no name.
    std::vector<std::string> frameNames;
    // Further sub-chunks of each frame's extension (after its name), by frame index.
    std::vector<std::vector<uint8_t>> frameExtensions;
    // Counts written in the struct (kRealCount: the counts of the records above).
    static constexpr int32_t kRealCount = INT32_MIN;
    int32_t atomicCount = kRealCount;
    int32_t lightCount = kRealCount;
    int32_t cameraCount = kRealCount;
};

ChunkWriter& CameraChunk(ChunkWriter& w, const CameraRecord& camera);
ChunkWriter& AtomicChunk(ChunkWriter& w, const AtomicRecord& atomic);
ChunkWriter& ClumpChunk(ChunkWriter& w, const ClumpRecord& clump);
// One extension sub-chunk {id, data} as bytes, for the extension fields above.
std::vector<uint8_t> ExtensionEntry(uint32_t pluginId, const std::vector<uint8_t>& data);

// A small textured triangle-pair geometry with one material, for fixtures.
GeometryRecord QuadGeometry(float size = 1.0f);
// A clump whose frames (a root and one child per name) carry node names, with one quad atomic on each child.
ClumpRecord NamedClump(const std::vector<std::string>& names);
// A skinned model: a root frame named `name` carrying a bone hierarchy of the given ids (node i at index i, each bone
// a child of the one before) and one quad atomic whose four vertices hang from the first bone with full weight.
ClumpRecord SkinnedClump(const std::string& name, const std::vector<int32_t>& boneIds);
// A model file: the clumps' chunks one after another.
std::vector<uint8_t> ClumpFile(const std::vector<ClumpRecord>& clumps);

} // namespace testkit
