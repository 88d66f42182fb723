#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

struct SgIm3DVertex;

// One bird: where it flies, how it flaps and how it is coloured.
struct CBird {
    CVec3 position{0.0f, 0.0f, 0.0f};
    CVec3 velocity{0.0f, 0.0f, 0.0f};         // units per second
    CVec3 targetVelocity{0.0f, 0.0f, 0.0f};
    float heading = 0.0f;
    uint32_t startTime = 0;                   // moves once the game time is past it
    int32_t wingPeriod = 1000;                // ms per wing beat; 1000000 glides
    float size = 1.0f;
    float vanishRadius = 40.0f;
    uint8_t marker = 0;                       // 1 for every live bird
    uint8_t bodyColour[3] = {};
    uint8_t tipColour[3] = {};
    uint8_t active = 0;
    uint8_t circling = 0;
};

// Small flocks of birds near the camera by day: gulls near water, dark circling birds in one region, small pale
// birds elsewhere. They fly toward the view, fade out with distance and fall to shots.
class CBirds {
public:
    static constexpr int32_t kMaxBirds = 6;
    static constexpr int32_t kMeshVertices = 16;
    static constexpr int32_t kMeshIndices = 60;
    static constexpr int32_t kGlidePeriod = 1000000;

    inline static CBird birds[kMaxBirds];
    inline static int32_t count = 0;

    static void Init();
    static void Reset();
    static void Update();
    // Makes up to `number` birds of the kind in formation at the start, flying toward the target; with checkPath a
    // member whose way is blocked by a building is left out.
    static void CreateFlock(int32_t number, int32_t kind, bool checkPath, const CVec3& start, const CVec3& target);
    static void Render();
    // Adds the mesh of every live bird in view to the scratch batch; answers how many were added.
    static int32_t FillBatch();
    // Removes every bird the shot line passes within 0.5 of.
    static void HandleShot(const CVec3& start, const CVec3& end);

    // The bird's mesh in its own frame at game time t (slot i): 16 vertices, position and texture coordinates only.
    static void BuildMesh(const CBird& bird, int32_t slot, uint32_t time, SgIm3DVertex* out);
    // The height the bird's body bobs by at game time t.
    static float BobOffset(const CBird& bird, int32_t slot, uint32_t time);
    // The opacity for a bird at a horizontal distance from the camera.
    static uint8_t AlphaAt(const CBird& bird, float distance);

private:
    static void TrySpawn();
    static void Remove(CBird& bird);
};
