#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/scene/ModelType.h"
#include "Code/streaming/ResourceConverter.h"

class CArchiveDirectory;
class CWorldEntity;

// A node of the drawn-entity list: map entities holding a drawable, newest nearest the head.
struct CDrawnEntityLink {
    CWorldEntity* entity;
    CDrawnEntityLink* next;
    CDrawnEntityLink* prev;
};
constexpr int32_t kDrawnEntityNodes = 1500; // two of them are the sentinels

// Resource id ranges: one table of records indexed by id; the last four records are list sentinels.
constexpr int32_t kFirstModelId = 0;
constexpr int32_t kModelCount = 20000;
constexpr int32_t kFirstTexDictId = 20000;
constexpr int32_t kTexDictCount = 5000;
constexpr int32_t kFirstCollisionId = 25000;
constexpr int32_t kCollisionCount = 255;
constexpr int32_t kFirstPlacementId = 25255;
constexpr int32_t kPlacementCount = 256;
constexpr int32_t kFirstPathAreaId = 25511;
constexpr int32_t kPathAreaCount = 64;
constexpr int32_t kFirstAnimBlockId = 25575;
constexpr int32_t kAnimBlockCount = 180;
constexpr int32_t kFirstCarRecordingId = 25755;
constexpr int32_t kCarRecordingCount = 475;
constexpr int32_t kFirstScriptId = 26230;
constexpr int32_t kScriptCount = 82;
constexpr int32_t kResourceIdCount = 26312;
constexpr int32_t kLoadedListHead = 26312;
constexpr int32_t kLoadedListTail = 26313;
constexpr int32_t kRequestListHead = 26314;
constexpr int32_t kRequestListTail = 26315;
constexpr int32_t kResourceRecordCount = 26316;

// Record flags.
constexpr uint8_t RESFLAG_GAME_HOLD = 0x02;
constexpr uint8_t RESFLAG_MISSION_HOLD = 0x04;
constexpr uint8_t RESFLAG_KEEP = 0x08;
constexpr uint8_t RESFLAG_PRIORITY = 0x10;
constexpr uint8_t RESFLAG_AREA_PRELOAD = 0x20;
constexpr uint8_t RESFLAG_HOLDS = RESFLAG_GAME_HOLD | RESFLAG_MISSION_HOLD;

// Record states.
constexpr uint8_t RESSTATE_NOT_LOADED = 0;
constexpr uint8_t RESSTATE_LOADED = 1;
constexpr uint8_t RESSTATE_REQUESTED = 2;
constexpr uint8_t RESSTATE_READING = 3;
constexpr uint8_t RESSTATE_SECOND_HALF = 4;

// Model types the streamer treats apart.
constexpr int32_t kModelTypeVehicle = MODEL_TYPE_VEHICLE;
constexpr int32_t kModelTypePed = MODEL_TYPE_PED;

// Failed reads and conversions a resource is given before it is marked bad and no longer requested.
constexpr int32_t kMaxReadRetries = 3;
constexpr int32_t kMaxConvertFailures = 3;

struct CResourceRecord {
    int16_t next;
    int16_t prev;
    int16_t nextOnDisc;
    uint8_t flags;
    uint8_t archive;
    uint32_t offset;
    uint32_t sectors;
    uint8_t state;
    uint8_t failures; // failed conversions in a row
    uint8_t bad;      // given up on: reads or conversions kept failing
};

// Archive list entry.
struct CArchiveListEntry {
    char name[40];
    uint8_t streamed;
    uint8_t opened;    // the reader holds the file; position is valid only then
    uint32_t position; // position base (archive file slot << 24)
};
constexpr int32_t kArchiveListSize = 8;

constexpr int32_t kBatchSize = 16;
constexpr int32_t kReadChannelCount = 2;

struct CReadChannel {
    int32_t ids[kBatchSize];
    int32_t offsets[kBatchSize];
    int32_t state; // 0 idle, 1 read issued, 2 second half pending, 3 read failed
    uint32_t position;
    uint32_t sectors;
    int32_t retries;
    int32_t lastError;
};

class CResourceStreamer {
public:
    static EResourceKind KindOf(int32_t id);
    static int32_t IndexInKind(int32_t id);

    // The services the streamer works through; GameResourceConverter() unless set (tests set their own).
    static void SetConverter(CResourceConverter* converter);
    static CResourceConverter& Converter();

    // State and records.
    static void Init();
    static void Shutdown();
    // The loading-redraw switch: long loads may redraw the last frame.
    static uint8_t loadingRedraw;
    // The restart flag, set when a cutscene ends.
    static uint8_t restartFlag;
    static const CResourceRecord& GetRecord(int32_t id);
    static void RequestResource(int32_t id, uint8_t flags);
    static void RemoveResource(int32_t id);
    static void ReleaseGameHold(int32_t id);
    static void AfterGameHoldReleased(int32_t id) { (void)id; }
    static void ReleaseMissionHold(int32_t id);
    static bool HasArchiveEntry(int32_t id);
    static bool GetArchiveEntry(const CResourceRecord& record, uint32_t* outPosition, uint32_t* outSectors);
    static void SetArchiveEntry(CResourceRecord& record, uint32_t offset, uint32_t sectors);
    static const char* GetArchiveFileName(int32_t id);
    static void ClearFlagOnAll(uint8_t mask);
    static void CancelAllRequests();
    static bool IsBusy();
    static void SetMissingModelThisFrame(bool missing);
    static void SetZoneCarPriming(uint8_t on);
    static void BeginDirectLoad() {}
    static void* EndDirectLoad(void* p) { return p; }
    static bool IsResourceBad(int32_t id);
    // Streamed model groups.
    static bool IsModelLoaded(int32_t id);
    static void RequestDefaultPedAndCops();
    static void RequestStartModels();
    // The town's police ped when loaded, else the first loaded of 283, 280, 281, 282, else -1.
    static int32_t ChooseCopPedModel();
    // The first loaded model of the slots n, n+1, ... (mod 8); 7 when none is loaded.
    static int32_t GetStreamedPedModel(int32_t n);
    // Per slot: an id of 0 or more replaces the model, -2 empties the slot, -1 keeps it.
    static void SetStreamedPedModels(const int32_t (&ids)[8]);
    // Empties the loaded car lists and enters every loaded vehicle model again, so changed groups take effect.
    static void RebuildLoadedModelLists();
    static void ReleaseStreamedPedSlots(int32_t n);
    // Re-points a model's record at an archive entry (removing the old resource when it differs) and requests it.
    static void RequestAtLocation(int32_t id, uint32_t sector, uint32_t size, uint8_t archive, uint8_t flags);
    // With the alternate switch on and its pair loaded (unless excluded): 523; else the town's pair, else the first
    // loaded pair of towns 0-3 (and the alternate unless excluded); -1 when none.
    static int32_t ChooseCopCarModel(bool noAlternate);
    static void SetAlternateCopsDisabled(bool disabled);
    static int32_t GetMedicModel();
    static int32_t GetAmbulanceModel();
    static int32_t GetFiremanModel();
    static int32_t GetFireTruckModel();
    // The last town pair pick when loaded (or in town 0); else a new random pick of the town's pair.
    static int32_t ChooseTownPairPedModel();
    // Release the medics' (firemen's) models, then request the town's pair when asked; true when both are loaded.
    static bool StreamMedics(bool request);
    static bool StreamFiremen(bool request);
    static void UpdateGangModels();
    static bool IsCarInCurrentGroups(int32_t id);
    static void ReclassifyCarLists();
    // The car-group top-up: picks a traffic car model, requests it and its driver; the model or -1.
    static int32_t RequestTrafficCarModel();
    // A vehicle model whose definition has its first flag bit set loses its game hold on half of the calls.
    static void MaybeReleaseCarModel(int32_t id);
    static bool IsLoadedAndListed(int32_t id);
    static void ReleasePedModelsForCutscene();
    static void ReleaseStreamedPeds();
    // Interior peds: kind 2 fills all 8 slots from group 54, kind 1 slot 0 from group 53, kind 0 slots 0 and 1 from
    // groups 55 and 56.
    static void StreamInteriorPeds(int32_t kind);
    static void ReleaseMarkerPedModels();
    static void RequestSpecialModel(int32_t slot, const char* name, uint8_t flags);
    static void ReleaseSpecialModel(int32_t slot);
    // Special characters, slots 0..9 (models 290..299): bound to a name and requested; loaded; their mission hold
    // released.
    static void LoadSpecialCharacter(int32_t slot, const char* name, uint8_t flags);
    static bool IsSpecialCharacterLoaded(int32_t slot);
    static void UnloadSpecialCharacter(int32_t slot);
    // Binds a special model id to a model file of the model-less directory by name and requests it.
    static void SetSpecialModel(int32_t modelId, const char* name, uint8_t flags);
    // A model defined after the archives' directories were read takes its model file from the model-less directory
    // by name; true when it has an archive entry afterwards.
    static bool BindLateModel(int32_t modelId, const char* name);
    // A model and the model the vehicle-upgrade link table pairs it with, requested together.
    static void RequestUpgradePair(int32_t modelId, uint8_t flags);
    static bool IsUpgradePairLoaded(int32_t modelId);
    // Empties mission state between games (a load or a new game from within the game): requests, map drawables,
    // unused vehicle models and map models, mission holds, scripts, special models.
    static void ReinitForNewGame();
    // Script command 943 and cutscenes: while off, no map models and no collision files are requested.
    static void SetMapStreamingOff(bool off);
    static bool IsMapStreamingOff();

    static int32_t PendingCount();
    static int32_t PriorityCount();
    static uint64_t MemoryInUse();
    static uint64_t MemoryBudget();
    static int32_t VehicleLimit();
    // Set by the settings file before Init, which replaces both by the device class.
    static void SetMemoryBudget(uint64_t bytes);
    static void SetVehicleLimit(int32_t limit);
    static int32_t LoadedVehicleModelCount();
    // Walks a list from its head sentinel: the next id, or -1 at the end.
    static int32_t FirstOnLoadedList();
    static int32_t FirstOnRequestList();
    static int32_t NextOnList(int32_t id);

    // Archive list and directories.
    static void OpenStandardArchives();
    static int32_t AddArchive(const char* fileName, uint8_t streamed); // entry index, or -1 when the list is full
    // An archive added once Init has read the directories: its directory is read as Init reads them (binding the
    // files no earlier archive holds) and the read buffer grows to its largest file. True when a new archive's
    // directory was read; false when the name was listed already, the list is full or Init has not run.
    static bool AddArchiveAfterInit(const char* fileName, uint8_t streamed);
    static void ClearArchiveList();
    static const CArchiveListEntry& GetArchiveListEntry(int32_t index);
    static void ReadArchiveDirectory(const CArchiveListEntry& entry, int32_t index);
    static const CArchiveDirectory* ModelLessDirectory();
    static uint32_t LargestFileSectors();

    // Batches, reads and conversion.
    static int32_t ChooseNextRequest(uint32_t position, bool priorityOnly);
    static void StartBatch(int32_t channel);
    static void ServiceChannels();
    static int32_t ProcessChannel(int32_t channel);
    static void RecoverReadError(int32_t channel);
    static bool ConvertResource(const uint8_t* buffer, int32_t id);
    static void LoadRequestedNow(bool priorityOnly);
    static void FlushChannels();
    static bool IsAnimBlockNeeded(int32_t block);
    static void OnVehicleModelLoaded(int32_t modelId);
    static void OnVehicleModelRemoved(int32_t modelId);
    static const CReadChannel& GetChannel(int32_t channel);
    static uint32_t BufferHalfSectors();
    static bool IsBigFileRead();
    // Rounds the last LoadRequestedNow ran (for diagnostics and tests).
    static int32_t LastLoadRounds();

    // Memory budget and eviction.
    static void MakeSpaceFor(uint64_t bytes);
    static int32_t RemoveLeastRequested(uint8_t mask);
    static int32_t RemoveStreamedPedModel();
    static int32_t RemoveLoadedVehicleModel();
    static int32_t EvictFarDrawable(bool inViewCheck, uint8_t mask);
    static void PurgeToSize(uint64_t bytes);
    static CDrawnEntityLink* AddDrawnEntity(CWorldEntity* entity);
    static void TouchDrawnEntity(CDrawnEntityLink* node);
    static void RemoveDrawnEntity(CDrawnEntityLink* node);
    static void ResetDrawnEntityCursor();
    // The drawn entities from the oldest; -1 past the end. For tests and diagnostics.
    static int32_t DrawnEntityCount();
    static CWorldEntity* DrawnEntityFromOldest(int32_t index);
    // Conversions that went ahead over the budget because nothing could be evicted.
    static int32_t OverBudgetConversions();
    static int32_t EvictionCount();
    static int64_t RequestCount();

    // Frame update and area loading.
    static void Update();
    static void RequestMapModelsAround(const CVec3& position, uint8_t flags);
    static void RequestFarModelsAround(const CVec3& position, uint8_t flags);
    static void UpdateModelGroups();
    static void UpdateWantedModels();
    static void UpdatePoliceModels(int32_t town);
    static void UpdateStreamedPedModels();
    static void LoadAroundPointNow(const CVec3& position);
    static void LoadCollisionAndPlacementNow(const CVec3& position);
    static void CreateDrawablesAround(const CVec3& position);
    static void DropMapDrawables();
    static void DropDrawablesAwayFrom(const CVec3& position);
    static void DropDrawablesOutsideArea(int32_t area);
    static void DropFlaggedBuildingModels();
    static bool IsAreaLoadRunning();
    static bool IsSpecialCarSwitchOn();
    static void SetBodyPartsWanted();
    // The 8 streamed-ped-model slots (-1 empty) and the remembered population group.
    static int32_t StreamedPedModel(int32_t slot);
    static int32_t StreamedPedCount();
    static void SetStreamedPedModel(int32_t slot, int32_t modelId);
    static int32_t RememberedPopulationGroup();
    // The frames until the traffic's next car-group top-up (set anew after a player restart).
    static void SetVehicleTopUpCountdown(int32_t frames);
    static int32_t VehicleTopUpCountdown();
    // Clears the frame-update state (counters, slots, police alternation); part of re-initialisation.
    static void ResetFrameUpdateState();
};
