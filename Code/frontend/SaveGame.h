#pragma once
#include <cstdint>
#include <string>

#include "Code/frontend/CloudSaveSync.h"

class CPedEntity;
class CVehicleEntity;
class CObjectEntity;
struct CSimpleVariablesRecord;

// Save games: one file per slot in the user folder, written and read in one pass through the save stream as 29
// blocks each after the marker "BLOCK", the remembered briefs, padding and the byte sum.
class CSaveGame {
public:
    static constexpr int32_t kBlockCount = 29;
    static constexpr int32_t kScanSlots = 9;
    static constexpr int32_t kTitleChars = 260;
    static constexpr int32_t kNameSize = 260;

    // Block writers and readers (blocks 1 to 28; block 0 is the simple-variables record). Each answers false when
    // it failed. The table is filled with the blocks' own functions.
    using BlockFunction = bool (*)();
    static BlockFunction blockWriters[kBlockCount];
    static BlockFunction blockReaders[kBlockCount];
    static const char* const blockNames[kBlockCount];

    // The load file name (set by the last file check, used by the next load) and the decoded version of the file
    // being loaded.
    inline static char loadFileName[kNameSize] = {};
    inline static int32_t loadVersion = 0;
    // Non-zero while a save game is being loaded.
    inline static int32_t loadState = 0;
    // The slot of the last CheckSlot, whose file the next load reads (-1: none, or a file no slot names).
    inline static int32_t checkedSlot = -1;
    // Why the last VerifyFile refused its file (the length, the byte sum, the read that failed); empty when it did
    // not, or when the file did not open.
    inline static std::string checkFailure;
    // The two world-ready flags, set by a load once the world around the camera is in and drawn from its models.
    inline static uint8_t worldReady[2] = {};

    // Slot scan results: 0 the slot holds a usable save, 1 it is empty or unusable; the titles, UTF-16.
    inline static int32_t slotStatus[kScanSlots] = {};
    inline static uint16_t slotTitle[kScanSlots][kTitleChars] = {};

    // The loader's pending mission text name (empty when none) and the flag that keeps the remembered briefs' keys
    // while the mission text is loaded again.
    inline static char pendingMissionText[8] = {};
    inline static uint8_t restoringMissionText = 0;

    static uint8_t simpleVariableBytes[2];  // two game-state bytes of the simple-variables block
    static int32_t gameStateWord;
    // The mission-retry state, stepped by the script update: 0 idle, 2 a mission failed with a checkpoint on offer,
    // 3 the wait, 4 the retry prompt is due, 5 it is up, 6 the checkpoint is reloading, 7 the reload's last step.
    // The menus set 0 and 6.
    inline static int32_t saveFlowState = 0;
    // Set when a mission thread names itself while on a mission (no side activity) and cleared by a mission start:
    // a mission that ends while it is set offers a checkpoint save, and its failure message starts the retry
    // sequence. Kept in saves with the scripts block.
    inline static uint8_t offerCheckpointSave = 0;
    // Non-zero while a mission replay is pending: the mission's clean-up then leaves the camera, the player's safe
    // state and the help box alone. The end of a mission thread clears it.
    inline static int32_t missionReplayWord = 0;
    // The ped whose tasks the loader is reading, null between peds.
    inline static CPedEntity* currentLoadPed = nullptr;
    // The checkpoint-save data the save game keeps: a kind word (an integer or a float's bits) and a value.
    inline static int32_t checkpointKindWord = 0;
    inline static float checkpointValue = 0.0f;

    // Save and load of the whole file.
    static void SetSaveFileName(int32_t slot);
    static bool Save();
    static bool Load(bool* loadVersionRejected);
    // Nothing to prepare before the world is re-initialised for a load: 0.
    static int32_t PrepareLoad() { return 0; }
    static bool CheckSlot(int32_t slot, bool releaseWorld);
    static bool VerifyFile(int32_t slot, const char* name);
    // Opens the named save file (kept as the load file name) for reading, with the stream set up at its start.
    static bool OpenForCheck(const char* name);
    static void ReportBlockError(int32_t block, int32_t kind);
    static void WriteBriefs();
    static void ReadBriefs();
    static void AfterLoad();
    static void ReloadMissionText();
    // 0 for a word of no known version (or of version 0).
    static int32_t DecodeVersion(uint32_t word);
    static uint32_t VersionWord(int32_t version);

    // Slots.
    static void BuildSlotFileName(int32_t slot, char* out);
    // 0 done, 2 failed (the reason in the stream's saveErrorCode).
    static int32_t SaveToSlot(int32_t slot, bool skipPrepare);
    static void PrepareForSave();
    // 1 when the file is gone, 0 when it still opens.
    static int32_t DeleteSlot(int32_t slot);
    static void ScanSlots();

    // Block 1, and what it decides: a mid-mission save (the pools block then stores the mission state), a
    // mid-mission load and a mission-state load; the name of the mission thread saved or read last.
    inline static uint8_t midMissionSave = 0;
    inline static uint8_t midMissionLoad = 0;
    inline static uint8_t missionStateLoad = 0;
    inline static char currentMissionName[8] = {};
    static bool SaveScripts();
    static bool LoadScripts();
    static void RestoreObjectPairs();

    // Blocks 3 to 12, the world state kept between missions. A reader that meets a count or index outside its
    // table fails the stream.
    static constexpr int32_t kRadarBlipsBeforeVersion4 = 175;
    static bool SaveGarages();
    static bool LoadGarages();
    static bool SaveGameLogic();
    static bool LoadGameLogic();
    static bool SavePaths();
    static bool LoadPaths();
    static bool SavePickups();
    static bool LoadPickups();
    static bool SavePhoneInfo();   // block 7 holds nothing
    static bool LoadPhoneInfo();
    static bool SaveRestart();
    static bool LoadRestart();
    static bool SaveRadar();
    static bool LoadRadar();
    static bool SaveZones();
    static bool LoadZones();
    static bool SaveGangs();
    static bool LoadGangs();
    static bool SaveCarGenerators();
    static bool LoadCarGenerators();

    // Blocks 13 to 28: the two blocks that hold nothing, the player's record, the statistics, set pieces, streaming
    // hold flags, ped-type relations, spray tags, placement files, shops, gang wars, stunt jumps, entry/exit
    // markers, the radio, the user markers and the post effects.
    static constexpr int32_t kPlayerInfoSize = 40;
    static constexpr int32_t kGangWarSize = 96;
    static constexpr int32_t kStuntJumpSize = 68;
    static constexpr int32_t kPostEffectSize = 348;
    static bool SaveNoData();
    static bool LoadNoData();
    static bool SavePlayerInfo();
    static bool LoadPlayerInfo();
    static bool SaveStats();
    static bool LoadStats();
    static bool SaveSetPieces();
    static bool LoadSetPieces();
    static bool SaveStreaming();
    static bool LoadStreaming();
    static bool SavePedTypes();
    static bool LoadPedTypes();
    static bool SaveTags();
    static bool LoadTags();
    static bool SavePlacementFiles();
    static bool LoadPlacementFiles();
    static bool SaveShopping();
    static bool LoadShopping();
    static bool SaveGangWars();
    static bool LoadGangWars();
    static bool SaveStuntJumps();
    static bool LoadStuntJumps();
    static bool SaveEntryExits();
    static bool LoadEntryExits();
    static bool SaveRadio();
    static bool LoadRadio();
    static bool SaveUserMarkers();
    static bool LoadUserMarkers();
    static bool SavePostEffects();
    static bool LoadPostEffects();
    // Fills the record from the post-effect settings, or puts it into them.
    static void CopyPostEffects(uint8_t* record, bool apply);

    // Block 2: the peds, vehicles and mission objects at their saved pool slots, and in a mid-mission save the
    // mission's AI state. LoadPools answers the result of the object section. The record packers serve the
    // entities' own save records; the unpackers answer false for a record with a value out of range.
    static bool SavePools();
    static bool LoadPools();
    // Set by a load that restored a mid-mission state, until the script engine has run one update.
    inline static uint8_t missionStateRestored = 0;
    static bool WasMissionStateRestored(bool clear);
    static void PackPedRecord(const CPedEntity* ped, uint8_t* record);
    static bool UnpackPedRecord(CPedEntity* ped, const uint8_t* record);
    static void PackPlayerRecord(const CPedEntity* ped, uint8_t* record);
    static bool UnpackPlayerRecord(CPedEntity* ped, const uint8_t* record);
    static void PackVehicleRecord(const CVehicleEntity* vehicle, uint8_t* record);
    static void UnpackVehicleRecord(CVehicleEntity* vehicle, const uint8_t* record);
    static void PackObjectRecord(const CObjectEntity* object, uint8_t* record);
    static void UnpackObjectRecord(CObjectEntity* object, const uint8_t* record);

    // Save handles: the entity's pool handle (slot index x 256 + generation), -1 for none.
    static int32_t GetPedHandle(const CPedEntity* ped);
    static int32_t GetVehicleHandle(const CVehicleEntity* vehicle);
    static int32_t GetObjectHandle(const CObjectEntity* object);
    // The version word every save carries.
    static uint32_t GetVersionHash();
    // Block 0: fills the record from the running game and answers the version word; puts a record back.
    static uint32_t CollectSimpleVariables(CSimpleVariablesRecord* out);
    static void ApplySimpleVariables(const CSimpleVariablesRecord* in, uint32_t* versionOut);
};
