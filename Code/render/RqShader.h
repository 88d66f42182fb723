#pragma once
#include <cstdint>

// Hash of a text: h = h * 33 + c over its bytes (unsigned, wrapping), then h + (h >> 5). Keys the shader caches and the
// texture database entries.
uint32_t RqShaderStringHash(const char* text);
