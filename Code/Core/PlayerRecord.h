#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;
class CPhysicalEntity;
struct CEntityDListNode;
class CVehicleEntity;
class CWorldEntity;
struct CWantedState;
struct COutfit;
struct SgTexture;

// The player-data sub-record the player ped points to.
struct CPlayerData {
    CWantedState* wanted = nullptr;
    uint8_t inVehicleMarker = 0;   // set when the player is seated in a vehicle
    COutfit* outfit = nullptr;
    // The fight shuffle input: x sideways (positive right), y negative forward.
    float fightMoveX = 0.0f;
    float fightMoveY = 0.0f;
    uint32_t flags = 0;
    uint32_t topByteWord = 0;
    float moveInputMagnitude = 0.0f;   // the stick's push; standing still resets it
    float statValue7 = 0.0f;
    float statValue8 = 0.0f;
    float firstAbility = 0.0f;
    int32_t pairLow = -1;
    uint32_t pairHigh = 0x80000000u;
    float movementValue = 0.0f;   // the swim statistics count while this exceeds 0.5
    // Read and written by the ped's own step, drawing and weapons.
    float moveBlend = 0.0f;       // 0..1 walk, 1..2 walk-to-run, 2 run, 2.5 asks for sprint
    int8_t chosenWeaponSlot = -1;
    float secondStoredAngle = 0.0f;
    float minigunSpin = 0.0f;
    uint8_t submersion = 0;       // 0..100 of the collision height under water
    uint8_t wetness = 0;          // 0..100, drips while above 0
    float waterLevel = 0.0f;
    uint8_t targetSwitch = 0;     // the lock-on target was let go; read by the player ped
    int32_t lastShotBuilding = -1;   // the model id of the last building the player's bullets hit
    uint8_t lightingFlag = 0;     // the physics leaves the cycle's light mix out while set
    uint8_t quickSwap = 0;        // a weapon-icon swipe holds fire back longer
    uint8_t noTarget = 0;         // target cycling is off
    uint8_t aimingMode = 0;       // 5: every head shot by the player kills at once
    uint8_t hurtEventsOn = 1;     // hurt events concern the player only while set
    uint32_t nextHitReactionTime = 0;   // game ms before which a hit plays no new reaction
    // The player ped's own state. statValue7 is the sprint stamina, statValue8 the breath.
    uint8_t resetCountdown = 0;   // at 0 the countdown value is cleared
    uint64_t countdownValue = 0;
    int32_t idleTimer = 0;        // game time at which standing still counts as idle
    float aimBuildUp = 0.0f;
    float throwPower = 0.0f;      // the last throw's strength: held ms x 50 / 1000
    float aimPitch = 0.0f;        // radians: the pitch the crosshair points at
    int32_t squadIndex = -1;      // the player's squad (0..7), -1 none
    int32_t boardedPassengers = 0;   // raised by 5 when a ped boards the player's vehicle at a stop
    uint32_t slowMotionEnd = 0;
    uint8_t swayCountdown = 0;    // camera-sway strength x 255
    uint8_t swayActive = 0;
    int32_t meleeStyleBlock = 0;  // animation blocks held for the melee weapon's and the ped's fighting style
    int32_t fightStyleBlock = 0;
    float storedAngle = 0.0f;
    int32_t lastShotTime = 0;
    int32_t lockOnBone = 0;
    CVec3 lockOnOffset{0.0f, 0.0f, 0.0f};
    uint8_t lockOnManual = 0;
    uint8_t headAimSwitch = 0;    // the lock-on follows the head
    uint8_t aimingFlag = 0;       // the player aims; the camera counts it as an aiming view
    uint8_t sprintBlocked = 0;
    uint8_t runOnly = 0;          // sprint input runs instead (set while an item is held in the hand)
    // The prostitute doing business with the player now, and the last one who did (both tracked).
    CPedEntity* currentProstitute = nullptr;
    CPedEntity* lastProstitute = nullptr;
    uint8_t vehicleViewToggle = 1;
    // Milliseconds the squad hold (109) and follow (108) widgets have been held.
    uint16_t holdWidgetTimer = 0;
    uint16_t followWidgetTimer = 0;
    // The on-foot weapon handling: the scope timer with the two words after it, the action-taken byte (cleared every
    // player step) and the counter cleared when a use-gun task is created. The scope timer is when the heat-seeking
    // launcher's lock started (game ms, 0 none); the launcher's view keeps the locked vehicle's pool handle + 1 in
    // the first word (0 none) and its line-of-sight answer in bit 0 of the second, the time of the test above it.
    int32_t scopeTimer = 0;
    int32_t scopeWords[2] = {};
    uint8_t actionTaken = 0;
    int32_t gunCounter = 0;
    // The vehicle the heat-seeking launcher is locked on, or null (also when it has left the pool since).
    CVehicleEntity* LockOnVehicle() const;
    void SetLockOnVehicle(CVehicleEntity* vehicle);
    // The squad recruit limit is the top byte of topByteWord (99 after the per-life reset; a script sets it).
    int32_t RecruitLimit() const { return static_cast<int32_t>(topByteWord >> 24); }
    void SetRecruitLimit(uint8_t limit) { topByteWord = (topByteWord & 0x00FFFFFFu) | (uint32_t{limit} << 24); }
    // A byte a script command sets; its meaning belongs to the player code.
    uint8_t scriptByte = 0;
    // Set when the script has the player put goggles on.
    uint8_t gogglesOn = 0;
};

struct CTurretAim {
    uint8_t on;
    float x, y;
};

// Everything about a player that is not the ped itself; two records and a current-player index.
class CPlayerRecord {
public:
    static constexpr int32_t kMoneyCap = 999999999;

    CPedEntity* ped = nullptr;
    CPlayerData playerData;
    CVehicleEntity* remoteVehicle = nullptr;
    CVehicleEntity* flaggedVehicle = nullptr;
    CVehicleEntity* entryVehicle = nullptr;   // tracked: the car at whose door the ped was knocked down
    int32_t money = 0;
    int32_t displayedMoney = 0;
    int32_t moneyWordA = 0;
    int32_t moneyWordB = 3;
    uint32_t fareTimer = 0;
    uint32_t fareClearTime = 0;
    uint8_t earnsFares = 0;
    uint8_t enterExitLatch = 0;
    CWorldEntity* lastExitedVehicle = nullptr;
    uint8_t deathState = 0;   // 0 alive, 1 wasted, 2 busted
    uint8_t remoteEndPending = 0;
    uint8_t remoteEndBlownUp = 0;
    uint8_t remoteEndFade = 0;
    uint32_t remoteEndTime = 0;
    int32_t upsideDownCount = 0;
    uint32_t twoWheelsTime = 0;
    float twoWheelsDistance = 0.0f;
    uint32_t fewWheelsTime = 0;
    uint32_t wheelieTime = 0;
    float wheelieDistance = 0.0f;
    uint32_t stoppieTime = 0;
    float stoppieDistance = 0.0f;
    uint32_t stuntGrace = 0;
    uint32_t bestTwoWheelsTime = 0;
    float bestTwoWheelsDistance = 0.0f;
    uint32_t bestWheelieTime = 0;
    float bestWheelieDistance = 0.0f;
    uint32_t bestStoppieTime = 0;
    float bestStoppieDistance = 0.0f;
    uint16_t clearedWord16 = 0;
    float densityFactor = 1.0f;
    uint64_t clearedWord64 = 0;
    // The mayhem count: knocking things loose adds 2 (the physics response).
    int32_t mayhemCount = 0;
    // Game time of the last hit the player's car took.
    uint32_t lastVehicleHitTime = 0;
    int32_t lastArmourLossTime = 0;
    int32_t lastHealthLossTime = 0;
    int32_t hitsDealt = 0;
    // Raised by 10 and 5.0 for every ped the player kills.
    int32_t killCount = 0;
    float killScore = 0.0f;
    uint8_t fireproof = 0;   // fire (weapon types 18 and 37) does not hurt the player
    uint16_t hoursWithoutFood = 0;
    float chaosLevel = 0.0f;
    uint16_t clearedWord16b = 0;
    uint8_t clearedByte = 0;
    uint8_t maxHealth = 100;
    uint8_t maxArmour = 100;
    uint8_t maxHealthCopy = 100;
    uint8_t byteSetToOne = 1;
    uint8_t driveByMark = 0;   // set when the player's drive-by ends, cleared while it runs
    // How an arrest ends (0 not decided yet; 1 or 2), cleared by every arrest, and the arrests decided so far, 1-28.
    uint8_t arrestOutcome = 0;
    uint16_t arrestCounter = 1;
    // The next restart after death, or the next after an arrest, costs nothing; each is cleared when used.
    uint8_t freeHospitalVisit = 0;
    uint8_t freeArrest = 0;
    // A value the script stores; nothing reads it yet.
    int32_t scriptWord = 0;
    CPedEntity* arrestingOfficer = nullptr;   // tracked: the first police officer holding the player at gunpoint
    uint16_t wordSetToOne = 1;
    CTurretAim turretAim{0, 0.0f, 0.0f};
    uint8_t fetchingObject = 0;
    SgTexture* texture = nullptr;
    uint8_t holdingJetpackModel = 0;
    // The tilt value: above 500 the player's car leans its centre of mass with the steering. Hosts without an
    // accelerometer leave it 0.
    uint32_t tiltValue = 0;
    uint32_t jetpackHoldTime = 0;
    // Game time of the player ped's last change of weapon slot.
    uint32_t lastWeaponChangeTime = 0;
    // Reloads take a quarter of their time and skip the reload animation's wait.
    uint8_t fastReload = 0;

    static CPlayerRecord ms_players[2];
    static uint8_t currentPlayer;

    // A negative index means the current player.
    static CPlayerRecord& Get(int32_t index);
    // Money added to an account saturates at the limits of its signed 32 bits.
    static void AddMoney(int32_t& money, int64_t amount);
    static CPedEntity* GetPed(int32_t index);
    // Replaces the remembered entry vehicle (null forgets it).
    void SetEntryVehicle(CVehicleEntity* vehicle);
    static CVehicleEntity* GetVehicle(int32_t index, bool includeRemote);
    static CVehicleEntity* GetTrain(int32_t index);
    static CVec3 GetPosition(int32_t index);
    static CVec3* GetVelocity(int32_t index);
    static CPhysicalEntity* GetControlledEntity(int32_t index);
    static CWantedState* GetWanted(int32_t index);
    static const CVec3& GetFocusPosition(int32_t index);
    static CVec3 GetFocusPositionCorrected(int32_t index);
    static float GetHeading(int32_t index);
    static int32_t HasRemoteKind4();
    // On: controls locked, ped immune, fires and projectiles within the radius cleared; off: undone.
    static void SetSafeState(int32_t index, bool on, float radius);
    // Which player (0 or 1) a ped is, or which one controls a vehicle remotely; -1 for neither.
    static int32_t IndexOfPed(const CPedEntity* ped);
    static int32_t IndexOfRemoteVehicle(const CVehicleEntity* vehicle);
    // 1 when player 2's ped sits in the vehicle, else 0.
    static int32_t IndexOfPedVehicle(const CVehicleEntity* vehicle);
    // The drive-by switch: the player may ready a gun in a vehicle (read by the ped's weapon stowing). On at start
    // and after a mission ends; set by the script.
    uint8_t weaponsInVehicles = 1;
    // While set, sprinting and exhausting actions cost the player no stamina.
    uint8_t neverTired = 0;
    // The weapon-timing switch the script sets for the player's weapon firing and reloading.
    uint8_t weaponTiming = 0;
    // A switch the script sets on the player's record.
    uint8_t scriptSwitch = 0;
    // The record whose ped this is, or null.
    static CPlayerRecord* ForPed(const CPedEntity* ped)
    {
        const int32_t i = IndexOfPed(ped);
        return i >= 0 ? &ms_players[i] : nullptr;
    }

    CVec3 GetRecordPosition() const;
    bool IsRemoteControlActive() const { return remoteVehicle != nullptr || remoteEndPending != 0; }
    bool IsWasted() const { return deathState == 1; }
    bool IsBusted() const { return deathState == 2; }
    void KillPlayer();
    void ArrestPlayer();
    void EndRemoteControl(int32_t blowUp);
    void AddHealth(float amount);
    void SetLastExitedVehicle(CVehicleEntity* vehicle);
    void Clear();
    // Replaces the texture with the skin texture named by the ped's model.
    void LoadTexture();
    void ReleaseTexture();
    // The per-frame step of the player with its pad index.
    void Process(int32_t padIndex);
    void UpdateHunger();
    void UpdateTurretAim(CTurretAim& aim, int32_t playerIndex, int32_t padIndex);
    // Keeps model 371 requested while flying high; flying says whether a skilled pilot flies an aircraft.
    void UpdateJetpackHold(bool flying);
    // The liftable object (interior furniture, object flag 0x2000) near the point ahead of the ped, or null.
    static CWorldEntity* FindPickupObject(CPedEntity* ped);
    // Scores each vehicle of a cell list once per scan; the best so far and the choice are updated in place.
    static void ScanVehiclesToEnter(CEntityDListNode* list, CPedEntity* ped, float* bestScore,
                                    CVehicleEntity** chosen);
    static void FindVehicleToEnter(CVehicleEntity* vehicle, CPedEntity* ped, float* bestScore,
                                   CVehicleEntity** chosen, float distance);
    // Draws player i's (0 or 1) aim marker with its fading trail.
    static void DrawTurretAim(const CTurretAim& aim, int32_t player);
    // Shared pick-up cooldown in milliseconds.
    static int32_t ms_pickupCooldown;
    // Mission-state bytes the script sets: the parachute on leaving a held aircraft, and one-player entry rules.
    static uint8_t ms_missionParachuteState;
    static uint8_t ms_missionOnePlayerEntry;
    // The hunger statics: the remembered hour (-1 until the first call), the warned flag and muscle threshold.
    static int32_t ms_hungerHour;
    static uint8_t ms_hungerWarned;
    static uint8_t ms_muscleThreshold;
    // Sets the player-data fields after the owned records.
    void InitPlayerData();

    static void CreateOwnedRecords(CPlayerData* data);
    static void FreeOwnedRecords(CPlayerData* data);
    // While set, the player's vehicle starts no stunt jump.
    uint8_t stuntJumpsBlocked = 0;
    // A model the script remembers for the player (-1 none).
    int32_t rememberedModel = -1;
};
