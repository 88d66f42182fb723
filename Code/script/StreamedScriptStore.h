#pragma once
#include <cstdint>

class CScriptThread;
struct SgStream;

// One streamed script: its code once loaded, its users and where the script file's directory lists it.
struct CStreamedScriptSlot {
    uint8_t* data = nullptr;
    uint8_t useCount = 0;
    int16_t directoryIndex = -1;
    char name[20] = {};
    int32_t size = 0;
};

// The small scripts streamed from the script archive; slot n is resource 26230 + n.
class CStreamedScriptStore {
public:
    static constexpr int32_t kSlotCount = 82;
    static constexpr int32_t kResourceBase = 26230;

    inline static CStreamedScriptSlot slots[kSlotCount] = {};
    inline static uint32_t largestSize = 0;
    inline static uint16_t count = 0;
    // Set by the save reader while it restores: a script a thread needs is then loaded at once.
    inline static bool blockingLoadsAllowed = false;

    // Every slot empty, the registered names forgotten.
    static void Init();
    // Registers an archive name in the next slot; -1 when all slots are taken.
    static int32_t AddName(const char* name);
    // Sizes the registered scripts from the script file's streamed-script directory.
    static void ReadDirectory();
    // The slot of a directory index, or -1.
    static int32_t FindByName(int32_t directoryIndex);
    // Reads the slot's code from the stream; false when the slot's size is unusable or the stream gives less.
    static bool LoadFromStream(SgStream* stream, int32_t slot);
    static bool IsStreamValid() { return true; }
    static void Free(int32_t slot);
    static void ClearUseCounts();
    // Starts a thread at the slot's code (loading it now when blocking loads are allowed); null when not loaded.
    static CScriptThread* StartScript(int32_t slot);
    // The slot whose code is at `data`, kSlotCount when none.
    static int32_t IndexOfData(const uint8_t* data);
    static bool IsLoaded(int32_t slot);
};
