#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CHelicopterEntity;
class CPedEntity;

// One search light of this frame.
struct CSearchLightRecord {
    CVec3 origin;
    CVec3 aim;
    float farRadius;
    float intensity;
    uint32_t ownerId;
    uint8_t flag;
    uint8_t drawSpot;
    CVec3 spotCentre;
    CVec3 spotEdgeA;
    CVec3 spotEdgeB;
};

// Up to two helicopters near a wanted player (police helicopters that hunt, a news helicopter that follows), the
// frame's search lights drawn as additive cones with a glow and a ground spot, and the pilot-hit test of shots.
class CPoliceHeliManager {
public:
    static constexpr int32_t kSlots = 2;
    static constexpr int32_t kSearchLights = 4;
    static constexpr int32_t kPoliceModel = 497;
    static constexpr int32_t kNewsModel = 488;

    static CHelicopterEntity* helis[kSlots];   // tracked
    static uint32_t nextSpawnTime;
    static uint8_t policeHelisEnabled;
    static CSearchLightRecord searchLights[kSearchLights];
    static uint32_t searchLightCount;

    static void Init();
    static void SetEnabled(bool flag) { policeHelisEnabled = flag ? 1 : 0; }
    static void Update();
    static CHelicopterEntity* CreatePoliceHeli(CPedEntity* player, bool news);
    // Appends a light to this frame's list; a light beyond the fourth is dropped (false).
    static bool AddSearchLight(const CSearchLightRecord& record);
    static bool HasSearchLights() { return searchLightCount > 0; }
    static void SetSearchLightStates();
    static void DrawSearchLights();
    static void RestoreRenderStates();
    // Draws one light; answers 2 when the ground spot was queued, else 0.
    static int32_t DrawSearchLight(uint32_t ownerId, bool drawSpot, CVec3* spotCentre, CVec3* spotEdgeA,
                                   CVec3* spotEdgeB, const CVec3& origin, const CVec3& aim, float farRadius,
                                   float intensity, float nearRadius);
    static bool TestShotHitsPilot(const CVec3& start, const CVec3& end);
};
