/*
 * Builds track node loops and writes them as track file text. A loop runs out along one line and
 * back along a parallel one, and the station flags are set last, by index into the finished list.
 */
#include "testkit/TrackFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace testkit {

std::string TrackFile(const std::vector<TrackNodeLine>& nodes, bool processed, int32_t count)
{
    std::string text;
    if (processed)
        text += "processed\n";
    // An explicit count is written as given, even when it differs from the number of node lines
    // that follow.
    text += std::to_string(count < 0 ? static_cast<int32_t>(nodes.size()) : count) + "\n";
    char line[96];
    for (const TrackNodeLine& n : nodes) {
        std::snprintf(line, sizeof(line), "%f %f %f %d\n", static_cast<double>(n.x), static_cast<double>(n.y),
                      static_cast<double>(n.z), n.station);
        text += line;
    }
    return text;
}

std::vector<TrackNodeLine> StraightTrackLoop(float x0, float y0, float x1, float y1, float z, float spacing,
                                             float offset, const std::vector<int32_t>& stations)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Rounded down, so the gap may exceed the spacing: length 100 at spacing 30 gives 3 steps of
    // 33.3 and 8 nodes in all. The two ends must differ, since the next line divides by the
    // length.
    const int32_t steps = std::max(1, static_cast<int32_t>(length / spacing));
    const float ux = dx / length, uy = dy / length;
    // The direction turned a quarter turn left: for a line along +x, a positive offset shifts the
    // way back towards +y.
    const float sx = -uy * offset, sy = ux * offset;
    std::vector<TrackNodeLine> nodes;
    for (int32_t i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        nodes.push_back({x0 + dx * t, y0 + dy * t, z, 0});
    }
    // Runs backwards so that node steps + 1 lies beside node steps, and the last node beside the
    // first.
    for (int32_t i = steps; i >= 0; --i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        nodes.push_back({x0 + dx * t + sx, y0 + dy * t + sy, z, 0});
    }
    for (int32_t s : stations)
        if (s >= 0 && s < static_cast<int32_t>(nodes.size()))
            nodes[static_cast<size_t>(s)].station = 1;
    return nodes;
}

} // namespace testkit
