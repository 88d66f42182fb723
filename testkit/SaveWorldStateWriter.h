#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "testkit/SaveFileWriter.h"

// Blocks 3 to 12 of a save file in their layout, one value per field as the game writes them. A count of -1 is
// written as the number of records given; any other value is written as it stands (for files that lie).
namespace testkit::savefile {

Value U8(uint8_t v);
Value U16(uint16_t v);
Value F32(float v);
Value Vec3(float x, float y, float z);

// Block 3: the count, three flag bytes, eight values, the 80 stored vehicles (entry-major) and 80-byte garages.
struct GaragesBlock {
    int32_t count = -1;
    std::array<uint8_t, 3> flags{};
    std::array<int32_t, 8> values{};
    std::vector<Value> stored = std::vector<Value>(80, Value(64, 0));
    std::vector<Value> garages;
    Block Build() const;
};

// Block 4: the count, three flag bytes, a value, then per entry a position and a value.
struct GameLogicBlock {
    struct Entry {
        float x, y, z;
        int32_t value;
    };
    int32_t count = -1;
    std::array<uint8_t, 3> flags{};
    int32_t value = 0;
    std::vector<Entry> entries;
    Block Build() const;
};

// Block 5: the count and the 28-byte road-switch boxes.
struct PathsBlock {
    int32_t count = -1;
    std::vector<Value> boxes;
    Block Build() const;
};
// A road-switch box record: six bounds, the value and kind bytes, two zero bytes.
Value SwitchBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax, uint8_t value, uint8_t kind);

// Block 6: 620 pickup records of 32 bytes, the ring index, the help count and 20 ring entries.
struct PickupsBlock {
    std::vector<Value> records = std::vector<Value>(620, Value(32, 0));
    uint16_t ringIndex = 0;
    uint8_t helpCount = 10;
    std::array<int32_t, 20> ring{};
    Block Build() const;
};

// Block 8: two respawn lists, the forced restart's flag and position, two fade flags and two zones.
struct RestartBlock {
    struct Point {
        float x, y, z, heading;
        int32_t progress;
    };
    struct Zone {
        float x, y, z, radius, heading;
    };
    std::vector<Point> hospitals, police;
    uint8_t forced = 0;
    std::array<float, 3> forcedPosition{};
    uint8_t fadeAfterDeath = 1, fadeAfterArrest = 1;
    Zone hospitalZone{}, policeZone{};
    Block Build() const;
};

// Block 9: 40-byte blip records (250, or 175 in files before version 4).
struct Blip {
    uint32_t colour = 0;
    int32_t handle = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint16_t generation = 1;
    float scale = 1.0f;
    int16_t display = 1;
    int32_t marker = 0;   // entry/exit marker index + 1
    uint8_t sprite = 0;
    uint16_t flags = 1;
    Value Record() const;
};
Block RadarBlock(const std::vector<Blip>& blips);

// Block 10: the region, the three counts, 32-byte navigation zones, 17-byte zone infos, 32-byte map zones, the
// 100-byte visited grid and its count. The default holds one zone of each table.
struct ZonesBlock {
    int32_t region = 0;
    int32_t navCount = -1, infoCount = -1, mapCount = -1;
    std::vector<Value> navZones = {Value(32, 0)};
    std::vector<Value> infos = {Value(17, 0)};
    std::vector<Value> mapZones = {Value(32, 0)};
    Value visited = Value(100, 0);
    int32_t visitedCount = 0;
    Block Build() const;
};

// Block 11: ten 16-byte gang records.
Block GangsBlock(const std::vector<Value>& gangs);

// Block 12: the count, two counter bytes, (index, 32-byte record) pairs, the plate count and 15 plate entries.
struct CarGeneratorsBlock {
    int32_t count = -1;
    uint8_t scanPhase = 0, spawnAllFrames = 0;
    std::vector<std::pair<uint16_t, Value>> spawners;
    int32_t plateCount = 0;
    std::vector<Value> plates = std::vector<Value>(15, Value(16, 0));
    Block Build() const;
};

// Blocks 3 to 12 of an empty world: no garages, entries, boxes or spawners, free pickups and blips, one zone each.
std::vector<Block> WorldStateBlocks(bool olderThanVersion4 = false);

} // namespace testkit::savefile
