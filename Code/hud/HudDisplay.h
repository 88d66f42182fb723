#pragma once
#include <cstdint>

// INTERIM: the HUD's help box; only the call the game core makes.
class CHudDisplay {
public:
    static void ShowHelp(const char* key, const uint16_t* text);
    // INTERIM: HUD text reset, texture release and the two HUD draw passes; nothing is drawn yet.
    static uint8_t showPlayerMarkers;   // display flags asking for the player's markers
    static uint8_t showTargetInfo;      // ... and for the target information
    static void Init();
    static void ReleaseTextures();
    static void Draw();       // the main HUD
    static void DrawLate();   // messages, help and crosshairs after the fades
};
