#pragma once
#include <cstdint>

// INTERIM: the localised text table; only the lookup the game core makes.
class CTextTable {
public:
    // The text for a key; a missing key gives an empty text.
    static const uint16_t* Lookup(const char* key);
};
