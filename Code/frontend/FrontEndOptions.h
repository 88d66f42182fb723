#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"

struct CScreenRect;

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
    static int32_t platformLanguage;   // the platform's language id
    static uint8_t showFps;
    // INTERIM: the settings file, the audio settings hand-over and the full-screen message; none exist yet.
    static void LoadSettings();
    // INTERIM: the settings file is not written yet; each request is counted.
    static void SaveSettings() { ++settingsSaves; }
    inline static int32_t settingsSaves = 0;
    // INTERIM: the control-scheme option (0 or 1), kept as set.
    inline static uint8_t controlScheme = 0;
    static void ApplyAudioSettings();
    static void ShowMessageScreen(const char* textKey, int32_t flag, int32_t value);
    // INTERIM: the "LOADCOL" message screens the collision-file and placement stores show; only counted.
    static inline int32_t messageScreensShown = 0;
    // True when both files of the active mission pack open; otherwise the pack is dropped (number 0).
    static bool CheckMissionPack();
    // INTERIM: the draw-distance setting and the fade-persistence flag; the options screens do not set them yet.
    inline static float drawDistance = 1.2f;
    inline static uint8_t fadePersistence = 0;
    // INTERIM: the subtitles option (texts beginning "~z~" show only while it is on); the options screens do not
    // set it yet.
    inline static uint8_t subtitles = 1;
    // INTERIM: the screen-recording setting (the replay widget answers taps only while it is on); the options
    // screens do not set it yet.
    inline static uint8_t screenRecording = 0;
    // INTERIM: the one-shot latch of a changed menu state: raised by the menus (none raise it yet), lowered when it
    // is taken.
    inline static uint8_t menuStateChanged = 0;
    static bool TakeMenuStateChanged()
    {
        const bool changed = menuStateChanged != 0;
        menuStateChanged = 0;
        return changed;
    }
    // INTERIM: the HUD display option; the options screens do not set it yet.
    inline static uint8_t hudDisplay = 1;
    // INTERIM: the box drawer of framed text boxes: only the fill of the rectangle in the colour; the menu boxes'
    // own look is not drawn yet.
    static void DrawTextBox(const CScreenRect& rect, const uint16_t* text, CColourRgba colour, int32_t filled);
    // INTERIM: the box drawer of titled boxes: the rectangle filled in the colour and the title key's text above
    // it (left + 10, top - 16 design units; scale 1.4, typeface 0, left-aligned, outline 2, grey 225 - darkening);
    // no frame is drawn yet.
    // INTERIM: the boxed help text with a title (title key, text key, alignment, x, y, width); not drawn yet, the
    // calls are counted and the last kept.
    static void DrawHelpBox(const char* titleKey, const char* textKey, int32_t alignment, float x, float y,
                            float width)
    {
        ++helpBoxes;
        lastHelpBox = {{}, {}, alignment, x, y, width};
        for (int32_t i = 0; i < 8 && titleKey && titleKey[i]; ++i)
            lastHelpBox.title[i] = titleKey[i];
        for (int32_t i = 0; i < 8 && textKey && textKey[i]; ++i)
            lastHelpBox.text[i] = textKey[i];
    }
    struct HelpBoxCall {
        char title[9];
        char text[9];
        int32_t alignment;
        float x, y, width;
    };
    inline static int32_t helpBoxes = 0;
    inline static HelpBoxCall lastHelpBox{};
    static void DrawTitledBox(const CScreenRect& rect, const char* titleKey, int32_t darkening, CColourRgba colour,
                              bool framed);
    // INTERIM: an option byte the script tests (the save game keeps a copy) and one it sets (cleared at mission
    // cleanup); the front end does not use them yet.
    inline static uint8_t savedOptionByte = 0;
    inline static uint8_t scriptOptionByte = 0;
    // INTERIM: the byte the settings file stores after its first value; 0 while no settings file is read.
    inline static uint8_t settingsFileByte = 0;
};
