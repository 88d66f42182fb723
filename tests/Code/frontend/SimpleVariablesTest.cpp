/*
 * Checks how simple game state is packed into a save record with fixed byte offsets and unpacked
 * again. Most tests call CSaveGame::CollectSimpleVariables to fill a record, inspect or patch
 * bytes in it, then call ApplySimpleVariables and look at the statics it wrote. The save name test
 * stands apart and calls MakeSaveName directly. All the state involved is static and outlives a
 * test, so the fixture's TearDown puts shared values back to defaults.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SimpleVariables.h"
#include "Code/Core/GameFlow.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/WantedState.h"
#include "Code/paths/CarEntryTasks.h"
#include "Code/script/ScriptEngine.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"

namespace {

using Rec = CSimpleVariablesRecord;

// Stops at the first zero or after kNameChars units, so a name that fills its buffer without a
// terminator still ends the loop. The cast keeps only the low byte of a unit, which is enough for
// the ASCII names compared here.
std::string Narrow(const uint16_t* name)
{
    std::string s;
    for (int32_t i = 0; i < Rec::kNameChars && name[i]; ++i)
        s += static_cast<char>(name[i]);
    return s;
}

// Goes through memcpy because the record is a plain byte buffer: an offset need not be aligned for
// T, and reading through a cast pointer would break the aliasing rules. T must have the width of
// the stored field, since a wider type would also take in the neighbouring bytes.
template <class T>
T At(const Rec& r, int32_t offset)
{
    T v;
    std::memcpy(&v, r.bytes + offset, sizeof v);
    return v;
}

// Counterpart of At. Spell the type out, as in PutAt<uint8_t>(record, offset, 1): a deduced int
// would write four bytes and overwrite the three that follow a one-byte field.
template <class T>
void PutAt(Rec& r, int32_t offset, T v)
{
    std::memcpy(r.bytes + offset, &v, sizeof v);
}

class SimpleVariablesTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so values set halfway through a test are still
    // reset. A test that changes another static in this group should add its default here, or
    // later tests in the same process start from the changed value.
    void TearDown() override
    {
        std::memset(CStatTracker::lastMissionPassed, 0, sizeof CStatTracker::lastMissionPassed);
        CCheatCodes::flags[98] = CCheatCodes::flags[99] = 0;
        CCheatCodes::flags[CCheatCodes::kCheatUsed] = 0;
        CFrameClock::gameTimeMs = 0;
        CFrameClock::timeScale = 1.0f;
        CWantedState::maximumLevel = 6;
        CWantedState::maximumPoints = 9200;
        CRestrictedAreas::riotFlag = 0;
        CRestrictedAreas::secondRiotFlag = 0;
        CGameFlow::flowWord = 0;
        CScriptEngine::stateWord = 0;
        CScriptEngine::activeMissionPack = 0;
        currentArea = 0;
        CWeatherSystem::forcedWeatherType = -1;
        CGameCamera::cinematicHelpCount = 2;
        CTaskComplexCarEntry::jackHelpShown = false;
        CWaterSurface::waterFileIndex = 0;
        CEnvironmentCycle::extraActive = 0;
        CEnvironmentCycle::extraBlend = 0.0f;
        CContentOptions::Init();
        MenuManager::waypointBlip = 0;
    }
};

TEST_F(SimpleVariablesTest, TheSaveNameIsTheLastMissionKeyCutWithDotsWhenLong)
{
    // A null or empty key falls back to ITBEG. A key of 22 characters is copied whole, while the
    // one of 25 keeps its first 18 and gains three dots, giving 21.
    const struct {
        const char* key;
        const char* name;
    } cases[] = {{nullptr, "ITBEG"},
                 {"", "ITBEG"},
                 {"INT_01", "INT_01"},
                 {"ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQRSTUV"},            // 22 characters stay whole
                 {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQR..."}};       // 25 characters
    for (const auto& c : cases) {
        uint16_t name[Rec::kNameChars];
        // The buffer starts full of nonzero units, so a zero found later must have been written by
        // MakeSaveName and was not there by luck.
        std::memset(name, 0xff, sizeof name);
        MakeSaveName(c.key, name);
        EXPECT_EQ(Narrow(name), c.name) << (c.key ? c.key : "null");
        // Index 23 is checked for short names too: the shortest result has 5 characters, yet this
        // unit must also be cleared.
        EXPECT_EQ(name[23], 0);
    }
}

TEST_F(SimpleVariablesTest, ARecordPutsTheGameBackAsItWasCollected)
{
    // The record's save name comes from this key, so collecting must yield CAT_2 as the name.
    std::strcpy(CStatTracker::lastMissionPassed, "CAT_2");
    CScriptEngine::activeMissionPack = 3;
    CGameCamera::cameraMatrix.MakeTranslation(10.0f, -20.0f, 30.5f);
    CTimeOfDay::msPerMinute = 1000;
    CTimeOfDay::hours = 21;
    CTimeOfDay::minutes = 42;
    // Any nonzero value would do. Using 7 instead of 1 shows that the flag is reduced to 0 or 1 on
    // its way into the record.
    CTimeOfDay::savedValid = 7;
    CFrameClock::gameTimeMs = 123456;
    CFrameClock::timeScale = 0.5f;
    CFrameClock::frameCounter = 999;
    CWeatherSystem::oldWeatherType = 4;
    CWeatherSystem::newWeatherType = 9;
    CWeatherSystem::forcedWeatherType = -1;
    CWeatherSystem::interpolation = 0.25f;
    CWeatherSystem::cycleIndex = 63;
    CGameCamera::vehicleZoomLevel = 3;
    CGameCamera::pedZoomLevel = 1;
    currentArea = 5;
    CRestrictedAreas::riotFlag = 1;
    CRestrictedAreas::secondRiotFlag = 1;
    CGameFlow::flowWord = -7;
    CScriptEngine::stateWord = 0x5a5a1234;
    CWantedState::maximumLevel = 4;
    CWantedState::maximumPoints = 3000;
    CCheatCodes::flags[CCheatCodes::kCheatUsed] = 1;
    CGameCamera::cinematicHelpCount = 1;
    CTaskComplexCarEntry::jackHelpShown = true;
    CWaterSurface::waterFileIndex = 1;
    CEnvironmentCycle::extraActive = 1;
    CEnvironmentCycle::extraBlend = 0.75f;
    CContentOptions::thirdSwitch = 1;
    CContentOptions::restrictedEdition = 1;
    CContentOptions::goreAllowed = 0;
    MenuManager::waypointBlip = 0x1234;

    Rec record;
    // The version is both returned and stored in the record, and the two must agree because
    // ApplySimpleVariables later reports the stored one.
    const uint32_t version = CSaveGame::CollectSimpleVariables(&record);
    EXPECT_EQ(version, NameKey("VRXQZ4"));
    EXPECT_EQ(At<uint32_t>(record, Rec::kVersion), version);
    EXPECT_EQ(Narrow(reinterpret_cast<const uint16_t*>(record.bytes + Rec::kSaveName)), "CAT_2");
    EXPECT_EQ(At<uint8_t>(record, Rec::kStoredValid), 1) << "stored as 0 or 1";
    EXPECT_EQ(At<uint8_t>(record, Rec::kAlwaysOne), 1);
    EXPECT_EQ(At<int16_t>(record, Rec::kForcedWeather), -1);
    // The position is three consecutive floats, so 8 bytes past its start is z, set to 30.5 above.
    EXPECT_EQ(At<float>(record, Rec::kCameraPosition + 8), 30.5f);
    EXPECT_EQ(At<uint8_t>(record, Rec::kContentSwitch), 1);
    EXPECT_EQ(At<uint8_t>(record, Rec::kRestrictedContent), 1);
    EXPECT_EQ(At<uint8_t>(record, Rec::kGore), 0);
    EXPECT_EQ(At<uint32_t>(record, Rec::kWaypointBlip), 0x1234u);

    // Everything changes, then the record puts it back.
    CScriptEngine::activeMissionPack = 0;
    // The values written out in this block differ from the collected ones, so the matching checks
    // below pass only if ApplySimpleVariables really restores them.
    CGameCamera::cameraMatrix.MakeTranslation(0.0f, 0.0f, 0.0f);
    CTimeOfDay::hours = 3;
    CTimeOfDay::minutes = 0;
    CFrameClock::gameTimeMs = 5;
    CFrameClock::timeScale = 1.0f;
    CWeatherSystem::cycleIndex = 0;
    CGameCamera::vehicleZoomLevel = 1;
    currentArea = 0;
    CRestrictedAreas::riotFlag = 0;
    CRestrictedAreas::secondRiotFlag = 0;
    CGameFlow::flowWord = 0;
    CScriptEngine::stateWord = 0;
    CWantedState::maximumLevel = 6;
    CWantedState::maximumPoints = 9200;
    CCheatCodes::flags[CCheatCodes::kCheatUsed] = 0;
    CGameCamera::cinematicHelpCount = 2;
    CTaskComplexCarEntry::jackHelpShown = false;
    CWaterSurface::waterFileIndex = 0;
    CEnvironmentCycle::extraActive = 0;
    CEnvironmentCycle::extraBlend = 0.0f;
    CContentOptions::Init();
    MenuManager::waypointBlip = 0;
    uint32_t readVersion = 0;
    CSaveGame::ApplySimpleVariables(&record, &readVersion);
    EXPECT_EQ(readVersion, version);
    EXPECT_EQ(CScriptEngine::activeMissionPack, 3);
    EXPECT_EQ(CGameCamera::cameraMatrix.position.x, 10.0f);
    EXPECT_EQ(CGameCamera::cameraMatrix.position.y, -20.0f);
    EXPECT_EQ(CTimeOfDay::hours, 21);
    EXPECT_EQ(CTimeOfDay::minutes, 42);
    // The static still held 7 before the apply, so reading 1 here shows that the normalised byte
    // was written back.
    EXPECT_EQ(CTimeOfDay::savedValid, 1);
    EXPECT_EQ(CFrameClock::gameTimeMs, 123456u);
    EXPECT_EQ(CFrameClock::timeScale, 0.5f);
    EXPECT_EQ(CFrameClock::frameCounter, 999u);
    EXPECT_EQ(CWeatherSystem::newWeatherType, 9);
    EXPECT_EQ(CWeatherSystem::cycleIndex, 63);
    EXPECT_EQ(CGameCamera::vehicleZoomLevel, 3);
    EXPECT_EQ(CGameCamera::pedZoomLevel, 1);
    EXPECT_EQ(currentArea, 5);
    EXPECT_EQ(CRestrictedAreas::riotFlag, 1);
    EXPECT_EQ(CRestrictedAreas::secondRiotFlag, 1);
    EXPECT_EQ(CGameFlow::flowWord, -7);
    EXPECT_EQ(CScriptEngine::stateWord, 0x5a5a1234);
    EXPECT_EQ(CWantedState::maximumLevel, 4);
    EXPECT_EQ(CWantedState::maximumPoints, 3000);
    EXPECT_EQ(CCheatCodes::flags[CCheatCodes::kCheatUsed], 1);
    EXPECT_EQ(CGameCamera::cinematicHelpCount, 1);
    EXPECT_TRUE(CTaskComplexCarEntry::jackHelpShown);
    EXPECT_EQ(CWaterSurface::waterFileIndex, 1);
    EXPECT_EQ(CEnvironmentCycle::extraActive, 1) << "the override's byte comes back as its i32 flag";
    EXPECT_EQ(CEnvironmentCycle::extraBlend, 0.75f);
    EXPECT_EQ(CContentOptions::thirdSwitch, 1);
    EXPECT_EQ(CContentOptions::restrictedEdition, 1);
    EXPECT_EQ(CContentOptions::goreAllowed, 0);
    EXPECT_EQ(MenuManager::waypointBlip, 0x1234);
}

// Some bytes are stored in the record but ignored on load. The options in use are noted first, the
// stored copies are overwritten with a pattern, and the live options must come through the apply
// unchanged.
TEST_F(SimpleVariablesTest, OptionCopiesAndInvertLookAreNotReadBack)
{
    Rec record;
    CSaveGame::CollectSimpleVariables(&record);
    const uint8_t hud = CFrontEndOptions::showHud;
    const int8_t language = CFrontEndOptions::languageIndex;
    PutAt<uint8_t>(record, Rec::kInvertLook, 1);
    std::memset(record.bytes + Rec::kOptionCopies, 0x5a, 7);
    PutAt<uint8_t>(record, Rec::kOptionCopy, 0x5a);
    std::memset(record.bytes + Rec::kMoreOptionCopies, 0x5a, 3);
    // The version output is optional: a null pointer is accepted when the caller does not need it.
    CSaveGame::ApplySimpleVariables(&record, nullptr);
    EXPECT_EQ(CFrontEndOptions::showHud, hud);
    EXPECT_EQ(CFrontEndOptions::languageIndex, language);
}

// One record is applied twice with different patches, so the second half starts from the statics
// the first half left behind.
TEST_F(SimpleVariablesTest, ALateFrameClockTimeAndStoredCheatsComeBackByTheirRules)
{
    Rec record;
    CSaveGame::CollectSimpleVariables(&record);
    // One above the limit 0xF6C36300, which is 4,140,000,000 ms or about 48 days. Such a time
    // restarts at 1, and the last minute time follows it to 1 instead of taking the stored 777;
    // otherwise it would lie ahead of the restarted clock.
    PutAt<uint32_t>(record, Rec::kGameTime, 0xF6C36301u);
    PutAt<uint32_t>(record, Rec::kLastMinuteTime, 777u);
    // A set byte flips the live flag and does not assign it. Flag 99 goes from 1 to 0 and flag 98
    // from 0 to 1, so the outcome depends on the state before loading.
    PutAt<uint8_t>(record, Rec::kCheat99, 1);
    PutAt<uint8_t>(record, Rec::kCheat98, 1);
    CCheatCodes::flags[99] = 1;   // already on: the stored switch toggles it off
    CCheatCodes::flags[98] = 0;
    CSaveGame::ApplySimpleVariables(&record, nullptr);
    EXPECT_EQ(CFrameClock::gameTimeMs, 1u);
    EXPECT_EQ(CTimeOfDay::lastMinuteTime, 1u);
    EXPECT_EQ(CCheatCodes::flags[99], 0);
    EXPECT_EQ(CCheatCodes::flags[98], 1);

    PutAt<uint32_t>(record, Rec::kGameTime, 0xF6C36300u);
    PutAt<uint8_t>(record, Rec::kCheat99, 0);
    PutAt<uint8_t>(record, Rec::kCheat98, 0);
    CSaveGame::ApplySimpleVariables(&record, nullptr);
    EXPECT_EQ(CFrameClock::gameTimeMs, 0xF6C36300u) << "the limit itself is kept";
    // With the game time at the limit and not above it, the stored 777 is used as it is.
    EXPECT_EQ(CTimeOfDay::lastMinuteTime, 777u);
    EXPECT_EQ(CCheatCodes::flags[98], 1) << "a clear byte leaves the cheat as it is";
}

} // namespace
