#pragma once
#include <cstdint>

class CVehicleEntity;

// INTERIM: the car recordings and their playback slots.
class CCarRecordings {
public:
    static void Init();
    static void FreeAll();
    // INTERIM: frees the loaded recordings that no playback uses; none is loaded yet, so the calls are only counted.
    inline static int32_t unusedReleases = 0;
    static void ReleaseUnused() { ++unusedReleases; }
    // INTERIM: whether a playback slot lets the AI steer; no slot does yet.
    static bool IsSlotAiSteered(int32_t) { return false; }
    // INTERIM: whether a playback slot (0-15) is running; none runs yet.
    static bool IsPlaybackRunning(int32_t) { return false; }
    // INTERIM: whether a playback slot holds the vehicle: its driving state names a slot.
    static bool IsPlayingBack(const CVehicleEntity* vehicle);
};

// INTERIM: the car recordings' playback step.
struct CarRecordings {
    static void Update() {}
};
