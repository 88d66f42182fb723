#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "testkit/KtfWriter.h"
#include "testkit/RoadAreaWriter.h"

namespace testkit {

// The sample world: a small original level of ground tiles and a few textured towers around a start position,
// written in the game's own formats into a data folder (level lists, model definitions and placements, the model
// archive with collision and road areas, texture databases with PNG sources, colour and population cycles, surface
// tables), and its people and car (SampleActors.h): the player's and the street peds' models and definitions, the
// ped animation file, the car's model, definition, handling, colours and parked place, and the population groups;
// and its audio (SampleAudio.h).
// The same seed gives the same bytes.
struct SampleModel {
    int32_t id;
    const char* name;
    float halfX, halfY, height;   // towers: footprint half sizes and height; ground: the tile half size
};

struct SampleInstance {
    int32_t model;   // index into SampleWorldModels()
    float x, y, z;
    float headingDegrees;     // counter-clockwise seen from above, as the game reads the placement back
    float tiltDegrees = 0.0f; // about the model's own x axis before the heading: a full rotation when not 0
};

constexpr float kSampleStart[3] = {0.0f, -60.0f, 1.0f};
// The sound zone id of the box around the start (its ambient track is testkit::kSampleAmbientTrack).
constexpr int32_t kSampleStartZoneId = 8;
// Where the main script parks the car: a few metres left of the start, outside the start view. It is painted in the
// colour table's entry kSampleMissionCarColourIndex, which no other car is given.
constexpr float kSampleCarAt[2] = {-6.0f, -61.0f};
constexpr int32_t kSampleMissionCarColourIndex = 7;
constexpr uint8_t kSampleMissionCarColour[3] = {20, 190, 180};
// Where the main script starts its fire (kept by the script, spreading to nothing): on the ground east of the
// mission's marker, past its first step's point, out of the start's view (its smoke too) and farther than its light
// reaches from the start and the pond. Six more ring it kSampleFirePatchRadius out: a fire sets a player alight only
// while his centre, a unit above the ground, is within 1.1 of it (0.45 across), too small a spot for a person to find
// behind the player's legs; the patch burns wherever its flames stand.
constexpr float kSampleFireAt[3] = {14.0f, -72.0f, 0.0f};
constexpr float kSampleFirePatchRadius = 0.6f;
constexpr int32_t kSampleFirePatchCount = 7;
// The texture of every sample effect's particles, in the world texture database.
constexpr const char* kSampleParticleTexture = "smp_particle";
// The lamp on the south wall of "smp_tower_a", a model effect its geometry carries: its place in model space, its
// colour, lit day and night (light flags 0x60) with a corona of the "particle" dictionary's kSampleCoronaTexture.
constexpr float kSampleLampAt[3] = {0.0f, -8.5f, 6.0f};
constexpr uint8_t kSampleLampColour[3] = {255, 240, 200};
constexpr const char* kSampleCoronaTexture = "smp_corona";
// The water: one visible rectangle (x0, y0, x1, y1, height) a little above the ground, ahead and right of the start.
constexpr float kSampleWater[5] = {4.0f, -50.0f, 10.0f, -44.0f, 0.3f};
constexpr float kSampleTileSize = 100.0f;
constexpr int32_t kSampleTilesPerSide = 4;
constexpr const char* kSampleTexDictionary = "smp_world";
constexpr const char* kSampleArchive = "MODELS\\VRX3.IMG";

const std::vector<SampleModel>& SampleWorldModels();
// Ground tiles first, then the towers, then the rotated blocks (kSampleHeadingBlock and kSampleTiltedBlock).
std::vector<SampleInstance> SampleWorldInstances(uint64_t seed);
// The block placed with a heading only (+30 degrees) just ahead of the start, and the one with a full rotation
// (tilted about its x axis) beside it; indices into SampleWorldInstances.
constexpr size_t kSampleHeadingBlock = 23;
constexpr size_t kSampleTiltedBlock = 24;
// The placement line's rotation (x, y, z, w) of an instance: the inverse of the rotation it stands with.
void SampleInstanceQuaternion(const SampleInstance& in, float out[4]);
// The data-folder-relative paths of every file written, in writing order.
std::vector<std::string> SampleWorldFiles();
// The optional tables the sample holds no entries of, written as a comment alone (path, text).
std::vector<std::pair<std::string, std::string>> SampleEmptyTables();

// The road areas of the sample world: two crossing streets, east-west along y = 60 and north-south along x = 28,
// each with a footpath on both sides (kSampleFootpathSide from the centre line) and crossings at the junction.
// Streets and footpaths keep clear of every building. Every area is in the archive as "nodes<n>.dat", most of them
// empty.
RoadNetworkWriter SampleWorldRoads();
constexpr float kSampleStreetY = 60.0f;
constexpr float kSampleStreetX = 28.0f;
constexpr float kSampleFootpathSide = 6.0f;

// The main rail loop ("data/paths/tracks.dat"): two lines kSampleTrackSide either side of the east-west street's
// centre line from x = -kSampleTrackHalfLength to +kSampleTrackHalfLength, at street level, nodes 10 units apart,
// joined at both ends; its middle node on the south line is a station.
constexpr float kSampleTrackSide = 1.5f;
constexpr float kSampleTrackHalfLength = 160.0f;
std::string SampleTrackText();

// The streets' surfaces: flat pieces of road (kSampleRoadHalfWidth either side of a street's centre line, with a
// dashed centre line) and pavement (out to kSamplePavementOuter, under the footpaths), drawn a little above the ground
// (kSampleRoadLift, kSamplePavementLift) so that the grass does not show through. Each piece is a model of its own,
// placed once at its centre by "data/maps/STREETS.IDE" and ".IPL"; its collision box tops out at the ground's height,
// where the path nodes lie. Four pieces run from the street ends to the junction piece.
struct SampleStreetPiece {
    SampleModel model;   // halfX, halfY: the footprint; height 0
    float x, y;          // the centre
    bool alongX;         // runs east-west (the junction: both ways)
    bool junction;
};
const std::vector<SampleStreetPiece>& SampleStreetPieces();
constexpr float kSampleRoadHalfWidth = 5.0f;
constexpr float kSamplePavementOuter = 8.0f;
constexpr float kSampleRoadLift = 0.04f;
constexpr float kSamplePavementLift = 0.06f;
// The textures of the street pieces, in the world's database.
constexpr const char* kSampleRoadTexture = "smp_road";
constexpr const char* kSamplePavementTexture = "smp_pavement";

// The radar's map tiles ("radar%02d", 12 x 12 tiles of 500 m from the north-west corner at -3000, 3000), in the
// world's database: the tiles over the sample ground show it from above at kSampleRadarTileSize pixels (grass, the
// buildings' footprints, roads and pavements), every other tile is plain sea at kSampleRadarSeaSize.
constexpr uint32_t kSampleRadarTileSize = 128;
constexpr uint32_t kSampleRadarSeaSize = 8;
uint32_t SampleRadarTileSize(int32_t tile);
std::vector<uint8_t> SampleRadarTilePixels(int32_t tile, uint64_t seed);
// The colours of the radar map.
constexpr uint8_t kSampleRadarSea[3] = {80, 110, 160};
constexpr uint8_t kSampleRadarGrass[3] = {90, 140, 70};
constexpr uint8_t kSampleRadarBuilding[3] = {150, 120, 100};
constexpr uint8_t kSampleRadarRoad[3] = {60, 60, 60};
constexpr uint8_t kSampleRadarPavement[3] = {175, 175, 175};
// The HUD sprites of the "txd" database beside the fonts and button icons: the bare fist, the rifle and rocket
// sights, the skip icon, the radar's disc rim and ring, the blip icons by the radar's names and the map page's
// target; and a sprite's picture, square RGBA rows from the top.
std::vector<std::string> SampleHudSprites();
std::vector<uint8_t> SampleHudSpritePixels(const std::string& name);
// The ground shadows' and light pools' textures of the "txd" database (the "particle" dictionary): the vehicles',
// peds', lamp posts' and effects' shadows, the light pools, and the "_dark" forms the high shadow setting reads.
std::vector<std::string> SampleShadowTextures();

// The loading screen's six splash pictures "mobilesc1".."mobilesc6" in the "menu" database (kSampleSplashSize
// square), with an empty "models/txd/loadscs.txd" dictionary beside them. Each picture is four horizontal bands of
// kSampleSplashBands, top to bottom, so that the part of a picture on screen can be told.
constexpr uint16_t kSampleSplashSize = 32;
constexpr uint8_t kSampleSplashBands[4][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}};
std::vector<uint8_t> SampleSplashPixels();
// The menu's textures in the "menu" database: the backdrop map, the selector arrow, the three slider pieces, the
// two backdrops of the touch-layout editor, the start menu's artwork ("menu_main1".."menu_main4", each one colour of
// kSampleMenuArt darkening downwards, and "menu_mainpresents"), the carousel icons ("menu_mainplay" ...: a solid
// square of the icon's colour, kSampleMenuPlayIcon for the play icon, in a white frame) and the list pages'
// character pictures "menu_char0".."menu_char7"; 32 x 32 pictures each.
constexpr uint8_t kSampleMenuArt[4][3] = {{210, 90, 40}, {40, 150, 210}, {70, 190, 70}, {190, 70, 180}};
constexpr uint8_t kSampleMenuPlayIcon[3] = {30, 230, 60};
std::vector<std::string> SampleMenuTextures();
std::vector<uint8_t> MenuTexturePixels(const std::string& name);

// Writes the whole set under dataFolder (created as needed). False with a reason when a file cannot be written.
bool WriteSampleWorld(const std::string& dataFolder, uint64_t seed, std::string* error);

// The main script: the segments, the sample models' names, a mission table of one mission and a main thread that
// sets the clock to 13:00, adds the hospital restart kSampleHospital, creates player 0 at the start (his number in
// global `playerVar`, his ped in `playerPedVar`), puts the camera behind him, parks a car (global `carVar`), makes the
// pistol's pickup at kSamplePickup (`pickupVar`), starts a fire at kSampleFireAt (its handle in global `fireVar`) and its patch's ring, puts
// a blip on the mission's start marker (`startBlipVar`), then adds 1 to global `frameVar`, queues a filled rectangle
// (kSampleScriptRect, kSampleScriptRectColour) in the tests' variant only, takes away the touch dive button no part of
// the sample world uses (widget 33) and waits 0, every frame. While no mission runs
// (`onMissionVar`, the game's on-mission variable, is 0) and the mission is not passed (`passedVar`), the loop draws
// the start marker; the player standing in it on foot starts mission 0. While no mission runs the loop also draws the
// save point (kSampleSavePoint): the player stepping into it on foot opens the save page, once a visit
// (`savePointVar` is 1 while he stays in it); when the menu has closed the screen fades in (a loaded game starts
// covered and carries on from there).
// The mission: its title, then three steps, each with a brief and a blip (`stepBlipVar`): go to kSampleMissionPoint,
// pick up weapon kSamplePickupType (the blip on the pickup, which puts a marker over it), destroy the parked car;
// then "mission passed" with the reward added to the player's money, the passed tune, the mission counted as passed
// and `passedVar` set. The steps and the pass run in
// the mission's outermost call, watched for the player's death or arrest: either returns from the call at once, and
// the mission fails with kSampleMissionFailedText and puts the start marker's blip back. Passed or failed, the
// mission then removes its step's blip, clears `onMissionVar` and cleans up what it made.
// `loopStart` and `loopEnd` bound the loop's bytes in script space.
struct SampleScript {
    std::vector<uint8_t> bytes;
    int32_t loopStart;
    int32_t loopEnd;
    uint16_t playerVar;
    uint16_t frameVar;
    uint16_t carVar;
    uint16_t fireVar;
    uint16_t onMissionVar;
    uint16_t passedVar;
    uint16_t playerPedVar;
    uint16_t startBlipVar;
    uint16_t stepBlipVar;
    uint16_t savePointVar;
    uint16_t pickupVar;
    uint16_t firePatchVar;   // the handle of the patch's last ring fire
};
// The mission's start marker (centre x, y and the half size of the square the player stands in), behind the start,
// and the point its first step sends the player to. The start marker's blip stands at the ground's height.
constexpr float kSampleGroundHeight = 0.0f;
constexpr float kSampleMissionMarker[3] = {0.0f, -70.0f, 1.5f};
constexpr float kSampleMissionPoint[3] = {10.0f, -68.0f, 2.0f};
constexpr int32_t kSampleMissionReward = 1000;
// The save point (centre x, y and the half size of its square): west of the start, off the mission's way.
constexpr float kSampleSavePoint[3] = {-14.0f, -57.0f, 1.5f};
// The fade-in after the save page, in milliseconds.
constexpr int32_t kSampleSaveFadeMs = 1000;
// The mission's texts: its title, the three steps' briefs, the passed message (with the reward for "~1~") and the
// failed message.
constexpr const char* kSampleMissionTitle = "SMP_TTL";
constexpr const char* kSampleMissionGoText = "SMP_GO";
constexpr const char* kSampleMissionWeaponText = "SMP_GUN";
constexpr const char* kSampleMissionCarText = "SMP_CAR";
constexpr const char* kSampleMissionPassedText = "M_PASS";
constexpr const char* kSampleMissionFailedText = "M_FAIL";
// The hospital restart the main script adds (x, y, z and heading in degrees): between the start and the mission's
// marker, facing the marker.
constexpr float kSampleHospital[4] = {0.0f, -64.0f, 1.0f, 180.0f};
constexpr int32_t kSampleScriptHours = 13;
// The rectangle the tests' variant of the main script draws every frame: centre x, y and width, height on the
// 640 x 448 script screen, and its colour (red, green, blue, alpha). It stands at the left of the view below the radar
// and above the on-foot controls, clear of every HUD item, with the world around it. The world a player starts has
// no rectangle.
constexpr float kSampleScriptRect[4] = {80.0f, 180.0f, 40.0f, 40.0f};
constexpr uint8_t kSampleScriptRectColour[4] = {255, 0, 255, 255};
SampleScript SampleMainScript(bool testRectangle = false);
constexpr const char* kSampleScriptFile = "data/script/mainV1.scm";
// Writes the main script into the data folder (WriteSampleWorld writes the one without the rectangle); false when
// the file cannot be written.
bool WriteSampleMainScript(const std::string& dataFolder, bool testRectangle);
// The streamed-script archive with one script, named in the main script's streamed-script directory.
constexpr const char* kSampleStreamedArchive = "DATA\\SCRIPT\\SCRIPT.IMG";
constexpr const char* kSampleStreamedArchiveFile = "data/script/SCRIPTV1.IMG";
constexpr const char* kSampleStreamedScriptName = "sampleai";
std::vector<uint8_t> SampleStreamedScript();
// The application icon the start-up splash shows, a 144 x 144 RGBA image in the data folder.
constexpr const char* kSampleIconFile = "Icon_144.png";
constexpr uint32_t kSampleIconSize = 144;

// The textures of the people and the car (SampleActors.h), in the world's database after the world's own: the
// player's, each street ped's (named after its model) and the car's.
std::vector<std::string> SampleActorTextures();
// The touch widgets' textures in the "mobile" database.
std::vector<std::string> SampleWidgetTextures();
// Where the parked car stands: position of its centre and heading (radians, counter-clockwise, 0 facing north).
constexpr float kSampleParkedCar[4] = {21.5f, -48.0f, 0.7f, 0.0f};
// The pickup the main script makes a few steps from the start: weapon type 22 (a kind-2 pickup of the pistol's model,
// kSampleWeaponModelId), x, y, z.
constexpr int32_t kSamplePickupType = 22;
constexpr float kSamplePickup[3] = {2.0f, -56.0f, 1.0f};
// The storage garage placed south-west of the start: x1 y1 z1 x2 y2 x3 y3 z2 of its placement line, type and name.
constexpr float kSampleGarage[8] = {-20.0f, -75.0f, 0.0f, -12.0f, -75.0f, -20.0f, -67.0f, 4.0f};
constexpr int32_t kSampleGarageType = 16;
constexpr const char* kSampleGarageName = "smpgar";
// The entry-exit pair: a door outside, north-west of the start, linked by name to a room of area 1 high above the
// ground. Each: x, y, z of its centre (4 wide, 2 deep) and the exit point where a player arriving through the other
// one is placed.
constexpr float kSampleDoorOutside[6] = {-30.0f, -40.0f, 0.0f, -30.0f, -43.0f, 0.0f};
constexpr float kSampleDoorInside[6] = {0.0f, 0.0f, 500.0f, 0.0f, 3.0f, 500.0f};
constexpr int32_t kSampleInteriorArea = 1;
constexpr const char* kSampleInteriorName = "smproom";
// The stunt jump east of the start, away from the streets: take-off box (minimum, maximum), landing box (minimum,
// maximum) and camera position of its placement line, and its reward.
constexpr float kSampleJump[15] = {60.0f, -100.0f, 0.0f,  64.0f, -90.0f, 6.0f,  60.0f, -70.0f, 0.0f,
                                   64.0f, -60.0f,  4.0f,  75.0f, -80.0f, 10.0f};
constexpr int32_t kSampleJumpReward = 750;

// Pixels of the sample textures (RGBA8888, width x height), shared by the database and its PNG sources.
std::vector<uint8_t> SampleTexturePixels(const std::string& name, uint32_t width, uint32_t height, uint64_t seed);

constexpr uint64_t kSampleSeed = 0x5A3D1E27ULL;

// The car recording in the archive (the last file): a drive north up the north-south street from kSampleRecordingStartY
// at kSampleRecordingSpeed units per frame, kSampleRecordingFrames frames 500 ms apart.
constexpr const char* kSampleRecordingName = "carrec1.rrr";
constexpr int32_t kSampleRecordingNumber = 1;
constexpr int32_t kSampleRecordingFrames = 20;
constexpr float kSampleRecordingStartY = -40.0f;
constexpr float kSampleRecordingSpeed = 0.2f;
std::vector<uint8_t> SampleCarRecording();

// A key of the sample world's text ("TEXT\\AMERICAN.KTF") and its text.
constexpr const char* kSampleTextKey = "SMP_HI";
constexpr const char16_t* kSampleText = u"WELCOME TO THE SAMPLE CITY";
// The main text of the language file: the key above and every text the game draws in a first play: the world
// zone's and the car's names, the help texts of a first drive and drag-out, the hunger warning and the big messages.
KtfTexts SampleLanguageTexts();
// The shell's own texts, in its string table (kSampleShellTable in the data folder and in "en.lproj"): the legal
// screen's three lines and the account-link result boxes.
std::vector<std::pair<std::string, std::string>> SampleShellTexts();
constexpr const char* kSampleShellTable = "Localizable.strings";

// The statistics files, the 59 rates ("data/AR_STATS.DAT") and the threshold messages ("data/STATDISP.DAT"): the
// driving interval (rate 37) and the number of messages.
constexpr float kSampleDrivingInterval = 30.0f;
constexpr int32_t kSampleStatMessages = 6;

} // namespace testkit
