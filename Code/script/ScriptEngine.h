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
class CScreenSprite;
struct CVec3;
class CFxEffectInstance;
struct CWaypointList;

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
    uint8_t leftAlign = 0;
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

    // The text renderer's scale the line is drawn (and measured) with on a screen of that height.
    float DrawScale(float screenHeight) const { return scaleY * screenHeight / 448.0f * 0.5f; }
};

// One script draw item: a panel, a filled rectangle or a sprite, drawn in the HUD pass of its layer.
struct CScriptDrawItem {
    int32_t kind = 0;       // 0 none, 1 text panel, 2 label panel, 3 filled rectangle, 4 sprite, 5 rotated sprite
    uint8_t layer = 0;
    int16_t sprite = -1;    // one of the 128 script sprites
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;   // screen units
    float angle = 0.0f;     // radians
    CColourRgba colour{255, 255, 255, 255};
    char label1[8] = {};
    char label2[8] = {};
    uint8_t style1 = 0;
    uint8_t style2 = 3;
};

// A script sphere: a pulsing marker drawn every frame under its own marker id (its in-use byte and generation are
// the handle slot of kind 0).
struct CScriptSphere {
    uint32_t markerId = 0;
    CVec3 position{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

// A script searchlight (its in-use byte and generation are the handle slot of kind 2): a beam from a source to a
// target that moves by mode: 1 towards A, 2 towards B, 3 after an entity, 4 towards A once.
struct CScriptSearchlight {
    uint8_t style[2] = {};
    int8_t moveState = 0;   // bit 7 moving, low 7 bits the mode
    CVec3 source{0.0f, 0.0f, 0.0f};   // an offset when mounted
    CVec3 target{0.0f, 0.0f, 0.0f};
    float beam[2] = {};
    int32_t beamValue = 0;
    CVec3 pointA{0.0f, 0.0f, 0.0f};
    CVec3 pointB{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;     // units per frame
    CWorldEntity* mountedOn = nullptr;   // tracked, as the four below
    CWorldEntity* follow = nullptr;
    CWorldEntity* further = nullptr;
    CWorldEntity* head = nullptr;
    CWorldEntity* base = nullptr;
    // The renderer's caches: the beam's ground ellipse centre and its two axes.
    CVec3 cache[3] = {};
};

// A building whose model the script swapped, with the model it had before.
struct CScriptModelSwap {
    CWorldEntity* building = nullptr;
    int32_t earlierModel = -1;
};

// A model whose animation file the script replaced.
struct CScriptAnimOverride {
    int32_t model = -1;
    char name[16] = {};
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
    // The vehicle handle takes the first free upside-down watch with time 0 (none when all 6 are taken); unwatching
    // frees every watch of the handle.
    static void WatchUpsideDownCar(int32_t handle);
    static void UnwatchUpsideDownCar(int32_t handle);
    // Frees every upside-down and stuck watch.
    static void ClearVehicleWatches();
    // Clears the stuck byte of every stuck watch of the vehicle handle.
    static void ClearStuckFlag(int32_t handle);
    // A live vehicle handle takes the first free stuck watch (none when all 16 are taken), from its position now;
    // stuck when it moves less than the radius within the interval (ms). Removing frees every watch of the handle;
    // the stuck test reads the first watch of the handle, false when none holds it.
    static void AddVehicleWatch(int32_t handle, uint32_t interval, bool warpEnabled, bool warpIfStuck,
                                bool warpIfUpsideDown, bool warpIfFlagged, int8_t warpNodes, float radius);
    static void RemoveVehicleWatch(int32_t handle);
    static bool IsVehicleWatchStuck(int32_t handle);
    // The car of the handle is watched and has lain upside down for more than 2000 ms.
    static bool HasCarBeenUpsideDown(int32_t handle);
    // Upside down: up z below 0, or below 0.3 with fewer than 4 wheels down, and the vehicle's own test agrees.
    static bool IsVehicleUpsideDown(CVehicleEntity* vehicle);
    // Puts the vehicle at the point with a heading in degrees, unless the point can be seen or something stands
    // there.
    static bool WarpCarToPoint(CVehicleEntity* vehicle, const CVec3& point, float heading);
    // Driving orders: a mission the script gives, unless the vehicle is in one of the two falling spins (57, 58); the
    // order's status (the engine on unless locked off, the order timed now); its tail (a stopped cruise speed made 1,
    // then the status); and a drive-to route towards (x, y, z) (z at or below -100: the ground) raised by the
    // vehicle's base height, true when the route goes straight at the point.
    static void SetDriveMission(CVehicleEntity* vehicle, int32_t mission);
    static void DrivingOrderStatus(CVehicleEntity* vehicle);
    static void DrivingOrderTail(CVehicleEntity* vehicle);
    static bool RouteVehicleTo(CVehicleEntity* vehicle, float x, float y, float z);
    // The spheres, the searchlights and the count of lights in use.
    inline static CScriptSphere spheres[16] = {};
    inline static CScriptSearchlight searchlights[8] = {};
    inline static int32_t searchlightCount = 0;
    static void RenderSearchlights();
    // Frees the spheres and searchlights (generation 1), empties the model lists and forgets the swapped and
    // hidden buildings.
    static void InitWorldAids();
    // The model lists: the population models kept out (40 and 20), the object pairs, the swapped and the hidden
    // buildings and the animation-file overrides.
    inline static int32_t suppressedModels[40] = {};
    inline static int32_t suppressedModels2[20] = {};
    inline static int32_t objectPairs[20] = {};
    inline static CScriptModelSwap modelSwaps[25] = {};
    inline static CWorldEntity* hiddenBuildings[20] = {};
    inline static CScriptAnimOverride animOverrides[8] = {};
    static bool IsModelSuppressed(int32_t model);
    static void ClearSuppressedModels2();
    static bool IsModelSuppressed2(int32_t model);
    static void ClearObjectPairs();
    // Keeps a pair of object handles (10 pairs) so a restored game can attach them again: a pair already kept is
    // left alone, a new one takes the highest-numbered free entry, and with none free it is not kept.
    static void RecordObjectPair(int32_t object, int32_t parent);
    // The object's level-of-detail reference becomes the parent, whose user count grows; the parent leaves the
    // world and comes back without collision. False when a handle names no object or the parent is the object
    // itself or hangs from it.
    static bool AttachObjectToObject(int32_t object, int32_t parent);
    static void ClearModelAnimOverrides();
    static bool SetModelAnimFile(int32_t model, const char* name);
    // Shut-down: swapped buildings get their earlier models back, hidden buildings show again.
    static void UndoModelSwaps();
    // Gives a building another model: it leaves the world grid by its present model's footprint, takes the model
    // (drawable dropped, the old model released when nothing else uses it) and is listed again by the new one's.
    static void SwapBuildingModel(CWorldEntity* building, int32_t model);
    static void RestoreHiddenBuildings();
    // Mission entities made ordinary again at the mission's end or when the script lets go of one.
    static void ReleaseMissionVehicle(CVehicleEntity* vehicle);
    static void ReleaseMissionPed(CPedEntity* ped);
    static void ReleaseMissionObject(CObjectEntity* object);
    static bool IsPedDead(const CPedEntity* ped);
    // Whether the ped (or the vehicle it sits in) stands still.
    static bool IsPedStopped(const CPedEntity* ped);
    // The police kind of a police model 280..287; any other value is the kind itself.
    static int32_t PoliceKindFromModel(int32_t model);
    // Whether the vehicle moves by at most 0.01 of the smaller of this and the last frame's time step.
    static bool IsVehicleStopped(const CVehicleEntity* vehicle);

    // Script table handles: index | generation << 16, generations 1..65534. Kinds: 0 spheres, 1 effects,
    // 2 searchlights, 3 checkpoints, 4 task sequences, 5 fires, 6 2-D effects, 7 decision tables, 8 ped squads.
    static constexpr int32_t kHandleKinds = 9;
    static int32_t HandleToIndex(int32_t handle, int32_t kind);
    static int32_t MakeHandle(int32_t index, int32_t kind);
    static int32_t GetHandle(int32_t index, int32_t kind);
    inline static CScriptHandleSlot sphereSlots[16] = {};
    inline static CScriptHandleSlot effectSlots[32] = {};
    inline static CFxEffectInstance* effectInstances[32] = {};
    inline static CScriptHandleSlot searchlightSlots[8] = {};
    inline static CScriptHandleSlot checkpointSlots[20] = {};
    inline static void* checkpoints[20] = {};
    inline static int32_t checkpointCount = 0;
    inline static CScriptHandleSlot effect2dSlots[64] = {};
    static void RemoveEffectSlot(int32_t handle);
    // Frees the effect, checkpoint, 2-D effect and task-sequence slots (generation 1) and empties the 2-D effect
    // table; the live effects and checkpoints of the slots go with them.
    static void FreeTableSlots();
    static void RemoveCheckpointSlot(int32_t handle);
    static void RemoveSearchlight(int32_t handle);
    // Maps a rectangle of the 640 x 448 virtual screen onto the render surface in place, keeping it 4:3 and
    // centred on wider devices.
    static void TransformRect43(float* x, float* y, float* w, float* h);
    // The same for a device of the given size.
    static void TransformRect43On(int32_t deviceWidth, int32_t deviceHeight, float* x, float* y, float* w, float* h);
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

    // A script-state word the save game keeps and restores unchanged.
    inline static int32_t stateWord = 0;
    // Engine values the save game's scripts block carries: the word after the on-mission offset, 20 words, a byte
    // a load puts back and four values it drops, the mission-state word (1 makes a save and its load mid-mission)
    // and the mission flag word. Init clears them.
    inline static int32_t savedWord = 0;
    inline static int32_t savedWords[20] = {};
    inline static uint8_t savedByte = 0;
    inline static int32_t savedValues[4] = {};
    inline static int32_t missionStateWord = 0;
    inline static int32_t missionFlagWord = 0;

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
    // The ped the random-ped command took last (-1 none); it is never taken twice in a row.
    inline static int32_t lastRandomPed = -1;
    // Game time of the last mission passed.
    inline static uint32_t missionPassedTime = 0;
    // The random-ped command's type selection: civilians (types 4, 5), gang members (7-15), criminals (20, 22); no
    // other type is ever taken.
    static bool IsPedTypeSelected(int32_t type, bool civilians, bool gangs, bool criminals);
    // The remote-control detonation lock: while set, the player cannot blow up the remote-controlled vehicle.
    inline static uint8_t remoteDetonatorDisabled = 0;
    // Set while the remote toy car does not blow up on contact or in water; mission cleanup clears it.
    inline static uint8_t remoteRunOverDisabled = 0;
    // The vehicle-light hold a command sets: while it is not 0 every vehicle's lights keep their state. Cleared by
    // the mission cleanup and the world's shut-down.
    inline static uint8_t vehicleLightHold = 0;
    static int32_t restoredMissionSkipCount;
    static uint8_t drawListClear;           // non-zero resets the text lines and draw items at the next update
    inline static uint8_t sceneLocked = 0;  // set when the script locks the player for a scene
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
    // Where the streamed-script directory segment lies in script space, and where the code after it begins; -1
    // when no script is loaded.
    inline static int32_t streamedDirectoryAt = -1;
    inline static int32_t streamedDirectoryEnd = -1;
    static bool ReadModelNames();
    static void ResolveModelNames();
    static bool ReadMissionTable();
    // The missions under which any ped or vehicle is a target of the camera marker: the segment after the
    // streamed-script directory that starts with kTargetScriptsTag holds five names of 8 characters; without it
    // the names are empty.
    static constexpr char kTargetScriptsTag[4] = {'T', 'G', 'T', 'S'};
    static bool ReadTargetScriptNames();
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
    // The HUD switches the script commands set (place and vehicle names are shown while showNames is on, which no
    // command changes); displayHud, set by a command and put back on by the mission cleanup, lets the player panel
    // draw its contents.
    inline static uint8_t showNames = 1;
    inline static uint8_t displayHud = 1;
    // The radar's grey switch (interiorRadar) and the map position switch (mapPlayerHidden): while either is on the
    // map page offers no waypoint and shows no waypoint hint.
    inline static uint8_t interiorRadar = 0;
    inline static uint8_t crosshairMode = 0;
    inline static uint8_t briefPass = 1;
    inline static uint8_t bigMessage4Pass = 1;
    inline static uint8_t radarZoom = 0;
    inline static uint8_t radarHeightMarks = 0;
    inline static uint8_t mapPlayerHidden = 0;
    // The centre and radius of the sphere of a script handle; false for a stale handle.
    static bool GetSphere(int32_t handle, CVec3* centre, float* radius);
    // The message position override (on, x and width in design units) that a script command sets, and the
    // script's text lines.
    inline static uint8_t messagePositionSet = 0;
    inline static int16_t messageX = 0;
    inline static int16_t messageWidth = 0;
    static constexpr int32_t kTextLineCount = 96;
    inline static CScriptTextLine textLines[kTextLineCount] = {};
    inline static int32_t textLineCount = 0;
    // The draw items and the 128 sprites they draw, loaded from the texture dictionary "script".
    static constexpr int32_t kDrawItemCount = 128;
    static constexpr int32_t kScriptSpriteCount = 128;
    inline static CScriptDrawItem drawItems[kDrawItemCount] = {};
    inline static int32_t drawItemCount = 0;
    static CScreenSprite scriptSprites[kScriptSpriteCount];
    // Draws every draw item of the layer; the HUD's script-text pass calls it before the text lines.
    static void DrawScriptItems(int32_t layer);
    // Deletes the script sprites and clears the "script" texture dictionary.
    static void ReleaseScriptTextures();
    // The text lines and draw items in the form the engine starts with.
    static void InitTextLinesAndDrawItems();
    static void ClearSuppressedModels();
    // The range in which mission peds hear shots, set by the script; -1 while unset.
    inline static float shotHearingRange = -1.0f;
    // The player's ped is drawn in the fixed-point camera view (mode 15); set at start and by every camera view
    // construction.
    inline static bool showPlayerInFixedView = true;
    // The cutscene-skipped flag the cutscene player keeps for the script commands.
    inline static uint8_t cutsceneSkipped = 0;
    // The remember flag the brief commands pass on: 1 unless a command cleared it for the next brief.
    inline static uint8_t printHistory = 1;
    // Help-text reservation: while reserved, only a thread that owns help (its commandFlag) shows help texts, unless
    // the override is on. Cleared when the engine starts.
    inline static uint8_t helpReserved = 0;
    inline static uint8_t helpOverride = 0;
    // Set while a thread runs one of the side activities; no checkpoint save is offered then. Kept in saves.
    inline static uint8_t sideActivity = 0;
    // A switch a script command sets for the mission; the mission cleanup clears it.
    inline static uint8_t missionCleanupSwitch = 0;
    // Deletes a ped, releasing what the script ties to it.
    static void DeletePed(CPedEntity* ped);
    // The handle slots of the task sequences (kind 4); the task-list table saves and loads them.
    inline static CScriptHandleSlot taskSequenceSlots[64] = {};
    // The switch that lets police officers take on criminal peds: on from the start; no command changes it.
    inline static bool policeTackling = true;
    // The police-response switch: while it is off, the police chase of the player on foot and the police car crew
    // pursuing a player give up at once. On from the start and after a mission ends.
    inline static uint8_t policeResponseOn = 1;
    // The player activity mode the script commands set: 0 normal; while it is not 0 the player's controls do
    // nothing.
    // The player activity mode the script commands set: 0 normal; while it is not 0 the player's control step and
    // the sprint and swim controls do nothing.
    inline static int32_t playerModeWord = 0;
    // The current entry of the script's text list, which the text widths in script style read; no command fills the
    // list, so the entry is this fixed default.
    inline static CScriptTextDraw currentTextDraw{0.54f, 1, 0, 0};
    // The point route of the script's route walks: filled a point at a time, handed to a walk as a copy.
    static CWaypointList scriptPointRoute;
    // The move state in which the next script car entry goes to its vehicle; the entry takes it and sets it back.
    static constexpr int32_t kDefaultCarEntryMoveState = 6;
    inline static int32_t carEntryMoveState = kDefaultCarEntryMoveState;
    // Requests this frame's locate rings over a four-cornered area (corners in order round it) at the height
    // (at or below -100: the ground under its centre); the owner id keeps one marker per thread and command.
    static void DrawAngledArea(uint64_t ownerId, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                               float y4, float height);
    // A stationary searchlight in the first free slot, mounted on the vehicle when one is given (the source is then
    // an offset); its handle, or -1 when all 8 are in use.
    static int32_t AddSearchlight(const CVec3& source, const CVec3& target, float beam1, float beam2,
                                  CVehicleEntity* mountedOn);
    // The light's further, head and base objects and its source; it is no longer mounted on a vehicle.
    static void SetSearchlightObjects(int32_t handle, CObjectEntity* further, CObjectEntity* head,
                                      CObjectEntity* base, const CVec3& source);
    // Whether the entity stands in the ellipse the light's beam last drew on the ground; false for a stale handle.
    static bool IsEntityInSearchlightBeam(int32_t handle, const CWorldEntity* entity);
    // The first searchlight in use whose beam holds the entity, or -1.
    static int32_t FindSearchlightHoldingEntity(const CWorldEntity* entity);
    // A checkpoint of the type at the point, facing the next point, in the first free of the 20 slots; its handle,
    // or -1 when all are used.
    static int32_t AddCheckpointSlot(int32_t type, const CVec3& point, const CVec3& next, float size);
    // Whether one of the 16 stuck watches holds this vehicle handle.
    static bool IsVehicleWatched(int32_t handle);
    // The save mode value a script command sets, written into save games.
    inline static int32_t saveModeValue = 0;
    // The interior-lighting flag; cleared when a script puts the player outside.
    inline static uint8_t interiorLighting = 0;
    // The mailboxes the touch front end leaves for the script: a selection (-1 empty), which also raises the
    // touch-point flag for the stored point, and a result (0 empty; -2 stays once read).
    inline static int32_t selectionMailbox = -1;
    inline static uint8_t touchPointWaiting = 0;
    inline static float touchPointX = 0.0f;
    inline static float touchPointY = 0.0f;
    inline static int32_t resultMailbox = 0;
    // A counter a script command counts up; nothing reads it.
    inline static uint32_t spareCounter = 0;
};
