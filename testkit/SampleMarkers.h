#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/ClumpWriter.h"

namespace testkit {

class ArchiveWriter;

// The world markers' three models, which the game loads by name when a game starts: the diamond over blipped things
// and interior doors, the cylinder of area markers and checkpoint columns, and the hoop of checkpoints. Each is one
// untextured white atomic with normals, lit (the game tints its material and lights it itself): the diamond a
// double pyramid around its origin, the cylinder an open tube of radius 1 from z = 0 to kSampleCylinderHeight, the
// hoop a flat ring of radius 1 around the z axis. Their definitions ("objs" section appended to "data/DEFAULT.IDE")
// name the world's (empty) dictionary; their model files go into the archive.
struct SampleMarkerModel {
    int32_t id;
    const char* name;
};
const std::vector<SampleMarkerModel>& SampleMarkerModels();
constexpr float kSampleDiamondHalfWidth = 0.3f;
constexpr float kSampleDiamondHalfHeight = 0.5f;
constexpr float kSampleCylinderHeight = 1.0f;
constexpr float kSampleHoopWidth = 0.15f;

// The "objs" section of the three models.
std::string SampleMarkerDefinitionsText();
ClumpRecord SampleMarkerClump(const std::string& name);
// The three model files, added to the archive.
void AddSampleMarkersToArchive(ArchiveWriter& archive);

} // namespace testkit
