/*
 * Brings the game's systems up, runs them on application events and tears them down again.
 * HandleEvent is the way in: its event codes lead to engine start, plugin attachment, single
 * frames and the final shut-downs. Initialise loads the level files between its start-up stages
 * and then runs the mission script for the first time. ReloadGame builds the world anew through
 * InitialiseWorld and, if the menu has asked for it, loads a saved game into it. Most methods are
 * plain lists of calls whose order matters, because later systems use what earlier ones set up.
 * They share a few flags, above all MenuManager::loadRequested, which decides who starts the
 * script.
 */
#include "Code/Core/GameApp.h"

#include <cmath>
#include <cstring>

#include "Code/Core/AppEvents.h"
#include "Code/Core/AttributeZones.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/FrameStats.h"
#include "Code/Core/GameController.h"
#include "Code/Core/GameFlow.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/MobileSettings.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldEntity.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/Core/ZoneNameDisplay.h"
#include "Code/ai/AttractorRegistry.h"
#include "Code/ai/CoverPoints.h"
#include "Code/ai/GlobalEventQueue.h"
#include "Code/ai/PlayerSightings.h"
#include "Code/ai/PedSquad.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/DelayedEvents.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/audio/AudioSystem.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/frontend/LoadingProgress.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/SaveGame.h"
#include "Code/frontend/SerialStream.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/RestrictedAreas.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/PedToPlayerConversation.h"
#include "Code/gameplay/PoliceSpawnAreas.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/gameplay/TripSkip.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/gameplay/WantedState.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/MenuBoxes.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/input/InputDevices.h"
#include "Code/objects/BreakableGeometry.h"
#include "Code/objects/BreakingObjectManager.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/InteriorManager.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/objects/ObjectEntity.h"
#include "Code/objects/ProceduralObjects.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/RoadBlocks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/RenderServices.h"
#include "Code/render/SceneUtils.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpAnimState.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/PedIk.h"
#include "Code/scene/SgAnim.h"
#include "Code/scene/SgAnimHierarchy.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgMatFX.h"
#include "Code/scene/SgMatrix.h"
#include "Code/scene/SgSkin.h"
#include "Code/scene/SgUVAnim.h"
#include "Code/scene/SgWorld.h"
#include "Code/script/MissionCleanupList.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/ArchiveReader.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/PopulationCycle.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StartupSteps.h"
#include "Code/streaming/StreamingServices.h"
#include "Code/tasks/JetpackTasks.h"
#include "Code/tasks/ClimbTasks.h"
#include "Code/tasks/TaskLists.h"
#include "Code/tasks/UseGunTask.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/vehicles/PoliceHeliManager.h"
#include "Code/vehicles/TrainEntity.h"
#include "Code/vehicles/TrainTracks.h"
#include "Code/vehicles/VehicleEntity.h"
#include "Code/vehicles/AircraftTraffic.h"
#include "Code/worldfx/2dEffectPlugin.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/DynamicLights.h"
#include "Code/worldfx/EffectTexture.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Glass.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/Birds.h"
#include "Code/worldfx/Escalators.h"
#include "Code/worldfx/MovingScenery.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/PlayerSkin.h"
#include "Code/worldfx/PostProcessing.h"
#include "Code/worldfx/RoadSigns.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/SkidMarks.h"
#include "Code/worldfx/Sky.h"
#include "Code/worldfx/WaterCannons.h"
#include "Code/worldfx/WaterCreatures.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"

uint8_t scriptStartupRunning = 0;
float trafficDensityScale = 1.0f;
// Null when nobody listens. AttachPlugins tests it before each call and passes the name of the
// step about to run.
GameStepObserver gameStepObserver = nullptr;

SgCamera* CGameApp::mainCamera = nullptr;
SgWorld* CGameApp::sceneWorld = nullptr;
SgMatrix* CGameApp::renderMatrices[2] = {};
// ShutDown counts on the used entries being packed at the front, in slots 0 to
// textureDatabaseCount - 1.
TextureDatabase* CGameApp::textureDatabases[kMaxTextureDatabases] = {};
int32_t CGameApp::textureDatabaseCount = 0;
// Starts at 0, so the very first frame event counts as the start of a run of frames.
uint8_t CGameApp::lastEventWasFrame = 0;
// Guards CompactAndStream against being entered again while it is still at work.
uint8_t CGameApp::compactionRunning = 0;

namespace {

// Half the field of view in radians, as the view window of a camera sized to the screen.
float ViewWindowFromFov(float fov) { return std::tan(fov * 0.008726646f); }

} // namespace

// What the argument means depends on the code: for 0 it points to integers describing the screen,
// for 26 it is a number carried in the pointer itself, and for 21 it is handed on as it came.
int32_t CGameApp::HandleEvent(int32_t code, void* argument)
{
    // Any event other than a frame ends the run of frames, so the next frame is told that it is
    // the first. The front end's event 27 counts as such a break too.
    if (code != 26)
        lastEventWasFrame = 0;
    switch (code) {
    case 0:
        // The view window is the tangent of half the angle: a field of view of 90 degrees gives
        // 1.0, one of 70 degrees about 0.70.
        SizeCameraToScreen(mainCamera, static_cast<const int32_t*>(argument), ViewWindowFromFov(currentFieldOfView),
                           1.3333334f);
        return 1;
    case 4:
        return RegisterGameInputCallback();
    case 9:
        return AttachPlugins();
    case 21:
        return OnEngineStart(argument);
    case 22:
        // The scene's objects are released before AppEngineStop runs; the two calls must keep this
        // order.
        ShutDown();
        AppEngineStop();
        return 1;
    case 24:
        PreInitialise(1);
        return AppSetWindowDefaults();
    case 25:
        Terminate();
        return 1;
    case 26: {
        // The pointer is not an address and must not be dereferenced. Going through intptr_t makes
        // the narrowing to 32 bits explicit on 64-bit hosts.
        const int32_t draw = static_cast<int32_t>(reinterpret_cast<intptr_t>(argument));
        // The second argument is 1 for the first frame after another event and 0 for the frames
        // that follow. The flag is read here before the next line sets it, so swapping the two
        // lines would make no frame the first.
        RunFrame(draw, lastEventWasFrame ? 0 : 1);
        lastEventWasFrame = 1;
        return 1;
    }
    case 27:
        RunFrontEndFrame();
        return 1;
    // Acknowledged as done without any work; falling to the default would report it as not
    // handled.
    case 38:
        return 1;
    default:
        return 2;
    }
}

// Runs before the engine starts and always answers 1. The archive reader opened here outlives
// single games and is closed in Terminate, not in ShutDownGame.
int32_t CGameApp::PreInitialise(int32_t flag)
{
    GAME_STEP(AppGlueHook(flag));
    GAME_STEP(CMobileSettings::Init());
    GAME_STEP(CContentOptions::Init());
    GAME_STEP(CFileAccess::UseDataDirectory());
    GAME_STEP(CArchiveReader::Init(5));
    GAME_STEP(CControlPad::ResetAll());
    return 1;
}

// Releases what lasts across games: scene matrices, fonts, player textures, the scene world with
// its camera, and the texture databases. Users of the scene go first, then the world, then the
// camera, and the static pointers are cleared so that nothing here still refers to destroyed
// objects.
void CGameApp::ShutDown()
{
    // The loop variable is a reference to the array's slot, so the null assigned below lands in
    // renderMatrices itself and not in a copy.
    for (SgMatrix*& matrix : renderMatrices) {
        if (matrix)
            GAME_STEP(SgMatrixDestroy(matrix));
        matrix = nullptr;
    }
    GAME_STEP(CLoadingProgress::End());
    GAME_STEP(CHudDisplay::Shutdown());
    GAME_STEP(CTextRenderer::ReleaseFonts());
    GAME_STEP(CPlayerRecord::Get(0).ReleaseTexture());
    GAME_STEP(CPlayerRecord::Get(1).ReleaseTexture());
    GAME_STEP(CPlayerSkin::RemoveDictionary());
    GAME_STEP(CEffectTexture::Release());
    GAME_STEP(CRealTimeShadowManager::Shutdown());
    GAME_STEP(ReleaseSceneWorldLights(sceneWorld));
    GAME_STEP(ReleaseRenderPluginBuffers());
    if (sceneWorld) {
        // The camera is taken out of the world before the world is destroyed, because it is
        // destroyed separately further down and must not be tied to a world that is gone.
        if (mainCamera)
            GAME_STEP(SgWorldRemoveCamera(sceneWorld, mainCamera));
        GAME_STEP(SgWorldDestroy(sceneWorld));
    }
    // The game camera took the main camera at engine start; it must not keep it past its destruction.
    if (CGameCamera::sceneCamera == mainCamera)
        CGameCamera::SetSceneCamera(nullptr);
    GAME_STEP(DestroyCamera(mainCamera));
    mainCamera = nullptr;
    sceneWorld = nullptr;
    // Removes the front entry until none is left. With three entries A, B, C, A is deleted, B and
    // C move down one slot, the stale last slot is nulled and the count becomes 2.
    while (textureDatabaseCount > 0) {
        // An empty slot has nothing to release but is still shifted out and counted down, so the
        // loop ends either way.
        if (textureDatabases[0]) {
            GAME_STEP(textureDatabases[0]->ReleaseTextures());
            delete textureDatabases[0];
        }
        // The regions overlap, which memmove allows and memcpy does not. For the last entry the
        // size is 0 and nothing moves.
        std::memmove(&textureDatabases[0], &textureDatabases[1],
                     sizeof(textureDatabases[0]) * static_cast<size_t>(textureDatabaseCount - 1));
        textureDatabases[--textureDatabaseCount] = nullptr;
    }
}

void CGameApp::Terminate()
{
    GAME_STEP(CRoadNetwork::RemoveAllAreas());
    GAME_STEP(CCollisionFiles::Shutdown());
    GAME_STEP(CCollisionFiles::ReleaseStaticShapes());
    GAME_STEP(CTextureDictPool::Shutdown());
    GAME_STEP(CPedTypeRelations::FreeTable());
    GAME_STEP(CTextTable::Unload(false));
    GAME_STEP(CArchiveReader::Shutdown());
    GAME_STEP(CInputDevices::Shutdown());
}

// Each of the three stages can stop the start-up, in which case the answer is 0 at once and no
// later step runs. The script's first update lies between stages 2 and 3, so stage 3 already finds
// what the script has set up.
int32_t CGameApp::Initialise(const char* levelFile)
{
    if (!GAME_STEP(InitialiseGameStage1(levelFile)))
        return 0;
    GAME_STEP(CDataFileLoader::BeginLevelLoad(levelFile));
    GAME_STEP(CDataFileLoader::PrepareModelLoad());
    // The common data file is read before the level's own. Both have to lie between
    // PrepareModelLoad and FinishModelLoad, which bracket the loading of models.
    GAME_STEP(CDataFileLoader::LoadLevelFile("DATA\\DEFAULT.DAT"));
    GAME_STEP(CDataFileLoader::LoadLevelFile(levelFile));
    GAME_STEP(CDataFileLoader::FinishModelLoad());
    if (!GAME_STEP(InitialiseGameStage2()))
        return 0;
    GAME_STEP(SetLoadingMessage("Loading the Game", "Start script"));
    GAME_STEP(CScriptEngine::StartMainThread());
    // Raised around this one update only, and lowered again before the camera and stage 3 run. The
    // script update in InitialiseWorld does not raise it.
    scriptStartupRunning = 1;
    GAME_STEP(CScriptEngine::Update());
    scriptStartupRunning = 0;
    GAME_STEP(CGameCamera::Update());
    if (!GAME_STEP(InitialiseGameStage3()))
        return 0;
    // The touch widgets are made once, for the first game; later games keep them.
    if (!touchWidgetsCreated) {
        GAME_STEP(CTouchControls::CreateWidgets());
        touchWidgetsCreated = 1;
    }
    return 1;
}

// On failure it returns before the audio clock or the menu's restart flag is touched.
int32_t CGameApp::StartNewGame()
{
    GAME_STEP(ShaderCache::LoadKeyList());
    if (!GAME_STEP(Initialise("DATA\\VRX.DAT")))
        return 0;
    GAME_STEP(CAudioSystem::UseGameClock());
    // A pending load is not carried out here. The restart flag is set and loadRequested stays set,
    // so that ReloadGame still finds the request.
    if (MenuManager::loadRequested)
        MenuManager::restartRequested = 1;
    return 1;
}

// Puts the game's systems into their state for a fresh world. ReloadGame calls it once normally
// and a second time after a failed load, so each step has to bear being repeated.
void CGameApp::InitialiseWorld()
{
    GAME_STEP(CGameCamera::Init());
    GAME_STEP(CTwoPlayerGame::Init());
    GAME_STEP(CGangWarManager::Init());
    CRestrictedAreas::riotFlag = 0;
    CRestrictedAreas::secondRiotFlag = 0;
    CGameFlow::flowWord = 0;
    GAME_STEP(CWantedState::ResetLimits());
    GAME_STEP(CGameCamera::Init());
    // The game camera borrows this pointer; CGameApp stays the owner, and ShutDown takes the
    // pointer back before destroying the camera.
    GAME_STEP(CGameCamera::SetSceneCamera(mainCamera));

    GAME_STEP(CSkidMarks::Clear());
    GAME_STEP(CWeatherSystem::Init());
    GAME_STEP(CZoneNameDisplay::Init());
    GAME_STEP(CScreenMessages::Init());
    GAME_STEP(CRespawnPoints::Reset());
    GAME_STEP(CPostProcessing::Reset());

    CWorldGrid::cutsceneOnlyUpdate = 0;
    GAME_STEP(CHudDisplay::Initialise());
    GAME_STEP(CRadarMap::Init());
    GAME_STEP(CTrafficControl::Init());
    GAME_STEP(CRoadNetwork::ResetForNewGame());

    GAME_STEP(CEnvironmentCycle::Load());
    GAME_STEP(CPopulationCycle::Load());

    GAME_STEP(SetCameraFieldOfView(false, 120.0f));
    currentArea = 0;

    GAME_STEP(CPedEntity::InitialisePedData());
    GAME_STEP(CExplosionManager::Init());
    GAME_STEP(CPedSpawner::Init());
    GAME_STEP(CDelayedEvents::ClearPeds());
    GAME_STEP(CDelayedEvents::ClearSquads());
    GAME_STEP(CPedSquad::InitAll());
    GAME_STEP(CCoverPoints::Init());

    // Both records are emptied, even for a game with one player; player 0 is then made the current
    // one.
    GAME_STEP(CPlayerRecord::Get(0).Clear());
    GAME_STEP(CPlayerRecord::Get(1).Clear());
    CPlayerRecord::currentPlayer = 0;

    GAME_STEP(CGlass::Init());
    CSaveGame::simpleVariableBytes[0] = 0;
    CSaveGame::simpleVariableBytes[1] = 0;
    GAME_STEP(CScriptEngine::Init());
    GAME_STEP(CMenuBoxes::RemoveAll());
    GAME_STEP(CPlayerPedEntity::InitStatics());

    GAME_STEP(CFrameClock::Init());
    GAME_STEP(CTimeOfDay::Init(1000));

    GAME_STEP(CParkedCarSpawners::Init());
    GAME_STEP(CPoliceHeliManager::Init());
    GAME_STEP(CMovingScenery::Init());
    GAME_STEP(CBirds::Init());
    GAME_STEP(CKillFrenzy::Init());
    GAME_STEP(CStatTracker::Init());
    GAME_STEP(CGarageManager::ResetGarages());
    GAME_STEP(CRoadBlocks::Init());
    GAME_STEP(CModelGroups::SetSpecialFlag(0));
    GAME_STEP(CWorldMarkers::Init());
    GAME_STEP(CRopeManager::Init());
    GAME_STEP(CWaterCannons::Init());
    GAME_STEP(CCarRecordings::ResetPlayback());
    GAME_STEP(CFireRegistry::Init());
    GAME_STEP(CInteriorManager::Init());
    GAME_STEP(CProceduralObjects::Init());
    GAME_STEP(CObjectEntity::InitTemporaryList());
    GAME_STEP(CObjectEntity::InitMissileSites());
    GAME_STEP(CWaterCreatures::Init());
    GAME_STEP(CRealTimeShadowManager::Init());
    GAME_STEP(CDynamicLights::ClearGroundCache());
    GAME_STEP(CModelGroups::Init());
    GAME_STEP(CAudioSystem::ResetRadioSession());

    // With a load pending these run from the loaded state instead.
    if (!MenuManager::loadRequested) {
        // After a failed load ReloadGame clears loadRequested before calling this method again, so
        // this branch runs and the player gets a new game. After a successful load ReloadGame
        // calls LoadTracks itself.
        GAME_STEP(CScriptEngine::StartMainThread());
        GAME_STEP(CScriptEngine::Update());
        GAME_STEP(CGameCamera::Update());
        GAME_STEP(CTrainEntity::LoadTracks());
    }

    GAME_STEP(CControlPad::ForPlayer(0)->ResetState(1, 1));
    GAME_STEP(CControlPad::ForPlayer(1)->ResetState(1, 1));
}

// Takes a whole game down, from the users to what they use: temporary objects and the players'
// peds first, then the world grid, then models and animations, and later the entity pools. Moving
// a step up can leave a later one working on freed entities or models.
int32_t CGameApp::ShutDownGame()
{
    GAME_STEP(CBreakingObjectManager::Reset());
    GAME_STEP(CInteriorManager::Shutdown());
    GAME_STEP(CProceduralObjects::Shutdown());
    GAME_STEP(CObjectEntity::RemoveAllTemporary());
    GAME_STEP(CWaterCreatures::RemoveAll());
    GAME_STEP(CBirds::Reset());
    GAME_STEP(CProceduralGrass::Shutdown());
    GAME_STEP(CRopeManager::RemoveAll());
    GAME_STEP(CCarRecordings::FreeAll());
    GAME_STEP(CTrainTracks::Shutdown());
    GAME_STEP(CWeatherSystem::Init());
    GAME_STEP(CWorldMarkers::Shutdown());
    GAME_STEP(CGarageManager::Shutdown());
    GAME_STEP(CStuntJumps::Shutdown());
    GAME_STEP(CEscalators::RemoveAll());
    GAME_STEP(CExplosionManager::Shutdown());
    GAME_STEP(CWaterCannons::StopSounds());
    GAME_STEP(CPedTypeRelations::FreeRelations());
    GAME_STEP(CDelayedEvents::ClearPeds());
    GAME_STEP(CDelayedEvents::ClearSquads());

    for (int32_t player = 0; player < 2; ++player) {
        CPlayerRecord& record = CPlayerRecord::Get(player);
        if (record.ped) {
            // The ped leaves the world grid before it is deleted, since the grid is shut down only
            // later and would otherwise still refer to freed memory.
            GAME_STEP(CWorldGrid::RemoveEntity(record.ped));
            delete record.ped;
            // Nulled before the record is cleared, so that Clear does not meet a pointer to the
            // deleted ped.
            record.ped = nullptr;
        }
        GAME_STEP(CPlayerRecord::Get(player).Clear());
    }

    // The script's vehicle-light hold does not outlive the world.
    CScriptEngine::vehicleLightHold = 0;
    GAME_STEP(CTrackedRefStore::ShutdownHook());
    GAME_STEP(CWorldGrid::Shutdown());

    GAME_STEP(CInteriorLinkMarkers::Shutdown());
    GAME_STEP(CFxSystem::Shutdown());
    GAME_STEP(CPedIkBones::Reset());
    GAME_STEP(CPedIkRequests::Shutdown());
    GAME_STEP(CRealTimeShadowManager::Shutdown());
    GAME_STEP(CModelDefStore::ReleaseAll());
    GAME_STEP(CAnimLibrary::RemoveAllBlocks());
    GAME_STEP(CAnimLibrary::Shutdown());
    GAME_STEP(CModelDefStore::ReleaseShared());

    GAME_STEP(CRadarMap::Shutdown());
    GAME_STEP(CTouchControls::DeleteAllWidgets());
    GAME_STEP(CResourceStreamer::Shutdown());
    GAME_STEP(CTextureDictPool::RemoveUnused());
    GAME_STEP(CCollisionShapeStore::FreeAll());

    GAME_STEP(CWaterSurface::Shutdown());
    GAME_STEP(CSky::Shutdown());
    GAME_STEP(CShadowStore::Shutdown());
    GAME_STEP(CCoronaRegistry::Shutdown());
    GAME_STEP(CSkidMarks::Shutdown());
    GAME_STEP(CLockOnReticles::Shutdown());
    GAME_STEP(CEnvironmentCycle::Shutdown());

    GAME_STEP(CPedSquad::ClearAll());
    GAME_STEP(CScriptTaskListTable::Reset());
    GAME_STEP(CTaskSimpleClimb::Shutdown());
    GAME_STEP(CGlobalEventQueue::Flush());
    // The cover table and the sightings hold list nodes and references in the pools.
    CAttractorRegistry::usedCount = 0;
    GAME_STEP(CCoverPoints::Init());
    GAME_STEP(CPlayerSightings::Reset());
    // Entities live in these pools, so everything that may still refer to one, such as squads,
    // tasks, events and cover points, has been emptied above.
    GAME_STEP(CEntityPools::Destroy());

    GAME_STEP(CVehicleDirt::Shutdown());
    GAME_STEP(DestroyBuildingPipelines());
    GAME_STEP(CRenderPlugins::Shutdown());
    GAME_STEP(CModelDefStore::ReleaseTextures());
    GAME_STEP(CVehicleEntity::ShutdownShared());
    GAME_STEP(CVehicleDirt::Shutdown());
    GAME_STEP(CNumberPlates::Shutdown());
    GAME_STEP(CRoadSigns::Shutdown());

    GAME_STEP(CHudDisplay::Initialise());
    // The lookup answers -1 when there is no dictionary of that name. Removal is then skipped,
    // because -1 is not a slot.
    const int32_t generic = GAME_STEP(CTextureDictPool::FindSlot("generic"));
    if (generic != -1)
        GAME_STEP(CTextureDictPool::RemoveSlot(generic));
    const int32_t particle = GAME_STEP(CTextureDictPool::FindSlot("particle"));
    if (particle != -1)
        GAME_STEP(CTextureDictPool::RemoveSlot(particle));

    GAME_STEP(CTaskSimpleUseGun::ClearSharedTargets());
    GAME_STEP(CJetpackTasks::Shutdown());
    GAME_STEP(CScriptEngine::ReleaseScriptTextures());

    GAME_STEP(CArchiveReader::SyncAll());
    return 1;
}

// A lighter teardown than ShutDownGame: peds, vehicles and temporary objects go, but the entity
// pools and the model store are not destroyed. ReloadGame uses it to drop the state of a failed
// load and then runs InitialiseWorld again.
void CGameApp::ResetForReload()
{
    GAME_STEP(CCarRecordings::FreeAll());
    GAME_STEP(CEscalators::RemoveAll());
    GAME_STEP(CPlayerRecord::Get(0).Clear());
    GAME_STEP(CPlayerRecord::Get(1).Clear());

    // The sizeof covers the whole table only while visited is declared as an array; with a pointer
    // it would clear just a few bytes.
    std::memset(CZoneMap::visited, 0, sizeof CZoneMap::visited);
    GAME_STEP(CScriptEngine::UndoModelSwaps());
    GAME_STEP(CScriptEngine::RestoreHiddenBuildings());

    GAME_STEP(CInteriorManager::Shutdown());
    GAME_STEP(CProceduralObjects::Shutdown());
    GAME_STEP(CObjectEntity::RemoveAllTemporary());
    GAME_STEP(CWaterCreatures::RemoveAll());
    GAME_STEP(CBirds::Reset());
    GAME_STEP(CRopeManager::RemoveAll());
    GAME_STEP(CTripSkip::Cancel(0));
    GAME_STEP(CWorldGrid::RemovePedsAndVehicles());
    GAME_STEP(CDecisionTableStore::ReleaseSlotsFrom10());
    GAME_STEP(CDelayedEvents::ClearPeds());
    GAME_STEP(CDelayedEvents::ClearSquads());
    GAME_STEP(CCoverPoints::Init());

    GAME_STEP(CTwoPlayerGame::Reset(0));
    GAME_STEP(CFrameClock::ClearRunning());

    GAME_STEP(CResourceStreamer::ReinitForNewGame());
    GAME_STEP(CRadarMap::ReleaseTiles());
    GAME_STEP(CFrontEndOptions::ReleaseTextures());

    GAME_STEP(CPoliceSpawnAreas::Init());
    GAME_STEP(CConversations::Init());
    GAME_STEP(CPedToPlayerConversation::Reset());
    GAME_STEP(CPedTypeRelations::FreeRelations());
    GAME_STEP(CWorldMarkers::Shutdown());
    GAME_STEP(CFireRegistry::ExtinguishAll());
    GAME_STEP(CFxSystem::Reset());
    GAME_STEP(CBreakingObjectManager::Shutdown());
    GAME_STEP(CPedIkBones::Release());
    GAME_STEP(CPedIkRequests::Reset());
    GAME_STEP(CRealTimeShadowManager::Shutdown());

    GAME_STEP(CZoneMap::ResetVisited());
    GAME_STEP(CInteriorLinkMarkers::ResetForNewGame());
    GAME_STEP(CShops::ResetForRestart());
    GAME_STEP(CSprayTagRegistry::ResetTags());
    GAME_STEP(CStuntJumps::Reset());

    // Comes after the removals above, so the pass meets only the buildings and dummies that are
    // left.
    GAME_STEP(CompactModels());
    CVehicleEntity::scriptCommandByte = 0;
}

namespace {

// One loading frame while a saved game is being prepared.
void DrawLoadingFrame()
{
    // The progress screen takes precedence. Without it a game frame is drawn, but only while the
    // streamer is busy; otherwise the call draws nothing.
    if (CLoadingProgress::active)
        GAME_STEP(CLoadingProgress::Render());
    else if (CResourceStreamer::IsBusy())
        GAME_STEP(CGameApp::RedrawWhileLoading());
}

} // namespace

// Starts the world again, either as a new game or from a save. A failed load is not reported to
// the caller: the player sees a message and ends up in a newly initialised world.
void CGameApp::ReloadGame()
{
    GAME_STEP(CFrameClock::Init());

    // Kept in a local because the global is cleared before the load starts, while the choice is
    // still needed after that.
    const bool loadPending = MenuManager::loadRequested != 0;
    if (loadPending) {
        DrawLoadingFrame();
        GAME_STEP(CSaveGame::PrepareLoad());
        GAME_STEP(CResourceStreamer::CancelAllRequests());
    }

    // With a load pending, loadRequested is still set at this point, so InitialiseWorld leaves the
    // script and the train tracks alone and the save can supply their state. Clearing the flag
    // earlier would start a new game underneath the load.
    GAME_STEP(InitialiseWorld());
    GAME_STEP(CEnvironmentCycle::ResetOverride());
    GAME_STEP(CLockOnReticles::Init());
    GAME_STEP(CAircraftTraffic::Init());

    if (loadPending) {
        DrawLoadingFrame();
        MenuManager::loadRequested = 0;
        bool versionRejected = false;
        if (GAME_STEP(CSaveGame::Load(&versionRejected))) {
            GAME_STEP(CTrainEntity::LoadTracks());
        } else {
            // A save turned down for its version gets its own message; every other failure shares
            // the second text key.
            const char* key = versionRejected ? "FES_LOC" : "FED_LFL";
            // Repeats the message for up to 50 presented frames. EndFrame is called only when the
            // message screen reports that it has drawn; the 0 lets the frame be presented.
            for (int32_t i = 0; i < 50; ++i)
                if (GAME_STEP(CFrontEndOptions::ShowMessageScreen(key, true, false)))
                    GAME_STEP(EndFrame(0));
            GAME_STEP(CGameCamera::SetFadeTint(0, 0, 0));
            // The failed load may have filled in part of the state, so the world is reset before
            // it is initialised a second time.
            GAME_STEP(ResetForReload());
            GAME_STEP(CFrameClock::ResetHistory());
            GAME_STEP(CFrameClock::Init());
            // Must be 0 here whatever the calls in between did, or InitialiseWorld would skip
            // starting the script and the new game would have none running.
            MenuManager::loadRequested = 0;
            GAME_STEP(InitialiseWorld());
            CSaveGame::gameStateWord = 0;
            CScriptEngine::activeMissionPack = 0;
            GAME_STEP(CStaticWorld::LoadAroundPlayer());
            // The stream's failure mark stays set until someone clears it, so it is cleared here
            // before the menu is told, and one failure is reported once.
            if (CSerialStream::failed) {
                CSerialStream::failed = false;
                GAME_STEP(MenuManager::ShowLoadFailed());
            }
        }
    }

    // Reached on every path: new game, loaded game and failed load all end with an updated clock,
    // silent sounds and the player's audio settings applied.
    GAME_STEP(CFrameClock::Update());
    GAME_STEP(CAudioSystem::StopAllSounds());
    GAME_STEP(CAudioSystem::UseGameClock());
    GAME_STEP(CFrontEndOptions::ApplyAudioSettings());
}

namespace {

// The allocator never moves a block on this host, so compaction only visits the candidates.
void CompactPool(CEntityPool* pool)
{
    if (!pool)
        return;
    for (int32_t i = pool->m_count - 1; i >= 0; --i) {
        if (!pool->IsInUse(i))
            continue;
        // The cast is unchecked, so only pools whose slots hold CWorldEntity objects may be passed
        // in, as the building and dummy pools do.
        const auto* entity = static_cast<const CWorldEntity*>(pool->Slot(i));
        CModelDef* def = CModelDefStore::Get(entity->m_modelIndex);
        if (!def)
            continue;
        CModelDef* atomic = def->AsAtomic();
        // Models that are not atomics are passed over, and so are shared ones: a refCount of 2 is
        // skipped, while 0 or 1 goes on to the hook.
        if (!atomic || atomic->refCount > 1)
            continue;
        GameMoveBlockHook(atomic);
    }
}

} // namespace

void CGameApp::CompactModels()
{
    // The bracket marks the pass as a long operation for the frame clock. Called from
    // CompactAndStream, this pair runs inside another one, so the calls nest.
    CFrameClock::BeginLongOperation();
    CompactPool(CEntityPools::ms_buildingPool);
    CompactPool(CEntityPools::ms_dummyPool);
    CFrameClock::EndLongOperation();
}

// Walks the ped pool and then the object pool and adds what the mission created but the list
// lacks. Entries already present are left alone, so running it twice adds nothing the second time.
void CGameApp::FixUpAfterMissionLoad()
{
    auto listed = [](int32_t handle, uint8_t type) {
        // Type and handle must both match, so an object's entry does not pass for a ped that
        // happens to have the same handle number.
        for (const CMissionCleanupEntry& e : CMissionCleanupList::entries)
            if (e.type == type && e.handle == handle)
                return true;
        return false;
    };
    // A pool that does not exist counts as empty, and the loop below is skipped.
    const int32_t peds = CEntityPools::ms_pedPool ? CEntityPools::ms_pedPool->m_count : 0;
    for (int32_t i = 0; i < peds; ++i) {
        const auto* ped = static_cast<const CPedEntity*>(CEntityPools::PedAt(i));
        // Free slots come back as null. Player peds are left out even when a mission created them,
        // so the end of the mission does not release the player.
        if (!ped || ped->creatorKind != PED_CREATOR_MISSION || ped->IsPlayerType())
            continue;
        const int32_t handle = CEntityPools::PedHandle(ped);
        if (!listed(handle, CMissionCleanupList::kPed))
            CMissionCleanupList::Add(handle, CMissionCleanupList::kPed);
    }
    const int32_t objects = CEntityPools::ms_objectPool ? CEntityPools::ms_objectPool->m_count : 0;
    for (int32_t i = 0; i < objects; ++i) {
        const auto* object = static_cast<const CObjectEntity*>(CEntityPools::ObjectAt(i));
        if (!object || object->ownerKind != OBJECT_OWNER_MISSION)
            continue;
        const int32_t handle = CEntityPools::ObjectHandle(object);
        if (!listed(handle, CMissionCleanupList::kObject))
            CMissionCleanupList::Add(handle, CMissionCleanupList::kObject);
    }
}

// Compacts first and then loads the outstanding requests, all as one long operation for the frame
// clock.
void CGameApp::CompactAndStream()
{
    // A call made while another is running returns at once, so loading cannot start a second pass
    // inside the first.
    if (compactionRunning)
        return;
    compactionRunning = 1;
    CFrameClock::BeginLongOperation();
    GAME_STEP(CompactModels());
    GAME_STEP(CResourceStreamer::LoadRequestedNow(false));
    CFrameClock::EndLongOperation();
    // Any exit added after the flag is raised has to lower it too, otherwise every later call
    // would return without doing anything.
    compactionRunning = 0;
}

void CGameApp::RedrawWhileLoading()
{
    // Draws only if the streamer wants redraws and frames are allowed at the moment. The second
    // flag is read through an atomic load, so another thread may change it.
    if (!CResourceStreamer::loadingRedraw || !framesAllowed.load())
        return;
    // Held at 1 for exactly the one frame, which tells the pads that it is a redraw and not a step
    // of play.
    CControlPad::redrawOnly = 1;
    // Calls RunFrame directly and not through HandleEvent, so lastEventWasFrame keeps its value.
    // The frame is drawn but not announced as the first of a run.
    GAME_STEP(RunFrame(1, 0));
    CControlPad::redrawOnly = 0;
}

void CGameLoadingFrame()
{
    // Set and cleared around the call even when RedrawWhileLoading decides not to draw.
    TextureDatabase::loadingFrame = true;
    GAME_STEP(CGameApp::RedrawWhileLoading());
    TextureDatabase::loadingFrame = false;
}

// Runs the table from top to bottom and stops at the first step that answers 0. HandleEvent passes
// that 0 on as the failure of event 9, and the remaining plugins stay unattached.
int32_t CGameApp::AttachPlugins()
{
    using AttachFn = int32_t (*)();
    struct Step {
        const char* name;
        AttachFn attach;
    };
    // A new plugin needs just one more row. AttachCollisionPlugin reports success with any number
    // from 0 up, so its row turns that into 1 or 0; passed on raw, a successful 0 would be taken
    // for a failure.
    static const Step steps[] = {
        {"SgWorldPluginAttach", SgWorldPluginAttach},
        {"SgSkinPluginAttach", SgSkinPluginAttach},
        {"SgAnimToolkitPluginAttach", SgAnimToolkitPluginAttach},
        {"SgAnimPluginAttach", SgAnimPluginAttach},
        {"RegisterTexturePlugin", RegisterTexturePlugin},
        {"AttachGamePlugins", AttachGamePlugins},
        {"AnimClumpPluginAttach", AnimClumpPluginAttach},
        {"AttachTexDictionaryParentPlugin", AttachTexDictionaryParentPlugin},
        {"SgMatFXPluginAttach", SgMatFXPluginAttach},
        {"SgUVAnimPluginAttach", SgUVAnimPluginAttach},
        {"CVehicleDirt::AttachPlugin", CVehicleDirt::AttachPlugin},
        {"CRenderPlugins::Attach", CRenderPlugins::Attach},
        {"CBreakableGeometry::RegisterPlugin", CBreakableGeometry::RegisterPlugin},
        {"C2dEffectPlugin::Attach", C2dEffectPlugin::Attach},
        {"AttachCollisionPlugin", [] { return AttachCollisionPlugin() >= 0 ? 1 : 0; }},
        {"RegisterAtomicVisibilityPlugin", RegisterAtomicVisibilityPlugin},
    };
    for (const Step& step : steps) {
        // Told before the step runs, so the last name an observer has received is that of the step
        // that failed or never returned.
        if (gameStepObserver)
            gameStepObserver(step.name);
        if (!step.attach())
            return 0;
    }
    return 1;
}

namespace {

// The text renderer's 16-bit form of a message line, cut to the line's room; null clears the line.
void StoreMessageLine(uint16_t* line, const char* text)
{
    int32_t n = 0;
    // Stops one short of kMessageLength to leave room for the terminator. The cast through uint8_t
    // keeps characters above 127 from being sign-extended where char is signed: byte 0xE9 becomes
    // 0x00E9 and not 0xFFE9.
    if (text)
        for (; text[n] && n < CLoadingProgress::kMessageLength - 1; ++n)
            line[n] = static_cast<uint8_t>(text[n]);
    line[n] = 0;
}

} // namespace

// Both lines are replaced before the progress moves on, so a null detail removes the previous
// message's second line and does not leave it standing.
void SetLoadingMessage(const char* text, const char* detail)
{
    StoreMessageLine(CLoadingProgress::messageLines[0], text);
    StoreMessageLine(CLoadingProgress::messageLines[1], detail);
    GAME_STEP(CLoadingProgress::Advance());
}
