#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CModelDef;
struct SgCamera;

// Decides once per rendered view which placed entities are drawn, in which list, and which models the streamer must
// fetch because they are about to come into view.
class CWorldRenderer {
public:
    // Entity flag bits the scan reads and writes.
    static constexpr uint64_t kFlagVisible = 1ull << 7;
    static constexpr uint64_t kFlagScaledDrawDistance = 1ull << 8;
    static constexpr uint64_t kFlagMayFade = 1ull << 14;
    static constexpr uint64_t kFlagFading = 1ull << 15;
    static constexpr uint64_t kFlagOffScreen = 1ull << 17;
    static constexpr uint64_t kFlagViewTestOnly = 1ull << 19;
    static constexpr uint64_t kFlagOwnList = 1ull << 20;
    static constexpr uint64_t kFlagKeepNearby = 1ull << 21;
    static constexpr uint64_t kFlagLodDrawn = 1ull << 25;
    static constexpr uint64_t kFlagZoneA = 1ull << 30;
    static constexpr uint64_t kFlagZoneAny = 1ull << 31;
    // The rendered-children mark of a parent kept drawn while a child's drawable is missing.
    static constexpr int8_t kLodChildMissing = -128;

    static constexpr int32_t kVisibleCapacity = 1000;
    static constexpr int32_t kLodCapacity = 1000;
    static constexpr int32_t kNearbyCapacity = 150;
    static constexpr int32_t kLodCandidateCapacity = 2042;

    struct CLodCandidate {
        CWorldEntity* entity;
        float distance;
    };

    // View state of the last set-up.
    inline static CVec3 cameraPosition{0.0f, 0.0f, 0.0f};
    inline static float cameraHeading = 0.0f;
    inline static float farClip = 800.0f;
    inline static float lodDistanceScale = 1.0f;
    inline static float fadeRangeScale = 1.0f;
    inline static bool cameraZoneFlagA = false;
    inline static bool cameraZoneFlagB = true;
    inline static bool playerHighAboveGround = false;
    inline static CWorldEntity* hiddenPlayerVehicle = nullptr;
    inline static bool urgentModelRequested = false;

    // The render lists, refilled by every set-up.
    inline static CWorldEntity* visibleList[kVisibleCapacity] = {};
    inline static int32_t visibleCount = 0;
    inline static CWorldEntity* lodList[kLodCapacity] = {};
    inline static int32_t lodCount = 0;
    inline static CWorldEntity* nearbyList[kNearbyCapacity] = {};
    inline static int32_t nearbyCount = 0;
    inline static CLodCandidate lodCandidates[kLodCandidateCapacity] = {};
    inline static int32_t lodCandidateCount = 0;

    // Per-frame entry points.
    static void SetupFrame();
    static void SetupMirrorFrame();
    static void PrepareVisibleEntities();

    // Steps of the set-up.
    static void ScanWorld();
    static void ScanSector(int32_t column, int32_t row);
    static void ScanBigCell(int32_t column, int32_t row);
    // 0 nothing, 1 visible, 2 in range but off-screen, 3 model wanted; the distance the alpha lists sort by.
    static int32_t SetupEntityVisibility(CWorldEntity* entity, float& distance);
    static int32_t SetupBigEntityVisibility(CWorldEntity* entity, float& distance);
    static int32_t TestEntityDistance(CWorldEntity* entity, CModelDef* model, bool requestsAllowed, float distance);
    static void ResolveLodParents();

    // INTERIM: draws lodList and visibleList opaque and unlit; the render-list drawing replaces it.
    static void RenderVisibleEntities();
    // INTERIM: roads are drawn with the other map entities.
    static void RenderRoads();
    // INTERIM: draws the alpha lists the scan filled, as they stand.
    static void RenderTransparent(SgCamera* camera);
    // INTERIM: level-of-detail buildings are drawn with the others.
    static void RenderLodBuildings();
    // INTERIM: no overlays yet.
    static void RenderOverlays();
    // Renders one entity; a vehicle's draw is wrapped by its render hooks and followed by its seated occupants.
    static void RenderEntity(CWorldEntity* entity);
    // INTERIM: the render mode (3 skips peds, 2 ignores the override), the draw-everything override and the deferred
    // pass of held weapons; the queued peds are counted and the last kept.
    inline static int32_t renderMode = 0;
    inline static uint8_t drawOverride = 0;
    inline static int32_t weaponsQueued = 0;
    inline static const void* lastWeaponOwner = nullptr;
    static void QueuePedWeapon(const void* ped)
    {
        ++weaponsQueued;
        lastWeaponOwner = ped;
    }
    // INTERIM: requests every model visible from a view (null: the main camera's); nothing is requested yet.
    static void RequestModelsVisibleFromView(const void*, int32_t) {}
    // INTERIM: requests every model visible from a point looking along a heading (radians); the calls are counted
    // and the last point kept.
    static void RequestModelsVisibleFrom(const CVec3& point, int32_t, float)
    {
        ++pointRequests;
        lastRequestPoint = point;
    }
    inline static int32_t pointRequests = 0;
    inline static CVec3 lastRequestPoint{0.0f, 0.0f, 0.0f};
};
