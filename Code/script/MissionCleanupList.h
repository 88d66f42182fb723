#pragma once
#include <cstdint>

// One entry of the mission cleanup list; type 0 marks a free entry.
struct CMissionCleanupEntry {
    uint8_t type;
    int32_t handle;
};

// The things a mission created, released when the mission ends. Entity entries (types 1 vehicle, 2 ped, 3 object)
// hold the entity pool handle; the others a script table handle (index | generation << 16).
class CMissionCleanupList {
public:
    static constexpr int32_t kEntries = 75;
    enum : uint8_t {
        kFree = 0,
        kVehicle = 1,
        kPed = 2,
        kObject = 3,
        kEffect = 4,
        kSquad = 5,
        kEffect2d = 7,
        kTaskSequence = 8,
        kDecisionTable = 9,
        kSearchlight = 11,
        kCheckpoint = 12,
        kScriptTextures = 13,
    };

    inline static CMissionCleanupEntry entries[kEntries] = {};
    inline static uint8_t count = 0;
    // Set by the fade commands: the mission's end fades the screen back in.
    inline static uint8_t missionFade = 0;

    // Empties the list (script engine start-up).
    static void Init();
    // The first free entry takes (handle, type); nothing is recorded when all are used.
    static void Add(int32_t handle, int32_t type);
    // An entity of type 1, 2 or 3 by its address: its pool handle is recorded.
    static void Add(const void* entity, int32_t type);
    // Clears every entry of that type and handle; a listed entity that still exists loses its frozen flag.
    static void Remove(int32_t handle, int32_t type);
    static void Remove(const void* entity, int32_t type);
    // Per frame: frozen mission entities whose surroundings have loaded start moving.
    static void UpdateFrozen();
    // Mission end: resets the mission's settings and releases everything listed.
    static void Process();
};
