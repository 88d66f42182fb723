#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// One node of a rail loop: its position in eighths of a unit, its distance from node 0 in thirds of a unit and the
// light byte of the ground under it (day light in the high nibble, night light in the low one).
struct CTrackNode {
    int16_t x, y, z;
    // Thirds of a unit; held wider than 16 bits so that loops longer than 21845 units do not wrap.
    uint32_t distance;
    uint8_t lightLevel;
    uint8_t lightSampled;

    CVec3 Position() const { return CVec3(x / 8.0f, y / 8.0f, z / 8.0f); }
    float Distance() const { return static_cast<float>(distance) / 3.0f; }
};

// The four closed rail loops read from the track files at game start, the six stations and their distances along
// the main track (track 0).
class CTrainTracks {
public:
    static constexpr int32_t kTracks = 4;
    static constexpr int32_t kStations = 6;
    static constexpr int32_t kFileSize = 46384;
    static constexpr int32_t kLineSize = 256;
    static constexpr uint8_t kUnsampledLight = 72;

    static CTrackNode* nodes[kTracks];
    static int32_t nodeCount[kTracks];
    static float length[kTracks];
    static float stations[kStations][3];
    static float stationDistance[kStations];

    // The file names of tracks 0-3.
    static const char* const kFileNames[kTracks];

    // Reads one file into the track's node table unless the track is loaded; recomputes the node distances and the
    // track length. A missing file, one above kFileSize bytes or one without a readable count leaves the track
    // unloaded; nodes stop at the first line that is not a complete node line.
    static void ReadTrackFile(const char* path, int32_t track);
    // Each station's distance along track 0: that of the node of track 0 nearest to it.
    static void ComputeStationDistances();
    static void Shutdown();
    static void Update() {}
    static bool IsLoaded(int32_t track) { return nodes[track] != nullptr; }
    // The track and node nearest to a point (3-D) over every loaded track; false when no track is loaded.
    static bool FindNearestNode(const CVec3& point, int32_t* track, int32_t* node);
    static uint8_t NodeLight(int32_t track, int32_t node);
    static float LightAt(uint8_t light);

private:
    static void ComputeDistances(int32_t track);
};
