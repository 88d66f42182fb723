#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/RoadAreaWriter.h"

namespace testkit {

// The sample world: a small original level of ground tiles and a few textured towers around a start position,
// written in the game's own formats into a data folder (level lists, model definitions and placements, the model
// archive with collision and road areas, texture databases with PNG sources, colour and population cycles, surface
// tables).
// The same seed gives the same bytes.
struct SampleModel {
    int32_t id;
    const char* name;
    float halfX, halfY, height;   // towers: footprint half sizes and height; ground: the tile half size
};

struct SampleInstance {
    int32_t model;   // index into SampleWorldModels()
    float x, y, z;
    float headingDegrees;
};

constexpr float kSampleStart[3] = {0.0f, -60.0f, 1.0f};
constexpr float kSampleTileSize = 100.0f;
constexpr int32_t kSampleTilesPerSide = 4;
constexpr const char* kSampleTexDictionary = "smp_world";
constexpr const char* kSampleArchive = "MODELS\\VRX3.IMG";

const std::vector<SampleModel>& SampleWorldModels();
// Ground tiles first, then the towers.
std::vector<SampleInstance> SampleWorldInstances(uint64_t seed);
// The data-folder-relative paths of every file written, in writing order.
std::vector<std::string> SampleWorldFiles();

// The road areas of the sample world: two crossing streets, east-west along y = -30 and north-south along x = 25,
// each with a footpath on both sides and crossings at the junction. Every area is in the archive as "nodes<n>.dat",
// most of them empty.
RoadNetworkWriter SampleWorldRoads();
constexpr float kSampleStreetY = -30.0f;
constexpr float kSampleStreetX = 25.0f;

// Writes the whole set under dataFolder (created as needed). False with a reason when a file cannot be written.
bool WriteSampleWorld(const std::string& dataFolder, uint64_t seed, std::string* error);

// Pixels of the sample textures (RGBA8888, width x height), shared by the database and its PNG sources.
std::vector<uint8_t> SampleTexturePixels(const std::string& name, uint32_t width, uint32_t height, uint64_t seed);

constexpr uint64_t kSampleSeed = 0x5A3D1E27ULL;

} // namespace testkit
