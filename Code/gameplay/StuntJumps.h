#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CEntityPool;

// One hand-placed jump: the box a vehicle takes off in, the box it must land in, where the camera watches from and
// the money it pays the first time.
struct CStuntJump {
    CVec3 takeOffMin, takeOffMax;
    CVec3 landingMin, landingMax;
    CVec3 camera;
    int32_t reward = 0;
    uint8_t found = 0;
    uint8_t completed = 0;
};

// The unique stunt jumps: a driven vehicle flying fast out of a take-off box slows the game down under a fixed
// camera; landing in the landing box completes the jump and pays its reward once.
class CStuntJumps {
public:
    static constexpr int32_t kPoolSize = 256;
    enum : int32_t { kWatching = 0, kInFlight = 1, kFinishing = 2 };

    inline static CEntityPool* pool = nullptr;
    inline static int32_t state = kWatching;
    inline static int32_t jumpCount = 0;
    inline static int32_t completedCount = 0;
    inline static CStuntJump* current = nullptr;
    inline static uint8_t landed = 0;
    inline static uint32_t timer = 0;   // ms
    inline static uint8_t enabled = 0;

    static void Init();
    static void Shutdown();
    // Frees every jump and forgets the flight in progress.
    static void Reset();
    // A jump from a placement line or a script; its slot, or -1 when the pool is full or missing.
    static int32_t AddJump(const CVec3& takeOffMin, const CVec3& takeOffMax, const CVec3& landingMin,
                           const CVec3& landingMax, const CVec3& camera, int32_t reward);
    // The jump in a used slot, else null.
    static CStuntJump* Get(int32_t slot);
    static void Update();
};
