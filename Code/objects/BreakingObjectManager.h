#pragma once
#include <cstdint>

// INTERIM: the breaking objects; none exist yet, so the operations do nothing.
class CBreakingObjectManager {
public:
    static void Update(float step);
    static void Render(int32_t pass);
    static void ResetPieces();
};
