/*
 * Runs the game's startup steps against temporary data folders and a test scene engine, then
 * checks which steps ran, in what order, and what they left behind. The startup code reports its
 * steps to gameStepObserver; Record keeps them in g_calls and, when the loading screen advances,
 * keeps the caption in g_captions. Called and InOrder search the recorded steps. Both lists are
 * globals, so SetUp empties them, and tests that check two loads separately clear g_calls in
 * between. Modules started by a stage have to be shut down before the scene engine goes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/objects/WeaponData.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgLight.h"
#include "Code/scene/SgTexture.h"
#include "Code/scene/SgWorld.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/StartupSteps.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/RoadSigns.h"
#include "OS/OsFile.h"
#include "testkit/CycleWriter.h"
#include "testkit/GlyphAtlases.h"
#include "testkit/SceneDevice.h"
#include "testkit/SceneEngine.h"
#include "testkit/TempFolders.h"

namespace {

// Global because Record is a free function and cannot reach the fixture. An entry holds the step's
// name, often followed by its arguments.
std::vector<std::string> g_calls;
std::vector<std::string> g_captions;

std::string Line(int index)
{
    // A message line is an array of 16-bit characters that ends at a 0 or at the end of the array.
    // The cast to char is enough for the plain captions compared here.
    std::string text;
    for (uint16_t c : CLoadingProgress::messageLines[index]) {
        if (!c)
            break;
        text += static_cast<char>(c);
    }
    return text;
}

// Declared ahead of its definition because the first test already uses it.
bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& steps);

// The loading screen's lines are stored before it advances: read them there.
void Record(const char* call)
{
    // Every report is kept, but a caption is added only when the screen advances with a second
    // line set. The two lines are joined, as in "Loading the Game / Setup water".
    g_calls.emplace_back(call);
    if (std::string(call) == "CLoadingProgress::Advance()" && !Line(1).empty())
        g_captions.push_back(Line(0) + " / " + Line(1));
}

class StartupStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_captions.clear();
        gameStepObserver = Record;
        // The folders are installed before the bundle index is reset, so that lookups start from
        // this test's files. Tests that write files later reset the index again for the same
        // reason.
        m_folders.Install();
        OsBundleIndexReset();
        CFileAccess::SelectDataFolder("");
    }
    void TearDown() override
    {
        // Steps run by other tests must no longer reach Record.
        gameStepObserver = nullptr;
        OsBundleIndexReset();
    }
    bool Called(const std::string& prefix) const
    {
        // rfind with position 0 compares only the start of the entry, so a step is found whatever
        // arguments follow its name. A short prefix can match several steps:
        // "CDataFileLoader::LoadPed" would find LoadPedStats.
        for (const std::string& c : g_calls)
            if (c.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    testkit::TempFolders m_folders;
};

TEST_F(StartupStepsTest, StagesShowTheirCaptionsInOrder)
{
    // The real-time shadows' cameras and lights are made in stage 3.
    testkit::SceneEngineScope engine(false, [] {
        SgLightModuleAttach();
        SgCameraModuleAttach();
    });
    ASSERT_TRUE(engine.Ok());
    testkit::SceneDevice device;
    // Stage 2 looks up the road sign font and returns 0 without it, so the atlases have to exist
    // before the stage runs.
    testkit::GlyphAtlasTextures atlases;
    ASSERT_TRUE(atlases.Ok());
    ASSERT_EQ(InitialiseGameStage2(), 1);
    ASSERT_EQ(InitialiseGameStage3(), 1);
    EXPECT_TRUE(CRealTimeShadowManager::initialised);
    // Locals are destroyed in reverse order, the engine scope last. The shadows and road signs are
    // shut down here, while the atlases, the device and the engine still exist.
    CRealTimeShadowManager::Shutdown();
    CRoadSigns::Shutdown();
    EXPECT_TRUE(InOrder(g_calls, {"CInteriorManager::Init", "CProceduralObjects::Init", "CWaterCreatures::Init", "CRealTimeShadowManager::Init",
                                  "CBreakingObjectManager::Init"}));
    // The whole list has to match, so a caption added, dropped or moved in either stage fails the
    // test. The repeats are intended: streaming shows on both sides of the animations, game
    // variables on both sides of the scripts.
    const std::vector<std::string> expected = {
        "Loading the Game / Add Particles",   "Loading the Game / Setup paths",
        "Loading the Game / Setup water",     "Loading the Game / Setup streaming",
        "Loading the Game / Load animations", "Loading the Game / Setup streaming",
        "Loading the Game / Ped Init",        "Loading the Game / Setup game variables",
        "Loading the Game / Load scripts",    "Loading the Game / Setup game variables",
        "Loading the Game / Load scene",      "Loading the Game / Procedural Interiors",
    };
    EXPECT_EQ(g_captions, expected);
}

TEST_F(StartupStepsTest, GameDataStopsAtAMissingCycleFile)
{
    testkit::WriteCycleFiles(m_folders, testkit::TimeCycleText(), testkit::ColourCycleText(), "");
    OsBundleIndexReset();
    EXPECT_EQ(LoadGameDataOnce(), 0);
    EXPECT_TRUE(Called("CDataFileLoader::LoadTimeCycle"));
    EXPECT_TRUE(Called("CDataFileLoader::LoadPopulationCycle"));

    // The first half has recorded LoadPopulationCycle, which would spoil the negative check below.
    g_calls.clear();
    testkit::TempFolders empty;
    empty.Install();
    OsBundleIndexReset();
    EXPECT_EQ(LoadGameDataOnce(), 0);
    // A step is reported even when it is the one that fails, so being in the list does not mean
    // that it succeeded; only the return value tells.
    EXPECT_TRUE(Called("CDataFileLoader::LoadTimeCycle"));
    EXPECT_FALSE(Called("CDataFileLoader::LoadPopulationCycle")); // nothing after the failed step runs
    // Makes the fixture's folders the active ones again before the local folders go out of scope.
    m_folders.Install();
}

TEST_F(StartupStepsTest, GameDataLoadsWithAllCycleFiles)
{
    testkit::WriteDefaultCycleFiles(m_folders);
    OsBundleIndexReset();
    EXPECT_EQ(LoadGameDataOnce(), 1);
}

TEST_F(StartupStepsTest, StaticPedShapeCoversItsHeightAndFixedShapesHaveTheirSpheres)
{
    BuildStaticCollisionShapes();
    const CCollisionShape& ped = StaticCollisionShape(STATIC_SHAPE_PED);
    ASSERT_NE(ped.data, nullptr);
    ASSERT_EQ(ped.data->numSpheres, 3);
    ASSERT_EQ(ped.data->numLines, 2);
    EXPECT_FALSE(ped.data->HasDiscs());
    // Both start beyond any real extent, so the first sphere replaces them. The lowest bottom and
    // highest top then give the range the spheres cover, -0.55 to 0.95, or 1.5 in height.
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < ped.data->numSpheres; ++i) {
        const CCollisionSphere& s = ped.data->spheres[i];
        low = std::min(low, s.centre.z - s.radius);
        high = std::max(high, s.centre.z + s.radius);
        EXPECT_EQ(s.surface, 62);
        EXPECT_EQ(s.piece, i);
        EXPECT_EQ(s.lighting, 255);
    }
    EXPECT_NEAR(low, -0.55f, 1e-5f);
    EXPECT_NEAR(high, 0.95f, 1e-5f);

    const CCollisionShape& detail = StaticCollisionShape(STATIC_SHAPE_PED_DETAIL);
    ASSERT_NE(detail.data, nullptr);
    EXPECT_EQ(detail.data->numSpheres, 9);
    // In the simple shape the piece equals the sphere's index. Here the ninth sphere belongs to
    // piece 4, so the index cannot stand in for the piece.
    EXPECT_EQ(detail.data->spheres[8].piece, 4);
    EXPECT_FLOAT_EQ(detail.box.max.y, 0.9f);

    // The shapes of the fixed models lie in a row that starts at model 374, so offset 5 is model
    // 379.
    const CCollisionShape& m379 = StaticCollisionShape(STATIC_SHAPE_MODEL_374 + 5);
    ASSERT_NE(m379.data, nullptr);
    EXPECT_EQ(m379.data->numSpheres, 2);
    EXPECT_EQ(m379.data->spheres[0].surface, 60);
    EXPECT_FLOAT_EQ(m379.data->spheres[1].radius, 0.35f);
    // This shape has only a bounding sphere and no data block, so code that walks static shapes
    // must allow for null data.
    EXPECT_EQ(StaticCollisionShape(STATIC_SHAPE_WEAPON).data, nullptr);
    EXPECT_FLOAT_EQ(StaticCollisionShape(STATIC_SHAPE_WEAPON).sphere.radius, 0.25f);
    EXPECT_FLOAT_EQ(StaticCollisionShape(3).sphere.radius, 2.0f);

    // A data pointer copied before this call would be out of date; the shape has to be asked
    // again.
    BuildStaticCollisionShapes(); // a second build replaces the data blocks
    EXPECT_EQ(StaticCollisionShape(STATIC_SHAPE_PED).data->numSpheres, 3);
}

// A started scene library with its object modules, as the game has it when the stages run.
struct SceneObjects {
    SceneObjects()
    {
        // The && chain fixes the order of init, plugin, open and start, and ends at the first call
        // that fails, leaving ok false. The test asserts ok before it runs a stage.
        ok = SgEngineInit(nullptr, 0, 0x400000) == 1 && SgWorldPluginAttach() == 1 && SgEngineOpen(&display) == 1 &&
             SgEngineStart() == 1;
    }
    ~SceneObjects()
    {
        // Undoes the constructor's steps in reverse order.
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }
    int display = 0;
    bool ok = false;
};

bool InOrder(const std::vector<std::string>& calls, const std::vector<std::string>& steps)
{
    // Looks for the steps as a subsequence: other calls may lie between them, and one call
    // advances at most one step. With steps A, B the calls A, X, B move next from 0 to 1 to 2 and
    // pass; the calls B, A reach only 1 and fail. A step listed twice therefore needs two calls.
    size_t next = 0;
    for (const std::string& c : calls) {
        if (next < steps.size() && c.rfind(steps[next], 0) == 0)
            ++next;
    }
    return next == steps.size();
}

TEST_F(StartupStepsTest, GameDataAndStageOneRunTheirLoadersInOrder)
{
    testkit::WriteDefaultCycleFiles(m_folders);
    OsBundleIndexReset();
    ASSERT_EQ(LoadGameDataOnce(), 1);
    EXPECT_TRUE(InOrder(g_calls, {"BuildStaticCollisionShapes", "CDataFileLoader::LoadHandling", "CSurfaceTable",
                                  "SetDefaultPedStats", "CDataFileLoader::LoadPedStats",
                                  "CDataFileLoader::LoadDecisionDefaults", "CDataFileLoader::LoadTimeCycle",
                                  "CDataFileLoader::LoadPopulationCycle", "CCarRecordings::Init",
                                  "CAudioSystem::Initialise", "CPedIkBones::Reset", "CPedIkRequests::Init"}));
    // 380 - 374 gives the offset 6. Model 382 lies outside the row and must get null, not the
    // shape of a neighbour.
    EXPECT_EQ(StaticCollisionShapeOfModel(380), &StaticCollisionShape(STATIC_SHAPE_MODEL_374 + 6));
    EXPECT_EQ(StaticCollisionShapeOfModel(382), nullptr);

    // Stage 1 is checked against its own list. Game data comes first because it builds the static
    // shapes that the fixed models point to.
    g_calls.clear();
    SceneObjects scene;
    ASSERT_TRUE(scene.ok);
    // The pool has to exist before the stage, which adds the "generic" and "particle" slots to it.
    CTextureDictPool::Init();
    testkit::SceneDevice device;
    testkit::GlyphAtlasTextures atlases;
    ASSERT_TRUE(atlases.Ok());
    ASSERT_EQ(InitialiseGameStage1("DATA\\VRX.DAT"), 1);
    EXPECT_NE(CNumberPlates::charSetPixels, nullptr) << "the plate character set is locked";
    EXPECT_STREQ(CurrentLevelFile(), "DATA\\VRX.DAT");
    // Entries are matched as prefixes, so one that breaks off after an argument, such as
    // AddSlot("generic", leaves the remaining arguments open.
    EXPECT_TRUE(InOrder(g_calls, {"InitSineTable", "CEntityPools::Create", "ReadIniFile", "CTextureDictPool::AddSlot(\"generic\"",
                                  "CTextureDictPool::AddSlot(\"particle\"", "CTextureDictPool::SetCurrent",
                                  "CRectTreeNode::InitPool", "CProcSurfaceManager::Init", "CNumberPlates::Init",
                                  "CTrackedRefStore::Init", "CTrackedRefStore::StartupHook", "CCrimeReporter::Reset",
                                  "CGridRef::Load", "CCollisionTests::Init",
                                  "CZoneMap::Init", "CWorldGrid::Initialise", "CAnimLibrary::Initialise",
                                  "CDataFileLoader::LoadAnimGroups", "CAnimLibrary::RegisterBlock(\"ped\")",
                                  "CCutscenePlayer::Initialise", "CTrafficControl::Init", "ResetSpecialModelIds",
                                  "CModelDefStore::Reset", "CParkedCarSpawners::Init", "CGarageManager::Init",
                                  "CSoundZones::Clear", "CResourceStreamer::OpenStandardArchives",
                                  "CDataFileLoader::LoadStreamingSettings", "CRoadNetwork::Init",
                                  "CDataFileLoader::LoadMeleeData", "CCheatCodes::Reset", "CFxSystem::Init"}));
    // Slot 0 is a valid result, so "found" means not negative.
    EXPECT_EQ(CTextureDictPool::FindSlot("generic") >= 0, true);
    // The fixed models carry their static shapes.
    ASSERT_NE(CModelDefStore::Get(374), nullptr);
    // Compared by address: the model points at the shared shape and has no copy of its own.
    EXPECT_EQ(CModelDefStore::Get(374)->colShape, &StaticCollisionShape(STATIC_SHAPE_MODEL_374));
    // Taken down by hand because scene stops the engine only at the end of the function. The
    // number plates still hold locked pixels and go before the dictionary pool.
    CModelDefStore::Clear();
    CCollisionTests::Shutdown();
    CEntityPools::Destroy();
    CNumberPlates::Shutdown();
    CTextureDictPool::Shutdown();
}

TEST_F(StartupStepsTest, StageTwoStopsWhenTheRoadSignFontIsMissing)
{
    testkit::SceneEngineScope engine;
    ASSERT_TRUE(engine.Ok());
    // No glyph atlases are made here, unlike in the tests where the stage succeeds, so the road
    // signs find no font.
    EXPECT_EQ(InitialiseGameStage2(), 0);
    EXPECT_TRUE(InOrder(g_calls, {"CPlayerClothes::Init", "CWaterSurface::Load", "SetCameraFieldOfView(false, 120",
                                  "CRoadSigns::Init"}));
    // In the full run below this is the next step listed after CRoadSigns::Init, so its absence
    // places the stop at the road signs.
    EXPECT_FALSE(Called("CModelGroups::Init"));
    EXPECT_EQ(g_captions.back(), "Loading the Game / Setup water");
    // The stop names the step and the texture it lacked.
    EXPECT_STREQ(StartupStopReason(), "road signs: texture \"roadsignfont\" is not in texture dictionary \"particle\" "
                                      "or a texture database; road signs have no letters; game stage 2 stops");
}

// A font found but shorter than its glyph table stops the stage too, and the reason says what it should be.
SgTexture* g_shortFont = nullptr;
// Answers for the one font name and gives null for every other texture, as a lookup that finds
// nothing would.
SgTexture* FindShortFont(const char* name) { return std::string(name) == "roadsignfont" ? g_shortFont : nullptr; }

TEST_F(StartupStepsTest, StageTwoStopsWhenTheRoadSignFontIsTooSmall)
{
    testkit::SceneEngineScope engine;
    ASSERT_TRUE(engine.Ok());
    testkit::SceneDevice device;
    // The width of 32 is enough, but 16 rows fall short of the 432 that the reason names, so only
    // the height is at fault.
    g_shortFont = testkit::RgbaTexture("roadsignfont", 32, 16, testkit::GlyphAtlasPixels(1));
    ASSERT_NE(g_shortFont, nullptr);
    // The previous hook is put back right after the stage, before the texture is destroyed, so no
    // later lookup can return a dead texture.
    const SgTextureFindFn previous = SgTextureGetFindHook();
    SgTextureSetFindHook(FindShortFont);
    EXPECT_EQ(InitialiseGameStage2(), 0);
    SgTextureSetFindHook(previous);
    // The road signs were given this font, so they are shut down before it is destroyed.
    CRoadSigns::Shutdown();
    SgTextureDestroy(g_shortFont);
    g_shortFont = nullptr;
    EXPECT_STREQ(StartupStopReason(),
                 "road signs: texture \"roadsignfont\" is not a 32-bit atlas of at least 32 x 432 pixels; game stage 2 "
                 "stops");
}

TEST_F(StartupStepsTest, StageTwoLoadsAnimationsBetweenItsStreamingSteps)
{
    testkit::SceneEngineScope engine;
    ASSERT_TRUE(engine.Ok());
    // Starts from player 1 so the reset can be seen: the stage has to clear record 1, load the
    // texture of record 0 and leave player 0 current.
    CPlayerRecord::currentPlayer = 1;
    // In this row 35.0 is the target range, 30.0 the weapon range and 17 the clip size. The checks
    // below expect them in record 22.
    m_folders.WriteData("DATA/WEAPON.DAT", "$ PISTOL INSTANT_HIT 35.0 30.0 346 -1 2 null 17 25 0.1 0.2 0.3 1 40 1.0 1.0 "
                                           "10 25 12 0 0 0 30 3000 0.5 0.05 300 0.1\r\nENDWEAPONDATA\r\n");
    OsBundleIndexReset();
    // Zeroed first, so that a 17 found afterwards can only come from the file.
    CWeaponData::ms_records[22].clipSize = 0;
    testkit::SceneDevice device;
    testkit::GlyphAtlasTextures atlases;
    ASSERT_TRUE(atlases.Ok());
    ASSERT_EQ(InitialiseGameStage2(), 1);
    // Has to come before the atlases go out of scope, since the road signs took their font from
    // them.
    CRoadSigns::Shutdown();
    EXPECT_EQ(CPlayerRecord::currentPlayer, 0);
    // The weapon data file is read on the way.
    EXPECT_EQ(CWeaponData::ms_records[22].clipSize, 17);
    EXPECT_FLOAT_EQ(CWeaponData::ms_records[22].targetRange, 35.0f);
    EXPECT_FLOAT_EQ(CWeaponData::ms_records[22].weaponRange, 30.0f);
    // LoadRequestedNow is listed twice, so one load must come before CAnimLibrary::Load and a
    // separate one after it, once the start models are requested.
    EXPECT_TRUE(InOrder(g_calls, {"CInteriorLinkMarkers::SetUp", "CPlayerRecord::Get(1).Clear",
                                  "CPlayerRecord::Get(0).LoadTexture", "CPlayerClothes::Init", "CWaterSurface::Load",
                                  "SetCameraFieldOfView(false, 120", "CRoadSigns::Init", "CModelGroups::Init",
                                  "CResourceStreamer::RequestDefaultPedAndCops",
                                  "CResourceStreamer::LoadRequestedNow", "CAnimLibrary::Load",
                                  "CResourceStreamer::RequestStartModels", "CResourceStreamer::LoadRequestedNow",
                                  "CPedEntity::InitialisePedData", "CRadarMap::Init", "CPedSpawner::Init",
                                  "CShadowStore::Init", "CLockOnReticles::Init", "CSkidMarks::Init",
                                  "CGarageManager::ResetGarages", "CScriptEngine::Init", "CPlayerPedEntity::InitStatics",
                                  "CTimeOfDay::Init(1000)",
                                  "CTimeOfDay::SetTime(12, 0", "CCameraEffectHooks::Init", "CStatTracker::Init",
                                  "CSky::Init", "CWorldMarkers::Init", "CWaterCannons::Init",
                                  "CPedSquad::ClearAll", "CShops::Init"}));
}

} // namespace
