#pragma once
#include <cstdint>

class CPedEntity;
class CVehicleEntity;
class CObjectEntity;
struct CSimpleVariablesRecord;

// INTERIM: the save-game writer; only the checkpoint save the game flow makes.
class CSaveGame {
public:
    static uint8_t failed;   // set when a save failed
    // Answers 0 when done, 2 when it failed.
    static int32_t SaveToSlot(int32_t slot, int32_t flag);
    static void ScanSlots();
    static uint8_t loadFailed;              // the save layer's failure byte
    static uint8_t simpleVariableBytes[2];  // two game-state bytes of the simple-variables block
    static int32_t gameStateWord;
    // INTERIM: the save flow's script-side state: the state word (0 idle, 2..7 the steps the script update
    // advances), the offer-checkpoint-save flag, the mission-replay word and the script-ran-since-load byte.
    inline static int32_t saveFlowState = 0;
    inline static uint8_t offerCheckpointSave = 0;
    inline static int32_t missionReplayWord = 0;
    inline static uint8_t scriptRanSinceLoad = 0;
    // INTERIM: the loader's pending mission-text record: the mission text name of the game being loaded (empty when
    // none) and the restoring flag; the loader does not fill them yet.
    inline static char pendingMissionText[8] = {};
    inline static uint8_t restoringMissionText = 0;
    // INTERIM: the loader; with no save-game reader yet every load fails (not a missing mission pack).
    static int32_t PrepareLoad();
    static int32_t Load(uint8_t* missingMissionPack);
    // INTERIM: the ped whose tasks the loader is reading; the loader reads no peds yet.
    inline static CPedEntity* currentLoadPed = nullptr;
    // INTERIM: the load state word (0 while no save game is being loaded); the loader does not set it yet.
    inline static int32_t loadState = 0;
    // The checkpoint-save data the save game keeps: a kind word (an integer or a float's bits) and a value.
    inline static int32_t checkpointKindWord = 0;
    inline static float checkpointValue = 0.0f;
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

// INTERIM: the per-frame cloud-save synchroniser step.
void CloudSaveSync();
