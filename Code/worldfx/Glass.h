#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CObjectEntity;
class CPhysicalEntity;

// One flying piece of a shattered pane: a triangle of one cell of the pane's grid.
struct CGlassShard {
    CVec3 right{0.0f, 0.0f, 0.0f};    // one cell's width
    CVec3 normal{0.0f, 0.0f, 0.0f};
    CVec3 up{0.0f, 0.0f, 0.0f};       // one cell's height
    CVec3 position{0.0f, 0.0f, 0.0f}; // centroid of the triangle
    CVec3 velocity{0.0f, 0.0f, 0.0f}; // per unit time step
    CVec3 spin{0.0f, 0.0f, 0.0f};
    uint32_t startTime = 0;           // game ms at which it starts to move and show
    float groundHeight = 0.0f;
    float cellSize = 0.0f;
    uint8_t pattern = 0;              // which of the cell's five triangles
    uint8_t inUse = 0;
    uint8_t cracked = 0;
    uint8_t light = 0;                // a vehicle window's shard: slower, never fainter than 64, no landing particles
};

// Breakable glass panes and the shards they fly apart into.
class CGlass {
public:
    static constexpr int32_t kShards = 45;
    static constexpr int32_t kDrawnEntities = 31;
    // Object flags of a pane.
    static constexpr uint32_t kPaneCracked = 0x10;
    static constexpr uint32_t kPaneShattered = 0x20;
    // Sound events.
    static constexpr int32_t kCrackSound = 123;
    static constexpr int32_t kShatterSound = 126;
    static constexpr int32_t kLandSound = 127;

    static CGlassShard shards[kShards];
    // The corners (u along the width, v along the height) and centroids of the five triangles tiling a cell.
    static const float kPatternCorners[5][3][2];
    static float centroids[5][2];

    static void Init();
    static void Update();
    static void Render();

    // A pane: an object whose atomic model is of the glass special kind.
    static bool IsPane(const CWorldEntity* entity);
    static void ShatterPane(CObjectEntity* pane, bool few, float speed, const CVec3& velocity, const CVec3& hitPoint);
    static void CrackPaneOnImpact(CObjectEntity* pane, float impulse);
    // A bullet's hit on an entity at a point; only glass panes react.
    static void HitObjectAt(CWorldEntity* entity, float x, float y, float z);
    static void HitPaneWithExplosion(CObjectEntity* pane, float x, float y, float z);
    static void HitPanesInSphere(float x, float y, float z, float radius);
    static void ShatterVehicleWindscreen(CPhysicalEntity* vehicle);
    static void GenerateShards(int32_t type, bool cracked, bool few, int32_t multiplier, bool light,
                               const CVec3& corner, const CVec3& height, const CVec3& width, const CVec3& velocity,
                               const CVec3& hitPoint, float push);
    static void UpdateShard(CGlassShard& shard);
    // The crack overlay's alpha for a shard at a distance from the camera.
    static uint8_t CrackAlpha(float distance);
    static void RenderShard(const CGlassShard& shard);
    static void FlushShardBatch();
    static void FlushCrackBatch();

    // The glass entities drawn this frame (at most kDrawnEntities), emptied by Update.
    static void AddEntity(CWorldEntity* entity);
    inline static CWorldEntity* drawnEntities[kDrawnEntities] = {};
    inline static int32_t drawnEntityCount = 0;

    // Game time of the last melee test (none yet: the first always runs).
    inline static uint32_t lastMeleeTime = 0;
    inline static bool meleeTested = false;
};
