#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/paths/RoadNetworkInterim.h"

// INTERIM: traffic generation and the car AI's housekeeping.
class CTrafficControl {
public:
    static void Init();
    static void Update();
    static void ProcessVehicles();
    static void ExpireRememberedVehicles();
    static void ReclaimVehicleSlot();
    static void UpdateHook();
};

// INTERIM: the car recordings and their playback slots.
class CCarRecordings {
public:
    static void Init();
    static void FreeAll();
};

// INTERIM: the police road blocks.
class CRoadBlocks {
public:
    static void Init();
    static void Update();
};

