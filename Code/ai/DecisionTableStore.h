#pragma once
#include <cstddef>
#include <cstdint>

class CPedEntity;
struct CPedSquad;

// One row of a decision table: up to six responses to one kind of event. Weights are kept per event-source kind
// (0 other, 1 player, 2 friend, 3 enemy); permissions are [0] on foot, [1] in a vehicle.
struct CDecisionTableRow {
    static constexpr int32_t kEntries = 6;
    static constexpr int32_t kNoResponse = 200;

    int32_t responseTypes[kEntries]; // -1 empty
    uint8_t weights[kEntries][4];
    uint8_t permitted[kEntries][2];

    void Clear();
    void CopyFrom(const CDecisionTableRow& other) { *this = other; }
    // The 78 response values of a decision-file line: six groups of type, four weights given friend, enemy,
    // player, other, the in-vehicle and on-foot flags and six ignored values.
    void FillFromFile(const int32_t types[kEntries], const float fileWeights[kEntries][4],
                      const int32_t inVehicle[kEntries], const int32_t onFoot[kEntries]);
    // The first empty entry takes the response; weights in kind order 0..3, flags on foot then in vehicle.
    void AddResponse(int32_t responseType, const float kindWeights[4], int32_t onFoot, int32_t inVehicle);
    // A response for an event from a source of the kind, for a ped on foot (column 0) or in a vehicle (1): the
    // preferred type when it is a candidate, else one weighted draw; 200 when nothing qualifies. The second result
    // is always -1. The draw comes from the game's generator unless another source of 0..2^31-1 is given.
    void PickResponse(int32_t sourceKind, int32_t flagColumn, int32_t excludedA, int32_t excludedB,
                      int32_t excludedC, int32_t preferred, int16_t* outType, int16_t* outSecond,
                      int32_t (*random)() = nullptr) const;
};
static_assert(sizeof(CDecisionTableRow) == 60, "decision rows are 60 bytes");

struct CDecisionTable {
    static constexpr int32_t kRowCount = 41;
    CDecisionTableRow rows[kRowCount];

    void Reset();
};

// The decision tables of the ped AI: twenty loadable slots (0..14 the ordinary range, 15..19 the mission range),
// the event-to-row map and the five default tables.
class CDecisionTableStore {
public:
    static constexpr int32_t kSlotCount = 20;
    static constexpr int32_t kEventCount = 96;
    static constexpr int32_t kMissionRangeStart = 15;
    static constexpr int32_t kPedTableIndex = -1;     // the default of the ped's or squad's kind
    static constexpr int32_t kPlayerTableIndex = -2;
    // The saved record: loadedCount, the slots, rowOfEvent and the five defaults.
    static constexpr int32_t kSavedStoreSize =
        4 + kSlotCount * CDecisionTable::kRowCount * 60 + kEventCount * 4 + 5 * CDecisionTable::kRowCount * 60;
    static_assert(kSavedStoreSize == 61888);

    int32_t loadedCount;
    CDecisionTable slots[kSlotCount];
    int32_t rowOfEvent[kEventCount];
    CDecisionTable defaultPed;
    CDecisionTable defaultMissionPed;
    CDecisionTable defaultPlayer;
    CDecisionTable defaultGroup;
    CDecisionTable defaultMissionGroup;

    uint8_t slotInUse[kSlotCount];
    uint8_t slotIsGroup[kSlotCount];
    uint16_t slotGeneration[kSlotCount];

    static CDecisionTableStore& Instance();
    void Init();
    // "PedEvent.txt" into rowOfEvent.
    void LoadEventRows();
    // The start-up load: the event rows, the five defaults and the ten built-in slots.
    void LoadAll();

    // Reads a decision file from "data\\decision\\allowed\\" into the table; 0 when it cannot be opened (the table
    // is untouched), else 1.
    static int32_t ReadFile(const char* fileName, CDecisionTable& table);
    // Reads the file into the requested slot (above 0 and inside the range) or, with -1, the first free slot of the
    // ordinary (0) or mission (1) range; the slot, or -1 when no slot qualifies. A file that cannot be opened gives
    // an empty table.
    int32_t Load(const char* fileName, uint8_t isGroup, uint8_t missionRange, int32_t requestedSlot);
    // Copies a slot's table, or with -1 the mission group or mission ped default, into the first free slot of the
    // range; the slot, or -1 when the range is full.
    int32_t CopyIntoFreeSlot(int32_t sourceSlot, uint8_t isGroup, uint8_t missionRange);
    static void Release(int32_t slot);
    // Frees the slot and moves its users back: squads to -1, peds to their stats' default table. Rows are kept.
    void ReleaseSlot(int32_t slot);
    // The game restart: slots 10..19 go, the built-in tables stay.
    static void ReleaseSlotsFrom10();
    void ClearRow(int32_t slot, int32_t eventType);
    void AddResponse(int32_t slot, int32_t eventType, int32_t responseType, float weight0, float weight1,
                     float weight2, float weight3, int32_t onFoot, int32_t inVehicle);

    // The row for the event type (unlisted and unknown types use row 0).
    int32_t RowOf(int32_t eventType) const;
    // The ped's table: its mind's decisionTable (or savedDecisionTable when asked); null for a ped without a mind.
    const CDecisionTable* TableOfPed(const CPedEntity* ped, bool useSaved) const;
    const CDecisionTable* TableOfSquad(const CPedSquad& squad) const;
    void PickForPed(const CPedEntity* ped, int32_t eventType, int32_t sourceKind, int32_t inVehicle,
                    int32_t excludedA, int32_t excludedB, int32_t excludedC, int32_t preferred, bool useSaved,
                    int16_t* outType, int16_t* outSecond) const;
    int32_t PickForSquad(const CPedSquad& squad, int32_t eventType, int32_t sourceKind, int32_t flagColumn,
                         int32_t excludedA, int32_t excludedB, int32_t excludedC, int32_t preferred) const;

    // The saved game's blocks: slotInUse, slotGeneration, slotIsGroup, then the store record. Reading checks every
    // field and changes nothing when one is bad (false); the files of mission slots in use are then read again.
    static void WriteSave();
    static bool ReadSave();
};

// The decision files the script loads by index: ped tables "m_empty.ped" .. "m_steal.ped", the group table
// "MISSION.grp". An index outside the list writes an empty name.
constexpr int32_t kPedDecisionFileCount = 5;
constexpr int32_t kGroupDecisionFileCount = 1;
void PedDecisionFileName(int32_t index, char* buffer, size_t size);
void GroupDecisionFileName(int32_t index, char* buffer, size_t size);
