// Blocks 3 to 12 of a save game: garages, game logic, road switches, pickups, the empty phone block, restart
// points, radar blips, zones, gangs and parked-car spawners.
#include <cstring>
#include <utility>
#include <vector>

#include "Code/Core/ZoneMap.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/GameLogic.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/hud/RadarMap.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/GangInfo.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "OS/OsByteReader.h"

namespace {

using S = CSerialStream;

constexpr int32_t kVec3Size = 12;
constexpr int32_t kStoredCarSize = 64;
constexpr int32_t kGarageManagerValues = 8;
constexpr int32_t kSwitchBoxSize = 28;
constexpr int32_t kPickupRingEntries = 20;
constexpr int32_t kPickupObjectField = 4;
constexpr int32_t kPickupKind = 28;
constexpr int32_t kPickupFlags = 29;
constexpr uint8_t kPickupObjectPresent = 1u << 3;
constexpr int32_t kBlipRecordSize = 40;
constexpr uint16_t kSavedBlipFlags = 0x3FFF;
constexpr int32_t kZoneSize = 32;
constexpr int32_t kZoneInfoSize = 17;
constexpr int32_t kSpawnerSize = 32;
constexpr int32_t kPlateEntrySize = 16;

// The values of one block in their order, moved between the stream and a byte image of the block: a writer walks
// the image its owner filled, a reader walks the stream and builds the image. Each value passes through the stream
// on its own, so that a file with sync counters carries one before each.
class BlockValues {
public:
    // Writes the values of an image.
    explicit BlockValues(std::vector<uint8_t> image) : m_bytes(std::move(image)), m_reading(false) {}
    // Reads an image.
    BlockValues() : m_reading(true) {}

    const std::vector<uint8_t>& Image() const { return m_bytes; }
    std::vector<uint8_t>& Image() { return m_bytes; }

    bool Move(int32_t size)
    {
        const size_t end = m_at + static_cast<size_t>(size);
        if (m_reading) {
            m_bytes.resize(end);
            if (!S::Read(m_bytes.data() + m_at, size)) {
                S::failed = true;
                return false;
            }
        } else if (end > m_bytes.size() || !S::Write(m_bytes.data() + m_at, size)) {
            S::failed = true;
            return false;
        }
        m_at = end;
        return true;
    }
    // Moves a value and hands it back (counts and indices the walk checks).
    template <class T>
    bool MoveInto(T& value)
    {
        if (!Move(static_cast<int32_t>(sizeof value)))
            return false;
        std::memcpy(&value, m_bytes.data() + m_at - sizeof value, sizeof value);
        return true;
    }
    bool MoveEach(int32_t count, int32_t size)
    {
        for (int32_t i = 0; i < count; ++i)
            if (!Move(size))
                return false;
        return true;
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_reading;
};

// A count or index outside its table fails the block; the save game names the block.
bool Refuse()
{
    S::failed = true;
    return false;
}

template <class T>
T Get(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T>
void Put(uint8_t* at, const T& value)
{
    std::memcpy(at, &value, sizeof value);
}

// Block 3: the garage count, three flag bytes, eight values, the 20 x 4 stored vehicles entry-major, the garages.
bool GarageValues(BlockValues& v)
{
    int32_t count = 0;
    if (!v.MoveInto(count))
        return false;
    if (count < 0 || count > CGarageManager::kMaxGarages)
        return Refuse();
    return v.MoveEach(3, 1) && v.MoveEach(kGarageManagerValues, 4) &&
           v.MoveEach(CGarageManager::kStoreTables * CGarageManager::kStoreSlots, kStoredCarSize) &&
           v.MoveEach(count, CGarageManager::kGarageRecordSize);
}

// Block 4: the entry count, three flag bytes, a value, then each entry's position and value.
bool GameLogicValues(BlockValues& v)
{
    int32_t count = 0;
    if (!v.MoveInto(count))
        return false;
    if (count < 0)
        return Refuse();
    if (!v.MoveEach(3, 1) || !v.Move(4))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!v.Move(kVec3Size) || !v.Move(4))
            return false;
    return true;
}

// Block 5: the road-switch box count and the boxes.
bool PathValues(BlockValues& v)
{
    int32_t count = 0;
    if (!v.MoveInto(count))
        return false;
    if (count < 0 || count > CRoadNetwork::kKeptSwitchBoxes)
        return Refuse();
    return v.MoveEach(count, kSwitchBoxSize);
}

// Block 6: the pickup records, the ring index, the help count and the ring.
bool PickupValues(BlockValues& v)
{
    return v.MoveEach(CPickupManager::kCount, CPickupManager::kSaveRecordSize) && v.Move(2) && v.Move(1) &&
           v.MoveEach(kPickupRingEntries, 4);
}

// Block 8: two respawn lists, the forced restart's flag and position, two fade flags and two zones.
bool RespawnListValues(BlockValues& v)
{
    uint16_t count = 0;
    if (!v.MoveInto(count))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!v.Move(kVec3Size) || !v.Move(4) || !v.Move(4))
            return false;
    return true;
}

bool RestartValues(BlockValues& v)
{
    return RespawnListValues(v) && RespawnListValues(v) && v.Move(1) && v.Move(kVec3Size) && v.Move(1) &&
           v.Move(1) && v.Move(kVec3Size) && v.Move(4) && v.Move(4) && v.Move(kVec3Size) && v.Move(4) &&
           v.Move(4);
}

// Block 10: the current region, the three counts, the navigation zones, the zone infos, the map zones, the visited
// grid and its count.
bool ZoneValues(BlockValues& v)
{
    uint16_t navCount = 0, infoCount = 0, mapCount = 0;
    if (!v.Move(4) || !v.MoveInto(navCount) || !v.MoveInto(infoCount) || !v.MoveInto(mapCount))
        return false;
    if (navCount > CZoneMap::kNavCapacity || infoCount > CZoneMap::kInfoCapacity ||
        mapCount > CZoneMap::kMapCapacity)
        return Refuse();
    return v.MoveEach(navCount, kZoneSize) && v.MoveEach(infoCount, kZoneInfoSize) &&
           v.MoveEach(mapCount, kZoneSize) && v.Move(CZoneMap::kVisitedCells) && v.Move(4);
}

// Block 12: the spawners in use with their indices, two counter bytes, the plate count and the plate entries.
bool CarGeneratorValues(BlockValues& v)
{
    int32_t count = 0;
    if (!v.MoveInto(count))
        return false;
    if (count < 0 || count > CParkedCarSpawners::kSpotCount)
        return Refuse();
    if (!v.Move(1) || !v.Move(1))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t index = 0;
        if (!v.MoveInto(index))
            return false;
        if (index >= CParkedCarSpawners::kSpotCount)
            return Refuse();
        if (!v.Move(kSpawnerSize))
            return false;
    }
    return v.Move(4) && v.MoveEach(CParkedCarSpawners::kPlateCount, kPlateEntrySize);
}

// The blips stored as free in a normal save: all but the point and contact-point blips.
bool KeepsBlipInUse(const CBlip& blip)
{
    return CSaveGame::midMissionSave || blip.Type() == BLIP_POINT || blip.Type() == BLIP_CONTACT_POINT;
}

void PutBlip(const CBlip& blip, uint8_t* r)
{
    std::memset(r, 0, kBlipRecordSize);
    Put(r + 0, blip.colour);
    Put(r + 4, blip.entityHandle);
    Put(r + 8, blip.position.x);
    Put(r + 12, blip.position.y);
    Put(r + 16, blip.position.z);
    Put(r + 20, blip.generation);
    Put(r + 24, blip.markerPulse);
    Put(r + 28, blip.size);
    const int32_t marker = blip.entryExit ? CInteriorLinkMarkers::IndexOf(blip.entryExit) + 1 : 0;
    Put(r + 32, marker);
    r[36] = blip.icon;
    uint16_t flags = static_cast<uint16_t>(blip.flags & kSavedBlipFlags);
    if (!KeepsBlipInUse(blip))
        flags &= static_cast<uint16_t>(~BLIP_IN_USE);
    Put(r + 37, flags);
}

void TakeBlip(CBlip& blip, const uint8_t* r)
{
    blip.colour = Get<uint32_t>(r + 0);
    blip.entityHandle = Get<int32_t>(r + 4);
    blip.position = CVec3(Get<float>(r + 8), Get<float>(r + 12), Get<float>(r + 16));
    blip.generation = Get<uint16_t>(r + 20);
    blip.markerPulse = Get<float>(r + 24);
    blip.size = Get<int16_t>(r + 28);
    const int32_t marker = Get<int32_t>(r + 32);
    blip.entryExit = marker > 0 ? CInteriorLinkMarkers::GetMarker(marker - 1) : nullptr;
    blip.icon = r[36];
    blip.flags = static_cast<uint16_t>((blip.flags & ~kSavedBlipFlags) | (Get<uint16_t>(r + 37) & kSavedBlipFlags));
}

} // namespace

// --- block 3, garages ------------------------------------------------------------------------------------------

bool CSaveGame::SaveGarages()
{
    std::vector<uint8_t> image(static_cast<size_t>(CGarageManager::SaveBlockSize()));
    image.resize(static_cast<size_t>(CGarageManager::Save(image.data())));
    BlockValues values(std::move(image));
    return GarageValues(values);
}

bool CSaveGame::LoadGarages()
{
    BlockValues values;
    if (!GarageValues(values))
        return false;
    const std::vector<uint8_t>& image = values.Image();
    if (!CGarageManager::Load(image.data(), static_cast<int32_t>(image.size())))
        return Refuse();
    return true;
}

// --- block 4, game logic ---------------------------------------------------------------------------------------

bool CSaveGame::SaveGameLogic()
{
    const int32_t count = static_cast<int32_t>(CGameLogic::entries.size());
    std::vector<uint8_t> image(4 + 3 + 4 + static_cast<size_t>(count) * (kVec3Size + 4));
    uint8_t* p = image.data();
    Put(p, count);
    std::memcpy(p + 4, CGameLogic::flags, 3);
    Put(p + 7, CGameLogic::value);
    p += 11;
    for (const CGameLogic::Entry& e : CGameLogic::entries) {
        Put(p, e.position.x);
        Put(p + 4, e.position.y);
        Put(p + 8, e.position.z);
        Put(p + 12, e.value);
        p += kVec3Size + 4;
    }
    BlockValues values(std::move(image));
    return GameLogicValues(values);
}

bool CSaveGame::LoadGameLogic()
{
    BlockValues values;
    if (!GameLogicValues(values))
        return false;
    const uint8_t* p = values.Image().data();
    const int32_t count = Get<int32_t>(p);
    std::memcpy(CGameLogic::flags, p + 4, 3);
    CGameLogic::value = Get<int32_t>(p + 7);
    p += 11;
    CGameLogic::entries.resize(static_cast<size_t>(count));
    for (CGameLogic::Entry& e : CGameLogic::entries) {
        e.position = CVec3(Get<float>(p), Get<float>(p + 4), Get<float>(p + 8));
        e.value = Get<int32_t>(p + 12);
        p += kVec3Size + 4;
    }
    return true;
}

// --- block 5, road switches ------------------------------------------------------------------------------------

// The boxes byte for byte: six bounds, the value and kind bytes and two zero bytes. A load takes no more boxes than
// the mission cleanup keeps, so neither does a save.
bool CSaveGame::SavePaths()
{
    int32_t count = CRoadNetwork::ms_switchBoxCount;
    if (count > CRoadNetwork::kKeptSwitchBoxes)
        count = CRoadNetwork::kKeptSwitchBoxes;
    if (count < 0)
        count = 0;
    std::vector<uint8_t> image(4 + static_cast<size_t>(count) * kSwitchBoxSize, 0);
    Put(image.data(), count);
    for (int32_t i = 0; i < count; ++i) {
        const CRoadSwitchBox& box = CRoadNetwork::ms_switchBoxes[i];
        uint8_t* r = image.data() + 4 + static_cast<size_t>(i) * kSwitchBoxSize;
        const float bounds[6] = {box.xmin, box.xmax, box.ymin, box.ymax, box.zmin, box.zmax};
        std::memcpy(r, bounds, sizeof bounds);
        r[24] = box.value;
        r[25] = box.kind;
    }
    BlockValues values(std::move(image));
    return PathValues(values);
}

bool CSaveGame::LoadPaths()
{
    BlockValues values;
    if (!PathValues(values))
        return false;
    const uint8_t* p = values.Image().data();
    const int32_t count = Get<int32_t>(p);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* r = p + 4 + static_cast<size_t>(i) * kSwitchBoxSize;
        CRoadSwitchBox& box = CRoadNetwork::ms_switchBoxes[i];
        box.xmin = Get<float>(r);
        box.xmax = Get<float>(r + 4);
        box.ymin = Get<float>(r + 8);
        box.ymax = Get<float>(r + 12);
        box.zmin = Get<float>(r + 16);
        box.zmax = Get<float>(r + 20);
        box.value = r[24];
        box.kind = r[25];
    }
    CRoadNetwork::ms_switchBoxCount = count;
    return true;
}

// --- block 6, pickups ------------------------------------------------------------------------------------------

bool CSaveGame::SavePickups()
{
    std::vector<uint8_t> image(CPickupManager::kSaveSize);
    CPickupManager::Save(image.data());
    BlockValues values(std::move(image));
    return PickupValues(values);
}

// A used pickup whose record still names an object loses its object-present bit, so that it makes its object again.
bool CSaveGame::LoadPickups()
{
    BlockValues values;
    if (!PickupValues(values))
        return false;
    std::vector<uint8_t>& image = values.Image();
    for (int32_t i = 0; i < CPickupManager::kCount; ++i) {
        uint8_t* r = image.data() + static_cast<size_t>(i) * CPickupManager::kSaveRecordSize;
        if (r[kPickupKind] != 0 && Get<uint32_t>(r + kPickupObjectField) != 0)
            r[kPickupFlags] &= static_cast<uint8_t>(~kPickupObjectPresent);
    }
    CPickupManager::Load(image.data());
    return true;
}

// --- block 7, phone info ---------------------------------------------------------------------------------------

bool CSaveGame::SavePhoneInfo() { return true; }
bool CSaveGame::LoadPhoneInfo() { return true; }

// --- block 8, restart points -----------------------------------------------------------------------------------

bool CSaveGame::SaveRestart()
{
    std::vector<uint8_t> image;
    CRespawnPoints::Save(image);
    BlockValues values(std::move(image));
    return RestartValues(values);
}

bool CSaveGame::LoadRestart()
{
    BlockValues values;
    if (!RestartValues(values))
        return false;
    const std::vector<uint8_t>& image = values.Image();
    if (!CRespawnPoints::Load(image.data(), image.size()))
        return Refuse();
    return true;
}

// --- block 9, radar --------------------------------------------------------------------------------------------

bool CSaveGame::SaveRadar()
{
    std::vector<uint8_t> image(static_cast<size_t>(CRadarMap::kBlipCount) * kBlipRecordSize);
    for (int32_t i = 0; i < CRadarMap::kBlipCount; ++i)
        PutBlip(CRadarMap::blips[i], image.data() + static_cast<size_t>(i) * kBlipRecordSize);
    BlockValues values(std::move(image));
    return values.MoveEach(CRadarMap::kBlipCount, kBlipRecordSize);
}

// Files older than version 4 hold fewer blips; the others stay as the reset left them.
bool CSaveGame::LoadRadar()
{
    CRadarMap::Init();
    const int32_t count = loadVersion < 4 ? kRadarBlipsBeforeVersion4 : CRadarMap::kBlipCount;
    BlockValues values;
    if (!values.MoveEach(count, kBlipRecordSize))
        return false;
    const uint8_t* image = values.Image().data();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t marker = Get<int32_t>(image + static_cast<size_t>(i) * kBlipRecordSize + 32);
        if (marker < 0 || marker > CInteriorLinkMarkers::kPoolSize)
            return Refuse();
    }
    for (int32_t i = 0; i < count; ++i)
        TakeBlip(CRadarMap::blips[i], image + static_cast<size_t>(i) * kBlipRecordSize);
    return true;
}

// --- block 10, zones -------------------------------------------------------------------------------------------

bool CSaveGame::SaveZones()
{
    std::vector<uint8_t> image(CZoneMap::SaveSize());
    if (CZoneMap::Save(image.data(), image.size()) != image.size())
        return false;
    BlockValues values(std::move(image));
    return ZoneValues(values);
}

bool CSaveGame::LoadZones()
{
    BlockValues values;
    if (!ZoneValues(values))
        return false;
    const std::vector<uint8_t>& image = values.Image();
    if (!CZoneMap::Load(image.data(), image.size()))
        return Refuse();
    return true;
}

// --- block 11, gangs -------------------------------------------------------------------------------------------

bool CSaveGame::SaveGangs()
{
    std::vector<uint8_t> image(sizeof CGangInfo::gangs);
    std::memcpy(image.data(), CGangInfo::gangs, sizeof CGangInfo::gangs);
    BlockValues values(std::move(image));
    return values.MoveEach(CGangInfo::kGangCount, sizeof(CGangInfo));
}

bool CSaveGame::LoadGangs()
{
    BlockValues values;
    if (!values.MoveEach(CGangInfo::kGangCount, sizeof(CGangInfo)))
        return false;
    std::memcpy(CGangInfo::gangs, values.Image().data(), sizeof CGangInfo::gangs);
    return true;
}

// --- block 12, car generators ----------------------------------------------------------------------------------

bool CSaveGame::SaveCarGenerators()
{
    std::vector<uint8_t> image;
    CParkedCarSpawners::WriteSaveBlock(image);
    BlockValues values(std::move(image));
    return CarGeneratorValues(values);
}

bool CSaveGame::LoadCarGenerators()
{
    BlockValues values;
    if (!CarGeneratorValues(values))
        return false;
    OsByteReader reader(values.Image().data(), values.Image().size());
    if (!CParkedCarSpawners::ReadSaveBlock(reader))
        return Refuse();
    return true;
}
