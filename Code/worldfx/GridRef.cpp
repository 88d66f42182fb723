/*
 * Fills a fixed table of map square names from a text file, skipping lines that do not parse or
 * fit.
 */
#include "Code/worldfx/GridRef.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/scene/SgEngine.h"

int32_t CGridRef::SquareIndex(char letter, int32_t number)
{
    if (letter < 'A' || letter > 'A' + kColumns - 1 || number < 1 || number > kRows)
        return -1;
    // Each letter takes a run of ten entries: C7 gives 2 * 10 + 6 = 26.
    return (letter - 'A') * kRows + (number - 1);
}

void CGridRef::Load()
{
    const std::string previous = CFileAccess::CurrentDirectory();
    CFileAccess::SelectDataFolder("DATA");
    OsFile* file = CFileAccess::Open("GRIDREF.DAT", "rb");
    // Put back before the null test, so a missing file also leaves the caller's folder selected.
    CFileAccess::SelectDataFolder(previous.c_str());
    if (!file) {
        CDataNeeds::LogMissing("DATA\\GRIDREF.DAT");
        return;
    }
    while (const char* line = CDataFileLoader::NextCleanLine(file)) {
        if (line[0] == '\0' || line[0] == '#')
            continue;
        char letter = 0;
        int32_t number = 0;
        char name[CDataFileLoader::kLineBufferSize];
        if (std::sscanf(line, "%c%d %511s", &letter, &number, name) != 3)
            continue;
        const int32_t index = SquareIndex(letter, number);
        // The longest name that fits has 31 characters plus the terminator; a rejected line leaves
        // the square's earlier name.
        if (index < 0 || std::strlen(name) >= static_cast<size_t>(kNameSize))
            continue;
        SgStringToLower(name);
        std::memcpy(gridSquareNames[index], name, std::strlen(name) + 1);
    }
    CFileAccess::Close(file);
}
