#pragma once
#include <cstdint>

// INTERIM: the cheat codes of the gameplay systems; only what the game core reads and resets.
class CCheatCodes {
public:
    static constexpr int32_t kFlagCount = 111;
    static constexpr int32_t kClockMidnight = 63;   // clock frozen at 00:00
    static constexpr int32_t kClockNine = 64;       // clock frozen at 21:00
    static constexpr int32_t kNeverHungry = 76;     // the player's hunger does not grow
    static constexpr int32_t kNoWeaponHealthLoss = 69;   // the player loses no health to weapons below 47
    static constexpr int32_t kDeadlyFists = 75;         // bare-hand hits take the victim's full health
    static uint8_t flags[kFlagCount];
    static uint8_t cheated;
    // INTERIM: the input-block flag that one cheat toggles; no cheat toggles it yet. While it is set the device
    // handlers withhold every action.
    inline static uint8_t inputBlock = 0;
    // INTERIM: the cheat toggle that makes every button draw the device's icon for its action; no cheat toggles it
    // yet.
    inline static uint8_t showDeviceIcons = 0;

    static bool IsFastClockOn();
    // INTERIM: the game switches that let gang drivers keep their lights off and that turn vehicle lights on at all;
    // kept as set.
    inline static uint8_t gangLightsSwitch = 0;
    inline static uint8_t vehicleLightsSwitch = 1;
    // INTERIM: the upgrade the traffic cheat gives new cars (-1 none); no cheat sets it yet.
    inline static int32_t trafficUpgradeId = -1;
    static void Reset();
    // Game time (ms) at which cheat 5 was typed, 0 until then.
    inline static uint32_t recordedTime = 0;
    // INTERIM: the per-frame cheat key reading; no keys are matched yet.
    static void Update();
};
