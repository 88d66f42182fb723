#pragma once
#include <cstdint>

// INTERIM: the localised text table; only the lookup the game core makes.
class CTextTable {
public:
    // The text for a key; a missing key gives an empty text.
    static const uint16_t* Lookup(const char* key);
    // INTERIM: the loaded language; no text file is read yet.
    static int32_t loadedLanguage;   // -1 while nothing is loaded
    static void Unload(bool keepMissionText);
    static void LoadLanguage(int32_t language);
};
