#pragma once
#include <cstdint>

// One row of a decision table: up to six responses to one kind of event.
struct CDecisionTableRow {
    int32_t responseTypes[6]; // -1 empty
    uint8_t weights[6][4];
    uint8_t permitted[6][2];

    void Clear();
    void CopyFrom(const CDecisionTableRow& other) { *this = other; }
};
static_assert(sizeof(CDecisionTableRow) == 60, "decision rows are 60 bytes");

struct CDecisionTable {
    static constexpr int32_t kRowCount = 41;
    CDecisionTableRow rows[kRowCount];

    void Reset();
};

// The decision tables of the ped AI: twenty loadable slots, the event-to-row map and the default tables.
class CDecisionTableStore {
public:
    static constexpr int32_t kSlotCount = 20;
    static constexpr int32_t kEventCount = 96;
    static constexpr int32_t kMissionRangeStart = 15;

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

    // INTERIM: stands in for the decision-file reader of the ped AI; reads nothing and answers 0 (the table is
    // left untouched, as for a file that does not open).
    static int32_t ReadFile(const char* fileName, CDecisionTable& table);
    // INTERIM: stands in for the slot loader of the ped AI: places an empty table (its file is not read) into
    // the first free slot of the ordinary (0) or mission (1) range; the slot, or -1 when the range is full.
    int32_t Load(const char* fileName, uint8_t isGroup, uint8_t missionRange, int32_t requestedSlot);
    // INTERIM: stands in for the slot release of the ped AI; frees the slot without moving its users back.
    static void Release(int32_t slot);
    void ReleaseSlot(int32_t slot);
};
