#pragma once

// INTERIM: the train track tables.
class CTrainEntity {
public:
    static void LoadTracks();
    static void FreeTracks();
};
