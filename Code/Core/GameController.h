#pragma once
#include <cstdint>

// Game controller reading into the pads, and the character-to-key table of the platform keyboard record.

// Installs GameInputCallback in the application record's input callback slot; returns 1.
int32_t RegisterGameInputCallback();
// Codes 32 (release) and 31 (press) with a pointer to a player index; 1 when handled, 2 for any other code.
int32_t GameInputCallback(int32_t code, void* argument);
// Reads controller `pad` (0 or 1) into the button words and the pad's game-controller source state; returns 1.
int32_t ReadGameController(int32_t pad);
// A character code or a platform key code (1000..1052) to a key id 0..99, or 100 for no key.
uint32_t MapCharToGameKey(uint32_t code);
