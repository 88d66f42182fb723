#pragma once
#include <cstdint>

class RqShader;

// One cached program.
struct EmuProgramEntry {
    RqShader* shader;
    uint8_t ready;
    uint32_t key; // 0 for a program from fixed sources
    EmuProgramEntry* next;
};

constexpr uint32_t kEmuMaxBones = 128;

// Selects (finding, or generating and building) the program for the next draw and uploads its changed uniforms.
// False when the draw must be skipped: its program failed to build.
bool EmuSelectProgram(bool drawHasNormals);
// The program the emulation's draws use.
RqShader* EmuCurrentProgram();

void EmuCreateFixedProgram(EmuProgramEntry* entry, const char* fragmentSource, const char* vertexSource);
EmuProgramEntry* EmuCreateProgram(const char* fragmentSource, const char* vertexSource);
void EmuUseProgram(EmuProgramEntry* entry);
// A custom program is current instead of the key-selected ones.
bool EmuUsesCustomProgram();
void EmuSetProgramUniform(EmuProgramEntry* entry, uint32_t slot, int32_t components, const float* values);
void EmuPrebuildPrograms(const uint32_t* keys, uint32_t count);
// bones: count x 12 floats (three rows of four per bone); count above 128 is refused.
void EmuSetBonePalette(const float* bones, uint32_t count);

// The cached entry for a key, or null.
EmuProgramEntry* EmuFindProgram(uint32_t key);
// Deletes every cached program (their delete commands are appended) and empties the cache.
void EmuProgramCacheReset();
