#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/ai/ScriptTaskStatusTable.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/frontend/SimpleVariables.h"
#include "Code/gameplay/GameLogic.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextTable.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/WeaponData.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/peds/GangInfo.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDef.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptBrains.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/StreamerState.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsFile.h"
#include "OS/OsLog.h"
#include "testkit/KtfWriter.h"
#include "testkit/SaveFileWriter.h"
#include "testkit/ScriptFileWriter.h"
#include "testkit/TaskTestWorld.h"
#include "testkit/TempFolders.h"
#include "tests/Code/vehicles/CarTestWorld.h"

namespace {

using S = CSerialStream;
namespace sf = testkit::savefile;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kCarModel = 400;
constexpr int32_t kPedModel = 7;
constexpr int32_t kSlot = 0;
constexpr int32_t kWeapon = 22;
constexpr int32_t kWeaponSlot = 2;
constexpr int32_t kStatMissionsPassed = 147;
constexpr int32_t kStatSaves = 136;
// The main script's global variable area, and the global in it that its mission sets once passed.
constexpr int32_t kScriptGlobals = 512;
constexpr uint32_t kPassedGlobal = 240;
constexpr const char* kMissionKey = "SMP_1";

// Where each block starts in the written file: the offset of its "BLOCK" marker. Filled by the writers below,
// which note the stream's place and then run the block's own writer.
struct BlockPlaces {
    inline static CSaveGame::BlockFunction real[CSaveGame::kBlockCount] = {};
    inline static size_t bodyStart[CSaveGame::kBlockCount] = {};
};

size_t StreamOffset() { return static_cast<size_t>(S::filePosition) + S::position; }

template <int32_t B>
bool NotePlace()
{
    BlockPlaces::bodyStart[B] = StreamOffset();
    return BlockPlaces::real[B]();
}

template <size_t... I>
void InstallPlaceWriters(std::index_sequence<I...>)
{
    ((CSaveGame::blockWriters[I + 1] = &NotePlace<static_cast<int32_t>(I + 1)>), ...);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A block of the file: its marker's offset, its data's, and where its data end (the next marker, or for the last
// block the start of the remembered briefs).
struct Place {
    int32_t block;
    size_t marker;
    size_t body;
    size_t end;
};

// A block's name for the test's messages (two blocks have none of their own).
std::string BlockLabel(int32_t block)
{
    const char* name = CSaveGame::blockNames[block];
    return name[0] ? name : Format("block %d", block);
}

// One thing the save must bring back: its name and how the running game shows it.
struct Kept {
    const char* name;
    std::function<std::string()> get;
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

CPedEntity* PlayerPed() { return CPlayerRecord::ms_players[0].ped; }

// The save's car: the one vehicle in the pool.
CVehicleEntity* OnlyVehicle()
{
    for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
        if (auto* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i)))
            return v;
    return nullptr;
}

constexpr size_t kCarRow = 10;

const std::vector<Kept>& KeptTable()
{
    static const std::vector<Kept> table = {
        {"player ped", [] {
             const CPedEntity* p = PlayerPed();
             if (!p)
                 return std::string("none");
             const CVec3 at = p->GetPosition();
             return Format("handle %d type %d at %.3f %.3f %.3f health %.1f", CSaveGame::GetPedHandle(p), p->pedType,
                           at.x, at.y, at.z, p->health);
         }},
        {"player weapon", [] {
             const CPedEntity* p = PlayerPed();
             if (!p)
                 return std::string("none");
             const CWeaponInstance& w = p->weapons[kWeaponSlot];
             return Format("has %d type %u clip %d total %d current slot %d", p->HasWeapon(kWeapon), w.weaponType,
                           w.ammoInClip, w.ammoTotal, p->currentSlot);
         }},
        {"money", [] { return Format("%d", CPlayerRecord::Get(-1).money); }},
        {"missions passed", [] { return Format("%.1f", CStatTracker::ReadValue(kStatMissionsPassed)); }},
        {"saves made", [] { return Format("%.1f", CStatTracker::ReadValue(kStatSaves)); }},
        {"last mission passed", [] { return std::string(CStatTracker::lastMissionPassed); }},
        {"script passed flag", [] { return Format("%d", CScriptEngine::ReadGlobalInt(kPassedGlobal)); }},
        {"clock", [] {
             return Format("%02d:%02d weekday %d day %d month %d", CTimeOfDay::hours, CTimeOfDay::minutes,
                           CTimeOfDay::weekday, CTimeOfDay::day, CTimeOfDay::month);
         }},
        {"weather", [] {
             return Format("old %d new %d forced %d blend %.3f rain %.3f", CWeatherSystem::oldWeatherType,
                           CWeatherSystem::newWeatherType, CWeatherSystem::forcedWeatherType,
                           CWeatherSystem::interpolation, CWeatherSystem::rain);
         }},
        {"camera", [] {
             const CVec3 at = CGameCamera::cameraMatrix.position;
             return Format("%.3f %.3f %.3f", at.x, at.y, at.z);
         }},
        {"car", [] {
             const CVehicleEntity* v = OnlyVehicle();
             if (!v)
                 return std::string("none");
             const CVec3 at = v->GetPosition();
             return Format("handle %d model %d at %.3f %.3f %.3f health %.1f colours %d %d source %d",
                           CSaveGame::GetVehicleHandle(v), v->m_modelIndex, at.x, at.y, at.z, v->health,
                           v->colours[0], v->colours[1], v->creationSource);
         }},
    };
    return table;
}

std::vector<std::string> Snapshot()
{
    std::vector<std::string> values;
    for (const Kept& k : KeptTable())
        values.push_back(k.get());
    return values;
}

// A world of the pools, the car and ped models, the script engine and the world-state systems every block reads;
// the player with his weapon and money, a mission passed, an evening clock, rain and a mission car are saved into
// a slot of the user folder.
class SaveDamageTest : public CarTestWorld {
protected:
    CPedModelDef pedDef;
    int32_t weaponSlot = 0;
    testkit::TempFolders folders;
    CSaveGame::BlockFunction writers[CSaveGame::kBlockCount] = {};
    std::vector<std::string> log;
    inline static std::vector<std::string>* g_log = nullptr;
    // The clock, weather and camera and the two statistics as the binary's earlier tests left them.
    CSimpleVariablesRecord startRecord;
    float startStats[2] = {};

    void SetUp() override
    {
        CarTestWorld::SetUp();
        folders.Install();
        CFileAccess::SelectDataFolder("");
        Model(kCarModel);
        CModelDefStore::ms_models[kPedModel] = &pedDef;
        for (int32_t m : {0, kPedModel, kCarModel})
            Streamer().records[m].state = RESSTATE_LOADED;
        weaponSlot = CWeaponData::ms_records[kWeapon].slot;
        CWeaponData::ms_records[kWeapon].slot = kWeaponSlot;
        testkit::ResetPedSquads();
        CScriptTaskStatusTable::Init();
        CMissionCleanupList::Init();
        for (CRunningBrain& b : CScriptBrains::running)
            b = CRunningBrain{};
        for (CRememberedBrief& entry : CScreenMessages::rememberedBriefs)
            entry = {};
        WorldStateInit();
        WriteMainScript();
        CScriptEngine::Init();
        S::syncFlag = false;
        S::failed = false;
        S::saveErrorCode = 0;
        std::memcpy(writers, CSaveGame::blockWriters, sizeof writers);
        std::memcpy(BlockPlaces::real, CSaveGame::blockWriters, sizeof writers);
        InstallPlaceWriters(std::make_index_sequence<CSaveGame::kBlockCount - 1>());
        g_log = &log;
        OsLogSetSink([](const char* text, void*) { g_log->push_back(text); }, nullptr);
        CSaveGame::CollectSimpleVariables(&startRecord);
        startStats[0] = CStatTracker::ReadValue(kStatMissionsPassed);
        startStats[1] = CStatTracker::ReadValue(kStatSaves);
    }
    void TearDown() override
    {
        OsLogSetSink(nullptr, nullptr);
        g_log = nullptr;
        std::memcpy(CSaveGame::blockWriters, writers, sizeof writers);
        S::CloseFile();
        S::FreeBuffer();
        S::syncFlag = false;
        S::failed = false;
        S::saveErrorCode = 0;
        EmptyWorld();
        CScriptEngine::Init();
        CScriptEngine::mainSize = 0;
        for (int32_t m : {0, kPedModel, kCarModel})
            Streamer().records[m].state = RESSTATE_NOT_LOADED;
        CModelDefStore::ms_models[kPedModel] = nullptr;
        CWeaponData::ms_records[kWeapon].slot = weaponSlot;
        testkit::ResetPedSquads();
        CScriptTaskStatusTable::Init();
        CMissionCleanupList::Init();
        CStatTracker::lastMissionPassed[0] = 0;
        CStatTracker::WriteValue(kStatMissionsPassed, startStats[0]);
        CStatTracker::WriteValue(kStatSaves, startStats[1]);
        CPlayerRecord::Get(-1).money = 0;
        CSaveGame::ApplySimpleVariables(&startRecord, nullptr);
        WorldStateInit();
        CTextTable::Unload(false);
        CFileAccess::SelectDataFolder("");
        OsBundleIndexReset();
        CarTestWorld::TearDown();
    }

    // The world-state systems of blocks 3 to 12 as a new game starts them.
    static void WorldStateInit()
    {
        CGarageManager::Init();
        CGameLogic::entries.clear();
        CRoadNetwork::ms_switchBoxCount = 0;
        CPickupManager::Init();
        CRespawnPoints::Reset();
        CRadarMap::Init();
        CZoneMap::Init();
        CGangInfo::Init();
        CParkedCarSpawners::Init();
    }
    // A main script with room for its globals that waits in a loop, the code a save's script space is read over.
    void WriteMainScript()
    {
        testkit::ScriptFile f;
        f.globalBytes = kScriptGlobals;
        f.modelNames = {""};
        f.main.Label("start").Wait(100).Jump("start");
        folders.WriteData("data/script/mainV1.scm", testkit::WriteScriptFile(f));
        OsBundleIndexReset();
    }

    // Every ped and vehicle deleted and the saved values set to others: the world a new game starts before a load.
    void FreshWorld()
    {
        EmptyWorld();
        CPlayerRecord::Get(-1).money = 0;
        CStatTracker::WriteValue(kStatMissionsPassed, 0.0f);
        CStatTracker::WriteValue(kStatSaves, 0.0f);
        CStatTracker::lastMissionPassed[0] = 0;
        CScriptEngine::Init();
        CScriptEngine::WriteGlobalInt(kPassedGlobal, 0);
        CTimeOfDay::SetTime(8, 0, 1);
        CTimeOfDay::day = 1;
        CTimeOfDay::month = 1;
        CWeatherSystem::oldWeatherType = CWeatherSystem::newWeatherType = 0;
        CWeatherSystem::forcedWeatherType = -1;
        CWeatherSystem::interpolation = 0.0f;
        CWeatherSystem::rain = 0.0f;
        CGameCamera::cameraMatrix.position = CVec3(0.0f, 0.0f, 0.0f);
    }
    void EmptyWorld()
    {
        UntrackRef(CGameCamera::views[0].targetEntity);
        for (CPlayerRecord& r : CPlayerRecord::ms_players) {
            UntrackRef(r.remoteVehicle);
            r.ped = nullptr;
        }
        for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
            if (auto* v = static_cast<CVehicleEntity*>(CEntityPools::VehicleAt(i))) {
                CWorldGrid::RemoveEntity(v);
                delete v;
            }
        m_cars.clear();
        for (int32_t i = 0; i < CEntityPools::ms_pedPool->m_count; ++i)
            if (auto* p = static_cast<CPedEntity*>(CEntityPools::PedAt(i))) {
                CWorldGrid::RemoveEntity(p);
                delete p;
            }
        for (int32_t i = 0; i < CEntityPools::ms_objectPool->m_count; ++i)
            if (auto* o = static_cast<CObjectEntity*>(CEntityPools::ObjectAt(i))) {
                CWorldGrid::RemoveEntity(o);
                delete o;
            }
    }

    // The world as a player leaves it before saving from the pause menu.
    void PlayedWorld()
    {
        FreshWorld();
        CPlayerPedEntity* player = CPlayerPedEntity::CreatePlayer(0);
        player->SetModelIndexOnly(kPedModel);
        player->SetPosition(CVec3(123.5f, -45.25f, 12.0f));
        player->ReceiveWeapon(kWeapon, 85);
        player->SelectWeapon(kWeapon);
        CPlayerRecord::Get(-1).money = 4321;
        CCarEntity* car = new CCarEntity(kCarModel, 2, false);
        car->EnsureMatrix();
        car->SetPosition(CVec3(130.0f, -40.0f, 12.5f));
        car->health = 640.0f;
        car->colours[0] = 3;
        car->colours[1] = 7;
        CWorldGrid::AddEntity(car);
        CStatTracker::WriteValue(kStatMissionsPassed, 1.0f);
        std::snprintf(CStatTracker::lastMissionPassed, sizeof CStatTracker::lastMissionPassed, "%s", kMissionKey);
        CScriptEngine::WriteGlobalInt(kPassedGlobal, 1);
        CTimeOfDay::SetTime(21, 37, 5);
        CTimeOfDay::day = 14;
        CTimeOfDay::month = 9;
        CWeatherSystem::oldWeatherType = 8;
        CWeatherSystem::newWeatherType = 16;
        CWeatherSystem::interpolation = 0.25f;
        CWeatherSystem::rain = 0.75f;
        CGameCamera::cameraMatrix.position = CVec3(120.0f, -50.0f, 15.0f);
    }

    std::string SlotName(int32_t slot) const
    {
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(slot, name);
        return name;
    }
    Bytes SlotBytes(int32_t slot) const { return testkit::ReadFile(folders.UserFolder() + "/" + SlotName(slot)); }
    void WriteSlot(int32_t slot, const Bytes& bytes) const { folders.WriteUser(SlotName(slot), bytes); }

    // The menus' load: the slot's check, then the game flow's load of the file it named.
    struct LoadAnswer {
        bool checked = false;
        bool loaded = false;
        bool rejected = false;
        int32_t errorCode = 0;
    };
    LoadAnswer LoadSlot(int32_t slot)
    {
        LoadAnswer a;
        a.checked = CSaveGame::CheckSlot(slot, false);
        a.errorCode = S::saveErrorCode;
        if (a.checked)
            a.loaded = CSaveGame::Load(&a.rejected);
        return a;
    }

    // The played world saved from the pause menu into the slot: the file, with the values it holds.
    Bytes SavedFile()
    {
        PlayedWorld();
        EXPECT_EQ(CSaveGame::SaveToSlot(kSlot, false), 0);
        saved = Snapshot();
        return SlotBytes(kSlot);
    }
    // The file's blocks.
    std::vector<Place> Places(const Bytes& file) const
    {
        std::vector<Place> out;
        for (int32_t b = 0; b < CSaveGame::kBlockCount; ++b) {
            const size_t body = b == 0 ? 5 : BlockPlaces::bodyStart[b];
            out.push_back({b, body - 5, body, 0});
        }
        for (size_t i = 0; i + 1 < out.size(); ++i)
            out[i].end = out[i + 1].marker;
        out.back().end = out.back().body + 4 + CSaveGame::kPostEffectSize;
        for (const Place& p : out)
            EXPECT_EQ(std::memcmp(file.data() + p.marker, "BLOCK", 5), 0) << p.block;
        return out;
    }

    std::vector<std::string> saved;
};

// Saved from the pause menu and loaded into a new game, the player is back where he was with his weapon and money,
// the mission counted as passed, the clock, the weather and the car as they were.
TEST_F(SaveDamageTest, ASavedGameComesBackInANewGame)
{
    SavedFile();
    FreshWorld();
    const std::vector<std::string> fresh = Snapshot();
    const LoadAnswer answer = LoadSlot(kSlot);
    ASSERT_TRUE(answer.checked);
    ASSERT_TRUE(answer.loaded) << Joined(log);
    const std::vector<std::string> loaded = Snapshot();
    for (size_t i = 0; i < KeptTable().size(); ++i) {
        EXPECT_EQ(loaded[i], saved[i]) << KeptTable()[i].name;
        EXPECT_NE(fresh[i], saved[i]) << KeptTable()[i].name << ": the new game differs from the save";
    }
}

// One way of damaging a save file: a byte flipped in place, or the file made anew.
struct Damage {
    std::string name;
    std::function<void(Bytes&)> apply;
    size_t flipAt = SIZE_MAX;
};

Damage Flip(size_t at, const char* where) { return {Format("%s: byte %zu flipped", where, at), nullptr, at}; }

// Flips a byte of a file in place.
void FlipInFile(const std::string& path, size_t at)
{
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, static_cast<long>(at), SEEK_SET);
    const int c = std::fgetc(f);
    std::fseek(f, static_cast<long>(at), SEEK_SET);
    std::fputc(c ^ 0xFF, f);
    std::fclose(f);
}
Damage Cut(size_t size, const char* where)
{
    return {Format("%s: cut to %zu bytes", where, size), [size](Bytes& b) { b.resize(size); }};
}

// Every byte of the header (block 0), of each block's marker and first two words (its count or size) and of the
// size words before its records (the ped, player, vehicle, player-info, gang-war and post-effect records), a sweep
// of each block's data that hits it at least 16 times, the briefs and padding, each byte of the sum; truncations
// at every block's marker, in the middle of its data and at the pieces' ends; a tail appended.
std::vector<Damage> DamageTable(const Bytes& file, const std::vector<Place>& places)
{
    constexpr size_t kWords = 8;
    constexpr size_t kMaxStep = 61;
    constexpr int32_t kRecordSizes[] = {420, 136, 128, CSaveGame::kPlayerInfoSize, CSaveGame::kGangWarSize,
                                        CSaveGame::kPostEffectSize};
    std::vector<Damage> t;
    for (size_t at = 0; at < places[0].end; ++at)
        t.push_back(Flip(at, "header"));
    for (const Place& p : places) {
        if (p.block == 0)
            continue;
        const std::string label = BlockLabel(p.block);
        const size_t words = std::min(p.end, p.body + kWords);
        for (size_t at = p.marker; at < words; ++at)
            t.push_back(Flip(at, label.c_str()));
        for (size_t at = words; at + 4 <= p.end; ++at) {
            int32_t word = 0;
            std::memcpy(&word, file.data() + at, 4);
            if (std::find(std::begin(kRecordSizes), std::end(kRecordSizes), word) != std::end(kRecordSizes))
                for (size_t i = at; i < at + 4; ++i)
                    t.push_back(Flip(i, label.c_str()));
        }
        const size_t length = p.end - words;
        const size_t step = std::clamp<size_t>(length / 16, 1, kMaxStep);
        for (size_t at = words; at < p.end; at += step)
            t.push_back(Flip(at, label.c_str()));
        t.push_back(Cut(p.marker, label.c_str()));
        t.push_back(Cut(p.body + (p.end - p.body) / 2, label.c_str()));
    }
    for (size_t at = places.back().end; at + 4 < file.size(); at += 997)
        t.push_back(Flip(at, "briefs and padding"));
    for (size_t at = file.size() - 4; at < file.size(); ++at)
        t.push_back(Flip(at, "byte sum"));
    for (size_t size : {size_t{0}, size_t{3}, size_t{4}, size_t{65000}, file.size() - 4, file.size() - 1})
        t.push_back(Cut(size, "file"));
    t.push_back({"a tail of 4 bytes", [](Bytes& b) { b.insert(b.end(), {1, 2, 3, 4}); }});
    t.push_back({"a tail of a whole piece", [](Bytes& b) { b.insert(b.end(), 65000, 0x5A); }});
    t.push_back({"its last piece doubled", [](Bytes& b) { b.insert(b.end(), b.end() - 65000, b.end()); }});
    return t;
}

// A save damaged at any byte, cut short or lengthened is refused by the slot's check with the check's error code
// (the load screen then shows "FES_LCE"), and the new game stays as it was: nothing of the save comes in. One
// changed byte always moves the sum: a data byte changes it by the change, a byte of the stored sum changes the
// stored value by the change times 1, 256, 65536 or 2^24 but the sum of the bytes only by the change.
TEST_F(SaveDamageTest, ADamagedSaveIsRefusedAndNothingOfItLoads)
{
    const Bytes good = SavedFile();
    const std::vector<Place> places = Places(good);
    ASSERT_EQ(good.size() % 65000, 0u);
    FreshWorld();
    const std::vector<std::string> fresh = Snapshot();
    const std::vector<Damage> table = DamageTable(good, places);
    const std::string path = folders.UserFolder() + "/" + SlotName(kSlot);
    int32_t refused = 0;
    for (const Damage& d : table) {
        if (d.apply) {
            Bytes bytes = good;
            d.apply(bytes);
            WriteSlot(kSlot, bytes);
        } else {
            FlipInFile(path, d.flipAt);
        }
        S::saveErrorCode = 0;
        const LoadAnswer answer = LoadSlot(kSlot);
        EXPECT_FALSE(answer.checked) << d.name;
        EXPECT_EQ(answer.errorCode, S::kErrorCheck) << d.name;
        EXPECT_EQ(S::file, nullptr) << d.name;
        if (answer.loaded || Snapshot() != fresh) {
            ADD_FAILURE() << d.name << ": the save came in";
            FreshWorld();
        }
        refused += answer.checked ? 0 : 1;
        if (d.apply)
            WriteSlot(kSlot, good);
        else
            FlipInFile(path, d.flipAt);
    }
    EXPECT_EQ(refused, static_cast<int32_t>(table.size()));
}

// The byte sum cannot see every damage: a file of zeros sums to its stored zero, and a tail of fewer than 4 bytes is
// a piece the check stops at, so the sum is taken from the piece before. The zeros are refused by the load at once
// (no "BLOCK" marker; the game shows "FED_LFL") with nothing applied; the tail is never read and the save loads
// whole.
TEST_F(SaveDamageTest, DamageTheByteSumCannotSeeIsRefusedOrLoadsWhole)
{
    const Bytes good = SavedFile();
    FreshWorld();
    const std::vector<std::string> fresh = Snapshot();

    WriteSlot(kSlot, Bytes(good.size(), 0));
    LoadAnswer answer = LoadSlot(kSlot);
    EXPECT_TRUE(answer.checked) << "zeros sum to the stored zero";
    EXPECT_FALSE(answer.loaded);
    EXPECT_FALSE(answer.rejected);
    EXPECT_EQ(Snapshot(), fresh);
    EXPECT_EQ(S::file, nullptr);
    EXPECT_EQ(CSaveGame::loadState, 0);

    for (size_t tail = 1; tail < 4; ++tail) {
        Bytes bytes = good;
        bytes.insert(bytes.end(), tail, 0xA5);
        WriteSlot(kSlot, bytes);
        FreshWorld();
        answer = LoadSlot(kSlot);
        EXPECT_TRUE(answer.checked) << tail;
        EXPECT_TRUE(answer.loaded) << tail;
        EXPECT_EQ(Snapshot(), saved) << tail;
    }
}


// Changes a byte sum cannot see by its design: two neighbouring bytes of a block swapped. The check passes; the load
// then either refuses (the game shows "FED_LFL", or "FES_LOC" for a version word it does not know) or takes the
// values as they stand, and in both cases ends with the file closed and the load over, and the world it leaves
// can be read and saved again.
TEST_F(SaveDamageTest, SwappedBytesPassTheCheckAndLoadOrAreRefusedWhole)
{
    constexpr size_t kSwapsPerBlock = 10;
    ASSERT_STREQ(KeptTable()[kCarRow].name, "car");
    const Bytes good = SavedFile();
    const std::vector<Place> places = Places(good);
    for (const Place& p : places) {
        std::vector<size_t> differing;
        for (size_t at = p.body; at + 1 < p.end; ++at)
            if (good[at] != good[at + 1])
                differing.push_back(at);
        const size_t step = std::max<size_t>(1, differing.size() / kSwapsPerBlock);
        for (size_t i = 0; i < differing.size(); i += step) {
            const size_t at = differing[i];
            const std::string name = Format("%s: bytes %zu and %zu swapped", BlockLabel(p.block).c_str(), at, at + 1);
            Bytes bytes = good;
            std::swap(bytes[at], bytes[at + 1]);
            WriteSlot(kSlot, bytes);
            FreshWorld();
            log.clear();
            const LoadAnswer answer = LoadSlot(kSlot);
            EXPECT_TRUE(answer.checked) << name;
            EXPECT_EQ(S::file, nullptr) << name;
            EXPECT_EQ(CSaveGame::loadState, 0) << name;
            EXPECT_FALSE(S::syncFlag) << name;
            EXPECT_TRUE(!answer.rejected || (p.block == 0 && at < 5 + 4)) << name << ": only the version is rejected";
            if (!answer.loaded)
                continue;
            // What was read is a game that saves and loads again as it is, but for a car the damage made one that
            // a save does not keep (no longer a mission's); after that the game is the same at every round.
            std::vector<std::string> read = Snapshot();
            for (int32_t round = 0; round < 2; ++round) {
                ASSERT_EQ(CSaveGame::SaveToSlot(kSlot + 1, true), 0) << name;
                FreshWorld();
                EXPECT_TRUE(LoadSlot(kSlot + 1).loaded) << name;
                std::vector<std::string> again = Snapshot();
                if (round == 0)
                    read[kCarRow] = again[kCarRow];
                EXPECT_EQ(again, read) << name;
                read = again;
            }
        }
    }
}


// The file with its byte sum made right again for what it now holds.
void RestoreSum(Bytes& b)
{
    const uint32_t sum = sf::ByteSum(b.data(), b.size() - 4);
    std::memcpy(b.data() + b.size() - 4, &sum, 4);
}

// The scan lists a slot as usable by its header alone: a good save and one whose version is still loadable by their
// mission's title, whether or not the rest of the file is whole (the check refuses a damaged one when it is loaded,
// and nothing of it comes in); a missing, damaged-header or cut-short-header slot by "FEC_SLC" and its number; a
// whole file of a version no longer loaded by an empty title.
TEST_F(SaveDamageTest, TheSlotScanListsSlotsByTheirHeaders)
{
    testkit::KtfFile texts;
    texts.main = {{"ITBEG", u"A new beginning"}, {"FEC_SLC", u"Slot ~1~ is empty"}, {kMissionKey, u"Sample run"}};
    folders.WriteData("TEXT/AMERICAN.KTF", texts.Bytes());
    OsBundleIndexReset();
    CTextTable::LoadLanguage(true);

    const Bytes good = SavedFile();
    const std::vector<Place> places = Places(good);
    CStatTracker::lastMissionPassed[0] = 0;
    ASSERT_EQ(CSaveGame::SaveToSlot(8, true), 0);
    const Bytes beforeMission = SlotBytes(8);
    const std::vector<std::string> savedBeforeMission = Snapshot();
    constexpr size_t kVersionAt = 5;
    Bytes damagedBody = good;
    damagedBody[places[16].body + 40] ^= 0x10;
    Bytes damagedVersion = good;
    damagedVersion[kVersionAt + 1] ^= 0x10;
    auto withVersion = [&good](int32_t version) {
        Bytes b = good;
        const uint32_t word = sf::VersionWord(version);
        std::memcpy(b.data() + kVersionAt, &word, 4);
        RestoreSum(b);
        return b;
    };
    struct Slot {
        const char* what;
        std::optional<Bytes> file;
        int32_t status;
        std::u16string title;
        const std::vector<std::string>* loads;   // what a load brings in, null for nothing
    };
    const std::vector<Slot> slots = {
        {"good", good, 0, u"Sample run", &saved},
        {"a byte of its statistics flipped", damagedBody, 0, u"Sample run", nullptr},
        {"cut inside its header", Bytes(good.begin(), good.begin() + 200), 1, u"Slot 3 is empty", nullptr},
        {"cut after its header", Bytes(good.begin(), good.begin() + places[2].marker), 0, u"Sample run", nullptr},
        {"missing", std::nullopt, 1, u"Slot 5 is empty", nullptr},
        {"of version 1, whole", withVersion(1), 1, u"", nullptr},
        {"of an unknown version, whole", withVersion(7), 1, u"", nullptr},
        {"its version word damaged", damagedVersion, 1, u"Slot 8 is empty", nullptr},
        {"good, saved before any mission was passed", beforeMission, 0, u"A new beginning", &savedBeforeMission},
    };
    ASSERT_EQ(slots.size(), static_cast<size_t>(CSaveGame::kScanSlots));
    for (int32_t slot = 0; slot < CSaveGame::kScanSlots; ++slot) {
        char name[CSaveGame::kNameSize];
        CSaveGame::BuildSlotFileName(slot, name);
        std::remove((folders.UserFolder() + "/" + name).c_str());
        if (slots[slot].file)
            WriteSlot(slot, *slots[slot].file);
    }
    S::saveErrorCode = 7;
    CSaveGame::ScanSlots();
    EXPECT_EQ(S::saveErrorCode, 0);
    for (int32_t slot = 0; slot < CSaveGame::kScanSlots; ++slot) {
        const Slot& s = slots[slot];
        std::u16string title;
        for (const uint16_t* t = CSaveGame::slotTitle[slot]; *t; ++t)
            title.push_back(static_cast<char16_t>(*t));
        EXPECT_EQ(CSaveGame::slotStatus[slot], s.status) << s.what;
        EXPECT_EQ(title, s.title) << s.what;
    }

    // Loading each listed slot: the whole ones come back as saved; the others are refused by the check, or (a
    // whole file of a version no longer loaded) by the load's version test with nothing kept.
    for (int32_t slot = 0; slot < CSaveGame::kScanSlots; ++slot) {
        const Slot& s = slots[slot];
        FreshWorld();
        const std::vector<std::string> fresh = Snapshot();
        const LoadAnswer answer = LoadSlot(slot);
        EXPECT_EQ(answer.loaded, s.loads != nullptr) << s.what;
        EXPECT_EQ(Snapshot(), s.loads ? *s.loads : fresh) << s.what;
        if (!answer.checked) {
            EXPECT_EQ(answer.errorCode, S::kErrorCheck) << s.what;
        } else if (!s.loads) {
            EXPECT_TRUE(answer.rejected) << s.what;
        }
    }
}

} // namespace
