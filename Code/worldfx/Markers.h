#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"

// INTERIM: the marker layer of world rendering; only the byte the frame clock reads.
class CMarkers {
public:
    // Set while markers need time steps below the clock's floor of 0.01.
    static uint8_t noMinimumStep;
    // INTERIM: checkpoints and 3-D markers; none are loaded yet.
    static void Init();
    static void Update();
    static void Render();
    static void DrawLabels();
    static void Shutdown();
    // INTERIM: one streak between two points for this frame; none is drawn yet.
    static void QueueStreak(const void*, CColourRgba, const CVec3&, const CVec3&) {}
};
