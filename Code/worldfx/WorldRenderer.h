#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CModelDef;
struct SgCamera;
struct SgMatrix;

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

    // List drawing of the scene pass, in this order; the effects pass ends with the withheld player vehicle.
    static void RenderEarlyBuildings();
    static void RenderVisibleEntities();
    static void RenderAlphaListBeforeWater();
    static void RenderAlphaLists();
    static void RenderHiddenPlayerVehicle();
    // Draws one entity between its lighting set-up and reset; also the alpha lists' draw of their entities.
    static void RenderEntity(CWorldEntity* entity);
    // The qsort order of lodList: by the first material's texture, higher first, equal ones adjacent.
    static int CompareByTexture(const void* a, const void* b);
    // How far the camera steps back for lodList: a 24-bit depth buffer needs less.
    static constexpr float kLodCameraStep24 = 0.05f;
    static constexpr float kLodCameraStep16 = 0.2f;

    // Queries from any point; they take over the scan counter, cameraPosition and farClip.
    static void RequestModelsVisibleFrom(const CVec3& position, int32_t requestFlags, float headingRadians);
    // Null: the game camera's frame.
    static void RequestModelsInView(const SgMatrix* view, int32_t requestFlags);
    static bool IsModelNeededFrom(CWorldEntity* entity, const CVec3& position, float farDistance);
    // Writes at most `capacity` entities under the view triangle; null view: the game camera's, drawn ones only.
    static int32_t CollectEntitiesInView(CWorldEntity** out, int32_t capacity, const SgMatrix* view, float distance);
    static void RequestSectorModels(int32_t column, int32_t row);
    static void CollectSectorEntities(int32_t column, int32_t row);
    static void CollectSectorEntitiesInView(int32_t column, int32_t row);
    // The depth of the point queries' view triangle and the request flags their visitor hands on.
    static constexpr float kQueryDepth = 300.0f;
    inline static int32_t queryRequestFlags = 0;

    // What the ped draw reads: the render mode (3 draws no peds, 2 ignores the override) and the override that
    // draws peds without their visible flag. Both stay 0 unless something sets them.
    inline static int32_t renderMode = 0;
    inline static uint8_t drawOverride = 0;
};
