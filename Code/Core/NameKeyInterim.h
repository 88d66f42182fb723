#pragma once
#include <cstdint>

// Stand-in for the game core's upper-case name key, used by the archive directories until the core's own lands.
// Own name, so it never clashes with the real function.
namespace NameKeyInterim {

// INTERIM: NameKeyUpperCase of the game core (CRC-32, reflected table, start 0xFFFFFFFF, no final xor, letters
// upper-cased)
uint32_t UpperCase(const char* name);

} // namespace NameKeyInterim
