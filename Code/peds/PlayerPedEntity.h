#pragma once
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/peds/PedEntity.h"

class CControlPad;
class CEvent;
struct CPedSquad;

// The ped a player controls: at most one per player record. It wraps the ped's step with the player's own control,
// blends its walk, run and sprint itself, keeps its breath under water, picks its animation group and fighting
// blocks, and shows the lock-on reticle. Player 1's ped has ped type 0, player 2's ped type 1.
class CPlayerPedEntity : public CPedEntity {
public:
    // The free-aim target (tracked) and when it expires (game ms).
    CWorldEntity* freeAimTarget = nullptr;
    uint32_t freeAimExpiry = 0;
    // Flag word 2 bit 14 of each follower, kept while the squad is made untargetable.
    uint8_t squadTargetableBits[7] = {};

    // Set to 1 while player 2's ped runs its step.
    inline static int32_t processingSecondPlayer = 0;
    // The switch at the head of the player-control globals that one cheat toggles.
    inline static uint8_t cheatSwitch = 0;
    // Squad chatter is held back while this is nonzero.
    inline static int32_t chatterSuppression = 0;
    // The rope attachment the automatic lock-on drop waits for.
    inline static int32_t ropeAttachment = 0;
    // While set, the automatic lock-on passes over the player peds.
    inline static uint8_t noPlayerTargeting = 0;
    // The debug display of the lock-on scores, switched by a cheat toggle.
    inline static uint8_t lockOnScoresDisplay = 0;

    CPlayerPedEntity(int32_t playerIndex, bool keepSquad = false);
    ~CPlayerPedEntity() override;

    void SetInitialState(bool keepSquad);
    // The ped record, then the size word 136 and the player record.
    void SaveRecord() override;
    void LoadRecord() override;
    // Allocates the player's ped from the ped pool and adds it to the world; null when the pool is full.
    static CPlayerPedEntity* CreatePlayer(int32_t playerIndex);
    static void DeletePlayer(int32_t playerIndex);
    static void RemovePlayerFromWorld(int32_t playerIndex);
    static void AddPlayerToWorld(int32_t playerIndex);

    void ControlStep() override;
    // The player's locomotion is blended by UpdateMoveAnims, not by the ped's generic move-anim update.
    void UpdateMoveAnim() override {}
    void UpdateMoveAnims();
    void SetMoveBlendTowards(const CVec3* point);
    // Breath under water for a player-type ped; the rate scales the loss and the refill.
    static void HandleBreath(CPedEntity* ped, bool underWater, float rate);
    void HandleBreath(bool underWater, float rate) { HandleBreath(this, underWater, rate); }
    void RefillBreath();
    void UpdateAnimGroupAndBlocks();
    bool IsFreeForAction() const;
    // The same test, as the pickups that need a free player ask it.
    bool IsFreeToInteract() const { return IsFreeForAction(); }

    // The lock-on reticle's colour by the target's health fraction: red to green, black at 0 or less.
    static void ReticleColour(float fraction, uint8_t& r, uint8_t& g, uint8_t& b);
    // The look heading of the head-follows-camera rule, or a negative value when the look ends.
    static float HeadLookHeading(float cameraHeading, float pedHeading, float storedLook, bool crouching);

    // Ends the slow motion at once: the game runs at full speed and the next move-anim update clears the flag.
    void ClearSlowMotion();
    // While the pad is disabled: random peds near the player flee it (or are removed out of view) and up to six
    // vehicles around make way.
    void ScatterNearbyTraffic();
    // Clears the weapon target, resets the weapon view mode and lets the reticle expire, for players 0 and 1. The
    // static form serves any ped of a player type.
    void DropLockOn() { DropLockOn(this); }
    static void DropLockOn(CPedEntity* ped);
    // Whether the rain falls on the ped: no building or placed dummy lies over it.
    static bool IsStandingInRain(const CPedEntity* ped);
    // The wanted-level forwards to the wanted state of the player data.
    void RaiseWantedLevel(int32_t level);
    void ForceWantedLevel(int32_t level);
    // As ForceWantedLevel, but nothing while the never-wanted cheat is on.
    void SetWantedLevel(int32_t level);
    void ForceWantedLevelAndMaximum(int32_t level);
    // The statics back to their defaults: the flash countdown, the second-player word and the cheat switch.
    static void InitStatics();
    // The player's on-screen markers and target info: the frame calls them; they have nothing to draw.
    static void DrawHud(CPedEntity*) {}
    static void DrawTargetInfo(CPedEntity*, int32_t, float, float) {}
    // The 3-D pass's targeting helpers: the free-aim marker and, under the debug toggle, the lock-on scores.
    static void RenderTargeting(CPedEntity* ped);

    // ---- Lock-on ----
    // Keeps the current target while it is still valid, else chooses the best by score; true with a target.
    bool FindLockOnTarget();
    // Scores one candidate against a reference heading and makes it the best when it beats the best score.
    void ScoreLockOnCandidate(CWorldEntity* candidate, CWorldEntity*& best, float& bestScore, bool onScreenOnly,
                              float range, float referenceHeading);
    float GetLockOnPriority(CWorldEntity* candidate) const;
    // Something other than the candidate lies on the line from the player to it.
    bool IsTargetBlocked(CWorldEntity* candidate);
    bool IsLockOnCandidateRejected(CWorldEntity* candidate, int32_t weaponSlot) const;
    // Moves the lock-on to the best candidate on one side of the reference (null: the camera's heading).
    bool CycleLockOnTarget(CWorldEntity* reference, bool toLeft);
    void ScoreCycleCandidate(CWorldEntity* candidate, CWorldEntity*& best, float& bestScore, bool toLeft, float range,
                             float referenceBearing) const;
    // The tap lock-on at screen pixel (x, y); with display only nothing changes.
    void LockOnAtScreenPoint(bool displayOnly, float x, float y);
    // The nearest ped for unarmed and melee fighting.
    void LockOnNearestPed();
    // The spray tag ahead that is not fully painted, or null.
    CWorldEntity* FindSprayTagTarget();
    // Keeps the living ped under the keyboard crosshair as the free-aim target for a second.
    CWorldEntity* UpdateFreeAimTarget(bool useWeaponCamera);
    void ClearFreeAimTarget();
    bool AllowsRetargetOnDeath() const { return true; }
    // The lock-on target no longer qualifies for the weapon: a dying or dead ped, a candidate the weapon rejects, or
    // one beyond the weapon's target range times its range factor.
    bool ShouldDropLockOn(CWorldEntity* candidate, const CWeaponInstance& weapon) const;
    // Lets go of the ped's second target.
    static void ReleaseSecondTarget(CPedEntity* ped);
    // The spread factor of the crosshair and the reticle.
    float GetReticleSpread() const;
    void DrawFreeAimMarker();
    // The free-aim marker's three corners and colour; false without a free-aim target.
    bool FreeAimMarker(CVec3 corners[3], uint8_t rgba[4]);
    void DrawLockOnScores();
    // Tap-to-sprint: the speed multiplier of a movement kind (0 on foot, 1 cycling, 2 and 3 swimming); updates the
    // sprint energy and the stamina.
    float GetSprintMultiplier(int32_t kind);
    float GetSprintEnergyFactor(int32_t kind) const;
    // Sets the stamina to its full ability value and returns it.
    float RestoreStamina();
    // Spends stamina at the rate (true while the player may go on), or recovers it when not spending.
    bool UseStamina(bool spend, float rate);
    // Leaves the sniper view while the ped is in sniper mode.
    void LeaveSniperView();
    // Raises the temper byte of the ped's statistics record (the second byte), wrapping from 55 to 46 when allowed.
    void RaiseTemperByte(bool allowWrap);
    // Weapon switching by swipe on the weapon icon and away from a spent gun; each step of the player's control.
    void ProcessWeaponSwitch(CControlPad* pad);
    // Makes the weapon current, refills its clip and drops the lock-on unless it aims.
    void MakeChosenSlotCurrent(int32_t weaponType);
    // Whether the ped may change to the weapon type (its slot empty or holding it).
    bool CanSwitchToWeapon(int32_t weaponType, bool force) const;
    // Two-player mode: a chosen slot whose weapon is not allowed there becomes slot 0; answers whether it was allowed.
    bool ValidateChosenSlot();
    // The slot a swipe chooses from the current slot (right: upward), and the fallback from a spent gun (-1 none).
    int32_t FindCycleSlot(bool right) const;
    int32_t FindFallbackSlot(CControlPad* pad) const;
    bool IsSlotUsableForCycling(int32_t slot) const;

    // ---- Squad ----
    // The four squad buttons and the gang's hatred of the police; each step of the player's control.
    void ProcessSquadCommands(CControlPad* pad);
    void TryRecruit(CPedEntity* ped);
    // Follow (true) or hold; refused under the other order's script lock, and without followers unless forced.
    void SetSquadOrder(bool follow, bool speak, bool forced);
    void SetSquadFollowLocked(bool on);
    void SetSquadHoldLocked(bool on);
    void OrderSquadToAttack();
    // The ped the squad is sent at: nearest the camera's line ahead, gang members preferred; null when none.
    CPedEntity* FindSquadTarget();
    void ForwardEventToSquad(const CEvent& event);
    void MakeSquadNonTargetable();
    void RestoreSquadTargetable();
    // The player's squad, or null when the player has none.
    CPedSquad* Squad() const;

    // The weapons put away for a cutscene: a flag, a count and parallel lists of weapon types and ammunition.
    enum { kWeaponStash = 13 };
    uint8_t cutsceneWeaponsStashed = 0;
    int32_t stashedWeaponCount = 0;
    int32_t stashedWeaponTypes[kWeaponStash] = {};
    int32_t stashedWeaponAmmo[kWeaponStash] = {};

private:
    void UpdateLockOnReticle();
    void FollowCameraWithHead();
    void SquadChatter();
    void AutoDropLockOn();
    void UpdateMinigunSpin();
    void UpdateWaterLevel();
    void RegenerateStamina();
};
static_assert(sizeof(CPlayerPedEntity) <= CEntityPools::kPedSlotSize);


// The player's body anim group from the fat (21) and muscle (23) statistics: 55 "fat", 56 "muscular" or 54
// "player", the first two only while their animation block is loaded.
int32_t PlayerBodyAnimGroup();
