#pragma once
#include <cstdint>

// INTERIM: the HUD's help box; only the call the game core makes.
class CHudDisplay {
public:
    static void ShowHelp(const char* key, const uint16_t* text);
};
