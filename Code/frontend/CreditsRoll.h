#pragma once
#include <cstdint>

// The end credits over the running game: the script starts and stops the roll, the skip widget ends it, and the
// roll ends by itself once its last line has left the top of the screen.
class CCreditsRoll {
public:
    static constexpr int32_t kSkipWidget = 41;
    // Game milliseconds per pixel of scroll.
    static constexpr float kMsPerPixel = 23.0f;

    inline static uint8_t running = 0;
    inline static uint32_t startTime = 0;   // game ms when the roll was started

    static void Start();
    static void Stop();
    static bool IsRunning() { return running != 0; }
    // Running and no menu screen open or pending: the roll draws and can be skipped.
    static bool IsShown();
    // Once per frame: a release of the skip widget while the roll is shown ends it.
    static void CheckSkip();
    // The roll over the frame, with the skip button and the widescreen bars; nothing while it is not shown.
    static void Draw();
    // Lays out and draws the whole list for this frame; ends the roll once the list has scrolled out.
    static void DrawList();
    // Draws the line of the text key at `pos` when it is on screen, then advances `pos` by the line.
    static void DrawLine(const char* key, uint32_t& pos, bool heading, float scale, float scroll);
};
