#include "Code/hud/TextTable.h"

int32_t CTextTable::loadedLanguage = -1;

// INTERIM: only the loaded language is remembered.
void CTextTable::Unload(bool) { loadedLanguage = -1; }

// INTERIM: only the loaded language is remembered.
void CTextTable::LoadLanguage(int32_t language) { loadedLanguage = language; }

// INTERIM: no text is loaded yet, so every key reads empty.
const uint16_t* CTextTable::Lookup(const char*)
{
    static const uint16_t empty[1] = {0};
    return empty;
}
