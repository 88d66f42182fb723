#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/ZoneMap.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/frontend/SimpleVariables.h"
#include "Code/gameplay/GameLogic.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/hud/RadarMap.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/GangInfo.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "OS/OsLog.h"
#include "testkit/SaveFileWriter.h"
#include "testkit/SaveStream.h"
#include "testkit/SaveWorldStateWriter.h"
#include "testkit/TempFolders.h"

namespace {

using S = CSerialStream;
namespace sf = testkit::savefile;
namespace ss = testkit::savestream;

constexpr int32_t kFirstWorldBlock = 3;
constexpr int32_t kLastWorldBlock = 12;
constexpr int32_t kGarageHeader = 4 + 3 + 8 * 4;
constexpr int32_t kGarageTables = 80 * 64;
constexpr int32_t kStorageType = 16;
constexpr size_t kStoredModelAt = 18;

std::vector<std::string>* g_worldLog = nullptr;
void CaptureWorldLog(const char* text, void*) { g_worldLog->push_back(text); }

std::vector<uint8_t> JoinValues(const sf::Block& block)
{
    std::vector<uint8_t> out;
    for (const sf::Value& v : block)
        out.insert(out.end(), v.begin(), v.end());
    return out;
}

std::vector<uint8_t> WorldPattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + seed * 11 + (i >> 4));
    return bytes;
}

bool NoWorldBlock() { return true; }

// The world systems of blocks 3 to 12 in a known empty state, the stream idle and the other blocks of a whole file
// reading and writing nothing.
class SaveWorldStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders.Install();
        CFileAccess::SelectDataFolder("");
        CEntityPools::Create();
        std::memcpy(writers, CSaveGame::blockWriters, sizeof writers);
        std::memcpy(readers, CSaveGame::blockReaders, sizeof readers);
        for (int32_t b = 1; b < CSaveGame::kBlockCount; ++b)
            if (b < kFirstWorldBlock || b > kLastWorldBlock)
                CSaveGame::blockWriters[b] = CSaveGame::blockReaders[b] = &NoWorldBlock;
        ClearWorld();
        S::syncFlag = false;
        S::failed = false;
        S::saveErrorCode = 0;
        CSaveGame::loadVersion = 4;
        CSaveGame::midMissionSave = 0;
        g_worldLog = &log;
        OsLogSetSink(CaptureWorldLog, nullptr);
    }
    void TearDown() override
    {
        OsLogSetSink(nullptr, nullptr);
        g_worldLog = nullptr;
        ss::Finish();
        S::CloseFile();
        S::FreeBuffer();
        S::syncFlag = false;
        S::failed = false;
        S::saveErrorCode = 0;
        std::memcpy(CSaveGame::blockWriters, writers, sizeof writers);
        std::memcpy(CSaveGame::blockReaders, readers, sizeof readers);
        CSaveGame::loadVersion = 0;
        CSaveGame::midMissionSave = 0;
        ClearWorld();
        if (markersStarted)
            CInteriorLinkMarkers::Shutdown();
        CEntityPools::Destroy();
        CFileAccess::SelectDataFolder("");
    }
    static void ClearWorld()
    {
        CGarageManager::Init();
        CGameLogic::entries.clear();
        std::memset(CGameLogic::flags, 0, sizeof CGameLogic::flags);
        CGameLogic::value = 0;
        CRoadNetwork::ms_switchBoxCount = 0;
        CPickupManager::Init();
        CRespawnPoints::Reset();
        CRadarMap::Init();
        CZoneMap::Init();
        CGangInfo::Init();
        CParkedCarSpawners::Init();
    }

    // One block written by its writer.
    static std::vector<uint8_t> Written(bool (*writer)())
    {
        ss::StartWriting();
        EXPECT_TRUE(writer());
        std::vector<uint8_t> bytes = ss::Bytes();
        ss::Finish();
        return bytes;
    }
    // One block read by its reader; false when the reader failed the stream or left bytes unread.
    static bool Read(bool (*reader)(), const std::vector<uint8_t>& bytes)
    {
        ss::StartReading(bytes);
        S::failed = false;
        reader();
        const bool ok = !S::failed && ss::Consumed() == bytes.size();
        ss::Finish();
        S::failed = false;
        return ok;
    }

    // A whole file of version 4 (or older) whose blocks 3 to 12 are given, loaded as a slot file.
    bool LoadFile(const std::vector<sf::Block>& world, int32_t version = 4, bool sync = false)
    {
        sf::File file;
        file.record = sf::Record(sf::VersionWord(version), "WORLD");
        file.syncCounters = sync;
        file.blocks.assign(version >= 3 ? 28 : 27, {});
        for (size_t i = 0; i < world.size(); ++i)
            file.blocks[kFirstWorldBlock - 1 + i] = world[i];
        folders.WriteUser("VRXQZsf1.b", file.Bytes());
        std::snprintf(CSaveGame::loadFileName, sizeof CSaveGame::loadFileName, "%s", "VRXQZsf1.b");
        log.clear();
        bool rejected = false;
        const bool loaded = CSaveGame::Load(&rejected);
        EXPECT_FALSE(rejected);
        EXPECT_EQ(S::file, nullptr);
        return loaded;
    }
    // The line, or the line followed by where it happened: " (block <n>; <slot and file>)".
    bool Logged(const std::string& line) const
    {
        for (const std::string& l : log)
            if (l == line || l.rfind(line + " (block ", 0) == 0)
                return true;
        return false;
    }

    testkit::TempFolders folders;
    CSaveGame::BlockFunction writers[CSaveGame::kBlockCount] = {};
    CSaveGame::BlockFunction readers[CSaveGame::kBlockCount] = {};
    std::vector<std::string> log;
    bool markersStarted = false;
};

// A world without garages writes the count, the manager values and the 20 x 4 stored-vehicle tables and nothing
// more. Garages come back with their fields, the stored vehicles in their tables, no target vehicle and the
// message window and the player-in-garage flag cleared; a storage garage stored its vehicles (and shut) first.
TEST_F(SaveWorldStateTest, GaragesWithAndWithoutRecords)
{
    CGarageManager::freeBombs = 1;
    CGarageManager::counters[6] = -9;
    CGarageManager::lastFullMessageTime = 4321;
    sf::GaragesBlock expected;
    expected.flags = {1, 0, 0};
    expected.values = {0, 0, 0, 0, 0, 0, -9, 4321};
    const std::vector<uint8_t> empty = Written(&CSaveGame::SaveGarages);
    EXPECT_EQ(empty.size(), static_cast<size_t>(kGarageHeader + kGarageTables));
    EXPECT_EQ(empty, JoinValues(expected.Build()));

    ASSERT_EQ(CGarageManager::AddGarage(1, "resp1", 0, 10, 20, 0, 15, 20, 10, 28, 5), 0);
    ASSERT_EQ(CGarageManager::AddGarage(kStorageType, "store1", 0, 100, 200, 0, 106, 200, 100, 210, 4), 1);
    CGarage& storage = CGarageManager::ms_garages[1];
    storage.state = CGarage::STATE_OPEN;
    storage.door = 1.0f;
    CGarageManager::ms_storedCars[5][2].model = 411;
    CGarageManager::ms_storedCars[19][3].model = 560;
    const std::vector<uint8_t> bytes = Written(&CSaveGame::SaveGarages);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kGarageHeader + kGarageTables + 2 * 80));
    // The tables entry-major: entry 2 of table 5 is the 46th record, entry 3 of table 19 the last.
    uint16_t model = 0;
    std::memcpy(&model, bytes.data() + kGarageHeader + (2 * 20 + 5) * 64 + kStoredModelAt, 2);
    EXPECT_EQ(model, 411);
    std::memcpy(&model, bytes.data() + kGarageHeader + (3 * 20 + 19) * 64 + kStoredModelAt, 2);
    EXPECT_EQ(model, 560);
    const uint8_t* second = bytes.data() + kGarageHeader + kGarageTables + 80;
    EXPECT_EQ(second[0], kStorageType);
    EXPECT_EQ(second[1], CGarage::STATE_CLOSED);   // stored its vehicles before it was written
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second + 68)), "store1");

    CGarageManager::Init();
    CGarageManager::messageStart = 5;
    CGarageManager::messageEnd = 9;
    CGarageManager::playerInGarage = 1;
    ASSERT_TRUE(Read(&CSaveGame::LoadGarages, bytes));
    EXPECT_EQ(CGarageManager::ms_count, 2u);
    EXPECT_EQ(CGarageManager::freeBombs, 1);
    EXPECT_EQ(CGarageManager::counters[6], -9);
    EXPECT_EQ(CGarageManager::ms_storedCars[5][2].model, 411);
    EXPECT_EQ(CGarageManager::ms_storedCars[19][3].model, 560);
    EXPECT_STREQ(CGarageManager::ms_garages[0].name, "resp1");
    EXPECT_FLOAT_EQ(CGarageManager::ms_garages[0].topZ, 5.0f);
    EXPECT_EQ(CGarageManager::ms_garages[1].type, kStorageType);
    EXPECT_EQ(CGarageManager::ms_garages[1].targetVehicle, nullptr);
    EXPECT_EQ(CGarageManager::messageStart, 0u);
    EXPECT_EQ(CGarageManager::messageEnd, 0u);
    EXPECT_EQ(CGarageManager::playerInGarage, 0);
}

// Game logic, road switches and gangs come back as they were written; a save keeps at most the 54 boxes that a
// load takes.
TEST_F(SaveWorldStateTest, GameLogicPathsAndGangsComeBack)
{
    CGameLogic::entries = {{CVec3(1, 2, 3), 7}, {CVec3(-4, 5.5f, 6), -1}};
    CGameLogic::flags[1] = 3;
    CGameLogic::value = 99;
    const std::vector<uint8_t> logic = Written(&CSaveGame::SaveGameLogic);
    sf::GameLogicBlock expected;
    expected.flags = {0, 3, 0};
    expected.value = 99;
    expected.entries = {{1, 2, 3, 7}, {-4, 5.5f, 6, -1}};
    EXPECT_EQ(logic, JoinValues(expected.Build()));
    CGameLogic::entries.clear();
    CGameLogic::value = 0;
    ASSERT_TRUE(Read(&CSaveGame::LoadGameLogic, logic));
    ASSERT_EQ(CGameLogic::entries.size(), 2u);
    EXPECT_FLOAT_EQ(CGameLogic::entries[1].position.y, 5.5f);
    EXPECT_EQ(CGameLogic::entries[1].value, -1);
    EXPECT_EQ(CGameLogic::flags[1], 3);
    EXPECT_EQ(CGameLogic::value, 99);

    CRoadNetwork::ms_switchBoxCount = 60;
    for (int32_t i = 0; i < 60; ++i)
        CRoadNetwork::ms_switchBoxes[i] = {float(i), float(i + 1), -2, 2, -3, 3, 1, uint8_t(i & 1)};
    const std::vector<uint8_t> paths = Written(&CSaveGame::SavePaths);
    ASSERT_EQ(paths.size(), 4u + 54u * 28u);
    EXPECT_EQ(std::vector<uint8_t>(paths.begin() + 4 + 28, paths.begin() + 4 + 56),
              sf::SwitchBox(1, 2, -2, 2, -3, 3, 1, 1));
    CRoadNetwork::ms_switchBoxCount = 0;
    std::memset(CRoadNetwork::ms_switchBoxes, 0, sizeof CRoadNetwork::ms_switchBoxes);
    ASSERT_TRUE(Read(&CSaveGame::LoadPaths, paths));
    EXPECT_EQ(CRoadNetwork::ms_switchBoxCount, 54);
    EXPECT_FLOAT_EQ(CRoadNetwork::ms_switchBoxes[53].xmax, 54.0f);
    EXPECT_EQ(CRoadNetwork::ms_switchBoxes[53].kind, 1);
    EXPECT_EQ(CRoadNetwork::ms_switchBoxes[53].value, 1);

    CGangInfo::gangs[4].preferredModel = 3;
    CGangInfo::gangs[9].weapons[2] = 30;
    const std::vector<uint8_t> gangs = Written(&CSaveGame::SaveGangs);
    ASSERT_EQ(gangs.size(), 160u);
    CGangInfo::gangs[4].preferredModel = 255;
    CGangInfo::gangs[9].weapons[2] = 0;
    ASSERT_TRUE(Read(&CSaveGame::LoadGangs, gangs));
    EXPECT_EQ(CGangInfo::gangs[4].preferredModel, 3);
    EXPECT_EQ(CGangInfo::gangs[9].weapons[2], 30);
}

// Pickups come back in their slots with no object; a used slot whose record names an object loses its
// object-present bit so that it makes its object again; a free slot keeps its bits.
TEST_F(SaveWorldStateTest, PickupsMakeTheirObjectsAgain)
{
    CPickup& p = CPickupManager::ms_pickups[12];
    p.kind = 3;
    p.model = 1240;
    p.amount = 25;
    p.flags = CPickup::kNear | CPickup::kHelpShown;
    CPickupManager::ms_collected[4] = 77;
    CPickupManager::ms_collectedIndex = 5;
    const std::vector<uint8_t> bytes = Written(&CSaveGame::SavePickups);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(620 * 32 + 2 + 1 + 80));
    CPickupManager::Init();
    ASSERT_TRUE(Read(&CSaveGame::LoadPickups, bytes));
    EXPECT_EQ(CPickupManager::ms_pickups[12].model, 1240);
    EXPECT_EQ(CPickupManager::ms_pickups[12].amount, 25u);
    EXPECT_EQ(CPickupManager::ms_pickups[12].flags, CPickup::kNear | CPickup::kHelpShown);   // no object named
    EXPECT_EQ(CPickupManager::ms_collected[4], 77);
    EXPECT_EQ(CPickupManager::ms_collectedIndex, 5);

    // A file of another writer that kept the object field.
    sf::PickupsBlock block;
    for (int32_t slot : {12, 13}) {
        sf::Value& r = block.records[static_cast<size_t>(slot)];
        r[4] = 0x40;
        r[28] = slot == 12 ? 3 : 0;
        r[29] = CPickup::kNear | CPickup::kCollected;
    }
    ASSERT_TRUE(Read(&CSaveGame::LoadPickups, JoinValues(block.Build())));
    EXPECT_EQ(CPickupManager::ms_pickups[12].object, nullptr);
    EXPECT_EQ(CPickupManager::ms_pickups[12].flags, CPickup::kCollected);
    EXPECT_EQ(CPickupManager::ms_pickups[13].flags, CPickup::kNear | CPickup::kCollected);
}

// The respawn lists are reset before the block is read: the points in memory go, the forced restart's heading is
// 0 and the search override is off.
TEST_F(SaveWorldStateTest, RespawnListsResetFirst)
{
    CRespawnPoints::AddHospitalPoint(CVec3(1, 2, 3), 0, 45.0f);
    CRespawnPoints::AddPolicePoint(CVec3(4, 5, 6), 10, 90.0f);
    CRespawnPoints::SetForcedRestart(CVec3(7, 8, 9), 30.0f);
    CRespawnPoints::policeZone = {CVec3(10, 11, 12), 50.0f, 180.0f};
    const std::vector<uint8_t> bytes = Written(&CSaveGame::SaveRestart);
    sf::RestartBlock expected;
    expected.hospitals = {{1, 2, 3, 45, 0}};
    expected.police = {{4, 5, 6, 90, 10}};
    expected.forced = 1;
    expected.forcedPosition = {7, 8, 9};
    expected.policeZone = {10, 11, 12, 50, 180};
    EXPECT_EQ(bytes, JoinValues(expected.Build()));

    for (int32_t i = 0; i < 5; ++i)
        CRespawnPoints::AddHospitalPoint(CVec3(float(i), 0, 0), 0, 0.0f);
    CRespawnPoints::OverrideSearchPoint(1, 1, 1);
    ASSERT_TRUE(Read(&CSaveGame::LoadRestart, bytes));
    EXPECT_EQ(CRespawnPoints::hospitals.count, 1);
    EXPECT_FLOAT_EQ(CRespawnPoints::hospitals.headings[0], 45.0f);
    EXPECT_FLOAT_EQ(CRespawnPoints::hospitals.positions[1].x, 0.0f);
    EXPECT_EQ(CRespawnPoints::policeStations.requiredProgress[0], 10);
    EXPECT_EQ(CRespawnPoints::forcedRestart, 1);
    EXPECT_FLOAT_EQ(CRespawnPoints::forcedPosition.z, 9.0f);
    EXPECT_FLOAT_EQ(CRespawnPoints::forcedHeading, 0.0f);
    EXPECT_EQ(CRespawnPoints::searchOverride, 0);
    EXPECT_FLOAT_EQ(CRespawnPoints::policeZone.heading, 180.0f);
}

// A normal save keeps the point and contact-point blips in use and stores the others as free while the blips in
// memory keep theirs; a mid-mission save keeps every blip in use. Bits 14 and 15 are written 0.
TEST_F(SaveWorldStateTest, RadarBlipsOfANormalAndAMidMissionSave)
{
    const int32_t kinds[] = {BLIP_POINT, BLIP_CONTACT_POINT, BLIP_VEHICLE, BLIP_PICKUP};
    for (int32_t i = 0; i < 4; ++i) {
        CBlip& b = CRadarMap::blips[i];
        b.flags = static_cast<uint16_t>(BLIP_TOUCHED | BLIP_IN_USE | BLIP_ON_RADAR | 0x4000 |
                                        (kinds[i] << BLIP_TYPE_SHIFT));
        b.colour = 0x11223344u + static_cast<uint32_t>(i);
        b.entityHandle = 0x305 + i;
        b.position = CVec3(1.0f + float(i), 2, 3);
        b.generation = static_cast<uint16_t>(7 + i);
        b.icon = static_cast<uint8_t>(41 + i);
    }
    for (uint8_t mid : {0, 1}) {
        SCOPED_TRACE(static_cast<int>(mid));
        CSaveGame::midMissionSave = mid;
        const std::vector<uint8_t> bytes = Written(&CSaveGame::SaveRadar);
        ASSERT_EQ(bytes.size(), 250u * 40u);
        for (int32_t i = 0; i < 4; ++i) {
            uint16_t flags = 0;
            std::memcpy(&flags, bytes.data() + i * 40 + 37, 2);
            const bool kept = mid || i < 2;
            EXPECT_EQ((flags & BLIP_IN_USE) != 0, kept) << i;
            EXPECT_EQ(flags & 0xC000, 0);
            EXPECT_TRUE(CRadarMap::blips[i].InUse());
        }
        CRadarMap::Init();
        ASSERT_TRUE(Read(&CSaveGame::LoadRadar, bytes));
        EXPECT_TRUE(CRadarMap::blips[0].InUse());
        EXPECT_EQ(CRadarMap::blips[2].InUse(), mid == 1);
        EXPECT_EQ(CRadarMap::blips[2].Type(), BLIP_VEHICLE);
        EXPECT_EQ(CRadarMap::blips[3].colour, 0x11223347u);
        EXPECT_EQ(CRadarMap::blips[3].entityHandle, 0x308);
        EXPECT_EQ(CRadarMap::blips[3].generation, 10);
        EXPECT_EQ(CRadarMap::blips[3].icon, 44);
        EXPECT_FLOAT_EQ(CRadarMap::blips[3].position.x, 4.0f);
        for (int32_t i = 0; i < 4; ++i)
            CRadarMap::blips[i].flags |= BLIP_IN_USE;
    }
}

// A version-3 file holds 175 blips; the other 75 stay as the reset left them. A stored blip keeps bits 14 and 15
// of the blip in memory. A marker index names the marker when its slot is in use.
TEST_F(SaveWorldStateTest, RadarOfAVersion3FileAndMarkers)
{
    CInteriorLinkMarkers::Init();
    markersStarted = true;
    const int32_t marker = CInteriorLinkMarkers::AddMarker(0, 0, 0, 0, 24, 0, "SHOP", 10, 10, 0, 0, 4, 4, 12, 12, 0,
                                                           0.0f, 1u);
    ASSERT_GE(marker, 0);
    std::vector<sf::Blip> blips(175);
    for (sf::Blip& b : blips)
        b.flags = BLIP_TOUCHED | BLIP_IN_USE | (BLIP_POINT << BLIP_TYPE_SHIFT) | 0x8000;
    blips[0].marker = marker + 1;
    blips[1].marker = marker + 2;   // a free slot
    blips[174].generation = 9;
    CRadarMap::blips[200].generation = 33;
    CRadarMap::blips[200].flags = BLIP_IN_USE;
    CRadarMap::blips[5].flags = 0x4000;   // kept by the reset and by the load
    CSaveGame::loadVersion = 3;
    ASSERT_TRUE(Read(&CSaveGame::LoadRadar, JoinValues(sf::RadarBlock(blips))));
    EXPECT_EQ(CRadarMap::blips[0].entryExit, CInteriorLinkMarkers::GetMarker(marker));
    EXPECT_NE(CRadarMap::blips[0].entryExit, nullptr);
    EXPECT_EQ(CRadarMap::blips[1].entryExit, nullptr);
    EXPECT_EQ(CRadarMap::blips[174].generation, 9);
    EXPECT_TRUE(CRadarMap::blips[174].InUse());
    EXPECT_EQ(CRadarMap::blips[5].flags & 0xC000, 0x4000);
    EXPECT_EQ(CRadarMap::blips[200].generation, 1);
    EXPECT_FALSE(CRadarMap::blips[200].InUse());

    // A save writes the marker's index + 1.
    CSaveGame::midMissionSave = 1;
    const std::vector<uint8_t> bytes = Written(&CSaveGame::SaveRadar);
    int32_t stored = 0;
    std::memcpy(&stored, bytes.data() + 32, 4);
    EXPECT_EQ(stored, marker + 1);
}

// The zone map is reset before the block is read: zones beyond the stored counts are gone.
TEST_F(SaveWorldStateTest, ZonesResetFirst)
{
    CZoneMap::AddZone("ZONEA", 0, 1, "ZONEA", -100, -100, -10, 100, 100, 10);
    CZoneMap::AddZone("ZONEB", 0, 2, "ZONEB", 0, 0, -10, 50, 50, 10);
    CZoneMap::visited[17] = 1;
    CZoneMap::visitedCount = 1;
    const uint16_t navCount = CZoneMap::navZoneCount;
    ASSERT_GE(navCount, 3);
    const std::vector<uint8_t> bytes = Written(&CSaveGame::SaveZones);
    ASSERT_EQ(bytes.size(), CZoneMap::SaveSize());

    CZoneMap::Init();
    CZoneMap::AddZone("ZONEC", 0, 1, "ZONEC", 0, 0, 0, 1, 1, 1);
    CZoneMap::AddZone("ZONED", 0, 1, "ZONED", 0, 0, 0, 1, 1, 1);
    CZoneMap::AddZone("ZONEE", 0, 1, "ZONEE", 0, 0, 0, 1, 1, 1);
    ASSERT_TRUE(Read(&CSaveGame::LoadZones, bytes));
    EXPECT_EQ(CZoneMap::navZoneCount, navCount);
    EXPECT_EQ(std::string(CZoneMap::navZones[navCount - 1].name), "ZONEB");
    EXPECT_EQ(CZoneMap::visited[17], 1);

    sf::ZonesBlock one;
    ASSERT_TRUE(Read(&CSaveGame::LoadZones, JoinValues(one.Build())));
    EXPECT_EQ(CZoneMap::navZoneCount, 1);
    EXPECT_EQ(CZoneMap::navZones[navCount - 1].name[0], 0);
    EXPECT_EQ(CZoneMap::visited[17], 0);
}

// Car generators go back into the spawner of their index after every spawner was cleared.
TEST_F(SaveWorldStateTest, CarGeneratorsGoBackToTheirIndex)
{
    const int32_t a = CParkedCarSpawners::Add(411, 1, 2, false, 50, 50, 0, 0, 0, false, 10, 20, 30, 90);
    const int32_t placed = CParkedCarSpawners::Add(400, 1, 2, false, 0, 0, 0, 0, 4, false, 1, 2, 3, 0);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(placed, 1);
    CParkedCarSpawners::spots[499] = CParkedCarSpawners::spots[0];
    CParkedCarSpawners::spots[499].model = 560;
    CParkedCarSpawners::scanPhase = 2;
    const std::vector<uint8_t> bytes = Written(&CSaveGame::SaveCarGenerators);
    int32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    EXPECT_EQ(count, 2);   // the placement file's spawner is not saved

    CParkedCarSpawners::Init();
    CParkedCarSpawners::spots[7].inUse = 1;
    ASSERT_TRUE(Read(&CSaveGame::LoadCarGenerators, bytes));
    EXPECT_EQ(CParkedCarSpawners::spots[0].model, 411);
    EXPECT_EQ(CParkedCarSpawners::spots[499].model, 560);
    EXPECT_EQ(CParkedCarSpawners::spots[1].inUse, 0);
    EXPECT_EQ(CParkedCarSpawners::spots[7].inUse, 0);
    EXPECT_EQ(CParkedCarSpawners::scanPhase, 2);
}

// Whole files through every block of the world state: built by hand, also as a version-2 file with a sync counter
// before every value, and saved by the game.
TEST_F(SaveWorldStateTest, WholeFilesWithAndWithoutSyncCounters)
{
    // The blocks as values in the testkit's layouts.
    sf::GaragesBlock garages;
    garages.garages = {WorldPattern(80, 1)};
    garages.garages[0][0] = 1;
    sf::RestartBlock restart;
    restart.hospitals = {{1, 2, 3, 45, 0}};
    sf::GameLogicBlock logic;
    logic.entries = {{1, 2, 3, 7}};
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        std::vector<sf::Block> world = sf::WorldStateBlocks(sync);
        world[0] = garages.Build();
        world[1] = logic.Build();
        world[5] = restart.Build();
        ClearWorld();
        ASSERT_TRUE(LoadFile(world, sync ? 2 : 4, sync));
        EXPECT_EQ(CGarageManager::ms_count, 1u);
        EXPECT_EQ(CGarageManager::ms_garages[0].type, 1);
        EXPECT_EQ(CRespawnPoints::hospitals.count, 1);
        ASSERT_EQ(CGameLogic::entries.size(), 1u);
        EXPECT_EQ(CGameLogic::entries[0].value, 7);
        EXPECT_EQ(CGangInfo::gangs[0].preferredModel, 255);
    }

    // And a file the game saves loads again.
    ClearWorld();
    CGarageManager::AddGarage(1, "resp2", 0, 10, 20, 0, 15, 20, 10, 28, 5);
    CParkedCarSpawners::Add(411, 1, 2, false, 50, 50, 0, 0, 0, false, 10, 20, 30, 90);
    CSaveGame::SetSaveFileName(0);
    CFileAccess::UseUserDirectory();
    ASSERT_TRUE(CSaveGame::Save());
    CFileAccess::SelectDataFolder("");
    ClearWorld();
    std::snprintf(CSaveGame::loadFileName, sizeof CSaveGame::loadFileName, "%s", "VRXQZsf1.b");
    bool rejected = false;
    ASSERT_TRUE(CSaveGame::Load(&rejected));
    EXPECT_STREQ(CGarageManager::ms_garages[0].name, "resp2");
    EXPECT_EQ(CParkedCarSpawners::spots[0].model, 411);
}

// Hostile files: each count or index outside its table fails the load with its block's diagnostic, the file closed,
// and leaves the table it would have overrun alone.
TEST_F(SaveWorldStateTest, HostileCountsAndIndicesFailTheLoad)
{
    struct Case {
        const char* name;
        int32_t block;
        sf::Block data;
        const char* diagnostic;
    };
    sf::GaragesBlock garages51;
    garages51.count = 51;
    garages51.garages.assign(51, sf::Value(80, 0));
    sf::GaragesBlock garagesNegative;
    garagesNegative.count = -2;
    sf::GameLogicBlock logicNegative;
    logicNegative.count = -3;
    sf::PathsBlock paths55;
    paths55.boxes.assign(55, sf::SwitchBox(0, 1, 0, 1, 0, 1, 1, 1));
    sf::PathsBlock pathsNegative;
    pathsNegative.count = -2;
    sf::ZonesBlock nav381;
    nav381.navCount = 381;
    nav381.navZones.assign(381, sf::Value(32, 0));
    sf::ZonesBlock info381;
    info381.infoCount = 381;
    info381.infos.assign(381, sf::Value(17, 0));
    sf::ZonesBlock map40;
    map40.mapCount = 40;
    map40.mapZones.assign(40, sf::Value(32, 0));
    sf::CarGeneratorsBlock spawners501;
    spawners501.count = 501;
    sf::CarGeneratorsBlock spawnersNegative;
    spawnersNegative.count = -2;
    sf::CarGeneratorsBlock index500;
    index500.spawners = {{3, sf::Value(32, 1)}, {500, sf::Value(32, 1)}};
    sf::CarGeneratorsBlock plates16;
    plates16.plateCount = 16;
    std::vector<sf::Blip> blips(250);
    blips[7].marker = 456;
    std::vector<sf::Blip> blipsNegative(250);
    blipsNegative[0].marker = -1;
    const Case cases[] = {
        {"51 garages", 3, garages51.Build(), "GARAGES"},
        {"negative garage count", 3, garagesNegative.Build(), "GARAGES"},
        {"negative game-logic count", 4, logicNegative.Build(), "GAMELOGIC"},
        {"55 road-switch boxes", 5, paths55.Build(), "PATHS"},
        {"negative box count", 5, pathsNegative.Build(), "PATHS"},
        {"marker slot 455", 9, sf::RadarBlock(blips), "RADAR"},
        {"negative marker", 9, sf::RadarBlock(blipsNegative), "RADAR"},
        {"381 navigation zones", 10, nav381.Build(), "ZONES"},
        {"381 zone infos", 10, info381.Build(), "ZONES"},
        {"40 map zones", 10, map40.Build(), "ZONES"},
        {"501 spawners", 12, spawners501.Build(), "CAR GENERATORS"},
        {"negative spawner count", 12, spawnersNegative.Build(), "CAR GENERATORS"},
        {"spawner index 500", 12, index500.Build(), "CAR GENERATORS"},
        {"16 plates", 12, plates16.Build(), "CAR GENERATORS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearWorld();
        CGarageManager::AddGarage(1, "keep", 0, 10, 20, 0, 15, 20, 10, 28, 5);
        CRoadNetwork::ms_switchBoxCount = 2;
        std::vector<sf::Block> world = sf::WorldStateBlocks();
        world[static_cast<size_t>(c.block - kFirstWorldBlock)] = c.data;
        EXPECT_FALSE(LoadFile(world));
        EXPECT_TRUE(Logged(std::string("Loading error: ") + c.diagnostic));
        EXPECT_EQ(CGarageManager::ms_count, c.block == 3 ? 1u : 0u);
        if (c.block == 5) {
            EXPECT_EQ(CRoadNetwork::ms_switchBoxCount, 2);
        }
    }
}

} // namespace
