#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"

// The sixteen HUD colours: the text tokens, the blips, the menu boxes and the widgets index them by number.
class CHudColours {
public:
    static constexpr int32_t kCount = 16;
    static CColourRgba GetColour(int32_t index);
    static CColourRgba GetColourWithAlpha(int32_t index, uint8_t alpha);
    // red << 24 | green << 16 | blue << 8 | 255
    static uint32_t GetPacked(int32_t index);
};

// INTERIM: the HUD's help box; only the call the game core makes.
class CHudDisplay {
public:
    static void ShowHelp(const char* key, const uint16_t* text);
    // INTERIM: the flag the HUD draw raises to block the gang-command queries; nothing raises it yet.
    inline static uint8_t blockingFlag = 0;
    // INTERIM: HUD text reset, texture release and the two HUD draw passes; nothing is drawn yet.
    static uint8_t showPlayerMarkers;   // display flags asking for the player's markers
    static uint8_t showTargetInfo;      // ... and for the target information
    static void Init();
    static void ReleaseTextures();
    static void Draw();       // the main HUD
    static void DrawLate();   // messages, help and crosshairs after the fades

    // INTERIM: the zone and vehicle names handed over for announcing; kept as handed.
    static void SetZoneName(const uint16_t* text, int32_t force) { zoneName = text; (void)force; }
    static void SetVehicleName(const uint16_t* text) { vehicleName = text; }
    inline static const uint16_t* zoneName = nullptr;
    inline static const uint16_t* vehicleName = nullptr;

    // INTERIM: the message line and the eight big-message slots the screen messages hand their texts to; kept as
    // handed (a busy slot refuses, texts are cut at 399 and 127 characters), nothing is drawn.
    inline static uint16_t messageText[400] = {};
    inline static uint16_t bigMessages[8][128] = {};
    inline static float bigMessageBusy[8] = {};
    static void SetMessage(const uint16_t* text);
    static void SetBigMessage(const uint16_t* text, int32_t style);
    // INTERIM: empties the message line and the big-message slots that are not busy (all but 1 and 4 with keepSome).
    static void ClearMessages(bool keepSome);
};
