#include "Code/ai/DecisionTableStore.h"

#include "Code/Core/DataFileLoader.h"

void CDecisionTableRow::Clear()
{
    for (int32_t i = 0; i < 6; ++i) {
        responseTypes[i] = -1;
        for (uint8_t& w : weights[i])
            w = 0;
        permitted[i][0] = permitted[i][1] = 0;
    }
}

void CDecisionTable::Reset()
{
    for (CDecisionTableRow& row : rows)
        row.Clear();
}

CDecisionTableStore& CDecisionTableStore::Instance()
{
    static CDecisionTableStore* store = [] {
        CDecisionTableStore* s = new CDecisionTableStore();
        s->Init();
        return s;
    }();
    return *store;
}

void CDecisionTableStore::Init()
{
    loadedCount = 0;
    for (CDecisionTable& t : slots)
        t.Reset();
    for (int32_t& row : rowOfEvent)
        row = 0;
    defaultPed.Reset();
    defaultMissionPed.Reset();
    defaultPlayer.Reset();
    defaultGroup.Reset();
    defaultMissionGroup.Reset();
    for (int32_t i = 0; i < kSlotCount; ++i) {
        slotInUse[i] = 0;
        slotIsGroup[i] = 0;
        slotGeneration[i] = 1;
    }
}

void CDecisionTableStore::LoadEventRows() { CDataFileLoader::LoadEventIndex(rowOfEvent, "PedEvent.txt"); }

int32_t CDecisionTableStore::ReadFile(const char*, CDecisionTable&) { return 0; }

int32_t CDecisionTableStore::Load(const char* fileName, uint8_t isGroup, uint8_t missionRange, int32_t requestedSlot)
{
    const int32_t first = missionRange ? kMissionRangeStart : 0;
    const int32_t last = missionRange ? kSlotCount - 1 : kMissionRangeStart - 1;
    int32_t slot = -1;
    if (requestedSlot == -1) {
        for (int32_t i = first; i <= last && slot < 0; ++i)
            if (!slotInUse[i])
                slot = i;
    } else if (requestedSlot > 0 && requestedSlot >= first && requestedSlot <= last) {
        slot = requestedSlot;
    }
    if (slot < 0)
        return -1;
    CDecisionTable table;
    table.Reset();
    ReadFile(fileName, table);
    slots[slot] = table;
    slotInUse[slot] = 1;
    slotIsGroup[slot] = isGroup;
    ++loadedCount;
    return slot;
}

void CDecisionTableStore::Release(int32_t slot) { Instance().ReleaseSlot(slot); }

void CDecisionTableStore::ReleaseSlot(int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount || !slotInUse[slot])
        return;
    slotInUse[slot] = 0;
    slotIsGroup[slot] = 0;
    --loadedCount;
}
