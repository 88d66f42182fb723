#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;
class CCutsceneProp;
class CArchiveDirectory;
class CAnimTemplateGroup;
struct CAnimBlendAssociation;
class CFxEffectInstance;
struct CCameraView;

struct CCutsceneObject {
    char modelName[32];
    char clipName[32];
    int32_t model;       // 1 the cutscene player model, 2 to be resolved by name, 3 the previous entry's, else an id
    uint8_t extraClip;   // adds its clip to the previous entry's prop
};

struct CCutsceneText {
    char key[8];
    int32_t startMs;
    int32_t durationMs;
};

struct CCutsceneAttachment {
    int32_t parent;
    int32_t child;
    int32_t bone;
};

struct CCutsceneHiddenObject {
    CVec3 position;
    char modelName[32];
};

struct CCutsceneEffect {
    char name[32];
    CFxEffectInstance* instance;
    int32_t startMs;
    int32_t durationMs;   // -1 endless
    int32_t object;       // 1-based prop number, 0 none
    char bone[32];        // bone id or frame name
    CVec3 position;
    CVec3 direction;
    uint8_t started;
    uint8_t finished;
};

struct CCutscenePlayer {
    enum {
        MAX_OBJECTS = 50,
        MAX_TEXTS = 64,
        MAX_UNCOMPRESSED = 7,
        MAX_ATTACHMENTS = 50,
        MAX_HIDDEN = 50,
        MAX_HIDDEN_ENTITIES = 50 * 32,
        MAX_EFFECTS = 8,
        MAX_SCRIPT_OBJECTS = 50,
        NAME_SIZE = 32,
        FIRST_SPECIAL_MODEL = 300,
        LAST_SPECIAL_MODEL = 319,
        DIRECTORY_ENTRIES = 512,
        // A longer script is refused rather than read in part.
        MAX_SCRIPT_BYTES = 1 << 20,
    };

    // 0 none, 1 loading (models requested), 2 loaded (objects exist).
    inline static int32_t stage = 0;
    inline static uint8_t cutsceneRunning = 0;
    // A cutscene is being processed while it loads: its models are requested and it has not started.
    static bool IsProcessing() { return stage == 1; }
    inline static uint8_t pauseWorld = 0;   // the cutscene's pause byte
    inline static uint8_t skipped = 0;
    // Set when a cutscene ends, cleared when one starts.
    inline static uint8_t cutsceneFinished = 0;
    // 0 playing, 1 start requested, 2..4 settling frames.
    inline static int32_t playbackStep = 0;
    inline static uint8_t timeRunning = 0;
    inline static float time = 0.0f;
    inline static char name[NAME_SIZE] = {};
    inline static CVec3 offset{0.0f, 0.0f, 0.0f};

    inline static CCutsceneObject objects[MAX_OBJECTS] = {};
    inline static int32_t objectCount = 0;
    inline static CCutsceneProp* props[MAX_OBJECTS] = {};
    inline static int32_t propCount = 0;
    // The world's cutscene-only update runs an entity only while its animation record is set.
    inline static CWorldEntity* entities[MAX_OBJECTS] = {};
    inline static CAnimBlendAssociation* animRecords[MAX_OBJECTS] = {};
    inline static CCutsceneText texts[MAX_TEXTS] = {};
    inline static int32_t textCount = 0;
    inline static int32_t nextText = 0;
    inline static char uncompressed[MAX_UNCOMPRESSED + 1][NAME_SIZE] = {};
    inline static int32_t uncompressedCount = 0;
    inline static CCutsceneAttachment attachments[MAX_ATTACHMENTS] = {};
    inline static int32_t attachmentCount = 0;
    inline static CCutsceneHiddenObject hidden[MAX_HIDDEN] = {};
    inline static int32_t hiddenCount = 0;
    inline static CWorldEntity* hiddenEntities[MAX_HIDDEN_ENTITIES] = {};
    inline static int32_t hiddenEntityCount = 0;
    inline static CCutsceneEffect effects[MAX_EFFECTS] = {};
    inline static int32_t effectCount = 0;
    inline static uint8_t animBlockLoaded = 0;
    inline static uint8_t cameraPathPresent = 0;
    inline static uint8_t fadeStarted = 0;
    inline static int32_t extraColour = 0;
    inline static CAnimTemplateGroup* templateGroup = nullptr;
    inline static CArchiveDirectory* directory = nullptr;
    inline static char scriptObjects[MAX_SCRIPT_OBJECTS][2][NAME_SIZE] = {};
    inline static int32_t scriptObjectCount = 0;
    inline static int32_t nextSpecialModel = FIRST_SPECIAL_MODEL;
    // Saved when a script is read, restored when the cutscene finishes.
    inline static int32_t savedExtraColourIndex = 0;
    inline static uint8_t savedExtraColourOn = 0;
    inline static float savedPedDensity = 1.0f;
    inline static float savedCarDensity = 1.0f;

    static void Initialise();
    static void Shutdown();
    static void LoadScript(const char* cutsceneName);
    static void StartLoading(const char* cutsceneName);
    // Reads and parses the script entry; false when it is missing, unreadable or too large.
    static bool ParseScript();
    // Parses script text of `length` bytes; stops at the first NUL or at the end, whichever comes first.
    static void ParseScriptText(const char* text, size_t length);
    static void AddUncompressedAnim(const char* clipName);
    static void AppendScriptObject(const char* modelName, const char* clipName);
    static void LoadAnimsAndPath();
    static void Update();
    static void UpdatePlaying();
    static bool CreateObjects();
    static CCutsceneProp* CreateProp(int32_t modelId);
    static CAnimBlendAssociation* AttachAnimation(const char* clipName, CCutsceneProp* prop);
    static void PlaceProps();
    static void HideWorldObjects();
    static void Start();
    static uint32_t GetTime();
    static bool HasFinished();
    static void Skip();
    static void Finish();
    static void ClearCutscene();
    // Gives the player back the weapons stashed for the cutscene.
    static void RestoreWeapons();
    static bool IsFinale();
    // Audio track of a cutscene name from the built-in table, or 0xffff.
    static uint16_t FindTrack(const char* cutsceneName);

    // Camera path: four tracks (field of view, roll, position, target); element 0 of each is the key count.
    enum { NUM_TRACKS = 4, MAX_PATH_LINE = 255, MAX_PATH_KEYS = 4096 };
    inline static float* cameraTracks[NUM_TRACKS] = {};
    inline static int32_t cameraCursors[NUM_TRACKS] = {};

    // Reads "%s.DAT" camera path text; false (and no tracks) on a malformed or unreadable file. The tracks are handed
    // to the game camera as its cutscene key tables.
    static bool ReadCameraPath(const char* fileName);
    static bool ParseCameraPath(const char* text, size_t length);
    static void FreeCameraPath();
    // The game camera's cutscene-mode step on the view in mode 17; timeStep in 1/50-second units.
    static void UpdateCamera(CCameraView& view, float timeStep);
    // The path's end in milliseconds (the last key of the position track); 0 without a path.
    static float CameraEndMs();
    static float EvaluateScalarTrack(int32_t track, float timeMs);
    static CVec3 EvaluatePointTrack(int32_t track, float timeMs);

    // The cutscene's name-replacement list (name, replacement; 8 characters each) a script command fills; no
    // loading step reads it. A pair past the list's end is not kept.
    static constexpr int32_t kNameSwaps = 16;
    inline static char nameSwaps[kNameSwaps][2][9] = {};
    inline static int32_t nameSwapCount = 0;
    static void AddNameSwap(const char* name, const char* replacement);
};
