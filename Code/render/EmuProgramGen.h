#pragma once
#include <cstdint>

// GLSL ES 1.00 sources for a program key (EmuFlags).

// What the device contributes to the generated text.
struct EmuGenInputs {
    uint8_t lowEndDevice;
    uint8_t lowDetail;
    uint8_t noProprietaryCompression;
    int32_t maxBones;
    int32_t visualQuality; // 0..3
};

constexpr uint32_t kEmuSourceCapacity = 8192;

struct EmuProgramSources {
    char fragment[kEmuSourceCapacity];
    char vertex[kEmuSourceCapacity];
    uint32_t fragmentLength;
    uint32_t vertexLength;
    uint8_t ok; // 0 when a text did not fit (nothing is cut off silently)
};

// The inputs of this device: the GL capabilities and the visual quality level.
EmuGenInputs EmuGenCurrentInputs();
// Generates both sources into out.
bool EmuGenerateSources(uint32_t key, const EmuGenInputs& inputs, EmuProgramSources* out);
// Generates into the two static buffers with this device's inputs; the caller copies them before the next call.
const EmuProgramSources* GenerateProgramSources(uint32_t key);

// A key list line as "%x" reads it; 0 when it holds no hexadecimal digits.
uint32_t EmuParseKeyLine(const char* line);
// Reads "scache_small.txt" (first settings row non-zero) or "scache_small_low.txt" and pre-builds its keys.
void PrebuildListedPrograms();
