/*
 * Runs the game's start-up in fixed stages: boot data, game data, then three stages for a new
 * game. Each stage calls the set-up routines of other systems in order through GAME_STEP; a
 * failure that matters stops the stage with 0 and leaves its reason in a shared string, while
 * lesser failures are logged and the stage goes on. The order carries dependencies, such as
 * defaults before the files that override them and animation groups before the fight moves that
 * name them. The code also builds the static collision shapes, from tables held here, before any
 * other game data is read.
 */
#include "Code/streaming/StartupSteps.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "Code/Core/AttributeZones.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/DataFileLoader.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameApp.h"
#include "Code/Core/GameSteps.h"
#include "Code/Core/IniFile.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/PositionedObject.h"
#include "Code/Core/RectTree.h"
#include "Code/Core/SineTable.h"
#include "Code/Core/SurfaceTable.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/Core/TrackedRef.h"
#include "Code/Core/WorldGrid.h"
#include "Code/Core/ZoneMap.h"
#include "Code/Core/ZoneNameDisplay.h"
#include "Code/ai/PedSquad.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundZones.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/CreditsRoll.h"
#include "Code/gameplay/CheatCodes.h"
#include "Code/gameplay/Conversations.h"
#include "Code/gameplay/CrimeReporter.h"
#include "Code/gameplay/GangWarManager.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/KillFrenzy.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/PedToPlayerConversation.h"
#include "Code/gameplay/PoliceSpawnAreas.h"
#include "Code/gameplay/RespawnPoints.h"
#include "Code/gameplay/RopeManager.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/gameplay/SprayTagRegistry.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/gameplay/TwoPlayerGame.h"
#include "Code/hud/HudDisplay.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/widgets/ShopList.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/input/ControlPad.h"
#include "Code/objects/BreakingObjectManager.h"
#include "Code/objects/ExplosionManager.h"
#include "Code/objects/InteriorManager.h"
#include "Code/objects/ProceduralObjects.h"
#include "Code/objects/LockOnReticles.h"
#include "Code/paths/CarRecordings.h"
#include "Code/paths/RoadBlocks.h"
#include "Code/paths/RoadNetwork.h"
#include "Code/paths/TrafficControl.h"
#include "Code/peds/OutfitBuilder.h"
#include "Code/peds/PedSpawner.h"
#include "Code/peds/PedStats.h"
#include "Code/peds/PlayerClothes.h"
#include "Code/peds/PlayerPedEntity.h"
#include "Code/render/GamePipelines.h"
#include "Code/render/ProcSurfaceManager.h"
#include "Code/render/TextureDictPool.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/CutscenePlayer.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/PedIk.h"
#include "Code/script/ScriptEngine.h"
#include "Code/streaming/Collision.h"
#include "Code/streaming/CollisionFiles.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/streaming/ModelGroups.h"
#include "Code/streaming/ModelIdTable.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/HandlingData.h"
#include "Code/vehicles/ParkedCarSpawners.h"
#include "Code/vehicles/PoliceHeliManager.h"
#include "Code/worldfx/Markers.h"
#include "Code/worldfx/Sky.h"
#include "Code/worldfx/Occlusion.h"
#include "Code/worldfx/RealTimeShadows.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/Glass.h"
#include "Code/worldfx/GridRef.h"
#include "Code/worldfx/MovingScenery.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/RoadSigns.h"
#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/ShadowStore.h"
#include "Code/worldfx/SkidMarks.h"
#include "Code/worldfx/WaterCannons.h"
#include "Code/worldfx/WaterCreatures.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "OS/OsLog.h"

namespace {

// Stage 1 keeps the level file name here, cut to 127 characters, and CurrentLevelFile hands out a
// pointer to this buffer.
char g_levelFile[128];
// Shared by all stages. Boot data and stage 1 clear it, while the once-only game data and stages 2
// and 3 leave it as it was, so the return value tells whether a stage failed, not this text.
std::string g_stopReason;

// A step that stops its stage: the line naming the step and what it lacked is logged and kept as the reason.
int32_t Stops(const std::string& line)
{
    g_stopReason = line;
    OsLogString(line.c_str());
    return 0;
}

// A step whose reader has logged the cause itself: the reason is kept.
int32_t StopsAsReported(const std::string& reason)
{
    g_stopReason = reason;
    return 0;
}

constexpr const char* kPedAnimationFile = "ANIM\\PED.IFP";

// A name that Find does not know gives an empty string and not null, so the log line in stage 2
// still has something to print.
const char* Without(const char* name)
{
    const CDataNeeds::Need* need = CDataNeeds::Find(name);
    return need ? need->without : "";
}

// Uses the recorded need's own message where there is one, and otherwise builds a plain line from
// the name, so a stop always has a reason to report.
std::string MissingLine(const char* name)
{
    const CDataNeeds::Need* need = CDataNeeds::Find(name);
    return need ? CDataNeeds::MissingLine(*need) : std::string(name) + " is missing";
}

// A glyph atlas that was read but is not 32-bit or is smaller than its glyph table.
std::string AtlasTooSmall(const char* step, const char* name, int32_t width, int32_t height, const char* stage)
{
    return std::string(step) + ": texture \"" + name + "\" is not a 32-bit atlas of at least " + std::to_string(width) +
           " x " + std::to_string(height) + " pixels; " + stage + " stops";
}

void Caption(const char* text) { GAME_STEP(SetLoadingMessage("Loading the Game", text)); }
void Redraw() { GAME_STEP(SetLoadingMessage("", "")); }

// Sets only the bounds and the slot. The primitives inside are left alone, so a shape that needs
// them must go through SetPrimitives as well.
void SetBounds(CCollisionShape& shape, const CVec3& centre, float radius, const CVec3& min, const CVec3& max)
{
    shape.sphere.Set(centre, radius);
    shape.box.Set(min, max);
    shape.slot = 0;
}

struct SphereDef {
    CVec3 centre;
    float radius;
    uint8_t surface;
    uint8_t piece;
};

// Replaces the shape's primitives with the given spheres and, on request, two vertical lines. The
// bounds are not derived from the spheres; the caller sets them separately and has to keep the two
// in step.
void SetPrimitives(CCollisionShape& shape, const SphereDef* spheres, int32_t sphereCount, bool pedLines)
{
    // Earlier data is released before the new allocation, so building the shapes again starts from
    // nothing.
    shape.RemoveData();
    shape.AllocateData(sphereCount, 0, pedLines ? 2 : 0, 0, 0, false);
    // When the allocation yields no data, the shape keeps its bounds but has no primitives.
    if (!shape.data)
        return;
    for (int32_t i = 0; i < sphereCount; ++i)
        shape.data->spheres[i].Set(spheres[i].centre, spheres[i].radius, spheres[i].surface, spheres[i].piece, 255);
    // The two lines run from the origin one unit down and one unit up. The test must match the one
    // in the AllocateData call, which reserves room for lines only when pedLines is set.
    if (pedLines) {
        shape.data->Lines()[0].Set(CVec3(0, 0, 0), CVec3(0, 0, -1));
        shape.data->Lines()[1].Set(CVec3(0, 0, 0), CVec3(0, 0, 1));
    }
}

// One row of the table below. Only the first sphereCount entries of spheres are meaningful; the
// rest stay zero and are not copied into a shape.
struct FixedModelShape {
    CVec3 centre;
    float radius;
    CVec3 min, max;
    int32_t sphereCount;
    SphereDef spheres[4];
};

// Row m belongs to model 374 + m and to static shape 23 + m, so row 7 is model 381 in shape 30.
// Moving a row would give its shape to another model. A row can hold four spheres at most.
const FixedModelShape kFixedModelShapes[8] = {
    {{0, -0.6f, 0}, 1.5f, {-0.3f, -1.2f, -0.6f}, {0.3f, 0, 0.6f}, 3,
     {{{0, -0.25f, -0.35f}, 0.15f, 64, 0}, {{0, -0.95f, -0.35f}, 0.15f, 64, 0}, {{0, -0.6f, 0.25f}, 0.25f, 64, 0}}},
    {{0, 0, 0}, 2.2f, {-1.2f, -0.3f, -0.2f}, {1.2f, 0.3f, 0.2f}, 4,
     {{{0.85f, -0.05f, 0}, 0.15f, 64, 0}, {{0.4f, 0.05f, 0}, 0.15f, 64, 0}, {{-0.4f, 0.05f, 0}, 0.15f, 64, 0},
      {{-0.85f, -0.05f, 0}, 0.15f, 64, 0}}},
    {{0, 0, 0}, 1.4f, {-0.3f, -0.6f, -0.15f}, {0.3f, 0.6f, 0.15f}, 4,
     {{{0.15f, 0.45f, 0}, 0.15f, 64, 0}, {{0.15f, -0.45f, 0}, 0.15f, 64, 0}, {{-0.15f, -0.45f, 0}, 0.15f, 64, 0},
      {{-0.15f, 0.45f, 0}, 0.15f, 64, 0}}},
    {{0, 0.5f, 0}, 1.7f, {-0.7f, -0.2f, -0.3f}, {0.7f, 1.2f, 0.3f}, 4,
     {{{-0.4f, 0.1f, 0}, 0.2f, 64, 0}, {{-0.4f, 0.9f, 0}, 0.2f, 64, 0}, {{0.4f, 0.1f, 0}, 0.2f, 64, 0},
      {{0.4f, 0.9f, 0}, 0.2f, 64, 0}}},
    {{0, -0.4f, 0}, 1.4f, {-0.7f, -0.9f, -0.3f}, {0.7f, 0.2f, 0.3f}, 4,
     {{{-0.4f, -0.1f, 0}, 0.2f, 64, 0}, {{-0.4f, -0.6f, 0}, 0.2f, 64, 0}, {{0.4f, -0.1f, 0}, 0.2f, 64, 0},
      {{0.4f, -0.6f, 0}, 0.2f, 64, 0}}},
    {{0, 0, 0}, 1.4f, {-0.7f, -0.4f, -0.4f}, {0.7f, 0.4f, 0.4f}, 2,
     {{{-0.3f, 0, 0}, 0.35f, 60, 0}, {{0.3f, 0, 0}, 0.35f, 60, 0}}},
    {{0.4f, 0, 0}, 0.7f, {-0.3f, -0.3f, -0.3f}, {1.1f, 0.3f, 0.3f}, 2,
     {{{0, 0, 0}, 0.2f, 62, 0}, {{0.8f, 0, 0}, 0.2f, 62, 0}}},
    {{0.25f, 0, 0}, 0.5f, {-0.2f, -0.2f, -0.2f}, {0.7f, 0.2f, 0.2f}, 2,
     {{{0, 0, 0}, 0.15f, 62, 0}, {{0.5f, 0, 0}, 0.15f, 62, 0}}},
};

// Gives every record the same defaults, including index 0 and the name PLAYER. It must run before
// LoadPedStats, since running it afterwards would wipe what was read.
void SetDefaultPedStats()
{
    for (CPedStats& s : CPedStats::ms_stats) {
        // Resets the whole record first, so fields not named below start from their initial values
        // and not from earlier contents.
        s = CPedStats{};
        s.index = 0;
        std::strcpy(s.name, "PLAYER");
        s.value1 = 20.0f;
        s.value2 = 15.0f;
        s.byte1 = s.byte2 = s.byte3 = s.byte4 = 50;
        s.value3 = 1.0f;
        s.value4 = 1.0f;
        s.value5 = 0;
        s.byte5 = 0;
    }
}

} // namespace

// The index is passed on unchecked; callers here use the STATIC_SHAPE constants or numbers below
// STATIC_SHAPE_COUNT.
CCollisionShape& StaticCollisionShape(int32_t index) { return CCollisionFiles::GetStaticShape(index); }

// Model 374 gives shape 23 and model 381 shape 30. The range test comes first because other ids
// would index shapes that belong to other users, or fall outside the set.
CCollisionShape* StaticCollisionShapeOfModel(int32_t modelId)
{
    if (modelId < 374 || modelId > 381)
        return nullptr;
    return &StaticCollisionShape(STATIC_SHAPE_MODEL_374 + modelId - 374);
}
const char* CurrentLevelFile() { return g_levelFile; }

// Sizes shapes 0 to 5 and 21 to 31. Shapes 6 to 20 are not touched here. Only the two ped shapes
// and the eight fixed models get primitives; the others have bounds alone.
void BuildStaticCollisionShapes()
{
    const CVec3 origin(0, 0, 0);
    SetBounds(StaticCollisionShape(STATIC_SHAPE_HIERARCHY), origin, 2.0f, CVec3(-2, -2, -2), CVec3(2, 2, 2));
    for (int32_t i = 1; i <= 5; ++i)
        SetBounds(StaticCollisionShape(i), origin, 2.0f, CVec3(-2, -2, -2), CVec3(2, 2, 2));

    // The order matters: the plain ped shape takes only the first three spheres, stacked on the
    // vertical axis, while the detailed one takes all nine. A new sphere meant for the detailed
    // shape alone has to go after the third.
    const SphereDef pedSpheres[] = {
        {{0, 0, -0.2f}, 0.35f, 62, 0},
        {{0, 0, 0.2f}, 0.35f, 62, 1},
        {{0, 0, 0.6f}, 0.35f, 62, 2},
        {{0.18f, 0.35f, 0.75f}, 0.13f, 62, 6},
        {{0.18f, 0.5f, 0.75f}, 0.13f, 62, 6},
        {{-0.18f, 0.35f, 0.75f}, 0.13f, 62, 5},
        {{-0.18f, 0.5f, 0.75f}, 0.13f, 62, 5},
        {{0, 0.5f, 0.45f}, 0.2f, 62, 8},
        {{0, 0.55f, 0.2f}, 0.35f, 62, 4},
    };
    CCollisionShape& ped = StaticCollisionShape(STATIC_SHAPE_PED);
    // The top of the box matches the highest of the three spheres: 0.6 + 0.35 = 0.95.
    SetBounds(ped, origin, 1.0f, CVec3(-0.35f, -0.35f, -1.0f), CVec3(0.35f, 0.35f, 0.95f));
    SetPrimitives(ped, pedSpheres, 3, true);
    CCollisionShape& detail = StaticCollisionShape(STATIC_SHAPE_PED_DETAIL);
    // The box reaches further along y than the plain one, because the last sphere ends at 0.55 +
    // 0.35 = 0.9. Changing that sphere means changing this box too.
    SetBounds(detail, origin, 1.0f, CVec3(-0.35f, -0.35f, -1.0f), CVec3(0.35f, 0.9f, 0.95f));
    SetPrimitives(detail, pedSpheres, 9, true);

    for (int32_t m = 0; m < 8; ++m) {
        const FixedModelShape& f = kFixedModelShapes[m];
        CCollisionShape& shape = StaticCollisionShape(STATIC_SHAPE_MODEL_374 + m);
        SetBounds(shape, f.centre, f.radius, f.min, f.max);
        SetPrimitives(shape, f.spheres, f.sphereCount, false);
    }
    SetBounds(StaticCollisionShape(STATIC_SHAPE_WEAPON), origin, 0.25f, CVec3(-0.25f, -0.25f, -0.25f),
              CVec3(0.25f, 0.25f, 0.25f));
}

// The pointer refers to the shared string, so it should be copied if it must outlive the next
// stage that clears or sets the reason.
const char* StartupStopReason() { return g_stopReason.c_str(); }

// Only the two pipeline steps can stop this stage. The results of the other steps, the text load
// among them, are not tested.
int32_t InitialiseBootData()
{
    g_stopReason.clear();
    GAME_STEP(CTextTable::LoadLanguage(false));
    if (!GAME_STEP(CreateReflectivePipeline()))
        return Stops("boot data stops: the reflective render pipeline could not be made");
    if (!GAME_STEP(CreateBuildingPipelines()))
        return Stops("boot data stops: the building render pipelines could not be made");
    GAME_STEP(CFrameClock::Init());
    GAME_STEP(CTouchControls::Init());
    GAME_STEP(LoadShopIcons());
    return 1;
}

// Returns 0 only for the colour cycle, the population cycle or the audio event volumes; their
// readers log the cause, so the reason is kept without a second log line. The other loads are not
// tested, and the stage goes on whatever they return.
int32_t LoadGameDataOnce()
{
    GAME_STEP(BuildStaticCollisionShapes());
    // Handling data and the car animation group records are emptied before LoadHandling, so no
    // earlier entries remain beside the ones it reads.
    ResetHandlingData();
    CCarAnimGroupRecord::ClearAll();
    GAME_STEP(CDataFileLoader::LoadHandling(&CHandlingData::Store()));
    // Written after LoadHandling, so these five values stand whatever that load left in the
    // globals.
    const float globals[5] = {0.1f, 0.9f, 1.0f, 0.8f, 0.98f};
    for (int32_t i = 0; i < 5; ++i)
        CHandlingData::Store().globals[i] = globals[i];
    GAME_STEP(CSurfaceTable::ms_table.Load());
    GAME_STEP(SetDefaultPedStats());
    GAME_STEP(CDataFileLoader::LoadPedStats());
    GAME_STEP(CDataFileLoader::LoadDecisionDefaults());
    if (!GAME_STEP(CDataFileLoader::LoadTimeCycle()))
        return StopsAsReported(
            "game data stops: the colour cycle (DATA\\TIMECYC.DAT, data\\colorcycle.dat) did not load");
    if (!GAME_STEP(CDataFileLoader::LoadPopulationCycle()))
        return StopsAsReported("game data stops: the population cycle (DATA\\POPCYCLE.DAT) did not load");
    GAME_STEP(CCarRecordings::Init());
    // A device or bank tables that do not load leave the game silent; only a missing event volume table stops it.
    if (!GAME_STEP(CAudioSystem::Initialise())) {
        if (CAudioSystem::eventTableMissing)
            return StopsAsReported(
                "game data stops: the audio event volumes (AUDIO\\CONFIG\\EVENTVOL.DAT) did not load");
        OsLogString("audio: the sound device or the sound tables did not start; the game runs silent");
    }
    GAME_STEP(CPedIkBones::Reset());
    GAME_STEP(CPedIkRequests::Init());
    return 1;
}

// Runs in stage 1 before the model store is reset, so each new game starts with no special model
// ids from the last one.
void ResetSpecialModelIds()
{
    CModelIdTable::Reset();
}

// Prepares the pools, stores and tables that must exist before the level files are read. Only the
// procedural surfaces and the number plates can stop it; other failures are logged or pass without
// a test.
int32_t InitialiseGameStage1(const char* levelFile)
{
    g_stopReason.clear();
    // A null name is stored as an empty one. strncpy writes no terminator when the name fills the
    // space, hence the explicit one on the next line.
    std::strncpy(g_levelFile, levelFile ? levelFile : "", sizeof(g_levelFile) - 1);
    g_levelFile[sizeof(g_levelFile) - 1] = '\0';
    GAME_STEP(InitSineTable());
    GAME_STEP(CEntityPools::Create());
    GAME_STEP(CMatrixLinkPool::Init());
    GAME_STEP(ReadIniFile());
    currentArea = 0;

    // The generic dictionary is empty and current; the particle sprites are loaded now.
    const int32_t generic = GAME_STEP(CTextureDictPool::AddSlot("generic", "txd", 0));
    // A negative slot means that none was added, so every use of the index is guarded.
    if (generic >= 0) {
        GAME_STEP(CTextureDictPool::CreateDictionary(generic));
        CTextureDictPool::AddRef(generic);
    }
    const int32_t particle = GAME_STEP(CTextureDictPool::AddSlot("particle", "txd", 1));
    if (particle >= 0) {
        // A failed load is only logged. The slot still gets its reference, and the stage goes on
        // without the sprites.
        if (!GAME_STEP(CTextureDictPool::LoadSlot(particle)))
            OsLogString("texture dictionary \"particle\" could not be loaded");
        CTextureDictPool::AddRef(particle);
    }
    // Done after the particle load, so the generic dictionary is the current one when the steps
    // below begin.
    if (generic >= 0)
        GAME_STEP(CTextureDictPool::SetCurrent(generic, "txd"));

    GAME_STEP(CTwoPlayerGame::Init());
    GAME_STEP(CGangWarManager::Init());
    GAME_STEP(CConversations::Init());
    GAME_STEP(CPedToPlayerConversation::Reset());
    GAME_STEP(CRectTreeNode::InitPool());
    if (!GAME_STEP(CProcSurfaceManager::Init()))
        return Stops("game stage 1 stops: the procedural surfaces could not be set up");
    // One failure has two causes, told apart by the character set pointer: null means that the
    // texture is missing, otherwise it was read but does not fit the glyph table.
    if (!GAME_STEP(CNumberPlates::Init())) {
        if (!CNumberPlates::charSet)
            return Stops(MissingLine(CNumberPlates::kCharSetName));
        return Stops(AtlasTooSmall("number plates", CNumberPlates::kCharSetName, CNumberPlates::kAtlasWidth,
                                   CNumberPlates::kCharSetRows * CNumberPlates::kGlyphRows, "game stage 1"));
    }
    // A missing plate background is logged by name but does not stop the stage, unlike a missing
    // character set.
    for (int32_t i = 0; i < 3; ++i)
        if (!CNumberPlates::backgrounds[i])
            CDataNeeds::LogMissing(CNumberPlates::kBackgroundNames[i]);
    GAME_STEP(CTrackedRefStore::Init());
    GAME_STEP(CTrackedRefStore::StartupHook());
    GAME_STEP(CCrimeReporter::Reset());
    GAME_STEP(CSprayTagRegistry::Init());
    GAME_STEP(CStuntJumps::Init());
    GAME_STEP(CWeatherSystem::Init());
    GAME_STEP(CAttributeZones::Reset());
    GAME_STEP(COcclusion::Reset());
    GAME_STEP(CGridRef::Load());
    GAME_STEP(CCollisionTests::Init());
    GAME_STEP(CInteriorLinkMarkers::Init());
    GAME_STEP(CPoliceSpawnAreas::Init());
    GAME_STEP(CZoneMap::Init());
    GAME_STEP(CZoneNameDisplay::Init());
    GAME_STEP(CScreenMessages::Init());
    // Also run by the once-only game data; here it is repeated for every new game.
    GAME_STEP(CCarRecordings::Init());
    GAME_STEP(CRespawnPoints::Reset());
    GAME_STEP(CWorldGrid::Initialise());

    GAME_STEP(CAnimLibrary::Initialise());
    // The groups must be in place before LoadMeleeData further down, which looks up each combo's
    // group by name in the animation library.
    GAME_STEP(CDataFileLoader::LoadAnimGroups());
    GAME_STEP(CAnimLibrary::RegisterBlock("ped"));
    GAME_STEP(CCutscenePlayer::Initialise());
    GAME_STEP(CTrafficControl::Init());

    GAME_STEP(ResetSpecialModelIds());
    GAME_STEP(CModelDefStore::Reset());
    GAME_STEP(CPickupManager::Init());
    GAME_STEP(CParkedCarSpawners::Init());
    GAME_STEP(CGarageManager::Init());
    GAME_STEP(CSoundZones::Clear());

    GAME_STEP(CResourceStreamer::OpenStandardArchives());
    // The result is not tested: a missing settings file is accepted and leaves the current
    // settings as they are.
    GAME_STEP(CDataFileLoader::LoadStreamingSettings());
    GAME_STEP(CRoadNetwork::Init());
    // Needs the animation groups loaded above. Without them no group name would match, and the
    // combos would keep the group given by their reset.
    GAME_STEP(CDataFileLoader::LoadMeleeData());
    GAME_STEP(CCheatCodes::Reset());
    GAME_STEP(CFxSystem::Init());
    return 1;
}

// Runs the set-up that follows the level files, changing the loading caption as it goes. Only the
// road signs can stop it. It does not clear the stop reason, so a reason found after success comes
// from an earlier stage.
int32_t InitialiseGameStage2()
{
    Caption("Add Particles");
    GAME_STEP(CInteriorLinkMarkers::SetUp());
    Caption("Setup paths");
    // Both player records are cleared, but only player 0 has a texture loaded here.
    GAME_STEP(CPlayerRecord::Get(0).Clear());
    GAME_STEP(CPlayerRecord::Get(1).Clear());
    GAME_STEP(CPlayerRecord::Get(0).LoadTexture());
    Caption("Setup water");
    GAME_STEP(CPlayerClothes::Init());
    GAME_STEP(CWaterSurface::Load());
    GAME_STEP(SetCameraFieldOfView(false, 120.0f));
    // Handled like the number plates: a null font means that the texture is missing, otherwise the
    // atlas is smaller than 32 by 16 times the font rows.
    if (!GAME_STEP(CRoadSigns::Init())) {
        if (!CRoadSigns::font)
            return Stops(MissingLine(CRoadSigns::kFontName));
        return Stops(AtlasTooSmall("road signs", CRoadSigns::kFontName, 32, CRoadSigns::kFontRows * 16,
                                   "game stage 2"));
    }
    Caption("Setup streaming");
    GAME_STEP(CModelGroups::Init());
    // Models are requested first and then loaded by the next call. A second round for the start
    // models follows once the animations have been read.
    GAME_STEP(CResourceStreamer::RequestDefaultPedAndCops());
    GAME_STEP(CResourceStreamer::LoadRequestedNow(false));
    Caption("Load animations");
    // Unreadable animations do not stop the stage. The log line names the file and adds what the
    // game will lack without it.
    if (!GAME_STEP(CAnimLibrary::Load()))
        OsLogFormat("animations: %s could not be read; %s", kPedAnimationFile, Without(kPedAnimationFile));
    // The player's moves are told now, before the first frame, when the data lacks them.
    CAnimLibrary::CheckGroupClips(COutfitBuilder::kGroupPlayer);
    Caption("Setup streaming");
    GAME_STEP(CResourceStreamer::RequestStartModels());
    GAME_STEP(CResourceStreamer::LoadRequestedNow(false));
    Caption("Ped Init");
    GAME_STEP(CPedEntity::InitialisePedData());
    Caption("Setup game variables");
    GAME_STEP(CRadarMap::Init());
    Redraw();
    GAME_STEP(CExplosionManager::Init());
    GAME_STEP(CRoadBlocks::Init());
    Redraw();
    GAME_STEP(CPedSpawner::Init());
    Redraw();
    CPlayerRecord::currentPlayer = 0;
    GAME_STEP(CCoronaRegistry::Init());
    GAME_STEP(CShadowStore::Init());
    Redraw();
    GAME_STEP(CLockOnReticles::Init());
    GAME_STEP(CSkidMarks::Init());
    GAME_STEP(CGlass::Init());
    // Stage 1 already ran the garage manager's Init; this second step belongs after the level
    // files.
    GAME_STEP(CGarageManager::ResetGarages());
    Caption("Load scripts");
    GAME_STEP(CScriptEngine::Init());
    GAME_STEP(CPlayerPedEntity::InitStatics());
    Caption("Setup game variables");
    GAME_STEP(CTimeOfDay::Init(1000));
    // The weekday is read after Init and passed back unchanged, so this call sets the clock to
    // 12:00 and leaves the day as Init left it.
    GAME_STEP(CTimeOfDay::SetTime(12, 0, CTimeOfDay::weekday));
    GAME_STEP(CPoliceHeliManager::Init());
    Redraw();
    GAME_STEP(CMovingScenery::Init());
    GAME_STEP(CKillFrenzy::Init());
    Redraw();
    GAME_STEP(CCameraEffectHooks::Init());
    GAME_STEP(CStatTracker::Init());
    GAME_STEP(CSky::Init());
    GAME_STEP(CWorldMarkers::Init());
    Redraw();
    GAME_STEP(CRopeManager::Init());
    GAME_STEP(CWaterCannons::Init());
    GAME_STEP(CPedSquad::ClearAll());
    Redraw();
    // Cleared for each new game, so credits still marked as running from an earlier one do not
    // carry over.
    CCreditsRoll::running = 0;
    GAME_STEP(CShops::Init());
    Redraw();
    return 1;
}

// None of these steps is tested, so this stage cannot fail and returns 1 whatever they do.
int32_t InitialiseGameStage3()
{
    Caption("Load scene");
    GAME_STEP(CControlPad::ForPlayer(0)->ResetState(1, 1));
    GAME_STEP(CControlPad::ForPlayer(1)->ResetState(1, 1));
    Caption("Procedural Interiors");
    GAME_STEP(CInteriorManager::Init());
    GAME_STEP(CProceduralObjects::Init());
    GAME_STEP(CWaterCreatures::Init());
    GAME_STEP(CRealTimeShadowManager::Init());
    GAME_STEP(CBreakingObjectManager::Init());
    return 1;
}
