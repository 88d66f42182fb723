#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// One node line of a track file: a position in world units and the station flag.
struct TrackNodeLine {
    float x, y, z;
    int32_t station = 0;
};

// A track file's text: an optional "processed" line, the count line (the node count unless `count` is given) and one
// "%f %f %f %d" line per node, each ended by a line feed.
std::string TrackFile(const std::vector<TrackNodeLine>& nodes, bool processed, int32_t count = -1);

// Nodes every `spacing` units along a straight line from (x0, y0) to (x1, y1) at height z and back on a parallel
// line `offset` units to the side, so that the loop closes; the nodes listed in `stations` are flagged.
std::vector<TrackNodeLine> StraightTrackLoop(float x0, float y0, float x1, float y1, float z, float spacing,
                                             float offset, const std::vector<int32_t>& stations = {});

} // namespace testkit
