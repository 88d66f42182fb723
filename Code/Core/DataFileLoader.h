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

    // INTERIM: the level loader's steps, in the order the game initialisation calls them.
    static void BeginLevelLoad(const char* levelFile);
    static void PrepareModelLoad();
    static void LoadLevelFile(const char* fileName);
    static void FinishModelLoad();
    static void InitWorldSystems();
    static void LoadScene();

private:
    static char cleanLineBuffer[kLineBufferSize];
};
