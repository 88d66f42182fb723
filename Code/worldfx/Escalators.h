#pragma once
#include <cstdint>

#include "Code/Core/PlacementMatrix.h"
#include "Code/Core/Vec3.h"

class CObjectEntity;
class CWorldEntity;

// One escalator of a model effect: a slope between two bends with flat ends, run as a chain of step objects while
// the camera is near.
struct CEscalator {
    static constexpr int32_t kMaxSteps = 65;

    CVec3 bottom{0.0f, 0.0f, 0.0f};
    CVec3 lowerBend{0.0f, 0.0f, 0.0f};
    CVec3 upperBend{0.0f, 0.0f, 0.0f};
    CVec3 top{0.0f, 0.0f, 0.0f};
    CPlacementMatrix matrix;
    bool used = false;
    bool stepsPresent = false;
    bool downward = false;
    int32_t slopeCount = 0;
    int32_t bottomCount = 0;
    int32_t topCount = 0;
    CVec3 centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float phase = 0.0f;
    CWorldEntity* owner = nullptr;   // tracked
    CObjectEntity* steps[kMaxSteps] = {};

    int32_t StepCount() const { return slopeCount + bottomCount + topCount; }
    void Update();
    void CreateSteps();
    void DeleteSteps();
    void PlaceSteps();
    // Deletes the steps, lets go of the owner and frees the record.
    void Free();
};

// The escalators placed by the models in the world (32 at most).
class CEscalators {
public:
    static constexpr int32_t kCount = 32;
    inline static CEscalator records[kCount];

    // Fills the first free record; nothing when every record is used.
    static void Add(const CVec3& bottom, const CVec3& lowerBend, const CVec3& upperBend, const CVec3& top,
                    bool downward, CWorldEntity* owner);
    // Deletes the steps of every escalator the entity owns and frees their records.
    static void RemoveForEntity(CWorldEntity* entity);
    static void RemoveAll();
    static void Update();
};
