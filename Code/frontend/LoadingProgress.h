#pragma once
#include <atomic>
#include <cstdint>

class CScreenSprite;

// The loading screen: a splash picture with a progress bar, drawn and presented by the game thread itself at every
// step of a long load.
class CLoadingProgress {
public:
    static constexpr int32_t kDefaultTotal = 140;

    // Advance does nothing while it is 0. Other threads may ask whether the loading screen is up.
    inline static std::atomic<uint8_t> active{0};
    // Set while Begin draws its first frame.
    inline static uint8_t firstFrame = 0;
    // The splash sprite drawn; 1 once a splash picture is loaded.
    inline static int32_t splashIndex = -1;
    inline static int32_t stepCount = -1;
    inline static int32_t stepTotal = kDefaultTotal;
    // The bar's fill, 0..100; a value outside draws no bar.
    inline static float percent = 0.0f;
    // Slot 0 stays empty; slot 1 holds the splash picture.
    static CScreenSprite splash[2];

    // Starts a loading screen and draws its first frame; `oneFrame` shows that frame alone and ends at once.
    static void Begin(bool oneFrame, bool nextSplash);
    // The steps of a full bar: n, or n more than the default with `add`.
    static void SetTotal(int32_t n, bool add);
    // One step: the bar shows the steps taken before it, then a frame is drawn.
    static void Advance();
    // Draws one loading frame through the main camera and presents it; nothing when the camera cannot begin.
    static void Render();
    // Ends the loading screen: releases the splash and removes its dictionary slot.
    static void End();
    // Loads one of the six splash pictures "mobilesc1".."mobilesc6" at random from the "loadscs" dictionary.
    static void LoadSplash();

    // The loading screen's two message lines in the text renderer's 16-bit form.
    static constexpr int32_t kMessageLength = 64;
    static uint16_t messageLines[2][kMessageLength];
    // The two lines of a notice drawn across the top of the picture while the first holds text: the first data file
    // found damaged while loading (later ones are only logged). The loading screen then stays up at least
    // kNoticeSeconds so that it can be read; End clears the lines.
    static constexpr double kNoticeSeconds = 5.0;
    static void ShowDamagedFile(const char* file, const char* what);
    inline static uint16_t noticeLines[2][kMessageLength] = {};
    inline static double noticeShownAt = 0.0;
};
