#pragma once
#include <cstdint>

class CScriptThread;

// One entry of the script resource list; kind 0 (id -1) marks a free entry.
struct CScriptResourceEntry {
    int32_t id;
    const CScriptThread* owner;
    uint16_t kind;
};

// Which thread holds which streamed resource. Kinds: 1 animation block, 2 model or special model, 3 decision table.
class CScriptResourceList {
public:
    static constexpr int32_t kEntries = 75;
    inline static CScriptResourceEntry entries[kEntries] = {};

    static void Init();
    // Nothing when (id, kind, owner) is already held or the list is full; else the last free entry takes it.
    static void Add(int32_t id, int32_t kind, const CScriptThread* owner);
    // Clears the matching entry; true when no other owner still holds (id, kind).
    static bool Remove(int32_t id, int32_t kind, const CScriptThread* owner);
    static bool IsHeld(int32_t id, int32_t kind);
};
