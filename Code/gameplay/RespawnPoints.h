#pragma once
#include <cstdint>
#include <vector>

#include "Code/Core/Vec3.h"

// One list of restart points (hospitals or police stations).
struct CRespawnList {
    CVec3 positions[10];
    float headings[10];           // degrees, as the restart uses them
    int32_t requiredProgress[10]; // usable while statistic 181 is at least this
    uint16_t count;
};

// A script-set area around which every restart of one list goes to its centre.
struct CRespawnZone {
    CVec3 centre;
    float radius;   // 0 = none
    float heading;
};

// The hospitals and police stations the player restarts at, and the choice of the point for a restart.
class CRespawnPoints {
public:
    static constexpr int32_t kMaxPoints = 10;

    static void Reset();
    // Append a point; an eleventh point of a list is refused (false).
    static bool AddHospitalPoint(const CVec3& position, int32_t requiredProgress, float heading);
    static bool AddPolicePoint(const CVec3& position, int32_t requiredProgress, float heading);
    // The restart for a fall at (x, y, z); the outputs stay as the caller set them when no point qualifies.
    static void FindHospitalRestart(CVec3& outPosition, float& outHeading, float x, float y, float z);
    static void FindPoliceRestart(CVec3& outPosition, float& outHeading, float x, float y, float z);
    static void SetForcedRestart(const CVec3& position, float heading);
    static void CancelForcedRestart();
    static void OverrideSearchPoint(float x, float y, float z);
    static void CancelSearchPointOverride();
    // The save block; loading resets first and answers false for a short block.
    static void Save(std::vector<uint8_t>& out);
    static bool Load(const uint8_t* data, size_t size);

    inline static CRespawnList hospitals{};
    inline static CRespawnList policeStations{};
    inline static uint8_t forcedRestart = 0;
    inline static CVec3 forcedPosition{};
    inline static float forcedHeading = 0.0f;
    inline static uint8_t searchOverride = 0;
    inline static CVec3 searchPosition{};
    inline static CRespawnZone hospitalZone{};
    inline static CRespawnZone policeZone{};
    // Whether the restart after a death, and after an arrest, fades.
    inline static uint8_t fadeAfterDeath = 1;
    inline static uint8_t fadeAfterArrest = 1;
};
