#pragma once
#include <cstdint>

// INTERIM: the front end's options record; only the fields the game core reads and writes.
class CFrontEndOptions {
public:
    static uint8_t restartRequested;     // non-zero ends the inner game loop
    static uint8_t startGamePending;     // a saved game is to be loaded
    static float pointerX, pointerY;     // the first touch, for the menus
    static int32_t visualQualityLevel;
    static uint8_t invertPointer;
    static uint8_t audioFrontEndActive;  // read by the audio front end
    inline static uint8_t textLanguage = 0;   // 0 English
    static void ReleaseTextures();
};
