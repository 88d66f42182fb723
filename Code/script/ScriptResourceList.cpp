/*
 * Keeps a fixed table of which thread holds which resource, so one shared by several threads
 * counts as held until its last holder removes it.
 */
#include "Code/script/ScriptResourceList.h"

void CScriptResourceList::Init()
{
    for (CScriptResourceEntry& e : entries)
        e = {-1, nullptr, 0};
}

void CScriptResourceList::Add(int32_t id, int32_t kind, const CScriptThread* owner)
{
    int32_t freeEntry = -1;
    for (int32_t i = 0; i < kEntries; ++i) {
        const CScriptResourceEntry& e = entries[i];
        // The search goes on past a free entry, because the same triple may still follow further
        // down.
        if (e.kind == 0)
            freeEntry = i;
        else if (e.id == id && e.kind == kind && e.owner == owner)
            return;
    }
    if (freeEntry >= 0)
        entries[freeEntry] = {id, owner, static_cast<uint16_t>(kind)};
}

bool CScriptResourceList::Remove(int32_t id, int32_t kind, const CScriptThread* owner)
{
    bool othersHold = false;
    for (CScriptResourceEntry& e : entries) {
        if (e.kind == 0 || e.id != id || e.kind != kind)
            continue;
        if (e.owner == owner)
            e = {-1, nullptr, 0};
        else
            othersHold = true;
    }
    // Also true when nothing matched, so true does not prove that this owner held the resource.
    return !othersHold;
}

bool CScriptResourceList::IsHeld(int32_t id, int32_t kind)
{
    for (const CScriptResourceEntry& e : entries)
        if (e.kind != 0 && e.id == id && e.kind == kind)
            return true;
    return false;
}
