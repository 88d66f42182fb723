#pragma once
#include <cstdint>

#include "Code/scene/ModelDef.h"

// One way two peds at script attractors meet. Values: 0 -1 when the slot is not set up; 1-3 role A's meet list,
// exchange list and follow-up (1 own list again, 0 leave the attractor, other end); 4 the partner effect (-1 none),
// which is also where role B's values start; 5-7 role B's meet list, exchange list and follow-up.
struct CScriptPairSlot {
    static constexpr int32_t kRoleBBase = 4;
    int32_t values[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t interrupt = 0;   // a found partner cuts the own-list run short
};

struct CScriptPairRecord {
    static constexpr int32_t kSlots = 4;
    int32_t count = 0;       // slots set up; 0 none
    CScriptPairSlot slots[kSlots];
};

// One of the 64 2D effects the mission script creates (ped attractors) with its filters, distance limit and use state.
// The use state is two blocks: the users' list (the used mark and four places, each a model id key with its ped type;
// key -1 free) and the pair record. The owner is the task list; the handle generation is kept by the script engine.
struct CScriptEffectEntry {
    int32_t taskListEntry = -1;   // the script task list the attractor's ped runs, -1 none
    uint8_t repeatFlag = 0;       // run that list again after it finished
    CScriptPairRecord pairRecord;
    uint8_t inUse = 0;
    float distanceLimit = -1.0f;     // negative: no limit
    uint8_t restricted = 0;          // only peds the model and ped-type slots name may use it
    int16_t modelIds[4] = {-1, -1, -1, -1};   // -2 allows by ped type instead
    int16_t pedTypes[4] = {-1, -1, -1, -1};
    C2dEffect effect{};
    uint8_t flagByte = 0;   // bit 3 set and cleared by a script command

    void ResetUseState()
    {
        restricted = 0;
        for (int32_t i = 0; i < 4; ++i)
            modelIds[i] = pedTypes[i] = -1;
        pairRecord = CScriptPairRecord{};
    }
};

struct CScriptEffectTable {
    static constexpr int32_t kCount = 64;
    inline static constinit CScriptEffectEntry entries[kCount];

    // Every slot free with its use state reset; when the script engine initialises.
    static void Reset()
    {
        for (CScriptEffectEntry& entry : entries)
            entry = CScriptEffectEntry{};
    }

    // Both use-state blocks of every slot reset; once at program start.
    static void ResetUseState()
    {
        for (CScriptEffectEntry& entry : entries)
            entry.ResetUseState();
    }

    // The use state of a table record (the caller passes only table records).
    static CScriptPairRecord* GetUseState(const C2dEffect* effect) { return PairRecord(effect); }

    // 0..63 for one of the table's effects, else -1.
    static int32_t IndexOf(const C2dEffect* effect)
    {
        for (int32_t i = 0; i < kCount; ++i)
            if (&entries[i].effect == effect)
                return i;
        return -1;
    }

    // The entry of a script effect, null for any other effect.
    static CScriptEffectEntry* EntryOf(const C2dEffect* effect)
    {
        const int32_t index = IndexOf(effect);
        return index >= 0 ? &entries[index] : nullptr;
    }

    // The first free entry, reset, marked in use and given the distance limit; -1 when all 64 are in use.
    static int32_t Allocate(float limit)
    {
        for (int32_t i = 0; i < kCount; ++i)
            if (!entries[i].inUse) {
                entries[i] = CScriptEffectEntry{};
                entries[i].inUse = 1;
                entries[i].distanceLimit = limit;
                return i;
            }
        return -1;
    }

    // Marks the entry free; an index outside the table is ignored.
    static void Free(int32_t index)
    {
        if (index >= 0 && index < kCount)
            entries[index].inUse = 0;
    }

    // The pair record of a script effect, null for any other effect.
    static CScriptPairRecord* PairRecord(const C2dEffect* effect)
    {
        CScriptEffectEntry* entry = EntryOf(effect);
        return entry ? &entry->pairRecord : nullptr;
    }
};
