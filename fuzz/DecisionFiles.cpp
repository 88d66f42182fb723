// The ped AI's files: the input's first byte picks the reader, the rest is its input. 0 "PedEvent.txt" (the event
// rows), 1 a decision file read into a table and loaded into a slot, 2 "DATA\\PED.DAT" (the ped-type relations),
// 3 the decision-table store's saved blocks, read in both modes of the save stream.
#include <cstdint>
#include <vector>

#include "Code/ai/DecisionTableStore.h"
#include "Code/ai/PedTypeRelations.h"
#include "Code/frontend/SerialStream.h"
#include "fuzz/FuzzSupport.h"
#include "testkit/SaveStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::DataFolder();
    CDecisionTableStore& store = CDecisionTableStore::Instance();
    store.Init();
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 4) {
    case 0:
        fuzz::WriteDataFile("data/decision/PedEvent.txt", body, length);
        store.LoadEventRows();
        for (int32_t row : store.rowOfEvent)
            if (row < 0 || row >= CDecisionTable::kRowCount)
                __builtin_trap();
        break;
    case 1: {
        fuzz::WriteDataFile("data/decision/allowed/fuzz.ped", body, length);
        static CDecisionTable table;
        table.Reset();
        CDecisionTableStore::ReadFile("fuzz.ped", table);
        store.Load("fuzz.ped", 0, 1, -1);
        break;
    }
    case 2:
        fuzz::WriteDataFile("DATA/PED.DAT", body, length);
        CPedTypeRelations::Init();
        CPedTypeRelations::Shutdown();
        break;
    default:
        // Mission slots in use read "m_empty.ped" and the like again: one of them holds the same input.
        fuzz::WriteDataFile("data/decision/allowed/m_norm.ped", body, length);
        for (const bool sync : {false, true}) {
            testkit::savestream::StartReading(body, static_cast<size_t>(length));
            CSerialStream::syncFlag = sync;
            CDecisionTableStore::ReadSave();
        }
        testkit::savestream::Finish();
        break;
    }
    return 0;
}
