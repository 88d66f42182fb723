#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CVehicleEntity;
class CPedEntity;

// One area where the police strike at a wanted player. Kept and saved as these 32 bytes in this order
// (little-endian, zero padding at 29-31); points are in quarter units.
struct CPoliceSpawnArea {
    uint32_t lastSpawnTime;   // game ms of the last spawn, 0 never
    int16_t minX, minY;
    int16_t maxX, maxY;
    int16_t start1X, start1Y;
    int16_t start2X, start2Y;
    int16_t target1X, target1Y;
    int16_t target2X, target2Y;
    uint8_t type;             // 0 cleared, 1-8
    uint8_t padding[3];
};
static_assert(sizeof(CPoliceSpawnArea) == 32);

// The script-marked rectangles of the map where police cars race in from start points towards target points, or
// officers appear at a start point and run to a target, once a wanted player stands inside.
class CPoliceSpawnAreas {
public:
    static constexpr int32_t kAreaCount = 210;
    static constexpr uint32_t kQuietMs = 40000;
    static constexpr size_t kSaveSize = 4 + kAreaCount * sizeof(CPoliceSpawnArea);

    inline static CPoliceSpawnArea areas[kAreaCount] = {};
    inline static int32_t count = 0;

    static void Init();
    // Ignored when every area is taken.
    static void AddArea(uint8_t type, float x1, float y1, float x2, float y2, float start1X, float start1Y,
                        float target1X, float target1Y, float start2X, float start2Y, float target2X,
                        float target2Y);
    // Every frame: an eighth of the areas, so each is looked at once per 8 frames.
    static void Update();
    static void UpdateArea(CPoliceSpawnArea& area);
    // A police car at (x, y) on the ground facing the point, added to the world; null when the town has no police
    // car or something stands there.
    static CVehicleEntity* CreateCopCar(float x, float y, float towardsX, float towardsY);
    // An officer at (x, y) on the ground, added to the world; null when something stands there.
    static CPedEntity* CreateCopPed(float x, float y);

    // The save block: the count and all records. Loading answers false for a short block and keeps the count within
    // 0..kAreaCount.
    static void Save(std::vector<uint8_t>& out);
    static bool Load(const uint8_t* data, size_t size);
};
