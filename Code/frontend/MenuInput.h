#pragma once
#include <cstdint>

// What every menu asks of the input: directions (a key or button acts once, on its release; the move stick steps
// with one repeat time shared by the four directions), held directions, the look stick, back, and the four menu
// sounds.
class MenuInput {
public:
    static bool UpPressed();
    static bool DownPressed();
    static bool LeftPressed();
    static bool RightPressed();
    static bool UpHeld();
    static bool DownHeld();
    static bool LeftHeld();
    static bool RightHeld();
    static bool LookUp();
    static bool LookDown();
    static bool LookLeft();
    static bool LookRight();
    // A touch released in the back box at the bottom right, platform key 0 released, or the back action released.
    static bool BackPressed();

    static void PlayMoveSound();
    static void PlaySelectSound();
    static void PlayBackSound();
    static void PlayBlockedSound();

    // The time (s) the stick last stepped, for all four directions.
    inline static double repeatTime = 0.0;
    static constexpr double kRepeatSeconds = 0.25;
};
