/*
 * Checks the order in which the game starts, reloads and shuts down by listening to
 * gameStepObserver, which hands over the text of a step as it is reached. The steps collect in
 * g_steps, and the helpers search them by callee name or by full text; the tests also look at the
 * state left behind, such as pools, script handles and the current area. SetUp installs a
 * temporary user folder and empties the list, and TearDown unhooks the observer, clears the menu
 * requests and destroys pools still standing. Tests that use the scene engine directly start and
 * end it themselves.
 */
#include <gtest/gtest.h>

#include "Code/scene/SgTexture.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgMaterial.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgWorld.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Code/Core/CurrentArea.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/WorldGrid.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/MenuManager.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/render/TextureDictPool.h"
#include "Code/script/ScriptEngine.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/ScriptEffectTable.h"
#include "Code/peds/PedEntity.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/RoadSigns.h"
#include "OS/OsInput.h"

#include "testkit/FxTestEffects.h"
#include "testkit/GlyphAtlases.h"
#include "testkit/SceneDevice.h"
#include "testkit/TempFolders.h"

namespace {

// Record is a free function without an object to write to, so the list is global and has to be
// emptied for each test.
std::vector<std::string> g_steps;

// Records each step's callee, without its arguments unless asked.
void Record(const char* call) { g_steps.emplace_back(call); }

// Cuts at the first bracket, so "CArchiveReader::Init(5)" gives "CArchiveReader::Init"; without a
// bracket find returns npos and substr keeps the whole text.
std::string Name(const std::string& call) { return call.substr(0, call.find('(')); }

// Index of the first step whose callee is `name` (searching from `from`), or -1.
int32_t IndexOf(const std::string& name, size_t from = 0)
{
    for (size_t i = from; i < g_steps.size(); ++i)
        if (Name(g_steps[i]) == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Compares the whole text, arguments included, unlike IndexOf; a bare callee name matches only a
// step recorded without a bracket.
int32_t Count(const std::string& call)
{
    return static_cast<int32_t>(std::count(g_steps.begin(), g_steps.end(), call));
}

// The steps appear in this relative order.
void ExpectOrder(const std::vector<std::string>& names)
{
    int32_t last = -1;
    for (const std::string& n : names) {
        // Each search starts one past the last hit, so a name listed twice needs two separate
        // steps. Steps that are not listed may lie between, and the -1 start makes the first
        // search begin at 0.
        const int32_t at = IndexOf(n, static_cast<size_t>(last + 1));
        EXPECT_GT(at, last) << n << " missing or out of order";
        // A missing name leaves last where it was, so the names after it are still checked from
        // the last hit.
        if (at >= 0)
            last = at;
    }
}

class GameAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The start writes its level cache into the user folder.
        m_folders.Install();
        g_steps.clear();
        gameStepObserver = Record;
        MenuManager::loadRequested = 0;
        MenuManager::restartRequested = 0;
    }
    void TearDown() override
    {
        // Unhooked first, so the clean-up below adds no steps.
        gameStepObserver = nullptr;
        MenuManager::loadRequested = 0;
        MenuManager::restartRequested = 0;
        MenuManager::CloseAll();
        // A test may leave the pools standing, while one that ran ShutDownGame has destroyed them
        // already.
        if (CEntityPools::IsCreated())
            CEntityPools::Destroy();
    }

    testkit::TempFolders m_folders;
};

TEST_F(GameAppTest, PreInitialiseAndTerminateOrder)
{
    EXPECT_EQ(CGameApp::PreInitialise(1), 1);
    std::vector<std::string> names;
    for (const auto& s : g_steps)
        names.push_back(Name(s));
    // Comparing the full lists also catches an extra step, which ExpectOrder would let pass.
    EXPECT_EQ(names, (std::vector<std::string>{"AppGlueHook", "CMobileSettings::Init", "CContentOptions::Init",
                                                "CFileAccess::UseDataDirectory", "CArchiveReader::Init",
                                                "CControlPad::ResetAll"}));
    EXPECT_EQ(g_steps[4], "CArchiveReader::Init(5)");
    g_steps.clear();
    CGameApp::Terminate();
    ExpectOrder({"CRoadNetwork::RemoveAllAreas", "CCollisionFiles::Shutdown", "CCollisionFiles::ReleaseStaticShapes",
                 "CTextureDictPool::Shutdown",
                 "CPedTypeRelations::FreeTable", "CTextTable::Unload", "CArchiveReader::Shutdown",
                 "CInputDevices::Shutdown"});
}

TEST_F(GameAppTest, InitialiseReadsDefaultThenLevelAndRunsTheScriptBeforeTheCamera)
{
    // Static, so that the lambda can set it without a capture and still convert to a plain
    // function pointer. It is set to 0 separately because a static keeps its value when the test
    // is repeated in one process.
    static uint8_t duringScript;
    duringScript = 0;
    gameStepObserver = [](const char* call) {
        g_steps.emplace_back(call);
        if (Name(call) == "CScriptEngine::Update")
            duringScript = 1;
    };
    MenuManager::loadRequested = 1;
    // The stages read files through the scene library, started as the engine start leaves it.
    int display = 0;
    // The engine calls have a fixed order: plug-ins attach after Init and before Open, and Stop,
    // Close and Term undo the steps in reverse.
    ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
    ASSERT_EQ(SgWorldPluginAttach(), 1);
    ASSERT_EQ(SgEngineOpen(&display), 1);
    ASSERT_EQ(SgEngineStart(), 1);
    {
        // The plate and sign start-up reads its glyph atlases.
        testkit::SceneDevice device;
        testkit::GlyphAtlasTextures atlases;
        ASSERT_TRUE(atlases.Ok());
        CGameApp::StartNewGame();
        // The game shuts its shadow cameras and glyph atlases down before the engine stops.
        CRealTimeShadowManager::Shutdown();
        CNumberPlates::Shutdown();
        CRoadSigns::Shutdown();
    }
    // The block above has ended, so the atlases and then the device are destroyed while the engine
    // is still running.
    SgEngineStop();
    SgEngineClose();
    SgEngineTerm();
    // The dictionaries the start put in the pool went with the engine: the pool goes as the game's end lets it go.
    CTextureDictPool::Shutdown();
    EXPECT_EQ(MenuManager::restartRequested, 1);   // the load is left to the restart
    EXPECT_EQ(scriptStartupRunning, 0);
    // Names are compared without arguments here, so the two level file steps look alike; the
    // counts below tell them apart.
    ExpectOrder({"ShaderCache::LoadKeyList", "CDataFileLoader::BeginLevelLoad", "CDataFileLoader::PrepareModelLoad",
                 "CDataFileLoader::LoadLevelFile", "CDataFileLoader::LoadLevelFile", "CDataFileLoader::FinishModelLoad",
                 "InitialiseGameStage2", "SetLoadingMessage", "CScriptEngine::StartMainThread",
                 "CScriptEngine::Update", "CGameCamera::Update", "InitialiseGameStage3",
                 "CAudioSystem::UseGameClock"});
    // A step holds its arguments as they are spelled in the call, which is why the backslash is
    // doubled and the other call shows the name levelFile instead of a path.
    EXPECT_EQ(Count("CDataFileLoader::LoadLevelFile(\"DATA\\\\DEFAULT.DAT\")"), 1);
    EXPECT_EQ(Count("CDataFileLoader::LoadLevelFile(levelFile)"), 1);
    EXPECT_EQ(duringScript, 1);
}

TEST_F(GameAppTest, ShutDownGameEmptiesTheWorldBeforeThePoolsGo)
{
    CEntityPools::Create();
    CPedEntity* ped = new CPedEntity;
    ASSERT_NE(ped, nullptr);
    ped->SetPosition({10.0f, 10.0f, 1.0f});
    CWorldGrid::AddEntity(ped);
    // The ped is now both in the world grid and in player slot 0, so the shutdown has to drop both
    // references before the pools go.
    CPlayerRecord::Get(0).ped = ped;
    CScriptEngine::vehicleLightHold = 3;

    EXPECT_EQ(CGameApp::ShutDownGame(), 1);
    EXPECT_EQ(CPlayerRecord::Get(0).ped, nullptr);
    EXPECT_EQ(CScriptEngine::vehicleLightHold, 0) << "the script's light hold ends with the world";
    EXPECT_FALSE(CEntityPools::IsCreated());
    ExpectOrder({"CBreakingObjectManager::Reset", "CInteriorManager::Shutdown", "CPedTypeRelations::FreeRelations",
                 "CWorldGrid::RemoveEntity",
                 "CPlayerRecord::Get", "CPlayerRecord::Get", "CTrackedRefStore::ShutdownHook", "CWorldGrid::Shutdown",
                 "CFxSystem::Shutdown",
                 "CResourceStreamer::Shutdown", "CPedSquad::ClearAll", "CEntityPools::Destroy",
                 "CVehicleEntity::ShutdownShared", "CHudDisplay::Initialise", "CTextureDictPool::FindSlot",
                 "CJetpackTasks::Shutdown", "CScriptEngine::ReleaseScriptTextures", "CArchiveReader::SyncAll"});
}

TEST_F(GameAppTest, NewGameFromWithinTheGameResetsAndReloadsWithoutLevelFiles)
{
    // A non-zero area shows that the reload resets it to 0. SetUp left loadRequested at 0, so
    // ReloadGame loads no save.
    currentArea = 3;
    CGameApp::ResetForReload();
    CGameApp::ReloadGame();
    EXPECT_EQ(IndexOf("CDataFileLoader::LoadLevelFile"), -1);
    EXPECT_EQ(IndexOf("CSaveGame::Load"), -1);
    EXPECT_EQ(currentArea, 0);
    EXPECT_EQ(CPlayerRecord::currentPlayer, 0);
    // CFrameClock::Init is listed twice, so one call must come before InitialiseWorld and another
    // after the camera is set up.
    ExpectOrder({"CCarRecordings::FreeAll", "CWorldGrid::RemovePedsAndVehicles", "CFrameClock::ClearRunning",
                 "CResourceStreamer::ReinitForNewGame", "CFxSystem::Reset", "CBreakingObjectManager::Shutdown",
                 "CPedIkBones::Release", "CompactModels", "CFrameClock::Init", "InitialiseWorld",
                 "CGameCamera::Init", "CGameCamera::SetSceneCamera", "SetCameraFieldOfView", "CFrameClock::Init",
                 "CTimeOfDay::Init", "CScriptEngine::StartMainThread", "CTrainEntity::LoadTracks",
                 "CControlPad::ForPlayer", "CEnvironmentCycle::ResetOverride",
                 "CAircraftTraffic::Init", "CFrameClock::Update", "CAudioSystem::StopAllSounds",
                 "CAudioSystem::UseGameClock", "CFrontEndOptions::ApplyAudioSettings"});
    EXPECT_EQ(Count("CTimeOfDay::Init(1000)"), 1);
    // The procedural surfaces are set up once at start-up; a world start keeps what they watch.
    EXPECT_EQ(IndexOf("CProcSurfaceManager::Init"), -1);
}

// A new game frees what the last game's script held in its tables: its effect, checkpoint, 2-D effect and
// task-sequence handles are stale, their slots free, the checkpoint's marker and the 2-D effect entry gone.
TEST_F(GameAppTest, ANewGameFreesTheScriptTablesOfTheLastOne)
{
    testkit::FxTestEffects fx(std::vector<std::string>{"smoke"}, &m_folders, true);
    ASSERT_TRUE(fx.Ok());
    // The first start puts the tables in a known state; the second, below, is the one under test.
    CGameApp::InitialiseWorld();
    CFxEffectInstance* effect = gFxCore.CreateEffectByName("smoke", CVec3(0.0f, 0.0f, 0.0f), nullptr, true);
    ASSERT_NE(effect, nullptr);
    // Counted with the new effect alive, so one less at the end means that the effect itself was
    // freed and not just its slot.
    const int32_t live = testkit::FxTestEffects::LiveEffects();
    // Slot 2 is filled by hand, without running a script: the flag, the instance and then a handle
    // of kind 1 for that index.
    CScriptEngine::effectSlots[2].inUse = 1;
    CScriptEngine::effectInstances[2] = effect;
    const int32_t effectHandle = CScriptEngine::MakeHandle(2, 1);
    const int32_t checkpoint = CScriptEngine::AddCheckpointSlot(1, CVec3(1.0f, 2.0f, 3.0f), CVec3(), 2.0f);
    // The entry index also picks the slot in effect2dSlots, so it is checked first: a negative
    // value would index outside the array.
    const int32_t entry = CScriptEffectTable::Allocate(-1.0f);
    ASSERT_GE(entry, 0);
    CScriptEngine::effect2dSlots[entry].inUse = 1;
    const int32_t effect2d = CScriptEngine::MakeHandle(entry, 6);
    const int32_t sequence = CScriptEngine::MakeHandle(5, 4);
    const struct {
        int32_t handle, kind;
    } handles[] = {{effectHandle, 1}, {checkpoint, 3}, {effect2d, 6}, {sequence, 4}};
    // All four handles must resolve now, otherwise the -1 after the restart would be no proof that
    // it made them stale.
    for (const auto& h : handles)
        ASSERT_GE(CScriptEngine::HandleToIndex(h.handle, h.kind), 0) << h.kind;

    CGameApp::InitialiseWorld();
    for (const auto& h : handles)
        EXPECT_EQ(CScriptEngine::HandleToIndex(h.handle, h.kind), -1) << h.kind;
    EXPECT_EQ(CScriptEngine::effectInstances[2], nullptr);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), live - 1) << "the effect went with its slot";
    EXPECT_EQ(CScriptEngine::checkpointCount, 0);
    for (const CCheckpoint& c : CWorldMarkers::checkpoints)
        EXPECT_NE(c.id, static_cast<uint32_t>(checkpoint)) << "the checkpoint's marker is gone";
    EXPECT_EQ(CScriptEffectTable::entries[entry].inUse, 0);
    // The generations must be 1 after the start, also in slot 0 of the effect table, which this
    // test never filled.
    for (const CScriptHandleSlot* table : {CScriptEngine::effectSlots, CScriptEngine::checkpointSlots})
        EXPECT_EQ(table[0].generation, 1);
    EXPECT_EQ(CScriptEngine::taskSequenceSlots[5].inUse, 0);
    EXPECT_EQ(CScriptEngine::taskSequenceSlots[5].generation, 1);
    EXPECT_EQ(CScriptEngine::effect2dSlots[entry].generation, 1);
}

// Whatever the last game's script left, a new game starts with the eastern missile sites on and the western ones
// held.
TEST_F(GameAppTest, ANewGameSwitchesTheEasternMissileSitesOnAndHoldsTheWestern)
{
    // Both flags are set to the opposite of what is expected, so a start that left them alone
    // would fail.
    CObjectEntity::eastMissileSitesHeld = 1;
    CObjectEntity::westMissileSitesHeld = 0;
    CGameApp::InitialiseWorld();
    EXPECT_EQ(CObjectEntity::eastMissileSitesHeld, 0);
    EXPECT_EQ(CObjectEntity::westMissileSitesHeld, 1);
}

TEST_F(GameAppTest, FailedLoadShowsItsMessageFiftyTimesAndStartsANewGame)
{
    MenuManager::loadRequested = 1;
    CScriptEngine::activeMissionPack = 4;
    // The pack's files are missing: the script's start shows "NO_PAK" until Return confirms it.
    OsKeyboardInjectKey('\r');
    CGameApp::ReloadGame();
    // Drops any key still pending, so that it cannot reach a later test.
    OsInputReset();
    EXPECT_EQ(MenuManager::loadRequested, 0);
    EXPECT_EQ(CScriptEngine::activeMissionPack, 0);
    EXPECT_EQ(Count("CFrontEndOptions::ShowMessageScreen(key, true, false)"), 50);
    // With the load pending the world start leaves the script to the loaded state; the fresh game starts it.
    const int32_t load = IndexOf("CSaveGame::Load");
    ASSERT_GE(load, 0);
    EXPECT_LT(IndexOf("CSaveGame::PrepareLoad"), load);
    // Both searches give the same index only if no main thread start comes before the load. Two
    // misses would match as well, but the order check below requires the step to be present.
    EXPECT_EQ(IndexOf("CScriptEngine::StartMainThread"), IndexOf("CScriptEngine::StartMainThread", static_cast<size_t>(load)));
    ExpectOrder({"CSaveGame::Load", "CFrontEndOptions::ShowMessageScreen", "CGameCamera::SetFadeTint", "ResetForReload",
                 "CFrameClock::ResetHistory", "CFrameClock::Init", "InitialiseWorld", "CScriptEngine::StartMainThread",
                 "CStaticWorld::LoadAroundPlayer", "CCollisionFiles::LoadAroundFocus", "CFrameClock::Update"});
}

TEST_F(GameAppTest, CompactAndStreamReturnsAtOnceWhileRunning)
{
    CGameApp::compactionRunning = 1;
    CGameApp::CompactAndStream();
    EXPECT_TRUE(g_steps.empty());
    CGameApp::compactionRunning = 0;
    CGameApp::CompactAndStream();
    EXPECT_EQ(CGameApp::compactionRunning, 0);
    ExpectOrder({"CompactModels", "CResourceStreamer::LoadRequestedNow"});
    // A depth of 0 shows that the clock is not left suspended.
    EXPECT_EQ(CFrameClock::suspendDepth, 0);
}

TEST_F(GameAppTest, AttachPluginsRegistersEveryPluginInOrder)
{
    // Plug-ins register between scene engine init and open.
    ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
    EXPECT_EQ(CGameApp::AttachPlugins(), 1);
    // Sixteen names are listed below, so together with the order check this leaves no room for an
    // extra or repeated plug-in.
    EXPECT_EQ(g_steps.size(), 16u);
    ExpectOrder({"SgWorldPluginAttach", "SgSkinPluginAttach", "SgAnimToolkitPluginAttach", "SgAnimPluginAttach",
                 "RegisterTexturePlugin", "AttachGamePlugins", "AnimClumpPluginAttach",
                 "AttachTexDictionaryParentPlugin", "SgMatFXPluginAttach", "SgUVAnimPluginAttach",
                 "CVehicleDirt::AttachPlugin", "CRenderPlugins::Attach", "CBreakableGeometry::RegisterPlugin",
                 "C2dEffectPlugin::Attach", "AttachCollisionPlugin", "RegisterAtomicVisibilityPlugin"});
    // Each step registers its extension for real.
    EXPECT_GE(SgEngineGetPluginOffset(0x116), 0);       // skinning
    EXPECT_GE(SgEngineGetPluginOffset(0x1B7), 0);       // animation toolkit
    EXPECT_GE(SgMaterialGetPluginOffset(0x135), 0);     // UV animation
    EXPECT_GE(SgMaterialGetPluginOffset(0x120), 0);     // material effects
    EXPECT_GE(SgClumpGetPluginOffset(0x253F2FA), 0);    // collision on clumps
    EXPECT_GE(SgTexDictionaryGetPluginOffset(0x253F2F5), 0); // dictionary parents
    EXPECT_GE(SgClumpGetPluginOffset(0x253F2FB), 0);    // clump animation state
    EXPECT_GE(SgAtomicGetPluginOffset(0x253F2F3), 0);   // game pipeline id
    // Term alone is enough here, as the engine was initialised but never opened or started.
    SgEngineTerm();
}

TEST_F(GameAppTest, AreasOutdoorAndWater)
{
    // Each row is the area, then the expected outdoor and water answers. Area 5 keeps the two
    // apart: it counts as water without being outdoor, while area 1 is neither.
    const int32_t table[][3] = {{0, 1, 1}, {5, 0, 1}, {1, 0, 0}};
    for (const auto& row : table) {
        currentArea = row[0];
        EXPECT_EQ(IsOutdoorArea(), row[1]);
        EXPECT_EQ(IsWaterArea(), row[2]);
    }
    // The fixture does not reset the area, so the test puts back 0 for those after it.
    currentArea = 0;
}

} // namespace
