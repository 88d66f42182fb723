#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cmath>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Code/worldfx/CoronaRegistry.h"
#include "Code/worldfx/EnvironmentCycle.h"
#include "Code/worldfx/FxCore.h"
#include "Code/worldfx/FxSystem.h"
#include "Code/worldfx/GridRef.h"
#include "Code/worldfx/NumberPlates.h"
#include "Code/worldfx/RoadSigns.h"
#include "Code/worldfx/WaterSurface.h"
#include "Code/worldfx/WeatherSystem.h"
#include "Code/Core/AppEvents.h"
#include "Code/Core/CurrentArea.h"
#include "Code/Core/GameFlow.h"
#include "Code/render/SgDevice.h"
#include "Code/Core/FrameClock.h"
#include "Code/Core/GameThread.h"
#include "Code/Core/NameKey.h"
#include "Code/Core/MobileSettings.h"
#include "Code/render/TextureDictPool.h"
#include "Code/Core/PlayerRecord.h"
#include "Code/Core/ZoneMap.h"
#include "Code/Core/EntityPools.h"
#include "Code/Core/TimeOfDay.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/AudioChannel.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/AudioSystem.h"
#include "Code/audio/SoundList.h"
#include "Code/audio/SoundZones.h"
#include "Code/audio/TrackPlayers.h"
#include "Code/camera/GameCamera.h"
#include "Code/frontend/FrontEndOptions.h"
#include "Code/gameplay/FireRegistry.h"
#include "Code/gameplay/GarageManager.h"
#include "Code/gameplay/InteriorLinkMarkers.h"
#include "Code/gameplay/PickupManager.h"
#include "Code/gameplay/Shops.h"
#include "Code/gameplay/StuntJumps.h"
#include "Code/gameplay/StatTracker.h"
#include "Code/frontend/FlowScreens.h"
#include "Code/frontend/MenuHandOver.h"
#include "Code/frontend/MenuManager.h"
#include "Code/frontend/MenuScreen.h"
#include "Code/frontend/SaveGame.h"
#include "Code/hud/RadarMap.h"
#include "Code/hud/ScreenMessages.h"
#include "Code/hud/TextRenderer.h"
#include "Code/hud/TextTable.h"
#include "Code/hud/TouchControls.h"
#include "Code/hud/TouchWidget.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/render/EmuState.h"
#include "Code/scene/AnimBlendAssociation.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ClumpModelDef.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/scene/VehicleModelDef.h"
#include "Code/scene/SgCamera.h"
#include "Code/scene/SgFrame.h"
#include "Code/scene/SgRaster.h"
#include "Code/scene/SgTexture.h"
#include "Code/script/ScriptEngine.h"
#include "Code/script/StreamedScriptStore.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/vehicles/VehicleEntity.h"
#include "OS/EAGLView.h"
#include "OS/IOSAppDelegate.h"
#include "OS/IOSViewController.h"
#include "OS/OsDevice.h"
#include "OS/OsFile.h"
#include "OS/OsGLContext.h"
#include "OS/OsInput.h"
#include "OS/OsThread.h"
#include "testkit/GlyphAtlases.h"
#include "testkit/FontWriter.h"
#include "testkit/Headless.h"
#include "testkit/ShoppingFileWriter.h"
#include "testkit/SampleActors.h"
#include "testkit/FxTestEffects.h"
#include "testkit/SampleAudio.h"
#include "testkit/SampleWorld.h"
#include "testkit/TempFolders.h"
#include "tests/tools/FrameReadBack.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
// How long the brief the test queues stays up (game milliseconds).
constexpr int32_t kBriefMs = 3000;

// Where the scene camera stands and how it projects, taken on the game thread after a frame.
struct CameraView {
    SgMatrix world{};
    SgV2d window{}, offset{};
    float nearClip = 0.0f;
    bool valid = false;
};

// What the start-up made of the placement file and the shop data, looked at on the game thread (the lookups take
// nodes from the pools the running game takes its own from).
struct PlacementsSeen {
    bool garageFound = false, garageHoldsCentre = false;
    int32_t jumpCount = -1;
    bool jumpFound = false;
    CStuntJump jump;
    // The marker nearest the outside door's point, and the one it links to.
    bool doorFound = false, doorLinked = false, linkLinksBack = false;
    CVec3 doorCentre;
    int32_t doorArea = -1, linkArea = -1;
    float linkCentreZ = 0.0f;
    int32_t priceCount = -1;
    bool vestFound = false, armourFound = false;
    int32_t vestEffect = -1, vestAmount = -1;
    // The plate character set and the sign font, locked at start-up, and whether the locks show their texels.
    bool plateGlyphsLocked = false, signGlyphsLocked = false;
    bool plateGlyphsRead = false, signGlyphsRead = false;
};

PlacementsSeen LookAtPlacements()
{
    PlacementsSeen seen;
    seen.garageFound = CGarageManager::FindByName(testkit::kSampleGarageName) >= 0;
    const CVec3 centre((testkit::kSampleGarage[0] + testkit::kSampleGarage[3]) * 0.5f,
                       (testkit::kSampleGarage[1] + testkit::kSampleGarage[6]) * 0.5f,
                       (testkit::kSampleGarage[2] + testkit::kSampleGarage[7]) * 0.5f);
    seen.garageHoldsCentre = CGarageManager::IsPointInStorageGarage(centre);
    seen.jumpCount = CStuntJumps::jumpCount;
    for (int32_t i = 0; i < CStuntJumps::kPoolSize && !seen.jumpFound; ++i)
        if (const CStuntJump* jump = CStuntJumps::Get(i)) {
            seen.jumpFound = true;
            seen.jump = *jump;
        }
    const float* outside = testkit::kSampleDoorOutside;
    const int32_t index = CInteriorLinkMarkers::FindNearest(CVec3(outside[0], outside[1], outside[2]), -1, 2.0f);
    if (const CInteriorLinkMarker* door = index >= 0 ? CInteriorLinkMarkers::GetMarker(index) : nullptr) {
        seen.doorFound = true;
        seen.doorCentre = door->Centre();
        seen.doorArea = door->area;
        if (door->link) {
            seen.doorLinked = true;
            seen.linkLinksBack = door->link->link == door;
            seen.linkArea = door->link->area;
            seen.linkCentreZ = door->link->Centre().z;
        }
    }
    seen.priceCount = CShops::priceCount;
    if (const CShops::PriceEntry* vest = CShops::FindPrice(static_cast<int32_t>(NameKeyUpperCase("smpvest")))) {
        seen.vestFound = true;
        seen.vestEffect = vest->effect[0];
        seen.vestAmount = vest->amount[0];
    }
    seen.armourFound = CShops::FindPrice(48) != nullptr;
    seen.plateGlyphsLocked = CNumberPlates::charSetPixels != nullptr;
    seen.signGlyphsLocked = CRoadSigns::fontPixels != nullptr;
    auto sameTexels = [](const SgTexture* atlas, const uint8_t* pixels, int32_t glyphRows) {
        const std::vector<uint8_t> expected = testkit::GlyphAtlasPixels(glyphRows);
        return atlas && atlas->raster && pixels && atlas->raster->stride == 32 * 4 &&
               std::memcmp(pixels, expected.data(), expected.size()) == 0;
    };
    seen.plateGlyphsRead = sameTexels(CNumberPlates::charSet, CNumberPlates::charSetPixels, testkit::kPlateAtlasRows);
    seen.signGlyphsRead = sameTexels(CRoadSigns::font, CRoadSigns::fontPixels, testkit::kSignAtlasRows);
    return seen;
}

// What the running game made of the sample world's people and car and of its placements, looked at on the game
// thread in the first running frame.
struct ContentSeen {
    bool seen = false;
    int32_t playerModelType = -1, referenceModelType = -1;
    bool referenceClump = false;
    int32_t playerMoveTracks[4] = {-1, -1, -1, -1};   // walk, run, sprint, idle of the player group: bound tracks
    int32_t civilianWalkTracks = -1, carEntryTracks = -1;
    int32_t carModelType = -1, carColours = -1;
    bool carClump = false;
    int32_t carDoors = -1;
    CVec3 frontSeat;
    int32_t pedGroupModels = -1, carGroupModels = -1;
    bool latinFonts = false;
    int32_t buttonIcons = 0;
    int32_t fontWidthOfA = -1;
    std::u16string sampleText;
    // The statistics after the start: maximum health (24) and stamina (22), the driving interval rate and the
    // threshold messages read from the two statistics files.
    float maxHealthStat = -1.0f, staminaStat = -1.0f, drivingInterval = -1.0f;
    int32_t statMessages = -1;
    PlacementsSeen placed;
};

// Tracks of a template bound to bones of the reference skeleton; -1 when the template or its clip is missing.
int32_t BoundTracks(int32_t group, int32_t anim)
{
    const CAnimAssocTemplate* t = CAnimLibrary::GetTemplate(group, anim);
    if (!t || !t->clip || !t->sequences)
        return -1;
    int32_t bound = 0;
    for (int32_t i = 0; i < t->numBones; i++)
        bound += t->sequences[i] ? 1 : 0;
    return bound;
}

void LookAtStatistics(ContentSeen& c)
{
    c.maxHealthStat = CStatTracker::ReadValue(24);
    c.staminaStat = CStatTracker::ReadValue(22);
    c.drivingInterval = CStatTracker::GetRate(37);
    c.statMessages = CStatTracker::messageCount;
}

ContentSeen LookAtContent()
{
    ContentSeen c;
    c.seen = true;
    if (const CModelDef* player = CModelDefStore::Get(0))
        c.playerModelType = player->GetModelType();
    if (const CModelDef* reference = CModelDefStore::Get(testkit::kSampleReferencePed)) {
        c.referenceModelType = reference->GetModelType();
        c.referenceClump = c.referenceModelType == 7 && static_cast<const CClumpModelDef*>(reference)->GetClump();
    }
    for (int32_t anim = 0; anim < 4; anim++)
        c.playerMoveTracks[anim] = BoundTracks(54, anim);
    c.civilianWalkTracks = BoundTracks(0, 0);
    c.carEntryTracks = BoundTracks(88, 359);   // the standard car's get-in from the left
    if (const CModelDef* car = CModelDefStore::Get(testkit::SampleCarModel().id)) {
        c.carModelType = car->GetModelType();
        if (c.carModelType == 6) {
            const CVehicleModelDef* vehicle = static_cast<const CVehicleModelDef*>(car);
            c.carColours = vehicle->combinationCount;
            // The car's model file is read when asked for, and its frames give the parts and positions.
            CResourceStreamer::RequestResource(testkit::SampleCarModel().id, RESFLAG_GAME_HOLD);
            CResourceStreamer::LoadRequestedNow(false);
            c.carClump = vehicle->GetClump() != nullptr;
            c.carDoors = vehicle->doorCount;
            if (vehicle->structure)
                c.frontSeat = vehicle->structure->dummies[4];
        }
    }
    c.pedGroupModels = CPedModelGroups::counts[0];
    c.carGroupModels = CCarModelGroups::counts[0];
    c.latinFonts = CTextRenderer::latinActive && CTextRenderer::fontSprites[0].texture &&
                   CTextRenderer::fontSprites[1].texture;
    for (int32_t code = 1; code <= 4; code++)
        c.buttonIcons += CTextRenderer::buttonSprites[code].texture ? 1 : 0;
    c.fontWidthOfA = CTextRenderer::fontWidths[1].proportional['A' - 32];
    for (const uint16_t* t = CTextTable::Lookup(testkit::kSampleTextKey); *t; ++t)
        c.sampleText.push_back(static_cast<char16_t>(*t));
    LookAtStatistics(c);
    c.placed = LookAtPlacements();
    return c;
}

// The running frames (event 26, one a pass of the running state, on the game thread) and what the overlay hook
// sees just before each swap, on the thread that owns the context.
struct FrameProbe {
    static constexpr size_t kKeptFrames = 4;
    std::mutex lock;
    size_t frames = 0;
    size_t presents = 0;
    std::deque<std::vector<uint8_t>> pixels;   // the last frames presented, oldest first; RGBA rows bottom first
    // Screen rectangles (pixels, y from the top) of the peds in front of the camera, one list a frame.
    std::deque<std::vector<std::array<float, 4>>> pedRects;
    CameraView view;
    int32_t flowState = -1;        // the game flow's state, read on the game thread that writes it
    std::atomic<bool> capture{false};
    // The start menu: front-end frames seen with it on top and faded in, whether its play item is the selected one,
    // the state the menu last saw of the active touch, and one presented frame of it once asked for.
    int32_t startMenuFrames = 0;
    bool startMenuOnPlay = false;
    int32_t menuTouchState = 1;
    float menuTapX = 0.0f, menuTapY = 0.0f;   // where menu (320, 400) lies on the screen, from the game thread
    std::atomic<bool> captureMenu{false};
    std::vector<uint8_t> menuPixels;
    // When set, the game clock is put at this hour on the game thread whenever it shows another hour, and runs on
    // within it.
    std::atomic<int32_t> forceHour{-1};
    std::atomic<bool> fpsMeter{false};    // the frame-rate meter's switch, set on the game thread each frame
    std::atomic<bool> menuOpen{false};    // a menu screen held open from the game thread: no 3-D is drawn
    std::atomic<bool> menuClosing{false}; // the held menu is closed again on the game thread
    // Escape asked of the game thread: each press is the key down on one running frame and up on the next. While
    // `menuWatch`, after each running frame: whether the menu is open, the game time and the presents left to skip.
    std::atomic<int32_t> escapePresses{0};
    bool escapeDown = false;
    std::atomic<bool> menuWatch{false};
    struct PauseFrame {
        bool open;
        uint32_t gameTimeMs;
        int32_t presentSkip;
    };
    std::vector<PauseFrame> pauseFrames;
    // While the pause menu is open the probe turns it to its map page (as the map action does). Once the page has
    // shown fully for a few frames its view, the player's place and the visited squares are taken with one presented
    // frame; then the page is put away again and the frames after it are counted.
    std::atomic<bool> showMap{false};
    int32_t mapFullFrames = 0;
    std::atomic<bool> captureMap{false};
    bool mapCaptured = false, mapDismissed = false;
    int32_t framesAfterMap = 0;
    struct MapView {
        float scale = 0.0f, centre[2] = {};
        CVec3 player;
        uint8_t visited[CZoneMap::kVisitedCells] = {};
    };
    MapView mapView;
    std::vector<uint8_t> mapPixels;
    // A brief of the sample text is queued on the game thread at the next frame; the frame count when it was
    // queued, whether it is still the current brief after each frame, and the frame count when it went.
    std::atomic<bool> briefRequest{false};
    bool briefQueued = false, briefCurrent = false;
    size_t briefQueuedAt = 0, briefGoneAt = 0;
    // An automatic save asked of the game flow on the game thread (reason 2, as when a mission ends); what it
    // answered, whether the slot it wrote checks, and the rescan's status and title of that slot beside the text of
    // the save name a game has before any mission.
    std::atomic<bool> saveRequest{false};
    bool saveDone = false, saveChecked = false;
    int32_t saveAnswer = -1, saveStatus = -1;
    std::u16string saveTitle, beginTitle;
    // The world the save wrote: the player ped's handle and position, the clock, the weather and the camera.
    struct WorldState {
        int32_t playerHandle = -1;
        CVec3 playerPosition;
        int32_t hours = -1, minutes = -1;
        int32_t oldWeather = -1, newWeather = -1;
        CVec3 camera;
    };
    WorldState saved;
    // The player is moved away and slot 8 is loaded as the load page loads it (the game flow restarts with the
    // load); the state before the first frame after the load, and whether the load was asked at all. Then a second
    // save of the loaded game.
    std::atomic<bool> reloadRequest{false};
    // Set before the load: the frame and picture probes above keep what they saw of the world before it.
    std::atomic<bool> probesOff{false};
    bool reloadAsked = false, reloadPending = false, reloadDone = false;
    CVec3 movedPosition;
    WorldState loaded;
    std::atomic<bool> resaveRequest{false};
    bool resaveDone = false;
    int32_t resaveAnswer = -1;
    ContentSeen content;
    // The camera after each running frame: the fade state, the field of view, the LOD scales and how many frames
    // after the first were cuts.
    int32_t fadeState = -1;
    float fov = 0.0f, lodDistanceScale = 0.0f, lodScale = 0.0f;
    int32_t cutsAfterFirst = 0;
    // The player's ped the main script made at the start, and the active view's mode and target after each running
    // frame.
    bool playerMade = false;
    CVec3 playerPosition;
    // The car the main script parked, where it stands.
    bool carMade = false;
    CVec3 carPosition;
    // The fire the main script started: the record its handle names (-1 stale), what opcode 720 answers for it, the
    // record's position and the count of active scripted fires.
    int32_t fireIndex = -1;
    bool fireOut = true;
    CVec3 firePosition;
    int32_t scriptedFires = 0;
    std::vector<CVec3> scriptedFirePositions;
    // The kind-2 pickups at the pistol pickup's spot, and whether the main script's pickup handle names one of them.
    int32_t pickupsAtSpot = -1;
    bool pickupNamed = false;
    // The effects: how many of the pre-created ones exist, whether the fire burns with an effect whose particles find
    // their texture, and the most flame particles seen.
    int32_t preCreated = 0;
    bool fireEffect = false, fireTextured = false;
    size_t fireParticles = 0;
    // The farthest a flame's centre was seen from the fire's, across the ground.
    float flameReach = 0.0f;
    // A vehicle the parked-car spot of the placements made, and where it stands.
    bool parkedCarMade = false;
    CVec3 parkedCarPosition;
    int32_t viewMode = -1;
    bool viewFollowsPlayer = false;
    // The look region (widget 175), asked every running frame: its answer, its screen rect and the frame count.
    bool lookExists = false, lookTouched = false;
    CWidgetRect lookRect{};
    // The radar: its tiles stream in and its blips blink, so the still-picture checks leave it out.
    bool radarExists = false;
    CWidgetRect radarRect{};
    // The attack button (widget 1): its screen rect and the name of the picture it shows.
    bool attackExists = false;
    CWidgetRect attackRect{};
    std::string attackPicture;
    int32_t widgetCount = 0;
    // Presented frames that showed the loading screen's splash picture (its two top bands); after each running frame,
    // the loading screen's dictionary slot (-1 none) and the audio device's music volume.
    std::atomic<int32_t> splashFrames{0};
    int32_t splashSlot = -2;
    float musicVolume = -1.0f;
    // After each running frame: the running frames so far, the main script's frame counter, the game clock and the
    // weather's old and new types.
    int32_t runningFrames = 0;
    int32_t scriptFrameCount = 0;
    int32_t clockHours = -1, clockMinutes = -1;
    int32_t weatherTypes[2] = {-1, -1};
    // Where the main script's rectangle should land: its 640 x 448 rectangle mapped for the window (left, top,
    // right, bottom in pixels from the top left).
    float scriptRect[4] = {};
    // The first tower's lamp (a model effect of its geometry): a corona record at its place, with its texture and
    // colour, seen after a running frame.
    bool lampCorona = false, lampTextured = false;
    uint8_t lampColour[3] = {};
    float lampBrightness = 0.0f;   // the colour cycle's sprite brightness / 10 of that frame
    // The pond of the sample world: whether the water query finds it at its middle, and the water colour drawn.
    bool pondFound = false;
    uint8_t waterColour[3] = {};
    // The audio: the running frame by which the twelve core banks were all loaded and the one by which the front
    // end's continuous sound played (-1: not yet), and the most core banks seen loaded.
    int32_t coreBanksFrame = -1, ambienceFrame = -1;
    // The first running frame at which the weather's three wind loops (events 3, 4 and 5) were all in the list
    // outdoors.
    int32_t windFrame = -1;
    int32_t coreBanks = 0;
    // The start's sound zone: the running frame by which the stream played its ambient track with the ambient
    // player playing it at its full -6 dB (-1: not yet), and what the stream and the player showed last.
    int32_t zoneTrackFrame = -1;
    int32_t streamTrack = -1, streamState = 0, ambientState = -1;
    float ambientVolume = 0.0f;
    // The first running frames at which the listener was in a box zone and at which the player chose its track.
    int32_t zoneHitFrame = -1, zoneTrackStartFrame = -1;
};
FrameProbe* g_probe = nullptr;

// The banks every game needs before it starts, (bank, slot).
constexpr int32_t kCoreBanks[12][2] = {{39, 2},   {27, 3},  {138, 19}, {0, 41},  {59, 0},   {52, 4},
                                       {143, 5},  {51, 31}, {105, 6},  {74, 17}, {128, 32}, {13, 18}};

int32_t CoreBanksLoaded()
{
    int32_t loaded = 0;
    for (const auto& b : kCoreBanks)
        loaded += CAudioDevice::IsBankLoaded(b[0], b[1]) ? 1 : 0;
    return loaded;
}

// The front end's continuous sound (event 31: bank 59's sound 8 in slot 0) is on a channel whose OpenAL source
// plays.
bool FrontEndAmbiencePlays()
{
    const CSoundList& list = CSoundList::Get();
    if (!list.channelEntry || list.channelBase < 0 || !CAudioDevice::IsBankLoaded(59, 0))
        return false;
    for (int32_t k = 0; k < list.channelCount; ++k) {
        const int16_t e = list.channelEntry[k];
        if (e < 0 || e >= CSoundList::kEntries)
            continue;
        const CSoundInstance& s = list.entries[e];
        if (!s.active || s.bankSlot != 0 || s.soundIndex != 8 || s.emitter != &CAudioSystem::frontEnd)
            continue;
        CAudioChannel* channel = CAudioDevice::channels[list.channelBase + k];
        if (channel && channel->IsSourcePlaying())
            return true;
    }
    return false;
}

// Outdoors, the weather emitter keeps its three wind events in the sound list.
bool WindLoopsPlay()
{
    const CSoundList& list = CSoundList::Get();
    const CSoundEmitter* weather = &CWeatherSystem::soundEmitter;
    return currentArea == 0 && list.IsEventPlaying(3, weather) && list.IsEventPlaying(4, weather) &&
           list.IsEventPlaying(5, weather);
}

// Any vehicle of creation source 3 (the parked-car spots).
void ProbeParkedCar(FrameProbe& p)
{
    for (int32_t i = 0; i < CEntityPools::ms_vehiclePool->m_count; ++i)
        if (const auto* v = static_cast<const CVehicleEntity*>(CEntityPools::VehicleAt(i)))
            if (v->creationSource == 3) {
                p.parkedCarMade = true;
                p.parkedCarPosition = v->GetPosition();
            }
}

// The placements' parked-car spot made its car, on the ground at the spot.
void ExpectSampleParkedCar(const FrameProbe& p)
{
    ASSERT_TRUE(p.parkedCarMade) << "the parked-car spot made no car";
    EXPECT_NEAR(p.parkedCarPosition.x, testkit::kSampleParkedCar[0], 0.5f);
    EXPECT_NEAR(p.parkedCarPosition.y, testkit::kSampleParkedCar[1], 0.5f);
    EXPECT_GT(p.parkedCarPosition.z, 0.0f) << "the parked car fell through the ground";
    EXPECT_LT(p.parkedCarPosition.z, 2.0f) << "the parked car is not on the ground";
}

// The streamed-script archive's one script was registered by name and sized from the main script's directory.
void ExpectSampleStreamedScriptRegistered()
{
    const int32_t slot = CStreamedScriptStore::FindByName(0);
    ASSERT_GE(slot, 0) << "no slot has directory entry 0";
    EXPECT_STREQ(CStreamedScriptStore::slots[slot].name, testkit::kSampleStreamedScriptName);
    EXPECT_EQ(CStreamedScriptStore::slots[slot].size, static_cast<int32_t>(testkit::SampleStreamedScript().size()));
}

void ProbeOverlay()
{
    FrameProbe* p = g_probe;
    if (!p || p->probesOff.load())
        return;
    std::vector<uint8_t> frame;
    {
        // The sample splash's top band at an eighth of the height, its second band at three eighths: a 4:3 screen
        // shows the whole picture.
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, OsGetDefaultFramebuffer());
        uint8_t top[4] = {}, second[4] = {};
        glReadPixels(kWidth / 2, kHeight - 1 - kHeight / 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
        glReadPixels(kWidth / 2, kHeight - 1 - kHeight * 3 / 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, second);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
        auto is = [](const uint8_t* got, const uint8_t* want) {
            return std::abs(got[0] - want[0]) + std::abs(got[1] - want[1]) + std::abs(got[2] - want[2]) <= 12;
        };
        if (is(top, testkit::kSampleSplashBands[0]) && is(second, testkit::kSampleSplashBands[1]))
            p->splashFrames++;
    }
    if (p->capture.load()) {
        // What the swap shows: the screen's framebuffer, whatever the renderer left bound.
        frame = ReadShownFrame(kWidth, kHeight);
    }
    std::lock_guard<std::mutex> hold(p->lock);
    p->presents++;
    if (p->captureMenu.exchange(false))
        p->menuPixels = ReadShownFrame(kWidth, kHeight);
    if (p->captureMap.exchange(false)) {
        p->mapPixels = ReadShownFrame(kWidth, kHeight);
        p->mapCaptured = true;
    }
    if (!frame.empty()) {
        p->pixels.push_back(std::move(frame));
        if (p->pixels.size() > FrameProbe::kKeptFrames)
            p->pixels.pop_front();
    }
}

// The screen rectangle of a box around each ped, the player's too (1.2 m wide, 2.4 m high about its position), each
// traffic car (6 m wide and long) and each pickup's object (1 m about its position), in front of the camera; peds
// walk and animate, the traffic drives and pickups spin, so the still-picture check leaves these pixels out.
std::vector<std::array<float, 4>> PedScreenRects(const CameraView& view)
{
    std::vector<std::array<float, 4>> rects;
    const CEntityPool* pool = CEntityPools::ms_pedPool;
    const CEntityPool* cars = CEntityPools::ms_vehiclePool;
    if (!view.valid || !pool || !cars)
        return rects;
    const SgMatrix& c = view.world;
    auto addBox = [&](const CVec3& at, double half, double halfHeight) {
        std::array<float, 4> r = {1e9f, 1e9f, -1e9f, -1e9f};
        for (int corner = 0; corner < 8; corner++) {
            const double dx = at.x + (corner & 1 ? half : -half) - c.pos.x;
            const double dy = at.y + (corner & 2 ? half : -half) - c.pos.y;
            const double dz = at.z + (corner & 4 ? halfHeight : -halfHeight) - c.pos.z;
            const double depth = dx * c.at.x + dy * c.at.y + dz * c.at.z;
            if (depth <= 0.5)
                return;
            const double side = -(dx * c.right.x + dy * c.right.y + dz * c.right.z) / depth;
            const double lift = (dx * c.up.x + dy * c.up.y + dz * c.up.z) / depth;
            const float x = static_cast<float>(((side + view.offset.x) / view.window.x + 1.0) * 0.5 * kWidth);
            const float y = static_cast<float>((1.0 - (lift + view.offset.y) / view.window.y) * 0.5 * kHeight);
            r = {std::min(r[0], x), std::min(r[1], y), std::max(r[2], x), std::max(r[3], y)};
        }
        rects.push_back(r);
    };
    for (int32_t i = 0; i < pool->m_count + cars->m_count; i++) {
        const bool isPed = i < pool->m_count;
        const int32_t slot = isPed ? i : i - pool->m_count;
        if (!(isPed ? pool : cars)->IsInUse(slot))
            continue;
        if (!isPed && static_cast<const CVehicleEntity*>(cars->Slot(slot))->creationSource != 1)
            continue;
        const CWorldEntity* entity = static_cast<const CWorldEntity*>((isPed ? pool : cars)->Slot(slot));
        addBox(entity->GetPosition(), isPed ? 0.6 : 3.0, 1.2);
    }
    for (const CPickup& pickup : CPickupManager::ms_pickups)
        if (pickup.kind != 0 && pickup.object)
            addBox(pickup.GetPosition(), 0.5, 0.5);
    return rects;
}

FrameProbe::WorldState CurrentWorldState()
{
    FrameProbe::WorldState w;
    if (const CPedEntity* player = CPlayerRecord::ms_players[0].ped) {
        w.playerHandle = CEntityPools::PedHandle(player);
        w.playerPosition = player->GetPosition();
    }
    w.hours = CTimeOfDay::hours;
    w.minutes = CTimeOfDay::minutes;
    w.oldWeather = CWeatherSystem::oldWeatherType;
    w.newWeather = CWeatherSystem::newWeatherType;
    w.camera = CGameCamera::cameraMatrix.position;
    return w;
}

int32_t FrameRecorder(int32_t code, void* argument)
{
    // The first frame after the load: the world as the load left it, before the frame or the forced hour moves it.
    if (code == 26 && g_probe && g_probe->reloadPending) {
        std::lock_guard<std::mutex> hold(g_probe->lock);
        g_probe->loaded = CurrentWorldState();
        g_probe->reloadPending = false;
        g_probe->reloadDone = true;
    }
    if (code == 26 && g_probe && g_probe->reloadRequest.exchange(false)) {
        if (CPedEntity* player = CPlayerRecord::ms_players[0].ped)
            player->SetPosition(player->GetPosition() + CVec3(6.0f, -4.0f, 0.0f));
        std::lock_guard<std::mutex> hold(g_probe->lock);
        g_probe->movedPosition = CurrentWorldState().playerPosition;
        g_probe->reloadAsked = LoadSaveSlot(8);
        g_probe->reloadPending = g_probe->reloadAsked;
    }
    if (code == 26 && g_probe && g_probe->resaveRequest.exchange(false)) {
        const int32_t answer = CGameFlow::AutoSave(2, nullptr);
        std::lock_guard<std::mutex> hold(g_probe->lock);
        g_probe->resaveAnswer = answer;
        g_probe->resaveDone = true;
    }
    if (code == 26 && g_probe) {
        // Setting the clock on every frame would wind its seconds back whenever a frame is shorter than the one
        // before, which the weather takes for a new hour: it would move on to its next type.
        const int32_t hour = g_probe->forceHour.load();
        if (hour >= 0 && CTimeOfDay::hours != hour)
            CTimeOfDay::SetTime(hour, 0, 0);
        CFrontEndOptions::showFps = g_probe->fpsMeter.load() ? 1 : 0;
        if (g_probe->escapeDown) {
            OsKeyboardHardwareKey(OsKeyIdForScancode(SDL_SCANCODE_ESCAPE), 0, 27);
            g_probe->escapeDown = false;
            g_probe->escapePresses--;
        } else if (g_probe->escapePresses.load() > 0) {
            OsKeyboardHardwareKey(OsKeyIdForScancode(SDL_SCANCODE_ESCAPE), 1, 27);
            g_probe->escapeDown = true;
        }
        if (g_probe->showMap.load() && MenuManager::IsOpen() && !MenuManager::pending) {
            std::lock_guard<std::mutex> hold(g_probe->lock);
            if (!g_probe->mapCaptured) {
                MenuManager::mapVisible = 1;
                g_probe->mapFullFrames = MenuManager::mapFade >= 1.0f ? g_probe->mapFullFrames + 1 : 0;
                if (g_probe->mapFullFrames == 3) {
                    FrameProbe::MapView& v = g_probe->mapView;
                    v.scale = MenuManager::mapScale;
                    v.centre[0] = MenuManager::mapCentre[0];
                    v.centre[1] = MenuManager::mapCentre[1];
                    if (const CPedEntity* player = CPlayerRecord::ms_players[0].ped)
                        v.player = player->GetPosition();
                    std::copy(std::begin(CZoneMap::visited), std::end(CZoneMap::visited), v.visited);
                    g_probe->captureMap = true;
                }
            } else if (!g_probe->mapDismissed) {
                MenuManager::mapVisible = 0;
                g_probe->mapDismissed = true;
            } else {
                g_probe->framesAfterMap++;
            }
        }
        if (g_probe->menuOpen.load())
            MenuManager::count = 1;
        else if (g_probe->menuClosing.exchange(false))
            MenuManager::count = 0;
        if (g_probe->briefRequest.exchange(false)) {
            CScreenMessages::QueueBrief(testkit::kSampleTextKey, CTextTable::Lookup(testkit::kSampleTextKey),
                                        kBriefMs, 0, false);
            std::lock_guard<std::mutex> hold(g_probe->lock);
            g_probe->briefQueued = true;
            g_probe->briefQueuedAt = g_probe->frames;
        }
        if (g_probe->saveRequest.exchange(false)) {
            const FrameProbe::WorldState before = CurrentWorldState();
            const int32_t answer = CGameFlow::AutoSave(2, nullptr);
            const bool checked = CSaveGame::CheckSlot(8, false);
            const auto wide = [](const uint16_t* t) {
                std::u16string out;
                for (; *t; ++t)
                    out.push_back(static_cast<char16_t>(*t));
                return out;
            };
            std::lock_guard<std::mutex> hold(g_probe->lock);
            g_probe->saveAnswer = answer;
            g_probe->saved = before;
            g_probe->saveChecked = checked;
            g_probe->saveStatus = CSaveGame::slotStatus[8];
            g_probe->saveTitle = wide(CSaveGame::slotTitle[8]);
            g_probe->beginTitle = wide(CTextTable::Lookup("ITBEG"));
            g_probe->saveDone = true;
        }
    }
    const int32_t answer = RelayAppEvent(code, argument);
    if (code == 27 && g_probe) {
        const auto* menu = dynamic_cast<const MainMenuScreen*>(MenuManager::Top());
        std::lock_guard<std::mutex> hold(g_probe->lock);
        if (menu && !MenuManager::pending && menu->alpha >= 1.0f) {
            g_probe->startMenuFrames++;
            g_probe->startMenuOnPlay = menu->selected < menu->itemCount &&
                                       std::string(menu->items[menu->selected].titleKey) == "FEP_STG";
        }
        g_probe->menuTouchState = MenuManager::touchState[MenuManager::activeTouch];
        g_probe->menuTapX = MenuCanvas::PixelX(320.0f);
        g_probe->menuTapY = MenuCanvas::PixelY(400.0f);
    }
    if (code == 26 && g_probe && !g_probe->probesOff.load()) {
        CameraView view;
        if (SgCamera* camera = CGameCamera::sceneCamera; camera && SgCameraGetFrame(camera)) {
            view.world = *SgFrameGetWorldMatrix(SgCameraGetFrame(camera));
            view.window = camera->viewWindow;
            view.offset = camera->viewOffset;
            view.nearClip = SgCameraGetNearClip(camera);
            view.valid = true;
        }
        std::lock_guard<std::mutex> hold(g_probe->lock);
        if (g_probe->menuWatch.load())
            g_probe->pauseFrames.push_back({MenuManager::IsOpen(), CFrameClock::gameTimeMs, GlGetPresentSkip()});
        if (!g_probe->content.seen && CGameFlow::state == CGameFlow::kRunning)
            g_probe->content = LookAtContent();
        if (CGameFlow::state == CGameFlow::kRunning) {
            if (g_probe->frames > 0 && CGameCamera::cutThisFrame)
                g_probe->cutsAfterFirst++;
            g_probe->fadeState = CGameCamera::GetFadeState();
            g_probe->fov = currentFieldOfView;
            g_probe->lodDistanceScale = CGameCamera::lodDistanceScale;
            g_probe->lodScale = CGameCamera::lodScale;
            g_probe->splashSlot = CTextureDictPool::FindSlot("loadscs");
            g_probe->musicVolume = CAudioDevice::musicVolume;
            if (const CPedEntity* player = CPlayerRecord::ms_players[0].ped) {
                g_probe->playerPosition = player->GetPosition();
                g_probe->playerMade = player->GetClump() != nullptr;
            }
            static const uint16_t carVar = testkit::SampleMainScript().carVar;
            if (const CVehicleEntity* car = CEntityPools::VehicleFromHandle(CScriptEngine::ReadGlobalInt(carVar))) {
                g_probe->carMade = true;
                g_probe->carPosition = car->GetPosition();
            }
            ProbeParkedCar(*g_probe);
            // The first tower stands at the origin unturned: its lamp's world place is its model-space place.
            for (const CCorona& c : CCoronaRegistry::coronas) {
                const CVec3 lamp(testkit::kSampleLampAt[0], testkit::kSampleLampAt[1], testkit::kSampleLampAt[2]);
                if (c.id == 0 || (c.position - lamp).Length() > 0.01f)
                    continue;
                g_probe->lampCorona = true;
                g_probe->lampTextured = c.texture != nullptr;
                g_probe->lampColour[0] = c.red;
                g_probe->lampColour[1] = c.green;
                g_probe->lampColour[2] = c.blue;
                g_probe->lampBrightness = CEnvironmentCycle::current.spriteBrightness / 10.0f;
            }
            {
                const float* w = testkit::kSampleWater;
                float height = 0.0f;
                g_probe->pondFound = CWaterSurface::SampleHeight((w[0] + w[2]) * 0.5f, (w[1] + w[3]) * 0.5f,
                                                                 w[4] + 1.5f, &height);
                for (int32_t k = 0; k < 3; k++)
                    g_probe->waterColour[k] = CWaterSurface::waterColour[k];
            }
            g_probe->coreBanks = std::max(g_probe->coreBanks, CoreBanksLoaded());
            if (g_probe->coreBanksFrame < 0 && g_probe->coreBanks == 12)
                g_probe->coreBanksFrame = g_probe->runningFrames;
            if (g_probe->ambienceFrame < 0 && FrontEndAmbiencePlays())
                g_probe->ambienceFrame = g_probe->runningFrames;
            if (g_probe->windFrame < 0 && WindLoopsPlay())
                g_probe->windFrame = g_probe->runningFrames;
            g_probe->streamTrack = CAudioDevice::GetPlayingTrackId();
            g_probe->streamState = CAudioDevice::GetStreamState();
            g_probe->ambientState = CAmbientTrackPlayer::state;
            g_probe->ambientVolume = CAmbientTrackPlayer::volume;
            if (g_probe->zoneHitFrame < 0 && CSoundZones::boxHitCount > 0)
                g_probe->zoneHitFrame = g_probe->runningFrames;
            if (g_probe->zoneTrackStartFrame < 0 && CAmbientTrackPlayer::track == testkit::kSampleAmbientTrack)
                g_probe->zoneTrackStartFrame = g_probe->runningFrames;
            if (g_probe->zoneTrackFrame < 0 && g_probe->streamTrack == testkit::kSampleAmbientTrack &&
                g_probe->streamState >= 0 && g_probe->ambientState == 3 && g_probe->ambientVolume == -6.0f)
                g_probe->zoneTrackFrame = g_probe->runningFrames;
            static const uint16_t fireVar = testkit::SampleMainScript().fireVar;
            g_probe->fireIndex = CScriptEngine::HandleToIndex(CScriptEngine::ReadGlobalInt(fireVar), 5);
            g_probe->fireOut = g_probe->fireIndex >= 0 && CFireRegistry::IsScriptFireOut(g_probe->fireIndex);
            g_probe->firePosition = CFireRegistry::GetFire(g_probe->fireIndex);
            g_probe->scriptedFires = 0;
            g_probe->scriptedFirePositions.clear();
            for (const CFireInstance& f : CFireRegistry::fires)
                if (f.IsActive() && f.IsScripted()) {
                    g_probe->scriptedFires++;
                    g_probe->scriptedFirePositions.push_back(f.position);
                }
            static const uint16_t pickupVar = testkit::SampleMainScript().pickupVar;
            const int32_t pickupSlot = CPickupManager::ResolveHandle(CScriptEngine::ReadGlobalInt(pickupVar));
            g_probe->pickupsAtSpot = 0;
            g_probe->pickupNamed = false;
            for (int32_t k = 0; k < CPickupManager::kCount; k++) {
                const CPickup& p = CPickupManager::ms_pickups[k];
                if (p.kind == 2 && p.position[0] == int16_t(testkit::kSamplePickup[0] * 8) &&
                    p.position[1] == int16_t(testkit::kSamplePickup[1] * 8) &&
                    p.position[2] == int16_t(testkit::kSamplePickup[2] * 8)) {
                    g_probe->pickupsAtSpot++;
                    g_probe->pickupNamed = g_probe->pickupNamed || k == pickupSlot;
                }
            }
            g_probe->preCreated = 0;
            for (int32_t k = 0; k < CFxSystem::FX_PRECREATED_COUNT; k++)
                g_probe->preCreated += CFxSystem::PreCreated(k) ? 1 : 0;
            if (g_probe->fireIndex >= 0)
                if (const CFxEffectInstance* fx = CFireRegistry::fires[g_probe->fireIndex].effect) {
                    g_probe->fireEffect = true;
                    g_probe->fireTextured = fx->blueprint && fx->blueprint->primitiveCount > 0 &&
                                            fx->blueprint->emitters[0]->textures[0] != nullptr;
                    const std::vector<const CFxParticle*> flames = testkit::FxTestEffects::ParticlesOf(fx);
                    g_probe->fireParticles = std::max(g_probe->fireParticles, flames.size());
                    const CVec3 centre = CFireRegistry::fires[g_probe->fireIndex].position;
                    for (const CFxParticle* flame : flames)
                        if (!flame->local)
                            g_probe->flameReach =
                                std::max(g_probe->flameReach, std::hypot(flame->position.x - centre.x,
                                                                         flame->position.y - centre.y));
                }
            g_probe->runningFrames++;
            static const uint16_t frameVar = testkit::SampleMainScript().frameVar;
            g_probe->scriptFrameCount = CScriptEngine::ReadGlobalInt(frameVar);
            {
                float x = testkit::kSampleScriptRect[0], y = testkit::kSampleScriptRect[1];
                float hw = testkit::kSampleScriptRect[2] / 2.0f, hh = testkit::kSampleScriptRect[3] / 2.0f;
                CScriptEngine::TransformRect43(&x, &y, &hw, &hh);
                g_probe->scriptRect[0] = x - hw;
                g_probe->scriptRect[1] = y - hh;
                g_probe->scriptRect[2] = x + hw;
                g_probe->scriptRect[3] = y + hh;
            }
            g_probe->clockHours = CTimeOfDay::hours;
            g_probe->clockMinutes = CTimeOfDay::minutes;
            g_probe->weatherTypes[0] = CWeatherSystem::oldWeatherType;
            g_probe->weatherTypes[1] = CWeatherSystem::newWeatherType;
            g_probe->viewMode = CGameCamera::ActiveView().mode;
            g_probe->viewFollowsPlayer = CGameCamera::ActiveView().targetEntity == CPlayerRecord::ms_players[0].ped &&
                                         CPlayerRecord::ms_players[0].ped;
            g_probe->lookTouched = CTouchControls::IsWidgetTouched(175, nullptr, 1);
            if (const CTouchWidget* radar = CTouchControls::GetWidget(CRadarMap::kRadarWidget)) {
                g_probe->radarExists = true;
                g_probe->radarRect = radar->screenRect;
            }
            if (const CTouchWidget* attack = CTouchControls::GetWidget(1)) {
                g_probe->attackExists = true;
                g_probe->attackRect = attack->screenRect;
                g_probe->attackPicture = attack->sprite.texture ? attack->sprite.texture->name : "";
            }
            const CTouchWidget* look = CTouchControls::GetWidget(175);
            g_probe->lookExists = look != nullptr;
            if (look)
                g_probe->lookRect = look->screenRect;
            g_probe->widgetCount = 0;
            for (const CTouchWidget* w : CTouchControls::widgets)
                g_probe->widgetCount += w ? 1 : 0;
        }
        g_probe->briefCurrent = CScreenMessages::briefs[0].text != nullptr;
        if (g_probe->briefQueued && !g_probe->briefCurrent && g_probe->briefGoneAt == 0)
            g_probe->briefGoneAt = g_probe->frames;
        g_probe->frames++;
        g_probe->view = view;
        g_probe->pedRects.push_back(PedScreenRects(view));
        if (g_probe->pedRects.size() > 2 * FrameProbe::kKeptFrames)
            g_probe->pedRects.pop_front();
        g_probe->flowState = CGameFlow::state;
    }
    return answer;
}

std::vector<uint32_t> g_codes;
void LifecycleSink(uint32_t code, const void*)
{
    g_codes.push_back(code);
    EngineHandlePlatformEvent(code);
}

struct Rgb {
    int r, g, b;
};
Rgb PixelAt(const std::vector<uint8_t>& pixels, float fx, float fyFromTop)
{
    const int x = std::clamp(static_cast<int>(fx * kWidth), 0, kWidth - 1);
    const int y = std::clamp(kHeight - 1 - static_cast<int>(fyFromTop * kHeight), 0, kHeight - 1);
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
    return {p[0], p[1], p[2]};
}
int Distance(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Marks the pixels (rows bottom first) of the peds' boxes, with a margin, over the frames given.
void MaskPeds(const std::deque<std::vector<std::array<float, 4>>>& frames, std::vector<uint8_t>& mask)
{
    constexpr float kPedMargin = 3.0f;
    for (const std::vector<std::array<float, 4>>& frame : frames)
        for (const std::array<float, 4>& r : frame) {
            const int x0 = std::max(0, static_cast<int>(r[0] - kPedMargin));
            const int x1 = std::min(kWidth, static_cast<int>(r[2] + kPedMargin) + 1);
            const int y0 = std::max(0, static_cast<int>(r[1] - kPedMargin));
            const int y1 = std::min(kHeight, static_cast<int>(r[3] + kPedMargin) + 1);
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++)
                    mask[static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)] = 1;
        }
}

// The radar's square, when the layout has one.
void MaskRadar(const FrameProbe& probe, std::vector<uint8_t>& mask)
{
    if (!probe.radarExists)
        return;
    const CWidgetRect& r = probe.radarRect;
    std::deque<std::vector<std::array<float, 4>>> square{{{std::min(r.left, r.right), std::min(r.top, r.bottom),
                                                           std::max(r.left, r.right), std::max(r.top, r.bottom)}}};
    MaskPeds(square, mask);
}

// The blocks' plain orange walls.
bool IsBlockOrange(const Rgb& c) { return c.r > 170 && c.g > 70 && c.g < 150 && c.b < 70; }

struct Point {
    float x, y;   // pixels, y from the top
};

// A world point on the screen (pixels, y from the top); false behind the camera.
bool ScreenPoint(double wx, double wy, double wz, const CameraView& view, Point* out)
{
    const SgMatrix& c = view.world;
    const double dx = wx - c.pos.x, dy = wy - c.pos.y, dz = wz - c.pos.z;
    const double depth = dx * c.at.x + dy * c.at.y + dz * c.at.z;
    if (depth <= 0.5)
        return false;
    const double side = -(dx * c.right.x + dy * c.right.y + dz * c.right.z) / depth;
    const double lift = (dx * c.up.x + dy * c.up.y + dz * c.up.z) / depth;
    const double nx = (side + view.offset.x) / view.window.x, ny = (lift + view.offset.y) / view.window.y;
    *out = {static_cast<float>((nx + 1.0) * 0.5 * kWidth), static_cast<float>((1.0 - ny) * 0.5 * kHeight)};
    return true;
}

// The screen outline of a sample instance's box: its eight corners placed as the sample world places them (tilt about
// the model's x axis, then the heading about z), projected through the camera, and their convex hull
// (counter-clockwise on screen, y down). Empty when a corner is behind the camera.
std::vector<Point> ScreenOutline(const testkit::SampleInstance& in, const CameraView& view)
{
    const testkit::SampleModel& m = testkit::SampleWorldModels()[static_cast<size_t>(in.model)];
    const double h = in.headingDegrees * M_PI / 180.0, t = in.tiltDegrees * M_PI / 180.0;
    std::vector<Point> points;
    for (int corner = 0; corner < 8; corner++) {
        const double x = corner & 1 ? m.halfX : -m.halfX, y = corner & 2 ? m.halfY : -m.halfY;
        const double z = corner & 4 ? m.height : 0.0;
        const double ty = y * std::cos(t) - z * std::sin(t), tz = y * std::sin(t) + z * std::cos(t);
        const double wx = in.x + x * std::cos(h) - ty * std::sin(h), wy = in.y + x * std::sin(h) + ty * std::cos(h);
        const double wz = in.z + tz;
        const SgMatrix& c = view.world;
        const double dx = wx - c.pos.x, dy = wy - c.pos.y, dz = wz - c.pos.z;
        const double depth = dx * c.at.x + dy * c.at.y + dz * c.at.z;
        if (depth <= 0.5)
            return {};
        const double side = -(dx * c.right.x + dy * c.right.y + dz * c.right.z) / depth;
        const double lift = (dx * c.up.x + dy * c.up.y + dz * c.up.z) / depth;
        const double nx = (side + view.offset.x) / view.window.x, ny = (lift + view.offset.y) / view.window.y;
        points.push_back({static_cast<float>((nx + 1.0) * 0.5 * kWidth), static_cast<float>((1.0 - ny) * 0.5 * kHeight)});
    }
    // Gift wrapping over eight points.
    std::vector<Point> hull;
    size_t start = 0;
    for (size_t i = 1; i < points.size(); i++)
        if (points[i].x < points[start].x)
            start = i;
    size_t current = start;
    do {
        hull.push_back(points[current]);
        size_t next = (current + 1) % points.size();
        for (size_t i = 0; i < points.size(); i++) {
            const Point& a = points[current];
            const float cross = (points[next].x - a.x) * (points[i].y - a.y) - (points[next].y - a.y) * (points[i].x - a.x);
            if (cross < 0.0f)
                next = i;
        }
        current = next;
    } while (current != start && hull.size() <= points.size());
    return hull;
}

// Signed distance of a point into a convex outline: positive inside, the distance to the nearest edge line.
float DepthInside(const std::vector<Point>& hull, const Point& p)
{
    float depth = 1e9f;
    for (size_t i = 0; i < hull.size(); i++) {
        const Point& a = hull[i];
        const Point& b = hull[(i + 1) % hull.size()];
        const float ex = b.x - a.x, ey = b.y - a.y, length = std::sqrt(ex * ex + ey * ey);
        if (length < 1e-6f)
            continue;
        depth = std::min(depth, (ex * (p.y - a.y) - ey * (p.x - a.x)) / length);
    }
    return depth;
}

// The placement file's garage line made a storage garage found by its name, holding its centre.
void ExpectSampleGaragePlaced(const PlacementsSeen& seen)
{
    ASSERT_TRUE(seen.garageFound);
    EXPECT_TRUE(seen.garageHoldsCentre);
}

// The placement file's jump line made the one stunt jump, with its boxes, camera position and reward.
void ExpectSampleJumpPlaced(const PlacementsSeen& seen)
{
    ASSERT_EQ(seen.jumpCount, 1);
    ASSERT_TRUE(seen.jumpFound);
    const CStuntJump& jump = seen.jump;
    const CVec3* points[5] = {&jump.takeOffMin, &jump.takeOffMax, &jump.landingMin, &jump.landingMax, &jump.camera};
    for (int32_t k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(points[k]->x, testkit::kSampleJump[k * 3]) << k;
        EXPECT_FLOAT_EQ(points[k]->y, testkit::kSampleJump[k * 3 + 1]) << k;
        EXPECT_FLOAT_EQ(points[k]->z, testkit::kSampleJump[k * 3 + 2]) << k;
    }
    EXPECT_EQ(jump.reward, testkit::kSampleJumpReward);
    EXPECT_EQ(jump.found, 0);
    EXPECT_EQ(jump.completed, 0);
}

// The sizes of a save file's blocks 0 to 27: the bytes from each "BLOCK" marker to the next (the last block, which
// the remembered briefs and the padding follow, is left out).
std::vector<size_t> BlockSizes(const std::vector<uint8_t>& file)
{
    static constexpr char kMarker[5] = {'B', 'L', 'O', 'C', 'K'};
    std::vector<size_t> starts;
    for (size_t at = 0; at + sizeof kMarker <= file.size(); ++at)
        if (std::memcmp(file.data() + at, kMarker, sizeof kMarker) == 0)
            starts.push_back(at);
    std::vector<size_t> sizes;
    for (size_t i = 0; i + 1 < starts.size(); ++i)
        sizes.push_back(starts[i + 1] - starts[i]);
    return sizes;
}

// The placement file's entry-exit pair made two linked markers; the nearest to the outside door's point is that door.
void ExpectSampleDoorsPlaced(const PlacementsSeen& seen)
{
    const float* outside = testkit::kSampleDoorOutside;
    ASSERT_TRUE(seen.doorFound);
    EXPECT_FLOAT_EQ(seen.doorCentre.x, outside[0]);
    EXPECT_FLOAT_EQ(seen.doorCentre.y, outside[1]);
    EXPECT_EQ(seen.doorArea, 0);
    ASSERT_TRUE(seen.doorLinked);
    EXPECT_TRUE(seen.linkLinksBack);
    EXPECT_EQ(seen.linkArea, testkit::kSampleInteriorArea);
    EXPECT_FLOAT_EQ(seen.linkCentreZ, testkit::kSampleDoorInside[2] + 1.0f);
}

// The start-up read the sample's shop data: every price line and the clothes' effects.
void ExpectSampleShopsLoaded(const PlacementsSeen& seen)
{
    EXPECT_EQ(seen.priceCount, testkit::SampleShoppingPriceCount(testkit::SampleShopping()));
    ASSERT_TRUE(seen.vestFound);
    EXPECT_EQ(seen.vestEffect, 2);
    EXPECT_EQ(seen.vestAmount, 1);
    EXPECT_TRUE(seen.armourFound) << "the armour line";
}

// The whole product in one process: platform start-up, engine start, the game-flow states into the running game on
// a freshly written sample world, a run of frames, and the quit. "MainThread" starts once per process, so this
// file holds one test.
TEST(BootTest, BootsTheSampleWorldRunsFramesAndShutsDownCleanly)
{
    testkit::UseHeadlessDevices();
    testkit::TempFolders folders;
    std::string error;
    ASSERT_TRUE(testkit::WriteSampleWorld(folders.DataFolder(), testkit::kSampleSeed, &error)) << error;
    // The tests' main script, which draws a rectangle to be looked for in the frame.
    ASSERT_TRUE(testkit::WriteSampleMainScript(folders.DataFolder(), true));
    folders.Install();
    OsBundleIndexReset();
    // A settings file from an earlier run: the rows the start would choose on this machine, the music at 32.
    {
        CMobileSettings::Init();
        std::vector<int32_t> rows;
        for (const CMobileSettingRow& row : CMobileSettings::rows)
            rows.push_back(row.defaultValue);
        if (OsDevicePerformanceTier() <= 1) {   // the host's drivers offer neither of the other low-detail cases
            rows[CMobileSettings::kVisualQuality] = rows[CMobileSettings::kShadows] = 0;
            rows[CMobileSettings::kCarReflections] = 1;
        }
        rows[static_cast<size_t>(CMobileSettings::FindRow("FEA_MUS"))] = 32;
        std::vector<uint8_t> file(19 + 4 * rows.size());
        const int32_t head[1] = {8};
        const float sensitivity = 0.0025f;
        const int32_t quality = 2, count = static_cast<int32_t>(rows.size());
        std::memcpy(file.data(), head, 4);
        std::memcpy(file.data() + 4, &sensitivity, 4);
        std::memcpy(file.data() + 11, &quality, 4);
        std::memcpy(file.data() + 15, &count, 4);
        std::memcpy(file.data() + 19, rows.data(), 4 * rows.size());
        folders.WriteUser("vrx_qz.set", file);
    }

    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    OsThreadLocalInit();
    OsTimeInit();
    OsInputReset();
    OsAppDelegateReset();
    g_codes.clear();

    OsEngineEntry engine;
    engine.startupHook = AppStartupHook;
    engine.startFirstFrame = EngineStartFirstFrame;
    engine.ensureMainThread = EnsureMainThread;
    OsSetEngineEntry(engine);
    OsSetPlatformEventSink(LifecycleSink);

    // At this screen size the player panel stands over the leaning block: with the HUD display option off it draws
    // no content, and the picture checks see the world.
    CFrontEndOptions::showHud = 0;
    FrameProbe probe;
    g_probe = &probe;
    OsSetOverlayHook(ProbeOverlay);
    CGameFlow::eventRelay = FrameRecorder;
    testing::internal::CaptureStderr();

    bool reachedRunning = false, startMenuOnPlay = false;
    std::vector<uint8_t> menuPixels;
    size_t framesAtRunning = 0, framesAtMidnight = 0, framesAtMeter = 0, framesAtMenu = 0;
    bool lookTouchedOnDown = false, lookReleasedOnUp = false;
    int32_t dayRunningFrames = 0, dayScriptFrames = -1, dayHours = -1, dayMinutes = -1;
    int32_t framesToTouch = 0, framesToTouchDown = 0, framesToTouchUp = 0;
    // Ten seconds of frames by day, from the 13:00 the main script sets: what drifts from frame to frame has time to
    // show; then a few at midnight, a few more at midnight with the frame-rate meter's text on, a few while a queued
    // brief shows, a few after it went, and a few with a menu open over the world.
    constexpr size_t kFramesToRun = 300;
    constexpr size_t kNightFrames = 20;
    constexpr size_t kMeterFrames = 8;
    constexpr size_t kBriefFrames = FrameProbe::kKeptFrames + 2;
    constexpr size_t kAfterBriefFrames = 8;
    constexpr size_t kMenuFrames = 8;
    constexpr size_t kPausedFrames = 8;
    constexpr size_t kAfterPauseFrames = 8;
    std::deque<std::vector<uint8_t>> dayFrames, midnightFrames, meterFrames, briefFrames, afterBriefFrames;
    std::array<int32_t, 2> midnightWeather{-1, -1}, meterWeather{-1, -1};
    std::deque<std::vector<std::array<float, 4>>> dayPedRects, midnightPedRects, meterPedRects, briefPedRects,
        afterBriefPedRects;
    bool briefCaptured = false, briefShownAtCapture = false;
    std::vector<uint8_t> savedFile, resavedFile;
    std::string startLog;
    {
        IOSViewController vc;
        ASSERT_TRUE(vc.awakeFromNib(kWidth, kHeight));
        testkit::KeepGLDriverLoaded();
        vc.viewWillAppear();
        IOSAppDelegate app(&vc);
        ASSERT_TRUE(app.didFinishLaunching());

        // Refreshes until the game runs, then until enough frames have been presented. The deadlines only stop a
        // hang: they are generous for a loaded machine and the sanitizers.
        // The start menu comes first: once it has faded in, one of its frames is kept, then a finger taps its centre
        // item (menu x 320, y 400 through the canvas mapping), lifted as soon as the menu saw it go down.
        const Clock::time_point bootDeadline = Clock::now() + std::chrono::seconds(60);
        SDL_Event tap{};
        tap.tfinger.pressure = 1.0f;
        bool menuCaptureAsked = false, tapDown = false, tapUp = false;
        int32_t menuFramesAtTap = 0;
        while (Clock::now() < bootDeadline && !vc.processEndRequested()) {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                if (vc.view())
                    vc.view()->handleTouchEvent(e);
            vc.drawFrame();
            {
                std::lock_guard<std::mutex> hold(probe.lock);
                reachedRunning = probe.flowState == CGameFlow::kRunning;
                if (!menuCaptureAsked && probe.startMenuFrames >= 4) {
                    probe.captureMenu = true;
                    menuCaptureAsked = true;
                    startMenuOnPlay = probe.startMenuOnPlay;
                }
                // A press held too long on a slow machine is no tap: while the menu stays up, the finger taps again.
                if (tapUp && probe.startMenuFrames > menuFramesAtTap + 15)
                    tapDown = tapUp = false;
                if (!tapDown && !probe.menuPixels.empty()) {
                    tap.tfinger.x = probe.menuTapX / static_cast<float>(kWidth);
                    tap.tfinger.y = probe.menuTapY / static_cast<float>(kHeight);
                    tap.type = SDL_FINGERDOWN;
                    SDL_PushEvent(&tap);
                    tapDown = true;
                } else if (tapDown && !tapUp && (probe.menuTouchState == 2 || probe.menuTouchState == 3)) {
                    tap.type = SDL_FINGERUP;
                    SDL_PushEvent(&tap);
                    tapUp = true;
                    menuFramesAtTap = probe.startMenuFrames;
                }
                menuPixels = probe.menuPixels;
            }
            if (reachedRunning)
                break;
            OsSleepMicroseconds(1000);
        }
        if (reachedRunning) {
            {
                std::lock_guard<std::mutex> hold(probe.lock);
                framesAtRunning = probe.frames;
            }
            // The day runs on the clock the main script set; then the test puts it at midnight.
            bool day = true;
            // About fifteen seconds of frames at the paced rate; the deadline is a hang guard.
            const Clock::time_point runDeadline = Clock::now() + std::chrono::seconds(120);
            for (;;) {
                size_t frames;
                bool faded;
                {
                    std::lock_guard<std::mutex> hold(probe.lock);
                    frames = probe.frames;
                    faded = probe.fadeState != 0;
                }
                // The read-back waits for the start's fade-in to end.
                if (faded && day) {
                    if (Clock::now() > runDeadline)
                        break;
                    vc.drawFrame();
                    OsSleepMicroseconds(1000);
                    continue;
                }
                if (frames + FrameProbe::kKeptFrames + 1 >= framesAtRunning + kFramesToRun)
                    probe.capture = true;
                // The day lasts until the kept frames are all captured ones, however late this loop saw the count.
                if (frames >= framesAtRunning + kFramesToRun && day) {
                    std::lock_guard<std::mutex> hold(probe.lock);
                    if (probe.pixels.size() == FrameProbe::kKeptFrames) {
                        dayFrames = probe.pixels;
                        dayPedRects = probe.pedRects;
                        framesAtMidnight = probe.frames;
                        dayRunningFrames = probe.runningFrames;
                        dayScriptFrames = probe.scriptFrameCount;
                        dayHours = probe.clockHours;
                        dayMinutes = probe.clockMinutes;
                        day = false;
                        probe.forceHour = 0;
                    }
                }
                // Midnight's, the meter's and the menu's frames are counted from their switches: this loop may see the
                // frames some at a time.
                if (probe.forceHour == 0 && frames >= framesAtMidnight + kNightFrames &&
                    midnightFrames.empty()) {
                    std::lock_guard<std::mutex> hold(probe.lock);
                    midnightFrames = probe.pixels;
                    midnightWeather = {probe.weatherTypes[0], probe.weatherTypes[1]};
                    midnightPedRects = probe.pedRects;
                    framesAtMeter = probe.frames;
                    probe.fpsMeter = true;
                }
                if (probe.fpsMeter && frames >= framesAtMeter + kMeterFrames && meterFrames.empty()) {
                    std::lock_guard<std::mutex> hold(probe.lock);
                    meterFrames = probe.pixels;
                    meterWeather = {probe.weatherTypes[0], probe.weatherTypes[1]};
                    meterPedRects = probe.pedRects;
                    // The meter's text may wrap onto the message line: it is off while the brief is looked at.
                    probe.fpsMeter = false;
                    probe.briefRequest = true;
                }
                // The brief's frames are counted from the frame that queued it, the frames after it from the one
                // that found it gone.
                {
                    std::lock_guard<std::mutex> hold(probe.lock);
                    if (probe.briefQueued && !briefCaptured && frames >= probe.briefQueuedAt + kBriefFrames) {
                        briefFrames = probe.pixels;
                        briefPedRects = probe.pedRects;
                        briefShownAtCapture = probe.briefCurrent;
                        briefCaptured = true;
                    }
                    if (briefCaptured && probe.briefGoneAt > 0 && frames >= probe.briefGoneAt + kAfterBriefFrames &&
                        !probe.menuOpen) {
                        afterBriefFrames = probe.pixels;
                        afterBriefPedRects = probe.pedRects;
                        framesAtMenu = probe.frames;
                        probe.fpsMeter = true;
                        probe.menuOpen = true;
                    }
                }
                if ((probe.menuOpen && frames >= framesAtMenu + kMenuFrames) || Clock::now() > runDeadline ||
                    vc.processEndRequested())
                    break;
                vc.drawFrame();
                OsSleepMicroseconds(1000);
            }
        }

        // A finger on the look region: touched on the next frame, and no longer once it lifts.
        if (reachedRunning) {
            auto runUntil = [&](bool touched) {
                const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);   // a hang guard
                while (Clock::now() < deadline) {
                    SDL_Event e;
                    while (SDL_PollEvent(&e))
                        if (vc.view())
                            vc.view()->handleTouchEvent(e);
                    size_t before;
                    {
                        std::lock_guard<std::mutex> hold(probe.lock);
                        before = probe.frames;
                    }
                    vc.drawFrame();
                    std::lock_guard<std::mutex> hold(probe.lock);
                    if (probe.frames > before) {
                        framesToTouch++;
                        if (probe.lookTouched == touched)
                            return true;
                    }
                    OsSleepMicroseconds(1000);
                }
                return false;
            };
            // The menu held open above is closed first, and the game runs a frame without it.
            probe.menuOpen = false;
            probe.menuClosing = true;
            runUntil(false);
            CWidgetRect rect;
            {
                std::lock_guard<std::mutex> hold(probe.lock);
                rect = probe.lookRect;
            }
            SDL_Event finger{};
            finger.type = SDL_FINGERDOWN;
            finger.tfinger.x = (rect.left + rect.right) * 0.5f / static_cast<float>(kWidth);
            finger.tfinger.y = (rect.top + rect.bottom) * 0.5f / static_cast<float>(kHeight);
            finger.tfinger.pressure = 1.0f;
            SDL_PushEvent(&finger);
            framesToTouch = 0;
            lookTouchedOnDown = runUntil(true);
            framesToTouchDown = framesToTouch;
            finger.type = SDL_FINGERUP;
            SDL_PushEvent(&finger);
            framesToTouch = 0;
            lookReleasedOnUp = runUntil(false);
            framesToTouchUp = framesToTouch;

            // An automatic save while the world runs; the deadline is a hang guard.
            probe.saveRequest = true;
            const Clock::time_point saveDeadline = Clock::now() + std::chrono::seconds(30);
            while (Clock::now() < saveDeadline) {
                {
                    std::lock_guard<std::mutex> hold(probe.lock);
                    if (probe.saveDone)
                        break;
                }
                vc.drawFrame();
                OsSleepMicroseconds(1000);
            }
            savedFile = testkit::ReadFile(folders.UserFolder() + "/VRXQZsf9.b");
        }

        // Escape opens the pause menu; after some frames a second Escape closes it, and the game runs on.
        if (reachedRunning) {
            probe.menuWatch = true;
            probe.showMap = true;
            probe.escapePresses = 1;
            bool closeAsked = false;
            const Clock::time_point pauseDeadline = Clock::now() + std::chrono::seconds(60);   // a hang guard
            while (Clock::now() < pauseDeadline) {
                {
                    std::lock_guard<std::mutex> hold(probe.lock);
                    size_t open = 0, afterClose = 0;
                    for (const FrameProbe::PauseFrame& f : probe.pauseFrames) {
                        open += f.open;
                        afterClose = f.open ? 0 : afterClose + (open > 0);
                    }
                    if (!closeAsked && open >= kPausedFrames && probe.framesAfterMap >= static_cast<int32_t>(kPausedFrames)) {
                        probe.escapePresses = 1;
                        closeAsked = true;
                    }
                    if (closeAsked && afterClose >= kAfterPauseFrames)
                        break;
                }
                vc.drawFrame();
                OsSleepMicroseconds(1000);
            }
            probe.menuWatch = false;
            probe.showMap = false;
        }

        // Last, the player walks off and slot 8 is loaded as the load page loads it, then saved again. The probes of
        // the running world above stop here: the load restarts the world.
        if (reachedRunning) {
            startLog = testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
            probe.probesOff = true;
            probe.reloadRequest = true;
            const auto runUntilSet = [&](bool FrameProbe::*flag) {
                const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);   // a hang guard
                while (Clock::now() < deadline) {
                    {
                        std::lock_guard<std::mutex> hold(probe.lock);
                        if (probe.*flag)
                            return;
                    }
                    vc.drawFrame();
                    OsSleepMicroseconds(1000);
                }
            };
            runUntilSet(&FrameProbe::reloadDone);
            probe.resaveRequest = true;
            runUntilSet(&FrameProbe::resaveDone);
            resavedFile = testkit::ReadFile(folders.UserFolder() + "/VRXQZsf9.b");
        }

        // Quit: the lifecycle code 0 reaches the engine, which shuts the game down and joins its threads.
        app.willTerminate();
        EXPECT_FALSE(vc.isAnimating());
    }
    OsSetOverlayHook(nullptr);
    CGameFlow::eventRelay = RelayAppEvent;
    g_probe = nullptr;
    CFrontEndOptions::showFps = 0;
    CFrontEndOptions::showHud = 1;
    MenuManager::count = 0;
    const std::string reloadLog = testing::internal::GetCapturedStderr();
    const std::string log = startLog.empty() ? reloadLog : startLog;
    OsSetPlatformEventSink(nullptr);
    OsSetEngineEntry(OsEngineEntry{});
    SDL_Quit();

    // The start menu showed its artwork strips in the upper part of the canvas and the play icon, selected, at the
    // carousel's centre; the tap on it started the new game (the user folder holds no save).
    ASSERT_EQ(menuPixels.size(), static_cast<size_t>(kWidth) * kHeight * 4) << "no frame of the start menu";
    EXPECT_TRUE(startMenuOnPlay);
    const auto canvas = [](float x, float y) {
        return std::array<float, 2>{MenuCanvas::PixelX(x) / kWidth, MenuCanvas::PixelY(y) / kHeight};
    };
    for (const std::array<float, 2>& at : {canvas(100.0f, 60.0f), canvas(300.0f, 150.0f), canvas(540.0f, 250.0f)}) {
        const Rgb c = PixelAt(menuPixels, at[0], at[1]);
        bool art = false;
        for (const uint8_t* hue : testkit::kSampleMenuArt) {
            // A picture darkens downwards by up to 40 %; its hue stays.
            const int top = std::max({hue[0], hue[1], hue[2]}), got = std::max({c.r, c.g, c.b});
            art = art || (got > top / 2 && std::abs(c.r * top - hue[0] * got) + std::abs(c.g * top - hue[1] * got) +
                                                    std::abs(c.b * top - hue[2] * got) <
                                                30 * top);
        }
        EXPECT_TRUE(art) << "no artwork at " << at[0] << "," << at[1] << ": " << c.r << " " << c.g << " " << c.b;
    }
    {
        const std::array<float, 2> centre = canvas(320.0f, 389.0f);
        const Rgb icon = PixelAt(menuPixels, centre[0], centre[1]);
        const Rgb play{testkit::kSampleMenuPlayIcon[0], testkit::kSampleMenuPlayIcon[1], testkit::kSampleMenuPlayIcon[2]};
        EXPECT_LE(Distance(icon, play), 24) << icon.r << " " << icon.g << " " << icon.b;
    }
    ASSERT_TRUE(reachedRunning) << "the game flow did not reach the running state; state " << CGameFlow::state;

    // Escape (platform key 0) opened the pause menu: game time stood still for the frames it stayed open. The second
    // Escape closed it: the closing frame and the next were not presented, and game time ran again.
    EXPECT_EQ(OsKeyIdForScancode(SDL_SCANCODE_ESCAPE), 0);
    {
        const std::vector<FrameProbe::PauseFrame>& pause = probe.pauseFrames;
        const auto opened = std::find_if(pause.begin(), pause.end(), [](const auto& f) { return f.open; });
        ASSERT_NE(opened, pause.end()) << "Escape did not open the pause menu";
        const auto closed = std::find_if(opened, pause.end(), [](const auto& f) { return !f.open; });
        ASSERT_NE(closed, pause.end()) << "the second Escape did not close the pause menu";
        EXPECT_GE(static_cast<size_t>(closed - opened), kPausedFrames);
        for (auto f = opened; f != closed; ++f)
            EXPECT_EQ(f->gameTimeMs, opened->gameTimeMs) << "game time moved with the menu open";
        EXPECT_EQ(closed->presentSkip, 1);
        ASSERT_GE(static_cast<size_t>(pause.end() - closed), kAfterPauseFrames);
        EXPECT_EQ((closed + 1)->presentSkip, 0);
        EXPECT_GT(pause.back().gameTimeMs, opened->gameTimeMs) << "game time stood still after the menu closed";
    }

    // The pause menu turned to its map page: centred on the player at scale 1100, the square the player stands in
    // visited. Over the sea tiles, points of visited squares show the sea at full brightness and those of the
    // unvisited squares around at 160 / 255 of it (points an eighth of a square from the edges, away from the
    // player's marker, above the bottom shade).
    {
        ASSERT_EQ(probe.mapPixels.size(), static_cast<size_t>(kWidth) * kHeight * 4) << "no frame of the map page";
        const FrameProbe::MapView& v = probe.mapView;
        EXPECT_FLOAT_EQ(v.scale, 1100.0f);
        const float k = static_cast<float>(kHeight) / 448.0f;
        const auto pixelOf = [&](float wx, float wy) {
            return std::array<float, 2>{(v.centre[0] + wx / 2990.0f * v.scale) * k,
                                        (v.centre[1] - wy / 2990.0f * v.scale) * k};
        };
        const std::array<float, 2> player = pixelOf(v.player.x, v.player.y);
        EXPECT_NEAR(player[0], 320.0f * k, 0.5f);
        EXPECT_NEAR(player[1], 224.0f * k, 0.5f);
        const auto cellOf = [](float x, float y) {
            return static_cast<int>((x + 3000.0f) / 600.0f) * 10 + 9 - static_cast<int>((y + 3000.0f) / 600.0f);
        };
        EXPECT_NE(v.visited[cellOf(v.player.x, v.player.y)], 0) << "the player's square is not visited";
        std::vector<int> lit, dark;
        const int column = static_cast<int>((v.player.x + 3000.0f) / 600.0f);
        const int row = static_cast<int>((v.player.y + 3000.0f) / 600.0f);
        for (int c = column - 1; c <= column + 1; ++c)
            for (int r = row - 1; r <= row + 1; ++r)
                for (float fx : {0.25f, 0.5f, 0.75f})
                    for (float fy : {0.25f, 0.5f, 0.75f}) {
                        const float wx = 600.0f * (static_cast<float>(c) + fx) - 3000.0f;
                        const float wy = 600.0f * (static_cast<float>(r) + fy) - 3000.0f;
                        if (std::max(std::fabs(wx), std::fabs(wy)) < 260.0f)
                            continue;   // the sample ground
                        const std::array<float, 2> at = pixelOf(wx, wy);
                        if (at[0] < 2.0f || at[0] > kWidth - 3.0f || at[1] < 2.0f || at[1] > 0.68f * kHeight ||
                            std::hypot(at[0] - player[0], at[1] - player[1]) < 30.0f)
                            continue;
                        const Rgb got = PixelAt(probe.mapPixels, at[0] / kWidth, at[1] / kHeight);
                        (v.visited[cellOf(wx, wy)] ? lit : dark).push_back(got.r + got.g + got.b);
                    }
        ASSERT_FALSE(lit.empty()) << "no point of a visited square on the screen";
        ASSERT_FALSE(dark.empty()) << "no point of an unvisited square on the screen";
        std::sort(lit.begin(), lit.end());
        std::sort(dark.begin(), dark.end());
        const int bright = lit[lit.size() / 2], dim = dark[dark.size() / 2];
        const int sea = testkit::kSampleRadarSea[0] + testkit::kSampleRadarSea[1] + testkit::kSampleRadarSea[2];
        EXPECT_NEAR(bright, sea, 24) << "a visited square shows the sea tile as it is";
        ASSERT_GT(dim, 0);
        EXPECT_NEAR(static_cast<float>(bright) / static_cast<float>(dim), 255.0f / 160.0f, 0.12f)
            << bright << " against " << dim;
    }

    // The camera of the start view on a 4:3 screen: its fade-in has ended, no cuts after the first frame.
    EXPECT_EQ(probe.fadeState, 0);
    EXPECT_NEAR(probe.fov, 70.0f, 1e-3f);
    // The level-of-detail distance scale: the draw-distance multiplier the start menu's close set from "MOB_DD"
    // (0.875 + 0.00875 x the row's value) x 0.8 at 70 degrees.
    const float drawDistance = static_cast<float>(CMobileSettings::GetValue(CMobileSettings::kDrawDistance));
    EXPECT_NEAR(probe.lodDistanceScale, (0.875f + 0.875f * 0.01f * drawDistance) * 0.8f, 1e-5f);
    EXPECT_NEAR(probe.lodScale, 0.875f, 1e-5f);
    EXPECT_EQ(probe.cutsAfterFirst, 0);

    // The start drew its loading frames with a splash picture of the sample world, and the running game keeps no
    // loading-screen dictionary. The settings file's music row reached the audio device (32 of 64).
    EXPECT_GT(probe.splashFrames.load(), 0) << "no presented frame showed the loading screen's splash";
    EXPECT_EQ(probe.splashSlot, -1) << "the loading screen's dictionary slot outlived the start";
    EXPECT_FLOAT_EQ(probe.musicVolume, 0.5f);

    // The camera follows player 1's ped in mode 4: after the fade it stands behind the ped's look-at point (0.6 above
    // the ped) at the zoom-2 distance (2.0 + 1.5), looking north. The ped stands where it was placed.
    ASSERT_TRUE(probe.playerMade) << "the main script made no player ped with its model";
    EXPECT_EQ(probe.viewMode, 4);
    EXPECT_TRUE(probe.viewFollowsPlayer) << "the view's target is not the player's ped";
    EXPECT_NEAR(probe.playerPosition.x, testkit::kSampleStart[0], 0.01f) << "the ped left the start";
    EXPECT_NEAR(probe.playerPosition.y, testkit::kSampleStart[1], 0.01f) << "the ped left the start";
    EXPECT_GT(probe.playerPosition.z, testkit::kSampleStart[2] - 1.0f) << "the ped fell through the ground";
    EXPECT_LT(probe.playerPosition.z, testkit::kSampleStart[2] + 1.0f) << "the ped is not on the ground";
    // The car stands a few metres beside him, on the ground.
    ASSERT_TRUE(probe.carMade) << "the main script made no car";
    EXPECT_NEAR(probe.carPosition.x, testkit::kSampleCarAt[0], 0.5f);
    EXPECT_NEAR(probe.carPosition.y, testkit::kSampleCarAt[1], 0.5f);
    EXPECT_GT(probe.carPosition.z, 0.0f) << "the car fell through the ground";
    EXPECT_LT(probe.carPosition.z, 2.0f) << "the car is not on the ground";
    ExpectSampleParkedCar(probe);
    // The first tower's model carries a lamp in its geometry: the tower's drawing asks for its corona, textured from
    // the "particle" dictionary, in the lamp's colour scaled by the cycle's sprite brightness.
    EXPECT_TRUE(probe.lampCorona) << "the tower's lamp has no corona";
    EXPECT_TRUE(probe.lampTextured) << "the lamp's corona has no texture";
    EXPECT_GT(probe.lampBrightness, 0.0f);
    for (int32_t k = 0; k < 3; k++)
        EXPECT_EQ(probe.lampColour[k], static_cast<uint8_t>(probe.lampBrightness * testkit::kSampleLampColour[k]))
            << k;
    // The fire it started burns on, owned by the script, where it was started, with the ring of its patch.
    EXPECT_EQ(probe.scriptedFires, testkit::kSampleFirePatchCount);
    ASSERT_GE(probe.fireIndex, 0) << "the fire's handle is stale";
    EXPECT_FALSE(probe.fireOut) << "opcode 720 answers that the fire is out";
    const CVec3 fireAt(testkit::kSampleFireAt[0], testkit::kSampleFireAt[1], testkit::kSampleFireAt[2]);
    EXPECT_EQ(probe.firePosition, fireAt);
    EXPECT_EQ(probe.preCreated, CFxSystem::FX_PRECREATED_COUNT) << "the effects made ahead";
    ASSERT_TRUE(probe.fireEffect) << "the fire burns without an effect";
    EXPECT_TRUE(probe.fireTextured) << "the flames did not find the particle texture";
    EXPECT_GT(probe.fireParticles, 5u) << "the fire shows no flames";
    // The flames are drawn no wider than the fire burns: a player standing where they rise, his centre as high above
    // the fire as at the start, is within the squared distance 1.2 that sets him alight.
    const float standing = probe.playerPosition.z - fireAt.z;
    ASSERT_LT(standing * standing, 1.2f);
    EXPECT_LT(probe.flameReach, std::sqrt(1.2f - standing * standing)) << "flames drawn where the fire does not burn";
    // And the patch burns wide enough to be walked into: wherever he stands within 0.7 of its centre (a patch 1.4
    // across), a fire is within that squared distance of his centre.
    for (float dx = -0.7f; dx <= 0.7f; dx += 0.05f)
        for (float dy = -0.7f; dy <= 0.7f; dy += 0.05f) {
            if (std::hypot(dx, dy) > 0.7f)
                continue;
            const CVec3 at(fireAt.x + dx, fireAt.y + dy, probe.playerPosition.z);
            float nearest = 1e9f;
            for (const CVec3& f : probe.scriptedFirePositions)
                nearest = std::min(nearest, (at - f).LengthSquared());
            EXPECT_LT(nearest, 1.2f) << "no fire burns a player standing at " << dx << ", " << dy << " from its centre";
        }
    // It made the pistol's pickup, the one pickup at its spot (the placements place none).
    EXPECT_EQ(probe.pickupsAtSpot, 1);
    EXPECT_TRUE(probe.pickupNamed) << "the script's pickup handle names no pickup at the spot";
    {
        const SgMatrix& w = probe.view.world;
        const float dx = w.pos.x - probe.playerPosition.x, dy = w.pos.y - probe.playerPosition.y;
        const float dz = w.pos.z - (probe.playerPosition.z + 0.6f);
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 3.5f, 0.1f) << "the camera's distance from the ped";
        EXPECT_NEAR(dx, 0.0f, 0.05f) << "the camera is not straight behind the ped";
        EXPECT_LT(dy, -3.0f) << "the camera is not south of the ped";
        EXPECT_GT(w.at.y, 0.9f) << "the view does not look north";
        EXPECT_NEAR(w.at.x, 0.0f, 0.02f) << "the view does not look north";
    }

    // The touch widgets were made from the sample layout: the look region answers a finger on the next frame.
    EXPECT_GT(probe.widgetCount, 150);
    EXPECT_TRUE(probe.lookExists);
    EXPECT_GT(probe.lookRect.right, probe.lookRect.left);
    EXPECT_TRUE(lookTouchedOnDown);
    // A frame already past its input step when the finger arrived may come first.
    EXPECT_LE(framesToTouchDown, 2) << "frames until the finger was seen";
    EXPECT_TRUE(lookReleasedOnUp);
    EXPECT_LE(framesToTouchUp, 2) << "frames until the lifted finger was let go";

    // The automatic save wrote slot 8 in the user folder; the slot checks, and the rescan lists it as usable with
    // the title of a game before any mission.
    EXPECT_TRUE(probe.saveDone);
    EXPECT_EQ(probe.saveAnswer, 1);
    EXPECT_TRUE(testkit::FileExists(folders.UserFolder() + "/VRXQZsf9.b"));
    EXPECT_TRUE(probe.saveChecked);
    EXPECT_EQ(probe.saveStatus, 0);
    EXPECT_EQ(probe.beginTitle, u"A NEW LIFE");
    EXPECT_EQ(probe.saveTitle, probe.beginTitle);

    // Loading slot 8 put the player ped back at its saved pool handle and place, with the saved clock, weather and
    // camera; saving the loaded game again gives blocks of the same sizes.
    ASSERT_TRUE(probe.reloadAsked);
    ASSERT_TRUE(probe.reloadDone);
    EXPECT_NE(probe.movedPosition, probe.saved.playerPosition);
    EXPECT_NE(probe.saved.playerHandle, -1);
    EXPECT_EQ(probe.loaded.playerHandle, probe.saved.playerHandle);
    EXPECT_EQ(probe.loaded.playerPosition, probe.saved.playerPosition);
    EXPECT_EQ(probe.loaded.hours, probe.saved.hours);
    EXPECT_EQ(probe.loaded.minutes, probe.saved.minutes);
    EXPECT_EQ(probe.loaded.oldWeather, probe.saved.oldWeather);
    EXPECT_EQ(probe.loaded.newWeather, probe.saved.newWeather);
    EXPECT_EQ(probe.loaded.camera, probe.saved.camera);
    EXPECT_TRUE(probe.resaveDone);
    EXPECT_EQ(probe.resaveAnswer, 1);
    const std::vector<size_t> savedBlocks = BlockSizes(savedFile), resavedBlocks = BlockSizes(resavedFile);
    EXPECT_EQ(savedBlocks.size(), 28u) << "29 markers";
    EXPECT_EQ(resavedBlocks, savedBlocks);

    // Shut-down: code 0 was sent, the game thread is joined and will not start again.
    ASSERT_FALSE(g_codes.empty());
    EXPECT_EQ(g_codes.back(), 0u);
    EXPECT_EQ(MainThreadHandle, nullptr);
    EXPECT_EQ(EnsureMainThread(), 0);

    // A clean start: nothing but the view's size report is printed.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const bool sizeReport = line.find("EAGL width") != std::string::npos ||
                                line.find("physicalWidth") != std::string::npos;
        EXPECT_TRUE(sizeReport) << "printed at the start: " << line;
    }

    // The main script set the clock once, and its counter went up once a frame: by the end of the day it had counted
    // the running frames (within one: the first frame made the player and stopped at the camera command).
    EXPECT_EQ(dayHours, testkit::kSampleScriptHours) << "the clock after the day's frames";
    EXPECT_GE(dayMinutes, 0);
    EXPECT_NEAR(dayScriptFrames, dayRunningFrames, 1) << "the script's frame counter";

    // The sample world's main script ran: its one thread waits inside the main loop, without a script error.
    const testkit::SampleScript script = testkit::SampleMainScript(true);
    EXPECT_TRUE(CScriptEngine::scriptLoaded);
    EXPECT_EQ(CScriptEngine::scriptErrorCount, 0u);
    ASSERT_NE(CScriptEngine::activeList, nullptr);
    EXPECT_EQ(CScriptEngine::activeList->next, nullptr);
    const ptrdiff_t at = CScriptEngine::activeList->ip - ScriptSpace;
    EXPECT_GE(at, script.loopStart);
    EXPECT_LT(at, script.loopEnd);
    ExpectSampleStreamedScriptRegistered();

    // The people and the car are defined and loaded as the start-up reads them: the player's and the street peds'
    // ped definitions, the reference skeleton's clump, the movement, car-sitting and entry clips bound to its bones,
    // the car's definition with its colours, and both population groups.
    const ContentSeen& content = probe.content;
    ASSERT_TRUE(content.seen) << "no running frame looked at the content";
    EXPECT_TRUE(content.placed.plateGlyphsLocked) << "the sample's \"platecharset\"";
    EXPECT_TRUE(content.placed.signGlyphsLocked) << "the sample's \"roadsignfont\"";
    EXPECT_TRUE(content.placed.plateGlyphsRead) << "the locked \"platecharset\" shows the sample's glyphs";
    EXPECT_TRUE(content.placed.signGlyphsRead) << "the locked \"roadsignfont\" shows the sample's glyphs";
    ExpectSampleGaragePlaced(content.placed);
    ExpectSampleDoorsPlaced(content.placed);
    ExpectSampleShopsLoaded(content.placed);
    ExpectSampleJumpPlaced(content.placed);
    EXPECT_EQ(content.playerModelType, 7) << "the player's model definition";
    EXPECT_EQ(content.referenceModelType, 7);
    EXPECT_TRUE(content.referenceClump) << "the reference ped's model file is loaded at the start";
    const char* const moves[4] = {"walk", "run", "sprint", "idle"};
    for (int32_t anim = 0; anim < 4; anim++)
        EXPECT_EQ(content.playerMoveTracks[anim], 13) << "the player's " << moves[anim];
    EXPECT_EQ(content.civilianWalkTracks, 13);
    EXPECT_EQ(content.carEntryTracks, 13);
    EXPECT_EQ(content.carModelType, 6);
    EXPECT_EQ(content.carColours, 4);
    EXPECT_TRUE(content.carClump) << "the car's model file";
    EXPECT_EQ(content.carDoors, 2);
    EXPECT_NEAR(content.frontSeat.x, 0.4f, 1e-4f);   // the right-hand seat
    EXPECT_NEAR(content.frontSeat.y, -0.15f, 1e-4f);
    EXPECT_EQ(content.pedGroupModels, static_cast<int32_t>(testkit::SamplePeds().size() - 1));
    EXPECT_EQ(content.carGroupModels, 1);
    // The text's fonts, their widths and the four button icons.
    EXPECT_TRUE(content.latinFonts);
    EXPECT_EQ(content.buttonIcons, 4);
    EXPECT_EQ(content.fontWidthOfA, testkit::LatinFontWidths()['A' - 32]);
    // The language file's text.
    EXPECT_EQ(content.sampleText, std::u16string(testkit::kSampleText));
    // The statistics start from their files without a load error.
    EXPECT_FLOAT_EQ(content.maxHealthStat, 569.0f);
    EXPECT_FLOAT_EQ(content.staminaStat, 100.0f);
    EXPECT_FLOAT_EQ(content.drivingInterval, testkit::kSampleDrivingInterval);
    EXPECT_EQ(content.statMessages, testkit::kSampleStatMessages);
    EXPECT_EQ(log.find("AR_STATS.DAT:"), std::string::npos) << log;
    EXPECT_EQ(log.find("STATDISP.DAT:"), std::string::npos) << log;

    // The sample audio: the start waited for the twelve core banks, and the front end's continuous sound plays on a
    // channel within the first frames (the log, checked above, has nothing of the audio).
    EXPECT_EQ(probe.coreBanks, 12) << "core banks loaded";
    EXPECT_GE(probe.coreBanksFrame, 0);
    EXPECT_LE(probe.coreBanksFrame, 5) << "running frames until the core banks were loaded";
    EXPECT_GE(probe.ambienceFrame, 0) << "the front end's continuous sound never played on a channel";
    EXPECT_LE(probe.ambienceFrame, 10) << "running frames until the front end's continuous sound played";
    // Outdoors the weather update keeps the three wind loops playing.
    EXPECT_GE(probe.windFrame, 0) << "the weather's wind loops never played";
    // The sound zone around the start: on foot there, the stream plays the zone's ambient track, faded in to -6 dB.
    EXPECT_GE(probe.zoneHitFrame, 0) << "the listener was never in the start's sound zone";
    EXPECT_GE(probe.zoneTrackStartFrame, 0) << "the ambient player never chose the start zone's track";
    EXPECT_GE(probe.zoneTrackFrame, 0) << "the start zone's track never played at full volume; last seen: track "
                                       << probe.streamTrack << ", stream " << probe.streamState << ", player state "
                                       << probe.ambientState << ", " << probe.ambientVolume << " dB";
    EXPECT_LE(probe.zoneTrackFrame, 120) << "running frames until the start zone's track played at full volume";

    // The frames kept coming (their pace and cost are measured by bench_FramePacing, not here).
    const size_t frames = probe.frames;
    ASSERT_GE(frames, framesAtRunning + kFramesToRun + kNightFrames) << "frames stopped coming while running";

    // The picture: the framebuffer of the last frames by day.
    ASSERT_GT(probe.presents, 0u) << "no frame was presented";
    const std::deque<std::vector<uint8_t>> menuFrames = probe.pixels;
    probe.pixels = dayFrames;
    ASSERT_EQ(probe.pixels.size(), FrameProbe::kKeptFrames) << "the last frames were not all seen";
    for (const std::vector<uint8_t>& f : probe.pixels)
        ASSERT_EQ(f.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    const std::vector<uint8_t>& last = probe.pixels.back();

    // Consecutive frames of a still world show the same picture, away from the peds, which move and animate:
    // their boxes over the last frames, with a margin, are left out.
    std::vector<uint8_t> pedMask(static_cast<size_t>(kWidth) * kHeight, 0);
    MaskPeds(dayPedRects, pedMask);
    MaskRadar(probe, pedMask);
    size_t masked = 0;
    for (uint8_t m : pedMask)
        masked += m;
    EXPECT_LT(masked, pedMask.size() / 2) << "peds hide most of the picture";
    for (size_t i = 1; i < probe.pixels.size(); i++) {
        size_t changed = 0;
        std::string places;
        for (size_t k = 0; k < last.size(); k += 4) {
            if (pedMask[k / 4])
                continue;
            const Rgb a = {probe.pixels[i - 1][k], probe.pixels[i - 1][k + 1], probe.pixels[i - 1][k + 2]};
            const Rgb b = {probe.pixels[i][k], probe.pixels[i][k + 1], probe.pixels[i][k + 2]};
            if (Distance(a, b) > 12 || IsBlockOrange(a) != IsBlockOrange(b)) {
                changed++;
                if (places.size() < 200)
                    places += " (" + std::to_string(k / 4 % kWidth) + ", " + std::to_string(k / 4 / kWidth) + ")";
            }
        }
        EXPECT_EQ(changed, 0u) << "pixels changed between frames " << i - 1 << " and " << i << " of the last, at"
                               << places;
    }

    // The main script's filled rectangle shows in its colour over the whole of the rectangle mapped for the window.
    {
        const float* r = probe.scriptRect;
        ASSERT_GT(r[2] - r[0], 4.0f) << "the script's rectangle maps to nothing";
        ASSERT_GT(r[3] - r[1], 4.0f) << "the script's rectangle maps to nothing";
        const uint8_t* colour = testkit::kSampleScriptRectColour;
        const Rgb want = {colour[0], colour[1], colour[2]};
        size_t inRect = 0, coloured = 0;
        for (int y = static_cast<int>(std::ceil(r[1])) + 1; y + 1 < static_cast<int>(r[3]); y++)
            for (int x = static_cast<int>(std::ceil(r[0])) + 1; x + 1 < static_cast<int>(r[2]); x++) {
                inRect++;
                coloured += Distance(PixelAt(last, (x + 0.5f) / kWidth, (y + 0.5f) / kHeight), want) <= 12 ? 1 : 0;
            }
        ASSERT_GT(inRect, 0u);
        const Rgb mid = PixelAt(last, (r[0] + r[2]) * 0.5f / kWidth, (r[1] + r[3]) * 0.5f / kHeight);
        EXPECT_EQ(coloured, inRect) << "pixels of the script's rectangle that do not show its colour; at its middle "
                                    << mid.r << "," << mid.g << "," << mid.b << " rect " << r[0] << " " << r[1] << " "
                                    << r[2] << " " << r[3];
        // Just outside it the world shows.
        const Rgb left = PixelAt(last, (r[0] - 2.0f) / kWidth, (r[1] + r[3]) * 0.5f / kHeight);
        EXPECT_GT(Distance(left, want), 12) << "the script's rectangle reaches past its left edge";
        // It leaves the radar uncovered, with its blips and its north marker.
        ASSERT_TRUE(probe.radarExists) << "no radar";
        const CWidgetRect& radar = probe.radarRect;
        EXPECT_TRUE(r[2] <= std::min(radar.left, radar.right) || r[0] >= std::max(radar.left, radar.right) ||
                    r[3] <= std::min(radar.top, radar.bottom) || r[1] >= std::max(radar.top, radar.bottom))
            << "the script's rectangle " << r[0] << " " << r[1] << " " << r[2] << " " << r[3] << " covers the radar "
            << radar.left << " " << radar.top << " " << radar.right << " " << radar.bottom;
    }

    // The attack button shows "punch" at its place on foot: the picture's white rim runs round the button, with its
    // tinted disc inside.
    ASSERT_TRUE(probe.attackExists) << "no attack button";
    EXPECT_EQ(probe.attackPicture, "punch");
    {
        const CWidgetRect& r = probe.attackRect;
        const float left = std::min(r.left, r.right), right = std::max(r.left, r.right);
        const float top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
        ASSERT_GT(right - left, 8.0f);
        ASSERT_GT(bottom - top, 8.0f);
        ASSERT_GE(left, 0.0f);
        ASSERT_GE(top, 0.0f);
        ASSERT_LE(right, static_cast<float>(kWidth));
        ASSERT_LE(bottom, static_cast<float>(kHeight));
        const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
        const float rx = (right - left) * 0.5f, ry = (bottom - top) * 0.5f;
        size_t rimWhite = 0, rimPixels = 0, innerWhite = 0;
        for (int y = static_cast<int>(top); y < static_cast<int>(bottom); y++)
            for (int x = static_cast<int>(left); x < static_cast<int>(right); x++) {
                const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
                const float d = std::sqrt(dx * dx + dy * dy);
                const Rgb c = PixelAt(last, (x + 0.5f) / kWidth, (y + 0.5f) / kHeight);
                const bool white = c.r > 230 && c.g > 230 && c.b > 230;
                if (d > 0.88f && d < 0.97f) {
                    rimPixels++;
                    rimWhite += white ? 1 : 0;
                } else if (d < 0.6f) {
                    innerWhite += white ? 1 : 0;
                }
            }
        EXPECT_GT(rimWhite * 2, rimPixels) << "the button's white rim is not at its place";
        EXPECT_EQ(innerWhite, 0u) << "the inside of the button is not its tinted disc";
    }

    // The two rotated blocks, one placed by a heading only and one by a full rotation, stand where their placements
    // put them: orange well inside their outlines, and no orange well outside them.
    ASSERT_TRUE(probe.view.valid) << "no camera seen";
    // The near clip after a frame is where the camera put it plus the scene's small step, not a sum over frames.
    EXPECT_LT(probe.view.nearClip, 1.0f) << "the near clip has moved out into the world";
    const std::vector<testkit::SampleInstance> instances = testkit::SampleWorldInstances(testkit::kSampleSeed);
    const std::vector<Point> outlines[2] = {ScreenOutline(instances[testkit::kSampleHeadingBlock], probe.view),
                                            ScreenOutline(instances[testkit::kSampleTiltedBlock], probe.view)};
    const char* const names[2] = {"the block turned by a heading", "the leaning block"};
    constexpr float kMargin = 1.5f;
    size_t inside[2] = {0, 0}, insideOrange[2] = {0, 0}, strayOrange = 0;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            // A ped in front of a block hides it.
            if (pedMask[static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)])
                continue;
            const Point p = {x + 0.5f, y + 0.5f};
            const Rgb c = PixelAt(last, p.x / kWidth, p.y / kHeight);
            bool outsideAll = true;
            for (int b = 0; b < 2; b++) {
                ASSERT_GE(outlines[b].size(), 3u) << names[b] << " is not in front of the camera";
                const float depth = DepthInside(outlines[b], p);
                if (depth >= kMargin) {
                    inside[b]++;
                    insideOrange[b] += IsBlockOrange(c) ? 1 : 0;
                }
                if (depth > -kMargin)
                    outsideAll = false;
            }
            if (outsideAll && IsBlockOrange(c))
                strayOrange++;
        }
    for (int b = 0; b < 2; b++) {
        EXPECT_GT(inside[b], static_cast<size_t>(kWidth * kHeight / 100)) << names[b] << " is too small to see";
        EXPECT_EQ(insideOrange[b], inside[b]) << names[b] << ": pixels of its outline that do not show it";
    }
    EXPECT_EQ(strayOrange, 0u) << "block walls where no block stands";

    // The camera stands 3.2 m behind and 2 m above the ped at the start, looking north: the ped stands in the
    // middle, seen from behind, the ground fills the lower screen, the heading block (30 m high, 28 m ahead) the top
    // middle, sky the rest of the top rows.
    const Rgb ground = PixelAt(last, 0.5f, 0.9f);
    const Rgb tower = PixelAt(last, 0.5f, 0.1f);
    const Rgb ped = PixelAt(last, 0.5f, 0.6f);
    // The sky: the commonest colour of the top row beside the blocks.
    std::vector<Rgb> top;
    for (int x = 0; x < kWidth; x++)
        if (const Rgb c = PixelAt(last, (x + 0.5f) / kWidth, 0.0f); !IsBlockOrange(c))
            top.push_back(c);
    ASSERT_FALSE(top.empty()) << "no sky";
    Rgb sky = top[0];
    size_t skyCount = 0;
    for (const Rgb& c : top) {
        const size_t n = static_cast<size_t>(
            std::count_if(top.begin(), top.end(), [&](const Rgb& o) { return Distance(c, o) <= 12; }));
        if (n > skyCount) {
            sky = c;
            skyCount = n;
        }
    }
    size_t differing = 0;
    for (size_t i = 0; i + 3 < last.size(); i += 4) {
        const Rgb p = {last[i], last[i + 1], last[i + 2]};
        if (Distance(p, sky) > 24)
            differing++;
    }
    EXPECT_GE(skyCount, static_cast<size_t>(kWidth / 8)) << "sky across the top";
    // The sample colour cycle's day sky is blue, its grass green, the block's walls orange.
    EXPECT_GT(sky.b, sky.r + 40) << "the colour cycle's sky: " << sky.r << "," << sky.g << "," << sky.b;
    // The backdrop's gradient runs from the cycle's sky top colour (60, 110, 190 by day) high above down to its
    // bottom colour (150, 190, 230) at the horizon: the top rows show the bottom colour shaded toward the top one,
    // neither of the two flat.
    {
        const int top[3] = {60, 110, 190}, bottom[3] = {150, 190, 230};
        const int seen[3] = {sky.r, sky.g, sky.b};
        for (int k = 0; k < 3; k++) {
            EXPECT_GT(seen[k], top[k]) << "sky channel " << k << ": " << sky.r << "," << sky.g << "," << sky.b;
            EXPECT_LT(seen[k], bottom[k]) << "sky channel " << k << ": " << sky.r << "," << sky.g << "," << sky.b;
        }
    }
    EXPECT_GT(Distance(ground, sky), 24) << "ground below the camera";
    EXPECT_GT(ground.g, std::max(ground.r, ground.b) + 20)
        << "grass texture on the ground: " << ground.r << "," << ground.g << "," << ground.b;
    EXPECT_TRUE(IsBlockOrange(tower)) << "the block ahead: " << tower.r << "," << tower.g << "," << tower.b;
    // The start read the sample's grid-square names.
    EXPECT_STREQ(CGridRef::gridSquareNames[CGridRef::SquareIndex('E', 5)], "crossroads");
    EXPECT_STREQ(CGridRef::gridSquareNames[CGridRef::SquareIndex('F', 5)], "eastgate");
    // The pond ahead and right of the start shows the cycle's water colour (blue over the green grass), and the
    // water query finds it.
    {
        EXPECT_TRUE(probe.pondFound) << "no water at the pond's middle";
        const float* w = testkit::kSampleWater;
        Point at{};
        ASSERT_TRUE(ScreenPoint((w[0] + w[2]) * 0.5, (w[1] + w[3]) * 0.5, w[4], probe.view, &at));
        ASSERT_TRUE(at.x >= 0 && at.x < kWidth && at.y >= 0 && at.y < kHeight) << at.x << "," << at.y;
        const Rgb pond = PixelAt(last, at.x / kWidth, at.y / kHeight);
        EXPECT_GT(probe.waterColour[2], probe.waterColour[0]) << "the sample cycle's water is blue";
        EXPECT_GT(pond.b, ground.b + 30) << "the pond: " << pond.r << "," << pond.g << "," << pond.b;
        EXPECT_GT(pond.b, pond.r + 20) << "the pond: " << pond.r << "," << pond.g << "," << pond.b;
    }
    EXPECT_TRUE(Distance(ped, ground) > 60 && Distance(ped, sky) > 24)
        << "no ped in the middle of the picture: " << ped.r << "," << ped.g << "," << ped.b;
    EXPECT_GT(differing, static_cast<size_t>(kWidth * kHeight / 4)) << "the world fills a good part of the frame";
    // The ped is lit by the scene's lights, not drawn as a dark shape: his shirt's colour shows in the middle of the
    // picture.
    {
        const uint8_t* shirt = testkit::SamplePlayerLook().shirt;
        const Rgb want = {shirt[0], shirt[1], shirt[2]};
        size_t shirtPixels = 0;
        for (int y = kHeight * 2 / 5; y < kHeight * 9 / 10; y++)
            for (int x = kWidth * 2 / 5; x < kWidth * 3 / 5; x++)
                if (Distance(PixelAt(last, (x + 0.5f) / kWidth, (y + 0.5f) / kHeight), want) <= 45)
                    shirtPixels++;
        EXPECT_GE(shirtPixels, 6u) << "no pixel of the ped shows his shirt: the ped is not lit";
    }

    // The lit block follows the clock: its day colours in the afternoon (the orange above), its dim night colours at
    // midnight.
    ASSERT_FALSE(midnightFrames.empty());
    ASSERT_EQ(midnightFrames.back().size(), last.size());
    const Rgb night = PixelAt(midnightFrames.back(), 0.5f, 0.1f);
    EXPECT_LT(night.r + night.g + night.b + 120, tower.r + tower.g + tower.b)
        << "the block at midnight: " << night.r << "," << night.g << "," << night.b;

    // Text drawn in a running frame reaches the presented picture: the frame-rate meter, switched on for the last
    // frames, brightens pixels in its line (centred on x = width / 160, so only its right half shows; its top at
    // y = height x 200 / 448; glyphs 20 x 1.12 pixels high; a long reading wraps onto a second line) and nowhere
    // else.
    ASSERT_GE(frames, framesAtMeter + kMeterFrames) << "frames stopped coming with the meter on";
    ASSERT_FALSE(meterFrames.empty());
    ASSERT_EQ(meterFrames.back().size(), last.size());
    // The clock ran on within the hour, so the weather held between the two sets of frames (a new type changes the
    // sky: the ring of low clouds shows in every type but the extra-sunny ones).
    EXPECT_EQ(meterWeather, midnightWeather) << "the weather moved on between the midnight and the meter frames";
    std::vector<uint8_t> nightPedMask(static_cast<size_t>(kWidth) * kHeight, 0);
    MaskPeds(midnightPedRects, nightPedMask);
    MaskPeds(meterPedRects, nightPedMask);
    MaskRadar(probe, nightPedMask);
    const float meterTop = kHeight * 200.0f / 448.0f;
    const float lineHeight = 20.0f * 1.12f;
    size_t textPixels = 0, strayPixels = 0;
    std::string strayPlaces;
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const size_t k = static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x);
            if (nightPedMask[k])
                continue;
            const Rgb before = PixelAt(midnightFrames.back(), (x + 0.5f) / kWidth, (y + 0.5f) / kHeight);
            const Rgb after = PixelAt(meterFrames.back(), (x + 0.5f) / kWidth, (y + 0.5f) / kHeight);
            if (after.r + after.g + after.b < before.r + before.g + before.b + 90)
                continue;
            const bool atMeter = x < kWidth * 3 / 4 && y >= meterTop - 2.0f && y <= meterTop + 2.0f * lineHeight + 2.0f;
            (atMeter ? textPixels : strayPixels)++;
            if (!atMeter && strayPlaces.size() < 200)
                strayPlaces += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    EXPECT_GE(textPixels, 8u) << "no text of the frame-rate meter in the presented frame";
    EXPECT_EQ(strayPixels, 0u) << "pixels brightened away from the frame-rate meter, at" << strayPlaces;

    // A queued brief shows on the message line: light text pixels in its band at the bottom centre (above
    // H - 25 x H / 448, the line's width centred), and none there once it has expired.
    ASSERT_TRUE(briefCaptured) << "no frames while the brief showed";
    EXPECT_TRUE(briefShownAtCapture) << "the brief had gone before its frames were read back";
    ASSERT_GT(probe.briefGoneAt, 0u) << "the brief never expired";
    ASSERT_FALSE(briefFrames.empty());
    ASSERT_FALSE(afterBriefFrames.empty());
    ASSERT_EQ(briefFrames.back().size(), last.size());
    ASSERT_EQ(afterBriefFrames.back().size(), last.size());
    {
        const float bandBottom = kHeight - 25.0f * kHeight / 448.0f + 3.0f;
        const float bandTop = kHeight * 0.5f;
        const float bandHalfWidth = (kWidth - 280.0f * kWidth / 640.0f) * 0.5f + 2.0f;
        auto lightInBand = [&](const std::vector<uint8_t>& frame,
                               const std::deque<std::vector<std::array<float, 4>>>& peds, std::string* places) {
            std::vector<uint8_t> mask(static_cast<size_t>(kWidth) * kHeight, 0);
            MaskPeds(midnightPedRects, mask);
            MaskPeds(peds, mask);
            MaskRadar(probe, mask);
            size_t count = 0;
            for (int y = static_cast<int>(bandTop); y < std::min(kHeight, static_cast<int>(bandBottom)); y++)
                for (int x = 0; x < kWidth; x++) {
                    if (std::fabs(x + 0.5f - kWidth * 0.5f) > bandHalfWidth ||
                        mask[static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)])
                        continue;
                    const Rgb before = PixelAt(midnightFrames.back(), (x + 0.5f) / kWidth, (y + 0.5f) / kHeight);
                    const Rgb after = PixelAt(frame, (x + 0.5f) / kWidth, (y + 0.5f) / kHeight);
                    if (after.r + after.g + after.b < before.r + before.g + before.b + 90 ||
                        std::min({after.r, after.g, after.b}) < 100)
                        continue;
                    count++;
                    if (places && places->size() < 200)
                        *places += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            return count;
        };
        EXPECT_GE(lightInBand(briefFrames.back(), briefPedRects, nullptr), 8u)
            << "no text of the brief on the message line";
        std::string places;
        EXPECT_EQ(lightInBand(afterBriefFrames.back(), afterBriefPedRects, &places), 0u)
            << "light pixels on the message line after the brief expired, at" << places;
    }

    // With a menu open the frame draws no 3-D; the meter's white text still reaches the presented picture.
    ASSERT_GE(frames, framesAtMenu + kMenuFrames) << "frames stopped coming with the menu open";
    ASSERT_FALSE(menuFrames.empty());
    ASSERT_EQ(menuFrames.back().size(), last.size());
    size_t whiteAtMeter = 0;
    for (int y = static_cast<int>(meterTop); y < static_cast<int>(meterTop + lineHeight); y++)
        for (int x = 0; x < kWidth * 3 / 4; x++) {
            const Rgb c = PixelAt(menuFrames.back(), (x + 0.5f) / kWidth, (y + 0.5f) / kHeight);
            whiteAtMeter += std::min({c.r, c.g, c.b}) >= 200 ? 1 : 0;
        }
    EXPECT_GE(whiteAtMeter, 8u) << "no text of the frame-rate meter in a frame with a menu open";

    // The emulation state the game ran with kept the start-up defaults wherever nothing set its own: the lights the
    // world never used and the texture-coordinate stack.
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const EmuMatrixStack& texture = gEmu.stacks[EMU_STACK_TEXTURE];
    EXPECT_EQ(std::memcmp(texture.entries[texture.top], identity, sizeof(identity)), 0);
    const EmuLightRecord& unused = gEmu.lights[7];
    EXPECT_FLOAT_EQ(unused.spotCutoff, 180.0f);
    EXPECT_FLOAT_EQ(unused.constantAttenuation, 1.0f);
    EXPECT_FLOAT_EQ(unused.spotDirection[2], -1.0f);
}

} // namespace
