#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

// One streamed placement file: its ground rectangle, the pool ranges of its entities and its streaming state.
struct CPlacementSlot {
    float bounds[4]; // min x, max y, max x, min y; unknown while min x > max x or min y > max y
    char name[18];
    int16_t firstBuilding, lastBuilding;
    int16_t firstDummy, lastDummy;
    int16_t lodTable;
    uint8_t interior;
    uint8_t loaded;
    uint8_t wanted;
    uint8_t excluded;
    uint8_t excludeAfterUnload;
    uint8_t hasFarEntities;

    bool BoundsKnown() const { return bounds[0] <= bounds[2] && bounds[3] <= bounds[1]; }
};

// Instance record of a placement file: 40 bytes in the binary form, one parsed line in the text form.
struct CPlacementInstance {
    float x, y, z;
    float qx, qy, qz, qw;
    int32_t modelId;
    int32_t areaAndFlags; // bits 0-7 area, bits 8-12 flags
    int32_t lodIndex;     // -1 none
};

// Parked-car record of the binary form (48 bytes).
struct CPlacementParkedCar {
    float x, y, z;
    float heading; // radians
    int32_t modelId;
    int32_t colour1, colour2;
    uint32_t flags;
    uint32_t chance1, chance2;
    uint32_t timer1, timer2;
};

constexpr uint32_t kPlacementInstanceSize = 40;
constexpr uint32_t kPlacementParkedCarSize = 48;
constexpr uint32_t kPlacementBinaryHeaderSize = 76;

// The placement-file store: streamed parts of the level's placement files are streamer resources 25255 + slot,
// marked around the player and a second focus through a quad tree of their rectangles.
class CPlacementFiles {
public:
    enum { NUM_SLOTS = 256, FIRST_RESOURCE_ID = 25255, MAX_LOD_TABLES = 40 };

    static void Init();
    static void Shutdown();
    static int32_t AddSlot(const char* name);
    static int32_t FindSlot(const char* name);
    static CPlacementSlot* GetSlot(int32_t slot);
    // Entities with a level-of-detail parent are written to out, at most `capacity` of them.
    static int32_t RegisterLevelFile(const char* path, int32_t lodTable, CWorldEntity** out, int32_t capacity);
    // Returns the table's index, or -1 when all tables are taken or the count is not positive.
    static int32_t AllocLodTable(int32_t entries);
    static CWorldEntity** GetLodTable(int32_t index);
    static int32_t GetLodTableSize(int32_t index);
    static void RemoveByLodTable(int32_t index);
    static void EnsureBounds();
    static void RequestAround(uint32_t flags, const CVec3& position);
    static void LoadWantedNearNow(const CVec3& position);
    static bool AreWantedLoadedAt(const CVec3& position, int32_t area);
    static void SetSecondFocus(const CVec3& position);
    static void ClearSecondFocus();
    static void RequestFile(int32_t slot);
    static void RemoveFile(int32_t slot);
    static void SetExcludeAfterUnload(int32_t slot);
    static bool LoadFile(int32_t slot, const uint8_t* data, uint32_t size);
    static void UnloadFile(int32_t slot);

    // The placement formats.
    static const char* ReadNextLine(const uint8_t*& cursor, uint32_t& remaining);
    static CWorldEntity* ParseInstanceLine(const char* line);
    // The record of an instance line; false when the line does not hold all eleven fields.
    static bool ParseInstanceRecord(const char* line, CPlacementInstance& out);
    static CWorldEntity* CreateInstance(const CPlacementInstance& record);
    static void AddParkedCar(const CPlacementParkedCar& record, int32_t slot);

    // Instances skipped because their model is undefined or their level-of-detail index is bad.
    static int32_t SkippedInstances();
    // Model id of "traincross2", looked up by the data readers at start-up (-1 none).
    static int32_t ms_trainCrossingModel;
};
