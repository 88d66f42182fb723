#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class OsByteReader;

// One parked-car spot. The record is kept and saved as these 32 bytes in this order (little-endian, zero padding at
// 18-19 and 30-31).
struct CParkedCarSpawner {
    int16_t model;          // 400-630; -1 a zone model each time; -2 and below minus the model chosen at first spawn
    uint8_t colour1;        // 255 random
    uint8_t colour2;        // 255 random
    int16_t x, y, z;        // eighths of a unit; a height of -100 or below puts the vehicle on the ground
    uint8_t heading;        // 1/256 turns
    uint8_t alarmChance;    // percent
    uint8_t lockChance;     // percent
    uint8_t spawnerFlags;   // CParkedCarSpawners::kFlag*
    uint16_t param1, param2;
    uint32_t nextTime;      // game time (ms) of the next check
    int16_t vehicleHandle;  // pool handle of the vehicle made, -1 none
    int16_t spawnsLeft;     // -1 unlimited, 0 disabled
    uint8_t ownerFile;      // placement-file slot; 0 the script
    uint8_t inUse;
};
static_assert(sizeof(CParkedCarSpawner) == 32);
static_assert(offsetof(CParkedCarSpawner, nextTime) == 20 && offsetof(CParkedCarSpawner, vehicleHandle) == 24 &&
              offsetof(CParkedCarSpawner, spawnsLeft) == 26 && offsetof(CParkedCarSpawner, ownerFile) == 28 &&
              offsetof(CParkedCarSpawner, inUse) == 29);

// The parked vehicles at fixed spots of the world: spots from the placement files and the script, a quarter of them
// examined each frame, and the table of custom plate texts.
class CParkedCarSpawners {
public:
    static constexpr int32_t kSpotCount = 500;
    static constexpr int32_t kPlateCount = 15;
    static constexpr int32_t kPlateTextSize = 12;

    // spawnerFlags bits.
    static constexpr uint8_t kFlagHandled = 1u << 0;       // blocked or just handled; cleared out of the radius
    static constexpr uint8_t kFlagSpawnAnywhere = 1u << 1; // anywhere inside the radius, not only its outer band
    static constexpr uint8_t kFlagScript = 1u << 3;        // copied into vehicle flag bit 17 at each spawn
    static constexpr uint8_t kFlagIgnoreLimit = 1u << 4;   // ignores the parked-vehicle limit

    struct CPlateEntry {
        int32_t spot;
        char text[kPlateTextSize];
    };

    inline static CParkedCarSpawner spots[kSpotCount] = {};
    inline static int32_t spotCount = 0;
    inline static uint8_t scanPhase = 0;
    // While non-zero the timers and the distance band are ignored; the traffic sets it after clearing traffic.
    inline static uint8_t spawnAllFrames = 0;
    inline static CPlateEntry plates[kPlateCount] = {};
    inline static int32_t plateCount = 0;

    static void Init();
    // The spot index, or -1 for a model other than -1 and 400-630 or when every slot is used. A new spot is
    // disabled until enabled.
    static int32_t Add(int32_t model, int32_t colour1, int32_t colour2, bool spawnAnywhere, uint8_t alarmChance,
                       uint8_t lockChance, uint16_t param1, uint16_t param2, uint8_t ownerFile, bool ignoreLimit,
                       float x, float y, float z, float headingDegrees);
    static void Enable(int32_t spot);
    static void Disable(int32_t spot);
    static void RemoveForFile(int32_t ownerFile);
    static void Update();
    static void AddPlateText(int32_t spot, const char* text);
    // Copies the spot's text into `out` (kPlateTextSize bytes) and answers its entry, or -1 with `out` empty.
    static int32_t FindPlateText(int32_t spot, char* out);

    // Empty hooks.
    static int32_t LoadHook(int32_t value) { return value; }
    static void UpdateHook() {}
    static int32_t ZeroQuery() { return 0; }

    // Headings in 1/256 turns.
    static uint8_t HeadingToByte(float degrees);
    static float HeadingFromByte(uint8_t heading) { return static_cast<float>(heading) * 0.024543693f; }

    // The saved block: the script's spots (owner 0) with the counters, then the plate table. Reading starts from a
    // cleared store; a count or index outside the tables fails the read with the store cleared again.
    static void WriteSaveBlock(std::vector<uint8_t>& out);
    static bool ReadSaveBlock(OsByteReader& in);

private:
    static void Examine(int32_t index);
    static bool ShouldSpawn(CParkedCarSpawner& spot);
    static void Spawn(int32_t index);
    static bool IsBlocked(CParkedCarSpawner& spot, int32_t model);
};
