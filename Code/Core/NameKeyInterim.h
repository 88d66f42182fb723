#pragma once
#include <cstdint>
#include <string_view>

// INTERIM: the game core's upper-case CRC-32 name key (S03 builds the real one)
uint32_t NameKeyUpperCase(std::string_view name);
