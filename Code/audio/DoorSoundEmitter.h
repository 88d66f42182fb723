#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

// INTERIM: the emitter of a garage door's motor sounds; events are counted and the last one kept, nothing plays yet.
class CDoorSoundEmitter {
public:
    int32_t events = 0;
    int32_t lastEvent = -1;
    CVec3 lastPosition{0.0f, 0.0f, 0.0f};
    float lastVolumeOffset = 0.0f;
    float lastSpeed = 0.0f;
    int32_t resets = 0;

    // INTERIM: forgets what it played.
    void Reset()
    {
        events = 0;
        lastEvent = -1;
        ++resets;
    }
    // INTERIM: a door sound event at a position; counted, the last kept.
    void OnEvent(int32_t event, const CVec3& position, float volumeOffset, float speed)
    {
        ++events;
        lastEvent = event;
        lastPosition = position;
        lastVolumeOffset = volumeOffset;
        lastSpeed = speed;
    }
};
