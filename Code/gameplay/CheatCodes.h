#pragma once
#include <cstdint>

class CVehicleEntity;

// The cheat codes: the characters typed on a keyboard, newest first, are matched by their hash against a table of
// codes; a match runs the cheat's action or switches its flag, which other systems read.
class CCheatCodes {
public:
    static constexpr int32_t kCheatCount = 111;
    static constexpr int32_t kFlagCount = 112;
    static constexpr int32_t kCheatUsed = 111;      // set by every match
    static constexpr int32_t kBufferSize = 30;      // at most 29 characters and a zero
    static constexpr int32_t kMinCodeLength = 6;
    static constexpr int32_t kFastClock = 18;       // the clock advances a minute every frame
    static constexpr int32_t kClockMidnight = 63;   // clock frozen at 00:00
    static constexpr int32_t kClockNine = 64;       // clock frozen at 21:00
    static constexpr int32_t kNeverWanted = 73;
    static constexpr int32_t kNeverHungry = 76;     // the player's hunger does not grow
    static constexpr int32_t kNoWeaponHealthLoss = 69;   // the player loses no health to weapons below 47
    static constexpr int32_t kDeadlyFists = 75;         // bare-hand hits take the victim's full health
    static constexpr int32_t kWeaponMenuWidget = 154;
    static constexpr int32_t kWeaponListWidget = 151;

    // Per cheat index 0-110 an on/off flag; flag 111 records that a cheat was used.
    static uint8_t flags[kFlagCount];
    inline static char typed[kBufferSize] = {};
    // Game time (ms) at which cheat 5 was typed, 0 until then.
    inline static uint32_t recordedTime = 0;
    // While set the device handlers withhold every action.
    inline static uint8_t inputBlock = 0;
    // The cheated notice is shown once per process.
    inline static uint8_t noticeShown = 0;
    inline static uint8_t weaponSet4Variant = 0;
    // While set, shots spend no ammunition.
    inline static uint8_t infiniteAmmo = 0;
    inline static int32_t weaponMenuCategory = -1;
    // The two switches that make the frame's 2-D pass show the player ped's display.
    inline static uint8_t playerDisplay[2] = {};
    // The code hashes by cheat index (0 for a cheat without a code); tests point it at their own table.
    static const uint32_t* codeHashes;

    // The toggle that makes every button draw the device's icon for its action, the switches that let gang drivers
    // keep their lights off and that turn vehicle lights on at all, and the upgrade the traffic gives every new car
    // (-1 none): read by the buttons, the vehicle lights and the traffic; no cheat or command sets them.
    inline static uint8_t showDeviceIcons = 0;
    inline static uint8_t gangLightsSwitch = 0;
    inline static uint8_t vehicleLightsSwitch = 1;
    inline static int32_t trafficUpgradeId = -1;

    static bool IsFastClockOn() { return flags[kFastClock] != 0; }
    static bool IsCheatUsed() { return flags[kCheatUsed] != 0; }
    // Feeds the characters whose game key went down this frame to the matcher.
    static void Update();
    static void AddKey(uint8_t c);
    static void Reset();
    static CVehicleEntity* SpawnVehicle(int32_t model);
    static void CancelExclusiveCheats(int32_t index);
    static bool IsPadListScrollEnabled() { return false; }
    static void OpenWeaponMenu();
    // Runs a cheat's action, or switches its flag when it has none.
    static void RunAction(int32_t index);
};
