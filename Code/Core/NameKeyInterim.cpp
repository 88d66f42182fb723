#include "Code/Core/NameKeyInterim.h"

// INTERIM: the game core's upper-case CRC-32 name key (S03 builds the real one)
uint32_t NameKeyUpperCase(std::string_view name)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char ch : name) {
        uint8_t c = static_cast<uint8_t>(ch);
        if (c >= 'a' && c <= 'z')
            c = static_cast<uint8_t>(c - 'a' + 'A');
        crc ^= c;
        for (int k = 0; k < 8; k++)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}
