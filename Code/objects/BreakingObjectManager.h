#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// INTERIM: the breaking objects; none exist yet, so the operations do nothing.
class CBreakingObjectManager {
public:
    static void Update(float step);
    static void Render(int32_t pass);
    static void ResetPieces();
    // INTERIM: the pieces of a breaking object; no pieces fly yet, the starts are counted with the last one's facts.
    static constexpr int32_t kRecords = 64;
    struct Start {
        const CWorldEntity* object;
        CVec3 velocity;
        bool hard;
        float spread;
    };
    inline static int32_t startCount = 0;
    inline static Start lastStart{};
    static bool StartBreaking(CWorldEntity* object, const CVec3& velocity, bool hard, float spread)
    {
        ++startCount;
        lastStart = Start{object, velocity, hard, spread};
        return true;
    }
};
