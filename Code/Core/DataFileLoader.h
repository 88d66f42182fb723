#pragma once
#include <cstdint>

struct OsFile;

// Line reader of the data-file parsers.
class CDataFileLoader {
public:
    static constexpr int32_t kLineBufferSize = 512;

    // The next line with commas and control characters turned into spaces and leading blanks skipped; null at
    // end of file. Keeps the loading screen alive while files are read.
    static const char* NextCleanLine(OsFile* file);

private:
    static char cleanLineBuffer[kLineBufferSize];
};
