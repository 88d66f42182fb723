#pragma once
#include <cstdint>

class CPedEntity;
class CVehicleEntity;

// The timed killing challenge a script starts: the player is handed a weapon with plenty of ammunition and must kill
// a number of peds or vehicles (optionally of up to four models) before the time runs out, then gets the weapons held
// before back. The unit also keeps each player's kills per model id (not saved) and credits kills to the statistics.
class CKillFrenzy {
public:
    enum : int16_t {
        STATE_IDLE = 0,
        STATE_RUNNING = 1,
        STATE_PASSED = 2,
        STATE_FAILED = 3,
        STATE_RUNNING_TWO_PLAYER = 4,
    };
    static constexpr int32_t kModelCount = 800;
    static constexpr int32_t kPlayers = 2;
    static constexpr int32_t kTargets = 4;
    static constexpr int32_t kAnyWeaponUpTo15 = 56;   // weapon groups
    static constexpr int32_t kAnyWeaponUpTo45 = 57;
    static constexpr int32_t kAnyPed = -1;              // first target
    static constexpr int32_t kAnyVehicle = -2;
    static constexpr int32_t kAnyMotorbike = -3;
    static constexpr int32_t kRounds = 30000;
    static constexpr int32_t kTimerWidget = 176;

    static void Init();
    // Options: low byte shows the text from 3 s to 11 s and "KILLPA" after a pass, high byte counts special kills
    // only. A negative time limit means none.
    static void Start(int32_t weapon, int32_t timeLimit, int16_t kills, int32_t target1, const uint16_t* text,
                      int32_t target2, int32_t target3, int32_t target4, int32_t options);
    static void Update();
    static void Draw();
    static int32_t GetState() { return state; }
    static bool IsRunning() { return state == STATE_RUNNING || state == STATE_RUNNING_TWO_PLAYER; }
    static void Cancel();
    static void EndForPlayerDeathOrArrest();

    // Kill reports: a ped killed by a player (special: a head shot), a ped dead without a player killer, and a
    // vehicle a player destroyed.
    static void RegisterPedKill(CPedEntity* victim, int32_t weaponUsed, bool special, int32_t player);
    static void RegisterOtherPedDeath(CPedEntity* victim, int32_t weaponType);
    static void RegisterVehicleDestroyed(CVehicleEntity* vehicle, int32_t player);

    static bool IsTargetPed(const CPedEntity* ped);
    static bool IsTargetVehicle(const CVehicleEntity* vehicle);
    // Group 57: weapon types 0-45, 51 and 52; group 56: types 0-15; any other group or weapon -1: false.
    static bool IsWeaponOfGroup(int32_t weapon, int32_t group);

    static void ClearKillCounts(int32_t player);
    static int32_t GetKillCount(int32_t model, int32_t player);
    // The player's kills of model ids 0-399 (the peds).
    static int32_t GetTotalPedKills(int32_t player);

    // Takes the frenzy weapon from the player and gives back what its slot held before.
    static void RestoreWeapons();

    inline static int16_t state = STATE_IDLE;
    inline static int32_t weapon = 0;
    inline static int32_t killsLeft = 0;
    inline static int32_t targets[kTargets] = {};
    inline static const uint16_t* text = nullptr;
    inline static uint8_t fromMenu = 0;
    inline static uint8_t delayText = 0;
    inline static uint8_t specialKillsOnly = 0;
    inline static int32_t timeLimit = 0;
    inline static int32_t startTime = 0;
    inline static int32_t lastSecond = 0;
    inline static int32_t savedCurrentWeapon = 0;
    inline static int32_t savedSlotWeapon = 0;
    inline static int32_t savedSlotAmmo = 0;
    // Model-major: the two players' counts of one model are adjacent.
    inline static int16_t killCounts[kModelCount][kPlayers] = {};

private:
    // The frenzy weapon as it is given and taken back (52 stands for 28); -1 when nothing is handed out.
    static int32_t HandedWeapon();
    static bool IsTargetModel(int32_t model);
    static void AddKill(int32_t model, int32_t player);
    static void Fail(bool twoPlayer);
    static void Pass(bool twoPlayer, bool restore);
};
