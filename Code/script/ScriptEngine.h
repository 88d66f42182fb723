#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/Core/Vec3.h"
#include "Code/script/ScriptThread.h"
#include "Code/streaming/ResourceStreamer.h"

class CPedEntity;
class CWorldEntity;
class CVehicleEntity;
class CObjectEntity;
struct CVec3;
struct CFxInstance;

// One entry of the model name table: a model the script names by -index.
struct CScriptModelName {
    char name[24];
    int32_t modelId;
};

// A slot of one of the engine's own handle tables: a handle is index | generation << 16.
struct CScriptHandleSlot {
    uint8_t inUse;
    uint8_t unused;
    uint16_t generation;
};
static_assert(sizeof(CScriptHandleSlot) == 4);

// The script text list's current text-draw entry, as the text widths read it. Style 3 is font slot 1 with remap
// mode 1, style 2 slot 0 with remap mode 2, other styles that slot without remap.
struct CScriptTextDraw {
    float scaleX;
    uint8_t proportional;
    int8_t extraSpacing;
    int32_t style;
};

// One script text line: a text key with two numbers and the text settings captured when it was queued.
struct CScriptTextLine {
    float scaleX = 0.48f;
    float scaleY = 1.12f;
    CColourRgba colour{225, 225, 225, 255};
    uint8_t fullJustify = 0;
    uint8_t centre = 0;
    uint8_t box = 0;
    uint8_t spare = 0;
    float wrapX = 182.0f;        // design units
    float centreWidth = 640.0f;  // design units
    CColourRgba boxColour{128, 128, 128, 128};
    uint8_t proportional = 1;
    CColourRgba shadowColour{0, 0, 0, 255};
    uint8_t shadowOffset = 2;
    uint8_t outline = 0;
    uint8_t layer = 0;
    uint8_t rightAlign = 0;
    int32_t font = 1;
    float x = 0.0f, y = 0.0f;    // design units
    char textKey[8] = {};
    int32_t number1 = -1, number2 = -1;
};

// A vehicle the script watches for lying upside down: the time it has done so, in ms; handle -1 when free.
struct CScriptUpsideDownWatch {
    int32_t vehicle = -1;
    uint32_t time = 0;
};

// A vehicle the script watches for getting stuck, and whether and how it is warped back onto the road.
struct CScriptVehicleWatch {
    int32_t vehicle = -1;   // -1 when free
    float lastPosition[3] = {-5000.0f, -5000.0f, -5000.0f};
    uint32_t lastCheckTime = 0;
    float radius = 0.0f;
    uint32_t interval = 0;   // ms
    uint8_t stuck = 0;
    uint8_t warpEnabled = 0;
    uint8_t warpIfStuck = 0;
    uint8_t warpIfUpsideDown = 0;
    uint8_t warpIfFlagged = 0;
    int8_t warpNodes = 0;   // < 0: onto the vehicle's own road link; n > 0: up to n nearest road nodes
};

// The mission script engine: the script file, the thread records and their lists, the per-frame update.
class CScriptEngine {
public:
    // Destroys the disposable peds and removable vehicles whose shapes touch the entity's shape placed at the point.
    static void RemoveBlockersAt(const CVec3& point, CWorldEntity* entity);
    // Places a ped (or the vehicle it sits in, or the squad it leads) at a point; z <= -100 means the ground.
    static void MoveEntityTo(CScriptThread* thread, CPedEntity* ped, bool moveSquad, bool addBaseHeight, float x,
                             float y, float z);
    // Requests this frame's locate rings over the rectangle (x1, y1)-(x2, y2) at height z (z <= -100: 2 above the
    // ground at its centre); the owner id keeps one marker per thread and command.
    static void DrawAreaMarker(uint64_t ownerId, float x1, float y1, float x2, float y2, float z);
    // The 6 upside-down watches and the 16 stuck watches.
    inline static CScriptUpsideDownWatch upsideDownWatches[6] = {};
    inline static CScriptVehicleWatch vehicleWatches[16] = {};
    // Frees every upside-down and stuck watch.
    static void ClearVehicleWatches();
    // Clears the stuck byte of every stuck watch of the vehicle handle.
    static void ResetVehicleWatch(int32_t handle);
    // Mission entities made ordinary again at the mission's end or when the script lets go of one.
    static void ReleaseMissionVehicle(CVehicleEntity* vehicle);
    static void ReleaseMissionPed(CPedEntity* ped);
    static void ReleaseMissionObject(CObjectEntity* object);
    static bool IsPedDead(const CPedEntity* ped);

    // Script table handles: index | generation << 16, generations 1..65534. Kinds: 0 spheres, 1 effects,
    // 2 searchlights, 3 checkpoints, 4 task sequences, 5 fires, 6 2-D effects, 7 decision tables, 8 ped squads.
    static constexpr int32_t kHandleKinds = 9;
    static int32_t HandleToIndex(int32_t handle, int32_t kind);
    static int32_t MakeHandle(int32_t index, int32_t kind);
    static int32_t GetHandle(int32_t index, int32_t kind);
    inline static CScriptHandleSlot sphereSlots[16] = {};
    inline static CScriptHandleSlot effectSlots[32] = {};
    inline static CFxInstance* effectInstances[32] = {};
    inline static CScriptHandleSlot searchlightSlots[8] = {};
    inline static CScriptHandleSlot checkpointSlots[20] = {};
    inline static void* checkpoints[20] = {};
    inline static int32_t checkpointCount = 0;
    // INTERIM: the fire table's in-use bits and generations, kept here until the fire registry holds its fires.
    inline static CScriptHandleSlot fireSlots[60] = {};
    inline static CScriptHandleSlot effect2dSlots[64] = {};
    static void RemoveEffectSlot(int32_t handle);
    static void RemoveCheckpointSlot(int32_t handle);
    static void RemoveSearchlight(int32_t handle);
    // INTERIM: the script's 4:3 rectangle transform (a centre and half sizes in the 640 x 448 virtual screen to
    // pixels); the plain scale to the screen stands in.
    static void TransformRect4x3(float* x, float* y, float* halfWidth, float* halfHeight, float screenWidth,
                                 float screenHeight)
    {
        *x *= screenWidth / 640.0f;
        *y *= screenHeight / 448.0f;
        *halfWidth *= screenWidth / 640.0f;
        *halfHeight *= screenHeight / 448.0f;
    }
    static constexpr int32_t kThreadCount = 96;
    static constexpr int32_t kModelNameCount = 395;
    static constexpr int32_t kMissionCount = 200;

    // The thread records and the two lists through them.
    static CScriptThread threads[kThreadCount];
    static CScriptThread* idleList;
    static CScriptThread* activeList;

    static CScriptModelName modelNames[kModelNameCount];
    static uint16_t modelNameCount;
    // A model operand: -k names entry k of the model name table; -1 when the table gives no model or the id lies
    // past the last model.
    static int32_t ModelOperand(int32_t model)
    {
        if (model >= 0)
            return model < kModelCount ? model : -1;
        const int64_t entry = -static_cast<int64_t>(model);
        return entry < kModelNameCount ? modelNames[entry].modelId : -1;
    }

    // The mission table of the script file.
    static uint32_t mainSize;
    static uint32_t largestMissionSize;
    static int16_t missionCount;
    static int16_t secondCount;
    static uint32_t fifthValue;
    static uint32_t missionOffsets[kMissionCount];

    // Engine-wide values kept with the script state.
    static uint16_t onMissionVarOffset;     // script-space offset of the on-mission variable; 0 none
    static uint8_t missionRunning;
    static uint8_t gosubUnwindCountdown;
    static int32_t playerVehicleHandle;     // the mission's remembered player vehicle, -1 none
    static uint8_t playerVehicleFlag;
    // INTERIM: the two remote-control switches (the detonator, the toy car's run-over destruction); no command sets
    // them yet.
    inline static uint8_t remoteDetonatorDisabled = 0;
    inline static uint8_t remoteRunOverDisabled = 0;
    // INTERIM: the vehicle-light hold; no command sets it and no light update reads it yet.
    inline static uint8_t vehicleLightHold = 0;
    static int32_t restoredMissionSkipCount;
    static uint8_t drawListClear;           // non-zero resets the text lines and draw items at the next update
    static uint32_t saveFlowDeadline;       // the save flow's script-side wait
    static uint8_t saveFlowOneShot;

    // What the last Init loaded: the bytes of the main part read, and the size of the file they came from.
    static int32_t loadedBytes;
    static int32_t scriptFileSize;
    static bool scriptLoaded;
    // Script errors logged since start-up, and the text of the last one.
    static uint32_t scriptErrorCount;
    static char lastScriptError[200];

    static void Init();
    static bool ReadModelNames();
    static void ResolveModelNames();
    static bool ReadMissionTable();
    static void ClearMissionLocals();
    // The mission start of opcode 1047 with its mission number operand already read; answers the command's result.
    static int8_t StartMission(CScriptThread* caller, int32_t number);

    static CScriptThread* StartThread(uint8_t* ip);
    static CScriptThread* StartThreadInSlot(uint8_t* ip, int32_t index);
    static void StartMainThread();
    static int32_t GetThreadIndex(const CScriptThread* thread);
    static void Update();

    static bool IsOnMission();
    static const char* GetRunningScriptName();
    static bool IsSkipCutsceneRequested();

    // A 32-bit global variable of the main part; out-of-range offsets read 0 and write nothing.
    static int32_t ReadGlobalInt(uint32_t offset);
    static void WriteGlobalInt(uint32_t offset, int32_t value);
    // Logs a script error and counts it.
    static void LogScriptError(const char* text);

    // The vehicle watches, spheres and searchlights, the text lines and draw items and the switch's case table.
    static void UpdateUpsideDownCars();
    static void UpdateStuckCars();
    static void DrawSpheres();
    static void UpdateSearchlights();
    static void ResetTextLinesAndDrawItems();
    static void ResetSwitchState();

    // State the game core reads, kept by script commands.
    static uint8_t loadingTextShown;      // set when a script text line shows "LOAD_01"
    static uint8_t twoPlayerFrameRate;    // the mission state's switch to 20 frames per second
    static uint8_t activeMissionPack;     // 0 none; the front end owns it
    // INTERIM: the HUD switches the script commands set; kept at their start values until those commands exist.
    inline static uint8_t showNames = 1;
    inline static uint8_t displayHud = 1;
    inline static uint8_t interiorRadar = 0;
    inline static uint8_t crosshairMode = 0;
    inline static uint8_t briefPass = 1;
    inline static uint8_t bigMessage4Pass = 1;
    inline static uint8_t radarZoom = 0;
    inline static uint8_t radarHeightMarks = 0;
    inline static uint8_t mapPlayerHidden = 0;
    // INTERIM: the centre and radius of the sphere record of a script handle; no sphere records are kept yet.
    static bool GetSphere(int32_t, CVec3*, float*) { return false; }
    // INTERIM: the message position override (x and width in design units) and the script's text lines; no text
    // command sets them yet.
    inline static uint8_t messagePositionSet = 0;
    inline static int16_t messageX = 0;
    inline static int16_t messageWidth = 0;
    static constexpr int32_t kTextLineCount = 96;
    inline static CScriptTextLine textLines[kTextLineCount] = {};
    static bool HasDebugMarkers();
    static void DeleteScriptObjects();
    static void ReleaseScriptSprites();
    static void ReleaseTextures();
    static void ClearSuppressedModels();
    static void RenderDebugMarkers();
    // The range in which mission peds hear shots, set by the script; -1 while unset.
    inline static float shotHearingRange = -1.0f;
    // The player's ped is drawn in the fixed-point camera view (mode 15); set at start and by every camera view
    // construction.
    inline static bool showPlayerInFixedView = true;
    // The cutscene-skipped flag the cutscene player keeps for the script commands.
    inline static uint8_t cutsceneSkipped = 0;
    // The remember flag the brief commands pass on: 1 unless a command cleared it for the next brief.
    inline static uint8_t printHistory = 1;
    // Deletes a ped, releasing what the script ties to it.
    static void DeletePed(CPedEntity* ped);
    // The handle slots of the task sequences (kind 4); the task-list table saves and loads them.
    inline static CScriptHandleSlot taskSequenceSlots[64] = {};
    // INTERIM: the switch that lets police officers take on criminal peds; on from the start, no command changes it
    // yet.
    inline static bool policeTackling = true;
    // INTERIM: the police-response switch; while it is off, the police tasks that answer the player give up at once.
    // On from the start and after a mission ends; no police task reads it yet.
    inline static uint8_t policeResponseOn = 1;
    // INTERIM: the player-mode word the script commands set; none sets it yet.
    inline static int32_t playerModeWord = 0;
    // INTERIM: the current entry of the script's text list; no text command fills the list yet, so it is kept as
    // set.
    inline static CScriptTextDraw currentTextDraw{0.54f, 1, 0, 0};
};
