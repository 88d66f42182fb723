#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/paths/RoadNetwork.h"

class CVehicleEntity;

// A road block placed by a script at a line: made again each time the player comes back within 90 units.
struct CRoadBlockSlot {
    float x1 = 0.0f, y1 = 0.0f, z1 = 0.0f, x2 = 0.0f, y2 = 0.0f, z2 = 0.0f;
    uint8_t used = 0;
    uint8_t armed = 0;
    uint8_t kind = 0;   // 0 police block by wanted level, 1 ordinary cars, mostly wrecked and burning
};

// The police road blocks: the sites of the road-block file, where blocks appear ahead of a wanted driver, and the
// scripts' slots; the blocks themselves with their vehicles, barriers and crews.
class CRoadBlocks {
public:
    static constexpr int32_t kSites = 325;
    static constexpr int32_t kSlots = 16;
    static constexpr float kNearRadius = 90.0f;
    static constexpr const char* kFileName = "data\\paths\\roadblox.dat";

    inline static CNodeAddress sites[kSites] = {};
    inline static int32_t count = 0;
    inline static uint8_t nearSite[kSites] = {};
    inline static uint8_t active = 0;
    inline static CRoadBlockSlot slots[kSlots] = {};
    // The barrier and burnt-out car object models, found by name at start-up (-1 none).
    inline static int32_t barrierModel = -1;
    inline static int32_t burntCarModel = -1;

    static void StaticInit();
    // Reads the sites; a missing file gives none and a short one only the entries it holds.
    static void Init();
    static void ClearSlots();
    static void Update();
    static void AddSlot(int32_t kind, float x1, float y1, float z1, float x2, float y2, float z2);
    // The road width and the unit direction across the road at a site node; false unless the node has two links
    // whose areas are loaded.
    static bool GetBlockGeometry(CNodeAddress node, float* width, CVec3* across);

    // Fills the line from end 1 to end 2 with vehicles and, for police blocks, barriers towards the player.
    static void CreateRoadBlock(int32_t kind, float x1, float y1, float z1, float x2, float y2, float z2);
    // Empties the box of what may go; false when something there must stay.
    static bool ClearPlace(float x1, float y1, float z1, float x2, float y2, float z2);
    // One or two armed peds beside a road-block vehicle: police (ped type 6) or a gang's members.
    static bool CreateCrew(CVehicleEntity* vehicle, int32_t side, int32_t pedType);
};
