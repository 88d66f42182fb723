#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testkit/ClumpWriter.h"

namespace testkit {

// The clothes rules file: each block is written as a "rule" line, its lines, and an "end" line.
std::string ClothesRulesFile(const std::vector<std::vector<std::string>>& blocks);

// One body shape of a player part model: per vertex a position, a normal, texture coordinates and up to four
// (bone index, weight) pairs (bone k in byte k of `bones`).
struct PlayerPartShape {
    std::vector<float> positions;   // 3 per vertex
    std::vector<float> normals;     // 3 per vertex
    std::vector<float> uvs;         // 2 per vertex
    std::vector<uint32_t> bones;
    std::vector<std::array<float, 4>> weights;
};

// A player part model: a root frame with one child frame per shape, named "normal", "fat" and "ripped" (each may be
// left out), each carrying the part's bone hierarchy and one skinned atomic over the part's triangles.
struct PlayerPartRecord {
    std::vector<int32_t> boneIds = {1};
    std::vector<GeometryRecord::Triangle> triangles;
    bool withNormal = true;
    PlayerPartShape normal;
    bool withFat = true;
    PlayerPartShape fat;
    bool withRipped = true;
    PlayerPartShape ripped;
};

// A part whose three shapes are the same triangle (vertices 0, 1, 2 at x = 0, 1, 0) moved along x by the given
// offsets, every vertex on bone index 0 with full weight.
PlayerPartRecord TrianglePart(const std::vector<int32_t>& boneIds, float normalX, float fatX, float rippedX);

ClumpRecord PlayerPartClump(const PlayerPartRecord& part);
// The player archive: one "<model>.dff" entry per part.
std::vector<uint8_t> PlayerArchive(const std::vector<std::pair<std::string, PlayerPartRecord>>& parts);

} // namespace testkit
