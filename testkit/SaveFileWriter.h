#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Whole save files in their format, built without the game's stream: "BLOCK" and the 428-byte record, then each
// further block's marker and values, the remembered briefs, padding and the byte sum, cut in pieces of 65000
// bytes. With sync counters every value after block 0 except the markers carries a 2-byte counter before it, as a
// version-2 file does.
namespace testkit::savefile {

using Value = std::vector<uint8_t>;
using Block = std::vector<Value>;

constexpr int32_t kRecordSize = 428;
constexpr int32_t kPieceSize = 65000;

// The version word of version n: the CRC-32 of "VRXQZ<n>" without the final inversion.
uint32_t VersionWord(int32_t version);
// A record holding only the version word and the save name (ASCII widened to UTF-16, at most 23 characters).
std::vector<uint8_t> Record(uint32_t versionWord, const std::string& saveName);
// A little-endian i32 value.
Value I32(int32_t v);
// The remembered briefs of 20 empty entries.
std::vector<Value> EmptyBriefs();

struct File {
    std::vector<uint8_t> record;   // block 0
    std::vector<Block> blocks;     // blocks 1 .. blocks.size()
    std::vector<Value> briefs = EmptyBriefs();
    bool syncCounters = false;
    // The data before the padding and the sum.
    std::vector<uint8_t> Data() const;
    // The whole file.
    std::vector<uint8_t> Bytes() const;
};

// One saved thread of the scripts block: its slot, whether it runs the mission (its two mission spaces and mission
// locals are written before it), the streamed script it restarts (-1 none), name, code offset and return offsets.
struct ScriptsThread {
    uint16_t slot = 0;
    bool mission = false;
    int32_t streamed = -1;
    std::string name;
    int32_t ip = 0;
    std::vector<int32_t> returns;   // at most 8
    int32_t wakeTime = 0;
};
// A resource a saved thread holds; kind 2 with an id of 290..299 carries its special model's name.
struct ScriptsResource {
    uint16_t entry = 0;
    uint16_t owner = 0;
    int32_t id = 0;
    uint16_t kind = 0;
    std::string specialName;
};
// The scripts block (block 1) in its layout: the script space in parts of 65000 bytes, 70 brain records, the
// tables (no building swaps, hidden entities or object pairs, no animation overrides), the threads, resources and
// the mission state. The mission spaces hold `missionSpace` (padded with zeros).
struct ScriptsBlock {
    std::vector<uint8_t> space;
    std::vector<uint8_t> missionSpace;
    int32_t reason = 0;
    std::vector<ScriptsThread> threads;
    std::vector<ScriptsResource> resources;
    int32_t missionStateWord = 0;
    std::string missionText = "MIS";
    Block Build() const;
};

// The pools block (block 2) of a save that is not mid-mission: peds, vehicles and the three references, mission
// objects. Each entity carries its pool handle and the record fields set here; the rest of each record is zero.
struct PoolsPed {
    int32_t handle = 0;
    int32_t model = 0;
    int32_t type = 0;              // 0 the player, which also carries the 136-byte player record
    std::string specialName;       // models 290..299
    float position[3] = {};
    float heading = 0.0f;
    float health = 100.0f;
    int32_t weaponType = 0;        // in the slot given, with its total ammo
    int32_t weaponSlot = 0;
    int32_t weaponAmmo = 0;
    int32_t marker = -1;
};
struct PoolsVehicle {
    int32_t handle = 0;
    int16_t model = 400;
    bool car = true;               // followed by the 24 bytes of car damage state
    float position[3] = {};
    uint8_t source = 2;
    float health = 1000.0f;
    int32_t driver = -1;
    int32_t passengers[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
struct PoolsObject {
    int32_t handle = 0;
    int32_t model = 0;
    float position[3] = {};
};
struct PoolsBlock {
    std::vector<PoolsPed> peds;
    std::vector<PoolsVehicle> vehicles;
    int32_t remoteVehicle = -1;
    int32_t cameraKind = 0;        // 2 and 3 carry the handle
    int32_t cameraHandle = -1;
    int32_t towedVehicle = -1;
    std::vector<PoolsObject> objects;
    Block Build() const;
};

// The byte sum of a range, each byte taken as 0..255.
uint32_t ByteSum(const uint8_t* bytes, size_t size);

} // namespace testkit::savefile
