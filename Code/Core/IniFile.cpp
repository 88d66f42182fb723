/*
 * Loads two tuning values from the optional ini file, then sets the population limits whether or
 * not it opened.
 */
#include "Code/Core/IniFile.h"

#include <cstdio>

#include "Code/Core/FileAccess.h"
#include "Code/paths/CarPopulation.h"
#include "Code/peds/PedPopulation.h"

float iniValue1 = 1.0f;
float iniValue2 = 1.0f;

namespace {

// Consumes one line even if it holds no number; the value then keeps its previous setting.
void ReadValue(OsFile* file, float& value)
{
    char line[200];
    if (!CFileAccess::GetTextLine(file, line, sizeof line))
        return;
    float v;
    if (sscanf(line, "%f", &v) != 1)
        return;
    // For example, 0.2 becomes 0.5 and 7 becomes 3.
    value = v < 0.5f ? 0.5f : (v > 3.0f ? 3.0f : v);
}

} // namespace

void ReadIniFile()
{
    CFileAccess::SelectDataFolder("");
    if (OsFile* file = CFileAccess::Open("vrx3.ini", "r")) {
        ReadValue(file, iniValue1);
        ReadValue(file, iniValue2);
        CFileAccess::Close(file);
    }
    pedPopulationMax = 25;
    carPopulationMax = 12;
}
