#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/hud/ScreenSprite.h"

// The sixteen HUD colours: the text tokens, the blips, the menu boxes and the widgets index them by number.
class CHudColours {
public:
    static constexpr int32_t kCount = 16;
    static CColourRgba GetColour(int32_t index);
    static CColourRgba GetColourWithAlpha(int32_t index, uint8_t alpha);
    // red << 24 | green << 16 | blue << 8 | 255
    static uint32_t GetPacked(int32_t index);
};

// The HUD text and overlay layer: colours, sprites, place and vehicle names, the message line, the eight big-message
// slots, the crosshairs and the two HUD passes of the frame. Coordinates follow a 640 x 448 design screen.
class CHudDisplay {
public:
    enum { kSpriteFist, kSpriteRifleSight, kSpriteRocketSight, kSpriteRadarDisc, kSpritePlaneRing, kSpriteSkipIcon };
    static constexpr int32_t kSpriteCount = 6;
    static constexpr int32_t kMessageChars = 400;
    static constexpr int32_t kSlotChars = 128;
    static constexpr int32_t kStyles = 8;
    static constexpr uint32_t kNameShowMs = 3000;
    static constexpr int32_t kNameFadeUnits = 1000;

    static CScreenSprite sprites[kSpriteCount];

    static void Initialise();
    static void Shutdown();
    static void ClearMessages(bool keepSome);
    static void SetZoneName(const uint16_t* text, bool force);
    static void SetVehicleName(const uint16_t* text) { vehicleNameRequested = text; }
    static void SetMessage(const uint16_t* text);
    static void SetBigMessage(const uint16_t* text, int32_t style);
    static void ClearOutcomeMessages();
    static void ShowHelp(const char* key, const uint16_t* text, bool reserved = false, bool isLong = false,
                         bool remember = false, int32_t actionCode = 0);
    static void ShowStatChange(bool increase, int32_t statId, float statChange, float statMaximum);
    // One of the help box's queued lines shows the text.
    static bool IsHelpShown(const uint16_t* text);

    static void Draw();       // the main pass, before the touch widgets' normal pass
    static void DrawLate();   // after the camera fades
    static void DrawCrosshair();
    static void DrawZoneName();
    static void DrawVehicleName();
    static void DrawMessage();
    static void DrawBigMessage(int32_t style);
    static void DrawScriptTexts(int32_t pass);
    static void DrawRadar();

    // The milliseconds of this frame's time step.
    static uint32_t FrameMs();

    inline static int16_t flashingItem = -1;

    // Names: state 0 idle, 1 shown, 2 fading in, 3 fading out, 4 fading out before switching to a new name.
    inline static const uint16_t* zoneNameRequested = nullptr;
    inline static const uint16_t* zoneNameSeen = nullptr;
    inline static const uint16_t* zoneNameShown = nullptr;
    inline static int32_t zoneNameState = 0;
    inline static uint32_t zoneNameTime = 0;
    inline static int32_t zoneNameFade = 0;
    inline static const uint16_t* vehicleNameRequested = nullptr;
    inline static const uint16_t* vehicleNameSeen = nullptr;
    inline static const uint16_t* vehicleNameShown = nullptr;
    inline static int32_t vehicleNameState = 0;
    inline static uint32_t vehicleNameTime = 0;
    inline static int32_t vehicleNameFade = 0;

    inline static uint16_t messageText[kMessageChars] = {};
    inline static uint16_t bigMessages[kStyles][kSlotChars] = {};
    // Style 5's copy of the slots, to see a changed text.
    inline static uint16_t bigMessagesPrevious[kStyles][kSlotChars] = {};
    inline static float bigMessageBusy[kStyles] = {};

    inline static float style0Sweep = -60.0f;
    inline static float style0Alpha = 0.0f;
    inline static float style0Y = 0.0f;
    inline static float style1Sweep = -60.0f;
    inline static float style1Alpha = 0.0f;
    inline static float style2Alpha = 0.0f;
    inline static int16_t style5Phase = 0;
    inline static int16_t style5Counter = 0;
    inline static float style5Sweep = 0.0f;
    inline static float style5Pause = 0.0f;
    // Set by the frames that draw style 5.
    inline static bool style5Drawn = false;
    // The message line was drawn inside the cinema borders.
    inline static bool messageInBorders = false;

    inline static uint8_t radarHidden = 0;
    inline static uint8_t vehicleNameHidden = 0;
    inline static uint8_t zoneNameHidden = 0;
    inline static uint8_t keepTimersWithStyle4 = 0;
    inline static uint8_t drawBlipMarkers = 1;
    inline static uint8_t playerInfoHeld = 0;
    // Read and written by the pickups, the script's on-screen timers and the debug camera.
    inline static uint8_t hudFlag = 1;

    static uint8_t showPlayerMarkers;   // display flags asking for the player's markers
    static uint8_t showTargetInfo;      // ... and for the target information
};
