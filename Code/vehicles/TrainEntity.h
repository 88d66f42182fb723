#pragma once
#include <cstdint>

// INTERIM: the train track tables.
class CTrainEntity {
public:
    static void LoadTracks();
    static void FreeTracks();
    // INTERIM: the track (0-3) a carriage runs on: the first.
    static int32_t TrackOf(const void*) { return 0; }
};
