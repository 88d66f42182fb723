#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// Collision models for fixtures, written as "COLL", "COL2", "COL3" or "COL4" chunks.
struct ColSphere { float cx, cy, cz, radius; uint8_t surface = 0, piece = 0, lighting = 0; };
struct ColBox { float minX, minY, minZ, maxX, maxY, maxZ; uint8_t surface = 0, piece = 0, lighting = 0; };
struct ColLine { float sx, sy, sz, ex, ey, ez; };
struct ColFace { uint32_t a, b, c; uint8_t surface = 0, lighting = 0; };
struct ColFaceGroup { float minX, minY, minZ, maxX, maxY, maxZ; int16_t first, last; };

struct ColModel {
    std::string name;
    uint16_t modelId = 20000; // 20000: no id
    float boxMin[3] = {-1, -1, -1};
    float boxMax[3] = {1, 1, 1};
    float centre[3] = {0, 0, 0};
    float radius = 1.0f;
    std::vector<ColSphere> spheres;
    std::vector<ColBox> boxes;
    std::vector<ColLine> lines;
    std::vector<float> vertices; // x, y, z per vertex
    std::vector<ColFace> faces;
    std::vector<ColFaceGroup> faceGroups; // versions 1-3
    std::vector<float> shadowVertices;    // versions 2-3
    std::vector<ColFace> shadowFaces;
    bool headerOnly = false; // versions 1-3: header and no arrays
    bool hasCollisionFlag = true;
};

// Version 0 ("COLL") to 3 ("COL4").
std::vector<uint8_t> WriteCollisionChunk(const ColModel& model, int version);
// The chunk body alone (what the version readers take).
std::vector<uint8_t> WriteCollisionBody(const ColModel& model, int version);

// Clump extension carrying one collision chunk: a vehicle model's own collision.
constexpr uint32_t kClumpCollisionId = 0x253F2FA;

// Header length of a version 1-3 body.
size_t CollisionHeaderLength(int version);

} // namespace testkit
