#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CPhysicalEntity;

// What happens to the players at the end of a life (wasted or busted) and around the two-player game: the wait and
// fade, the fees, twelve game hours, the restart at a hospital, a police station or the two-player point, and, while
// two players play, the distance warnings, the leash between them and the end of the game when they drift apart.
class CTwoPlayerGame {
public:
    enum : uint8_t {
        kRestartNone = 0,
        kRestartWasted = 1,
        kRestartBusted = 2,
        kRestartTwoPlayerFailed = 3,
        kRestartTwoPlayerPassed = 4,
    };
    static constexpr int32_t kMostWarnings = 5;
    static constexpr int32_t kWeaponSlots = 13;
    static constexpr int32_t kNoLeader = 2;
    static constexpr float kEndDistance = 100.0f;
    static constexpr float kFarWarningDistance = 85.0f;

    struct CSavedWeapon {
        int32_t type;
        int32_t ammo;
        int32_t clip;
        int32_t state;
    };

    // The shared-view setting (0 follows player 1, 1 player 2, other values both).
    inline static int32_t twoPlayerViewSetting = 2;
    // The game time before which no distance warning shows (0 none) and the warnings shown in this two-player game;
    // the camera's shared view counts its own warnings with the same pair.
    inline static uint32_t twoPlayerWarningTime = 0;
    inline static int32_t twoPlayerWarningCount = 0;
    // A byte a script command sets; the mission's end and the reset clear it.
    inline static uint8_t scriptSwitch = 0;
    // Where a two-player game ends, and the heading there (radians); set by the two-player start pickup.
    inline static CVec3 restartPoint{0.0f, 0.0f, 0.0f};
    inline static float restartHeading = 0.0f;
    // One of the kRestart values and the game time it was set. While it is non-zero the player is not free to act;
    // while a player is busted no ped speaks.
    inline static uint8_t restartState = kRestartNone;
    inline static int32_t restartTime = 0;
    // The distance between the players in the previous update.
    inline static float lastDistance = 0.0f;
    inline static uint8_t leashEnabled = 1;
    inline static float leashDistance = 20.0f;
    // The player (0 or 1) whose movement is never restricted; kNoLeader for none.
    inline static int32_t leader = kNoLeader;
    inline static uint8_t hospitalFeeEnabled = 1;
    inline static uint8_t policeFeeEnabled = 1;
    inline static CSavedWeapon savedWeapons[kWeaponSlots] = {};

    static bool IsActive();
    static void Init();
    static void Reset(int32_t flag);
    static void Update();
    // Whether the ped may move along the direction; the slack widens the leash for the test.
    static bool CanPlayerMoveInDirection(const CPedEntity* ped, float x, float y, float z, float slack);
    static bool IsLeashedPed(const CPedEntity* ped);
    static void SaveFirstPlayerWeapons(bool copyToSecond);
    static void RestoreFirstPlayerWeapons(CPedEntity* ped);
    static void ForceWastedRestart();
    static void SkipTwelveHours();
    // Moves the clock on by the game minutes (hours, days and weekdays carry; each new day counts in statistic
    // 134) and the pickups' regeneration timers by as many seconds.
    static void AdvanceClock(int32_t minutes);
    static void RespawnPlayer(CPedEntity* ped, float x, float y, float z, float headingDegrees);
    static void LoadWorldAt(const CVec3& position, float heading);

    // The arrest fee for a wanted level: 200, 400, 600, 900, 1500 for levels 2-6, else 100.
    static int32_t ArrestFee(int32_t wantedLevel);

private:
    static void UpdateDistance(uint32_t now);
    static void DetectEndOfLife(int32_t playerIndex, uint32_t now);
    static void RunRestart(uint32_t waitMs);
    static void ApplyLeashToVelocities();
    static void ShowWarning(const char* key);
};
