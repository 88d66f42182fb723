#pragma once
#include <cstdint>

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
};
