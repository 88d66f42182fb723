#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CStuntJumps {
public:
    // A jump of a "jump" line of a placement file: take-off box, landing box, camera position, reward; its slot.
    static int32_t AddJump(const CVec3& takeOffMin, const CVec3& takeOffMax, const CVec3& landingMin,
                           const CVec3& landingMax, const CVec3& camera, int32_t reward);
    // INTERIM: what the jump pool will hold; the jumps added are counted and the last one kept.
    struct CAddedJump {
        CVec3 takeOffMin, takeOffMax, landingMin, landingMax, camera;
        int32_t reward;
    };
    inline static int32_t jumpsAdded = 0;
    inline static CAddedJump lastAdded{};
    static void Update();
    static void ResetFound();
    static void ResetState();
    static void Shutdown();
};
