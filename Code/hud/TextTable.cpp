#include "Code/hud/TextTable.h"

// INTERIM: no text is loaded yet, so every key reads empty.
const uint16_t* CTextTable::Lookup(const char*)
{
    static const uint16_t empty[1] = {0};
    return empty;
}
