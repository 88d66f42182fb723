#pragma once
#include <cstdint>

// The small scripts streamed from the script archive.
class CStreamedScriptStore {
public:
    static void ReadDirectory();
    // Reads of the directory segment since start-up.
    inline static int32_t directoryReads = 0;
};
