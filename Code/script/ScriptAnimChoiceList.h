#pragma once
#include <cstdint>
#include <cstring>

// One animation choice of the script's list: three values and an animation and block name (both empty for none).
struct CScriptAnimChoice {
    static constexpr int32_t kAnimNameSize = 24;
    static constexpr int32_t kBlockNameSize = 16;

    int32_t value1 = 0;
    int32_t value2 = 0;
    int32_t value3 = 0;
    char animName[kAnimNameSize] = {};
    char blockName[kBlockNameSize] = {};
};

// The script's list of up to 8 animation choices. The script fills it a choice at a time and hands it whole to the
// animated point-route task.
struct CScriptAnimChoiceList {
    static constexpr int32_t kMaxEntries = 8;

    inline static int32_t count = 0;
    inline static CScriptAnimChoice entries[kMaxEntries] = {};

    static void Clear() { count = 0; }
    // Appends a choice while fewer than 8 are in use; the names are cut to their fields and kept terminated. The
    // animation name "NONE" stores two empty names.
    static void Append(int32_t value1, int32_t value2, int32_t value3, const char* anim, const char* block)
    {
        if (count < 0 || count >= kMaxEntries)
            return;
        CScriptAnimChoice& e = entries[count++];
        e = CScriptAnimChoice{};
        e.value1 = value1;
        e.value2 = value2;
        e.value3 = value3;
        if (anim && std::strcmp(anim, "NONE") == 0)
            return;
        CopyName(e.animName, CScriptAnimChoice::kAnimNameSize, anim);
        CopyName(e.blockName, CScriptAnimChoice::kBlockNameSize, block);
    }

private:
    static void CopyName(char* to, int32_t size, const char* from)
    {
        for (int32_t i = 0; from && i < size - 1 && from[i] != '\0'; ++i)
            to[i] = from[i];
    }
};
