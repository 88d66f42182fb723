#include "Code/Core/NameKeyInterim.h"

namespace NameKeyInterim {

// INTERIM: NameKeyUpperCase of the game core
uint32_t UpperCase(const char* name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char* p = name; p && *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

} // namespace NameKeyInterim
