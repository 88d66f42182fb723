#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct SgTexture;

// A tyre mark: a strip along a wheel's path.
struct CSkidMark {
    CVec3 points[16];
    float sideX[16];
    float sideY[16];
    uint32_t ownerId;
    uint32_t lastTime;
    uint32_t fadeStart;
    uint32_t fadeEnd;
    uint32_t surface; // 0 ordinary, 1 mud, 2 sand, 3 blood
    int16_t lastIndex;
    uint8_t state;    // 0 free, 1 growing, 2 fading
    uint8_t touched;
};

// The tyre marks sliding wheels leave on the ground.
class CSkidMarks {
public:
    static constexpr int32_t kMarks = 32;
    static constexpr int32_t kPoints = 16;
    static constexpr uint32_t kBloodSurface = 3;

    static CSkidMark marks[kMarks];
    static SgTexture* texture;
    static uint16_t indices[6 * (kPoints - 1) + 6];

    static void Init();
    static void Shutdown();
    static void Clear();
    static void Update();
    static void Render();
    // A point of a skidding wheel's mark; `bloodFlag` is the wheel's blood-trail byte, which this may clear.
    static void AddPoint(uint32_t ownerId, const CVec3& position, uint32_t surfaceKind, uint8_t& bloodFlag,
                         float directionX, float directionY, float width);
};
