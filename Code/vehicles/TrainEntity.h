#pragma once
#include <cstdint>

#include "Code/vehicles/VehicleEntity.h"

// INTERIM: the train carriage: a vehicle of physics class 6 and its model, and the train track tables.
class CTrainEntity : public CVehicleEntity {
public:
    CTrainEntity(int32_t model, uint8_t creationSource) : CVehicleEntity(creationSource)
    {
        physicsClass = 6;
        vehicleKind = 6;
        SetModel(model);
    }
    // INTERIM: the carriage's own flag word.
    uint32_t trainFlags = 0;
    static void LoadTracks();
    static void FreeTracks();
    // INTERIM: the track (0-3) a carriage runs on: the first.
    static int32_t TrackOf(const void*) { return 0; }
    // INTERIM: sets the track position from the world position; no tracks are read yet, so nothing is set.
    void PlaceOnTrack() {}
    // INTERIM: marks the entities near a point for the vehicle passing there; nothing is marked yet.
    static void SweepAhead(const CVec3&, float, CVehicleEntity*, bool) {}
};
