// A cutscene loaded from its archive, played frame by frame, skipped and cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Code/Core/BuildingEntity.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/Vec3.h"
#include "Code/Core/WorldGrid.h"
#include "Code/camera/GameCamera.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/input/ControlPad.h"
#include "Code/paths/CarPopulation.h"
#include "Code/peds/PedSpawner.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/GamePlugins.h"
#include "Code/render/ProcSurfaceManager.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimOps.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/CutsceneProp.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgClump.h"
#include "Code/scene/SgEngine.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgGeometry.h"
#include "Code/scene/SgAtomic.h"
#include "Code/scene/SgStdKeyFrame.h"
#include "Code/scene/SgSkin.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelFileLoader.h"
#include "Code/streaming/ResourceConverter.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxCore.h"
#include "testkit/AllocationWatch.h"
#include "testkit/AnimWriter.h"
#include "testkit/ArchiveWriter.h"
#include "testkit/ClumpWriter.h"
#include "testkit/FxTestEffects.h"
#include "testkit/SceneDevice.h"
#include "tests/Code/streaming/StreamerFixture.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A root frame and one named child frame per name, each child with a quad atomic.
std::vector<uint8_t> ClumpFile(const std::vector<std::string>& names)
{
    return testkit::ClumpFile({testkit::NamedClump(names)});
}

const char* const kPath = "# fov\n2\n0,70,70,70\n1,70,70,70\n;\n# roll\n1\n0,0,0,0\n;\n"
                          "# position\n2\n0,0,0,0,0,0,0,0,0,0\n1,10,0,0,10,0,0,10,0,0\n;\n"
                          "# target\n1\n0,0,10,0,0,10,0,0,10,0\n";

// The player model (1) and the models that exist only as files ("crate", "lamp") stream from a model archive;
// the cutscenes sit in "ANIM\\CUTS.IMG".
class CutscenePlayerTest : public StreamerFixture {
protected:
    void SetUp() override
    {
        StreamerFixture::SetUp();
        CGameCamera::Init();
        ASSERT_EQ(SgEngineInit(nullptr, 0, 0x400000), 1);
        testkit::AttachSceneObjectModules();
        ASSERT_EQ(SgAnimToolkitPluginAttach(), 1);
        ASSERT_EQ(SgAnimPluginAttach(), 1);
        ASSERT_EQ(SgSkinPluginAttach(), 1);
        ASSERT_EQ(AnimClumpPluginAttach(), 1);
        ASSERT_EQ(AttachFrameNodeNamePlugin(), 1);
        ASSERT_EQ(AttachGamePlugins(), 1);
        ASSERT_EQ(SgEngineOpen(&m_display), 1);
        ASSERT_EQ(SgEngineStart(), 1);
        m_device = new testkit::SceneDevice;
        CAnimLibrary::StaticInit();
        CAnimLibrary::Initialise();
        CEntityPools::Create();
        CMatrixLinkPool::Init();
        CTrackedRefStore::Init();
        CModelDefStore::Clear();
        CModelIdCache::ResetForLoad();
        CResourceStreamer::SetConverter(&GameResourceConverter());
        CModelDefStore::AddClump(1)->SetName("player");
        for (int32_t id = CCutscenePlayer::FIRST_SPECIAL_MODEL; id <= CCutscenePlayer::LAST_SPECIAL_MODEL; ++id)
            CModelDefStore::AddClump(id)->SetName("&*%");   // the store reuses its records

        testkit::ArchiveWriter models;
        models.Add("player.dff", ClumpFile({"body"}));
        models.Add("crate.dff", ClumpFile({"lid"}));
        models.Add("lamp.dff", ClumpFile({"bulb", "shade"}));
        models.Add("skinman.dff", testkit::ClumpFile({testkit::SkinnedClump("skinman", {0, 1, 2})}));
        AddArchive("MODELS\\TEST.IMG", models);
        CResourceStreamer::Init();
        CFrameClock::timeStep = 1.0f;   // 20 ms a frame
    }
    void TearDown() override
    {
        CCutscenePlayer::ClearCutscene();
        CCutscenePlayer::Shutdown();
        CControlPad::ForPlayer(0)->currentState = CPadInputState();
        CGameCamera::Init();
        // A skipped cutscene leaves the camera stopped at the end of its path, and the offset stays after a clear.
        CGameCamera::cutsceneCameraStopped = false;
        CGameCamera::cutsceneOffset = CVec3(0, 0, 0);
        StreamerFixture::TearDown();
        CWorldGrid::Shutdown();
        CModelDefStore::ShutdownAll();
        CModelDefStore::Clear();
        CAnimLibrary::Shutdown();
        CAnimLibrary::StaticInit();
        CMatrixLinkPool::Shutdown();
        CEntityPools::Destroy();
        delete m_device;
        SgEngineStop();
        SgEngineClose();
        SgEngineTerm();
    }

    void WriteCutscenes(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        testkit::ArchiveWriter w;
        for (const auto& [entry, text] : entries)
            w.Add(entry, Bytes(text));
        m_folders.WriteData("ANIM/CUTS.IMG", w.Build());
    }

    void Frame()
    {
        CCutscenePlayer::Update();
        // The camera takes a requested cut at once and runs its view's mode function.
        if (CGameCamera::modeChangeRequested && CGameCamera::requestedSwitchStyle == 2) {
            CGameCamera::ApplyModeAtOnce(CGameCamera::requestedMode);
            CGameCamera::modeChangeRequested = false;
        }
        if (CGameCamera::ActiveView().mode == 17)
            CGameCamera::ActiveView().ProcessCutsceneView(CVec3(0, 0, 0), 0.0f, 0.0f, 0.0f);
    }

    static bool MissionHeld(int32_t id) { return CResourceStreamer::GetRecord(id).flags & RESFLAG_MISSION_HOLD; }

    int m_display = 0;
    testkit::SceneDevice* m_device = nullptr;
};

TEST_F(CutscenePlayerTest, LoadsPlaysOnTimeSkipsAndClearsBack)
{
    WriteCutscenes({{"INTRO.CUT", "info\noffset 100 200 10\nend\n"
                                  "model\n1,crate,crate\nend\n"
                                  "text\n100,2000,first\n120,1000,second\nend\n"
                                  "peffect\nspark,200,300,1,lid,0,0,0,0,0,1\nsmoke,0,-1,0,0,0,0,0,0,0,1\nend\n"
                                  "extracol\n3\nend\n"},
                    {"INTRO.DAT", kPath}});
    testkit::FxTestEffects fx(std::vector<std::string>{"spark", "smoke"}, &m_folders);
    ASSERT_TRUE(fx.Ok());
    // The world's settings before the cutscene; it overrides them while it runs and puts them back.
    CPedSpawner::densityMultiplier = 0.7f;
    CCarPopulation::densityMultiplier = 0.6f;
    CEnvironmentCycle::ClearExtraColours(0);
    // The start rescans the procedural surfaces around the camera, which claims a world scan stamp.
    ASSERT_TRUE(CProcSurfaceManager::Init());
    // The player is kept safe while the cutscene runs: among other things the player data's bit 0x10 is cleared.
    CPlayerRecord::Get(-1).playerData.flags |= 0x10u;

    CGameApp::cutsceneStateFlag = 1;
    CGameApp::cutsceneEndFlag = 1;
    CGameApp::cutsceneFrameFlag = 0;
    CResourceStreamer::restartFlag = 0;
    CCutscenePlayer::LoadScript("intro");
    EXPECT_TRUE(CCutscenePlayer::cutsceneRunning);
    EXPECT_TRUE(CEnvironmentCycle::extraActive);
    EXPECT_EQ(CEnvironmentCycle::extraHourSlot, 2);
    EXPECT_EQ(CPlayerRecord::Get(-1).playerData.flags & 0x10u, 0u);
    EXPECT_TRUE(CControlPad::ForPlayer(0)->disableFlags & 0x80);
    EXPECT_TRUE(MissionHeld(1));
    ASSERT_EQ(CCutscenePlayer::objectCount, 1);
    EXPECT_EQ(CCutscenePlayer::objects[0].model, CCutscenePlayer::FIRST_SPECIAL_MODEL);
    EXPECT_TRUE(MissionHeld(CCutscenePlayer::FIRST_SPECIAL_MODEL));
    EXPECT_EQ(CCutscenePlayer::stage, 1);

    Frame();   // the models are in: objects are created
    ASSERT_EQ(CCutscenePlayer::stage, 2);
    EXPECT_EQ(CGameApp::cutsceneStateFlag, 0);   // cleared as the animations load
    CGameApp::cutsceneStateFlag = 1;
    EXPECT_EQ(CPedSpawner::densityMultiplier, 0.0f);
    EXPECT_EQ(CCarPopulation::densityMultiplier, 0.0f);
    EXPECT_TRUE(CCutscenePlayer::cameraPathPresent);
    EXPECT_EQ(CCutscenePlayer::textCount, 2);
    ASSERT_EQ(CCutscenePlayer::propCount, 1);
    CCutsceneProp* prop = CCutscenePlayer::props[0];
    ASSERT_NE(prop->Clump(), nullptr);
    // The first effect hangs on the prop's "lid" frame, the second on nothing.
    ASSERT_EQ(testkit::FxTestEffects::LiveEffects(), 2);
    ASSERT_NE(CCutscenePlayer::effects[0].instance, nullptr);
    EXPECT_EQ(CCutscenePlayer::effects[0].instance->parent,
              SgFrameGetWorldMatrix(FindFrameByName(prop->Clump(), "lid")));
    EXPECT_EQ(CCutscenePlayer::effects[1].instance->parent, nullptr);

    const uint16_t scanStamp = CWorldGrid::scanCounter;
    CCutscenePlayer::Start();
    // The camera is asked for the cutscene view, a cut, from the cutscene's offset; until it takes it no view runs
    // a shot.
    EXPECT_EQ(CGameCamera::requestedMode, 17);
    EXPECT_EQ(CGameCamera::requestedSwitchStyle, 2);
    EXPECT_FALSE(CGameCamera::followingPlayer);
    EXPECT_FLOAT_EQ(CGameCamera::cutsceneOffset.x, 100.0f);
    EXPECT_EQ(CGameCamera::GetCutsceneCameraDuration(), 0u);
    EXPECT_NE(CWorldGrid::scanCounter, scanStamp);
    CScreenMessages::Init();
    int32_t firstShownAt = -1, secondShownAt = -1;
    for (int32_t frame = 1; frame <= 20; ++frame) {
        Frame();
        if (frame == 1) {
            // Placed at the offset raised by one, without a clip to move it.
            EXPECT_FLOAT_EQ(prop->GetPosition().x, 100.0f);
            EXPECT_FLOAT_EQ(prop->GetPosition().z, 11.0f);
        }
        // A brief is up while its record holds a text; an emptied record keeps the key it last showed.
        const CScreenMessage& brief = CScreenMessages::briefs[0];
        const int32_t shown = !brief.text ? 0 : std::strcmp(brief.key, "SECOND") == 0 ? 2 : 1;
        if (shown >= 1 && firstShownAt < 0)
            firstShownAt = frame;
        if (shown >= 2 && secondShownAt < 0)
            secondShownAt = frame;
        // Time runs from the placing frame, 20 ms a frame.
        const float now = static_cast<float>(frame) * 20.0f;
        EXPECT_NEAR(static_cast<float>(CCutscenePlayer::GetTime()), now, 1.0f) << frame;
        // The endless effect starts at once; the other plays from 200 ms and stops once 500 ms have passed.
        EXPECT_TRUE(CCutscenePlayer::effects[1].started) << frame;
        EXPECT_EQ(CCutscenePlayer::effects[0].started != 0, now >= 200.5f) << frame;
        EXPECT_FALSE(CCutscenePlayer::effects[1].finished);
        EXPECT_EQ(CCutscenePlayer::effects[1].instance->ReadPlayState(), 0) << frame;
    }
    // Texts in file order, one a frame: "first" once past 100 ms, "second" the frame after.
    EXPECT_EQ(firstShownAt, 6);
    EXPECT_EQ(secondShownAt, 7);
    EXPECT_STREQ(CScreenMessages::briefs[0].key, "SECOND");
    EXPECT_FALSE(CCutscenePlayer::HasFinished());
    ASSERT_EQ(CGameCamera::ActiveView().mode, 17);
    EXPECT_EQ(CGameCamera::GetCutsceneCameraDuration(), 1000u);
    EXPECT_NEAR(CGameCamera::GetCutsceneProgress(), 0.4f, 0.03f);
    EXPECT_NEAR(CGameCamera::ActiveView().source.x, 100.0f + 10.0f * 0.4f, 0.3f);   // offset added to the path

    // The skip button (pad button 12) goes down.
    CControlPad::ForPlayer(0)->currentState.Button[12] = 255;
    Frame();
    EXPECT_TRUE(CScriptEngine::cutsceneSkipped);
    EXPECT_TRUE(CCutscenePlayer::HasFinished());
    EXPECT_EQ(CCutscenePlayer::GetTime(), 1000u);
    // The camera jumped to the end of its shot and stopped there.
    EXPECT_EQ(CGameCamera::ActiveView().cutsceneElapsed, 1000.0f);
    EXPECT_TRUE(CGameCamera::cutsceneCameraStopped);
    const CVec3 stoppedAt = CGameCamera::ActiveView().source;
    CGameCamera::ActiveView().ProcessCutsceneView(CVec3(0, 0, 0), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(CGameCamera::ActiveView().source.x, stoppedAt.x);
    EXPECT_NE(CPlayerRecord::Get(-1).playerData.flags & 0x10u, 0u);

    EXPECT_EQ(CGameApp::cutsceneFrameFlag, 0);
    CCutscenePlayer::ClearCutscene();
    // The game's flags and the streamer's restart flag.
    EXPECT_EQ(CGameApp::cutsceneStateFlag, 0);
    EXPECT_EQ(CGameApp::cutsceneEndFlag, 0);
    EXPECT_EQ(CGameApp::cutsceneFrameFlag, 1);
    EXPECT_EQ(CResourceStreamer::restartFlag, 1);
    EXPECT_EQ(CCutscenePlayer::stage, 0);
    EXPECT_EQ(CCutscenePlayer::propCount, 0);
    EXPECT_FALSE(CCutscenePlayer::cutsceneRunning);
    EXPECT_FALSE(CScriptEngine::cutsceneSkipped);
    EXPECT_FALSE(CCutscenePlayer::cameraPathPresent);
    // The camera is given back to the player.
    EXPECT_TRUE(CGameCamera::restoreRequest);
    EXPECT_TRUE(CGameCamera::followingPlayer);
    EXPECT_EQ(CGameCamera::GetCutsceneProgress(), 0.0f);
    EXPECT_EQ(testkit::FxTestEffects::LiveEffects(), 0);
    EXPECT_FALSE(MissionHeld(1));
    EXPECT_FALSE(MissionHeld(CCutscenePlayer::FIRST_SPECIAL_MODEL));
    EXPECT_EQ(CPedSpawner::densityMultiplier, 0.7f);
    EXPECT_EQ(CCarPopulation::densityMultiplier, 0.6f);
    EXPECT_FALSE(CEnvironmentCycle::extraActive);
    EXPECT_FALSE(CControlPad::ForPlayer(0)->disableFlags & 0x80);
}

// Models take special slots in object order; a model with no file is dropped rather than waited for; a second
// clip on a model line shares the first clip's prop.
TEST_F(CutscenePlayerTest, MissingModelsAreDroppedAndSlotsFollowObjectOrder)
{
    WriteCutscenes({{"MEET.CUT", "model\n1,crate,crate,crate2\n2,ghost,ghost\n3,lamp,lamp\n4,CSPLAY,csplay\nend\n"}});
    CCutscenePlayer::LoadScript("meet");
    ASSERT_EQ(CCutscenePlayer::objectCount, 5);
    const int32_t first = CCutscenePlayer::FIRST_SPECIAL_MODEL;
    const struct {
        const char* clip;
        int32_t model;
        uint8_t extraClip;
    } kExpected[] = {{"CRATE", first, 0}, {"CRATE2", first, 1}, {"GHOST", -1, 0}, {"LAMP", first + 2, 0},
                     {"CSPLAY", 1, 0}};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(CCutscenePlayer::objects[i].clipName, kExpected[i].clip) << i;
        EXPECT_EQ(CCutscenePlayer::objects[i].model, kExpected[i].model) << i;
        EXPECT_EQ(CCutscenePlayer::objects[i].extraClip, kExpected[i].extraClip) << i;
    }
    Frame();
    ASSERT_EQ(CCutscenePlayer::stage, 2);   // not held up by the missing model
    ASSERT_EQ(CCutscenePlayer::propCount, 3);   // crate (two clips), lamp, the player model
    EXPECT_EQ(CCutscenePlayer::props[0]->m_modelIndex, first);
    EXPECT_EQ(CCutscenePlayer::props[1]->m_modelIndex, first + 2);
    EXPECT_EQ(CCutscenePlayer::props[2]->m_modelIndex, 1);
    // The lamp's slot collision follows its atomics: the shade's quad sits 2 units out.
    const CModelDef* lamp = CModelDefStore::Get(first + 2);
    ASSERT_NE(lamp->colShape, nullptr);
    EXPECT_GT(lamp->colShape->sphere.radius, 2.0f);
    EXPECT_LE(lamp->colShape->sphere.radius, 20.0f);

    CCutscenePlayer::ClearCutscene();
    EXPECT_FALSE(MissionHeld(first));
    EXPECT_FALSE(MissionHeld(first + 2));
}

// A prop's clip is attached while it waits, and it is placed at the offset plus its clip's first key.
TEST_F(CutscenePlayerTest, ClipPlacesItsPropAtItsFirstKey)
{
    const std::vector<testkit::ClipKeyRecord> keys = {{{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, {3.0f, 0.0f, 0.0f}},
                                                      {{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, {4.0f, 0.0f, 0.0f}}};
    const std::vector<uint8_t> anims = testkit::PackedAnimFile(
        false, "lift", {{"crate", {{"root", 2, "", -1, -1, {}, testkit::ClipKeyData(keys, true, false)}}}});
    testkit::ArchiveWriter w;
    w.Add("LIFT.CUT", Bytes("info\noffset 100 200 10\nend\nmodel\n1,crate,crate\nend\n"));
    w.Add("LIFT.IFP", anims);
    m_folders.WriteData("ANIM/CUTS.IMG", w.Build());

    CCutscenePlayer::LoadScript("lift");
    Frame();
    ASSERT_EQ(CCutscenePlayer::stage, 2);
    EXPECT_TRUE(CCutscenePlayer::animBlockLoaded);
    ASSERT_EQ(CCutscenePlayer::propCount, 1);
    CCutsceneProp* prop = CCutscenePlayer::props[0];
    CAnimBlendAssociation* clip = AnimClumpGetFirstAssociation(prop->Clump());
    ASSERT_NE(clip, nullptr);
    EXPECT_FALSE(clip->flags & ANIM_ASSOC_PLAYING);   // waits for the start
    EXPECT_TRUE(clip->flags & ANIM_ASSOC_MOVES_ROOT);

    CCutscenePlayer::Start();
    Frame();
    EXPECT_TRUE(clip->flags & ANIM_ASSOC_PLAYING);
    EXPECT_NEAR(prop->basePosition.x, 103.0f, 0.01f);
    EXPECT_NEAR(prop->basePosition.z, 11.0f, 0.01f);
    CCutscenePlayer::ClearCutscene();
    EXPECT_FALSE(CCutscenePlayer::animBlockLoaded);
}

// A skinned prop: its template is bound over a reference instance that goes through the skin release step (the
// sanitizer reports the bone animation when it leaks), and each draw centres its bounds on the root bone.
TEST_F(CutscenePlayerTest, ASkinnedPropCentresItsBoundsOnItsRootBone)
{
    const std::vector<testkit::ClipKeyRecord> keys = {{{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f, {0.5f, 0.25f, 2.0f}},
                                                      {{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, {0.5f, 0.25f, 2.0f}}};
    const std::vector<uint8_t> anims = testkit::PackedAnimFile(
        false, "walk", {{"skinman", {{"root", 2, "", 0, -1, {}, testkit::ClipKeyData(keys, true, false)}}}});
    testkit::ArchiveWriter w;
    w.Add("WALK.CUT", Bytes("info\noffset 0 0 0\nend\nmodel\n1,skinman,skinman\nend\n"));
    w.Add("WALK.IFP", anims);
    m_folders.WriteData("ANIM/CUTS.IMG", w.Build());

    CCutscenePlayer::LoadScript("walk");
    Frame();
    ASSERT_EQ(CCutscenePlayer::stage, 2);
    ASSERT_EQ(CCutscenePlayer::propCount, 1);
    ASSERT_NE(CCutscenePlayer::templateGroup, nullptr);
    EXPECT_EQ(CCutscenePlayer::templateGroup->numTemplates, 1);
    CCutsceneProp* prop = CCutscenePlayer::props[0];
    SgClump* clump = prop->Clump();
    ASSERT_NE(clump, nullptr);
    SgAtomic* atomic = GetFirstAtomic(clump);
    ASSERT_NE(SgSkinGeometryGetSkin(atomic->geometry), nullptr);
    SgSphere& bounds = atomic->geometry->morphTargets[0].boundingSphere;
    bounds.center = {9.0f, 9.0f, 9.0f};

    CCutscenePlayer::Start();
    Frame();
    AnimClumpUpdate(clump, true, CFrameClock::timeStep / 50.0f);
    prop->PrepareDraw();
    SgAnimHierarchy* hierarchy = SgSkinAtomicGetHierarchy(atomic);
    ASSERT_NE(hierarchy, nullptr);
    const auto* root = static_cast<SgStdInterpFrame*>(SgAnimInterpolatorGetFrame(hierarchy->interpolator, 0));
    EXPECT_FLOAT_EQ(bounds.center.x, root->t.x);
    EXPECT_FLOAT_EQ(bounds.center.y, root->t.y);
    EXPECT_FLOAT_EQ(bounds.center.z, root->t.z);
    EXPECT_NE(bounds.center.x, 9.0f);
    CCutscenePlayer::ClearCutscene();
}

TEST_F(CutscenePlayerTest, PlayerIsHiddenWhileItRunsAndGetsHisStashedWeaponsBack)
{
    WriteCutscenes({{"ARMS.CUT", "text\n0,100,x\nend\n"}});
    auto* player = new CPlayerPedEntity(0);
    CPlayerRecord::currentPlayer = 0;
    CPlayerRecord::Get(0).ped = player;
    player->m_flags |= ENTITY_FLAG_VISIBLE;
    player->cutsceneWeaponsStashed = 1;
    player->stashedWeaponCount = 2;
    player->stashedWeaponTypes[0] = 22;
    player->stashedWeaponAmmo[0] = 30;
    player->stashedWeaponTypes[1] = 25;
    player->stashedWeaponAmmo[1] = 12;
    player->playerData->statValue7 = -20.0f;   // tired: the cutscene restores the stamina
    // The pistol and the shotgun go into slots of their own.
    const int32_t savedSlots[2] = {CWeaponData::ms_records[22].slot, CWeaponData::ms_records[25].slot};
    CWeaponData::ms_records[22].slot = 2;
    CWeaponData::ms_records[25].slot = 3;

    CCutscenePlayer::LoadScript("arms");
    EXPECT_FALSE(player->m_flags & ENTITY_FLAG_VISIBLE);
    EXPECT_EQ(player->playerData->statValue7, CStatTracker::GetAbilityModifier(7));
    CCutscenePlayer::ClearCutscene();
    EXPECT_TRUE(player->m_flags & ENTITY_FLAG_VISIBLE);
    EXPECT_FALSE(player->cutsceneWeaponsStashed);
    EXPECT_EQ(player->stashedWeaponCount, 0);
    ASSERT_TRUE(player->HasWeapon(22));
    ASSERT_TRUE(player->HasWeapon(25));
    EXPECT_EQ(player->weapons[2].ammoTotal, 30);
    EXPECT_EQ(player->weapons[3].ammoTotal, 12);
    CWeaponData::ms_records[22].slot = savedSlots[0];
    CWeaponData::ms_records[25].slot = savedSlots[1];

    CPlayerRecord::Get(0).ped = nullptr;
    delete player;
}

// An offset in the script takes the player out of his vehicle at once.
TEST_F(CutscenePlayerTest, AnOffsetTakesThePlayerOutOfHisVehicle)
{
    WriteCutscenes({{"DRIVE.CUT", "info\noffset 100 200 10\nend\n"}});
    auto* player = new CPlayerPedEntity(0);
    auto* car = new CVehicleEntity;
    CPlayerRecord::currentPlayer = 0;
    CPlayerRecord::Get(0).ped = player;
    player->SetPedFlag(PED_FLAG_IN_VEHICLE, 1);
    player->SetVehicle(car);
    CVehicleEntity::Track(car->driver, static_cast<CPedEntity*>(player));

    CCutscenePlayer::LoadScript("drive");
    EXPECT_EQ(player->IsInVehicle(), 0);
    EXPECT_EQ(player->vehicle, car);   // still his last vehicle
    EXPECT_EQ(car->driver, nullptr);
    CCutscenePlayer::ClearCutscene();

    CPlayerRecord::Get(0).ped = nullptr;
    delete car;
    delete player;
}

// Entries the directory says run far past the archive's end (a 60 MB animation block, a 1 MB script and path in an
// archive of a few sectors) do not read, and their room is never taken: the cut-scene loads empty.
TEST_F(CutscenePlayerTest, EntriesPastTheArchiveEndAreNotRead)
{
    testkit::ArchiveWriter w;
    w.Add("BIG.CUT", Bytes("text\n0,100,x\nend\n"), 512, 512);
    w.Add("BIG.IFP", Bytes("ANP3"), 30000, 30000);
    w.Add("BIG.DAT", Bytes("0"), 512, 512);
    m_folders.WriteData("ANIM/CUTS.IMG", w.Build());
    testkit::AllocationWatch watch;
    CCutscenePlayer::LoadScript("BIG");
    CCutscenePlayer::LoadAnimsAndPath();
    EXPECT_LT(watch.Largest(), size_t{1} << 20);
    EXPECT_EQ(CCutscenePlayer::stage, 2);
    EXPECT_EQ(CCutscenePlayer::textCount, 0);
    EXPECT_FALSE(CCutscenePlayer::animBlockLoaded);
    EXPECT_FALSE(CCutscenePlayer::cameraPathPresent);
}

TEST_F(CutscenePlayerTest, MissingScriptLoadsAnEmptyCutscene)
{
    WriteCutscenes({{"OTHER.CUT", "text\n0,100,x\nend\n"}});
    CCutscenePlayer::LoadScript("nothere");
    EXPECT_EQ(CCutscenePlayer::stage, 2);
    EXPECT_FALSE(CCutscenePlayer::cameraPathPresent);
    EXPECT_EQ(CCutscenePlayer::objectCount, 0);
    EXPECT_EQ(CCutscenePlayer::textCount, 0);
    EXPECT_TRUE(CCutscenePlayer::HasFinished());
}

// A prop starts half lit and eases its own lighting level, the one its drawing is lit by, toward the ground below:
// day nibble 10 by day, night nibble 3 by night, a tenth of the way per step of 1.
TEST_F(CutscenePlayerTest, APropEasesItsLightingLevelTowardTheGroundBelow)
{
    constexpr int32_t kGroundModel = 130;
    ASSERT_EQ(CModelDefStore::ms_models[kGroundModel], nullptr);
    CCollisionShape shape;
    shape.AllocateData(0, 1, 0, 0, 0, false);
    shape.data->boxes[0].Set(CVec3(-30.0f, -30.0f, -2.0f), CVec3(30.0f, 30.0f, 0.0f), 0, 0, 0xA3);
    shape.box.Set(CVec3(-30.0f, -30.0f, -2.0f), CVec3(30.0f, 30.0f, 0.0f));
    shape.sphere.Set(CVec3(0.0f, 0.0f, -1.0f), 43.0f);
    shape.flags |= COLSHAPE_NOT_EMPTY;
    CAtomicModelDef groundModel;
    groundModel.SetCollision(&shape, false);
    CModelDefStore::ms_models[kGroundModel] = &groundModel;
    CCollisionTests::Init();
    auto* ground = new CBuildingEntity;
    ground->SetModelIndexOnly(kGroundModel);
    ground->SetPosition(CVec3(0.0f, 0.0f, 0.0f));
    CWorldGrid::AddEntity(ground);

    auto* prop = new CCutsceneProp;
    EXPECT_FLOAT_EQ(prop->m_lightLevel, 0.5f);
    prop->SetPosition(CVec3(1.0f, 1.0f, 1.0f));
    const float saved = gDayNightFactor;
    CFrameClock::timeStep = 1.0f;
    gDayNightFactor = 1.0f;
    prop->UpdateGroundLighting();
    EXPECT_FLOAT_EQ(prop->m_lightLevel, 0.5f * 0.9f + 0.1f * (10.0f * 0.5f / 15.0f));
    prop->m_lightLevel = 0.5f;
    gDayNightFactor = 0.0f;
    prop->UpdateGroundLighting();
    EXPECT_FLOAT_EQ(prop->m_lightLevel, 0.5f * 0.9f + 0.1f * (3.0f * 0.5f / 15.0f));
    // Nothing within 4.5 below: the level stays.
    prop->SetPosition(CVec3(1.0f, 1.0f, 6.0f));
    prop->m_lightLevel = 0.25f;
    prop->UpdateGroundLighting();
    EXPECT_FLOAT_EQ(prop->m_lightLevel, 0.25f);
    gDayNightFactor = saved;

    delete prop;
    CWorldGrid::RemoveEntity(ground);
    delete ground;
    CModelDefStore::ms_models[kGroundModel] = nullptr;
}

// The load's stream-in and the faded end's stream-in go through the game's compaction step.
std::vector<std::string> g_cutsceneSteps;

TEST_F(CutscenePlayerTest, ItsLoadAndItsFadedEndStreamThroughTheGamesCompaction)
{
    WriteCutscenes({{"FLUSH.CUT", "model\n1,crate,crate\nend\n"}, {"FLUSH.DAT", kPath}});
    auto compactions = [] {
        int32_t n = 0;
        for (const std::string& step : g_cutsceneSteps)
            n += step == "CompactModels()";
        return n;
    };
    g_cutsceneSteps.clear();
    gameStepObserver = [](const char* call) { g_cutsceneSteps.emplace_back(call); };
    CCutscenePlayer::LoadScript("flush");
    gameStepObserver = nullptr;
    EXPECT_EQ(compactions(), 1);

    Frame();
    ASSERT_EQ(CCutscenePlayer::stage, 2);
    ASSERT_TRUE(CCutscenePlayer::cameraPathPresent);
    CGameCamera::fadeValue = 255.0f;   // the screen is fully faded
    g_cutsceneSteps.clear();
    gameStepObserver = [](const char* call) { g_cutsceneSteps.emplace_back(call); };
    CCutscenePlayer::ClearCutscene();
    gameStepObserver = nullptr;
    CGameCamera::fadeValue = 0.0f;
    EXPECT_EQ(compactions(), 1);
    EXPECT_EQ(CCutscenePlayer::stage, 0);
}

} // namespace
