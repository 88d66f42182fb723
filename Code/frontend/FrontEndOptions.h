#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"

struct CScreenRect;

class CScreenSprite;

// The front end's options record: the start-up values of the options (its one instance is built at program start),
// the settings file "vrx_qz.set" in the user folder, and the hand-over of the audio and language options.
class CFrontEndOptions {
public:
    static constexpr int32_t kSettingsVersion = 8;
    static constexpr int32_t kSpriteSlots = 25;

    // Sets the start-up values in order: the sprite slots, the fields, the effects quality, the camera's
    // sensitivity and draw distance, the audio volumes and radio options, the radio station and the language.
    CFrontEndOptions();
    // Releases the sprite slots.
    ~CFrontEndOptions();
    CFrontEndOptions(const CFrontEndOptions&) = delete;
    CFrontEndOptions& operator=(const CFrontEndOptions&) = delete;

    inline static uint8_t hudFlag = 1;
    // The HUD draws the player's information only while it is set.
    inline static uint8_t showHud = 1;
    inline static float drawDistanceDefault = 1.25f;
    // The first and third are kept in save files; a script command tests the third.
    inline static uint8_t optionBytes[4] = {1, 0, 0, 1};
    inline static uint8_t radioArtOption = 1;
    inline static uint8_t radioOption2 = 1;
    inline static uint8_t effectsVolume = 64;
    inline static uint8_t musicVolume = 64;
    inline static uint8_t radioFilterOption = 1;
    inline static uint8_t radioStation = 1;
    // The text language: 0 English, 1 French, 2 German, 3 Italian, 4 Spanish, 5 Russian, 6 Japanese.
    inline static int8_t languageIndex = 0;
    inline static uint8_t reportedLanguage = 0;
    // Selects the second save-file name prefix; nothing sets it.
    inline static uint8_t saveNamePrefixFlag = 0;
    // Set once a settings file is found, then the stored byte of a current file; a script command reads it.
    inline static uint8_t settingsSeenFlag = 0;
    static CScreenSprite sprites[kSpriteSlots];

    // The settings file: version 8, the look sensitivity, `settingsSeenFlag`, two option bytes (stored and read
    // back as 0), the effects quality and the option rows. Failing to open it skips it silently.
    static void SaveSettings();
    static void LoadSettings();
    // The audio rows to the audio system: music, effects, the radio filter off, the art option.
    static void ApplyAudioSettings();
    // Makes the language row the current language (0..6): reloads the main and mission text and picks the font.
    static void ApplyLanguage();
    // Hands the current language's code ("en" ... "ja") to the platform.
    static void SetPlatformLanguage();
    // True once after each change of `languageIndex`.
    static bool HasLanguageChanged();
    static float pointerX, pointerY;     // the first touch, for the menus
    static int32_t visualQualityLevel;
    static uint8_t invertPointer;
    static uint8_t audioFrontEndActive;  // read by the audio front end
    static void ReleaseTextures();
    static int32_t platformLanguage;   // the platform's language id
    static uint8_t showFps;
    // Draws one frame's worth of a full-screen message: the key's text in the middle of the screen, over a black
    // screen when `clear` is set. Unless `frameBegun`, the main camera's frame is begun first; false (nothing drawn)
    // when it cannot begin. The caller presents the frame.
    static bool ShowMessageScreen(const char* textKey, bool clear, bool frameBegun);
    // The same with the text itself (the text renderer's 16-bit form) instead of a key.
    static bool ShowMessageText(const uint16_t* text, bool clear, bool frameBegun);
    // Shows that the game cannot start, and why, over a black screen until the player confirms (Return, the pad's
    // confirm button or a tap) or the window is closed.
    static void ShowStartFailure(const char* reason);
    // True when both files of the active mission pack open; otherwise the pack is dropped (`DropMissionPack`).
    static bool CheckMissionPack();
    // Shows "NO_PAK", with the game clock paused, until the player confirms (Return or the pad's confirm button),
    // then drops the active mission pack (number 0).
    static void DropMissionPack();
    // The record's fields that other subsystems read and write; the constructor gives them their start-up values.
    // The control scheme (0 or 1) the action bindings read.
    inline static uint8_t controlScheme = 0;
    // The camera's start-up: 0 clears the fade and the music fade, 1 clears only the music-fade wait, any other
    // value leaves both.
    inline static uint8_t fadePersistence = 0;
    // Texts beginning "~z~" show only while it is on.
    inline static uint8_t subtitles = 1;
    // The replay widget answers taps only while it is on.
    inline static uint8_t screenRecording = 0;
    // The byte a script command sets (mission cleanup clears it).
    inline static uint8_t scriptOptionByte = 0;
    // The user-music station's order (0, 1 random, 2 playlist order, any other value picks no user tracks) and the
    // last user-track index it picked.
    inline static uint8_t userPlayMode = 0;
    inline static int16_t lastUserTrack = 0;
    // A box of the script and HUD texts, laid out on a 640 x 448 screen: the rectangle filled in the colour when
    // `fill` is set and, when a title key is given, its text above the top-left corner in grey 225 - `greyOffset`.
    static void DrawTitledPanel(const CScreenRect& rect, const char* titleKey, int32_t greyOffset, CColourRgba colour,
                                bool fill);
    // The titled box without a title: the framed boxes of the text renderer.
    static void DrawTextBox(const CScreenRect& rect, CColourRgba colour, bool fill);
    // A boxed text with a title: the body's text box around (x, y), `halfWidth` either side, filled translucent
    // black; the title above it and the body in HUD colour 3.
    static void DrawHelpBox(const char* titleKey, const char* textKey, int32_t alignment, float x, float y,
                            float halfWidth);
};
