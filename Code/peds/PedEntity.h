#pragma once
#include <cstddef>
#include <cstdint>

#include "Code/Core/EntityPools.h"
#include "Code/Core/PhysicalEntity.h"
#include "Code/ai/PedAimPose.h"
#include "Code/ai/PedMind.h"
#include "Code/audio/PedSoundEmitter.h"
#include "Code/audio/PedVoiceEmitter.h"
#include "Code/audio/WeaponSoundEmitter.h"
#include "Code/objects/WeaponInstance.h"

class CVehicleEntity;
class CControlPad;
class CFireInstance;
struct CPlayerData;
struct CPedStats;
struct CCoverPlace;
struct CInteriorLinkMarker;
struct CAnimBoneSlot;
struct SgClump;
struct SgFrame;
struct SgMatrix;
struct CAnimBlendAssociation;
struct CCollisionContact;
class CTaskSimpleHoldEntity;

// Ped states, indices into the state list.
enum : int32_t {
    PED_NONE = 0,
    PED_IDLE = 1,
    PED_FLEE_POSITION = 8,
    PED_FLEE_ENTITY = 9,
    PED_ATTACK = 16,
    PED_FIGHT = 17,
    PED_SNIPER_MODE = 12,
    PED_AIMGUN = 22,
    PED_ANSWER_MOBILE = 36,
    PED_JUMP = 41,
    PED_ENTER_TRAIN = 47,
    PED_DRIVING = 50,
    PED_OPEN_DOOR = 53,
    PED_DIE = 54,
    PED_DEAD = 55,
    PED_CARJACK = 57,
    PED_DRAGGED_FROM_CAR = 58,
    PED_EXIT_CAR = 61,
    PED_ENTER_CAR = 59,
    PED_STEAL_CAR = 60,
    PED_ARRESTED = 63,
    PED_DEPLOY_STINGER = 64,
    PED_STATE_COUNT = 65,
};

// Ped flags, numbered across the two 64-bit flag words: bit n of word 2 is flag 64 + n.
enum : int32_t {
    PED_FLAG_ON_GROUND = 0,
    PED_FLAG_WAS_ON_GROUND = 1,      // cleared every step; lengthens the foot probe
    PED_FLAG_LOOK_HEADING = 2,
    PED_FLAG_LOOK_HEADING_ENDING = 3,
    PED_FLAG_LOOK_SECONDARY = 4,
    PED_FLAG_LOOK_SECONDARY_ENDING = 5,
    PED_FLAG_SUNK_IN_VEHICLE = 6,     // driving a vehicle that capsized and sank
    PED_FLAG_FATAL_CRASH = 7,         // aboard the player's aircraft when it was wrecked
    PED_FLAG_IN_VEHICLE = 8,
    PED_FLAG_UNTARGETABLE_A = 9,
    PED_FLAG_UNTARGETABLE_B = 10,
    PED_FLAG_TOP_FACES_ONLY = 12,
    PED_FLAG_DRAWN_IN_VEHICLE = 13,
    PED_FLAG_BODY_PART_REMOVED = 15,
    PED_FLAG_BLEEDING = 18,
    PED_FLAG_STAY_IN_PLACE = 21,      // the aim and attack tasks do not move the ped
    PED_FLAG_NO_TAUNTS = 22,          // an attacking ped skips its random taunt and pause
    PED_FLAG_CROUCHING = 26,
    PED_FLAG_BLOODY_FEET = 28,
    PED_FLAG_ON_BOAT = 33,
    PED_FLAG_LANDED_IN_WATER = 34,    // a falling or dying ped came down in water
    PED_FLAG_REMOVE_WHEN_UNSEEN = 35,
    PED_FLAG_THROWN_BY_VEHICLE = 36,
    PED_FLAG_SLIPPERY_CONTACT = 37,
    PED_FLAG_KEEP_TO_FAR_RADIUS = 38,  // the population removes the ped only beyond its far ring
    PED_FLAG_DEATH_CLEARED_A = 40,
    PED_FLAG_ALIGN_TO_GROUND = 41,        // this step: body pitch and roll follow the ground
    PED_FLAG_PINNED_UNDER_VEHICLE = 42,   // a vehicle keeps the ped down
    PED_FLAG_FALLING = 44,                // in the air
    PED_FLAG_LANDING = 45,
    PED_FLAG_POSE_ADJUSTED = 46,      // bones turned by the aim and lean pose this frame
    PED_FLAG_FALLING_OVER = 47,
    PED_FLAG_BEING_ARRESTED = 49,
    PED_FLAG_POPULATION_EXTRA = 48,   // counted in the population counter the destructor decrements
    PED_FLAG_FLOATING = 51,
    PED_FLAG_PUSHED_OUT = 53,
    PED_FLAG_KEPT_BY_VEHICLE_LINK = 54,   // not removed by distance while the second vehicle link is set
    PED_FLAG_SHOT_INSIDE_VEHICLE = 58,   // set at construction: a shot at the ped's vehicle may hit the ped inside
    PED_FLAG_NO_SLIDE_LANDING = 59,
    PED_FLAG_DEATH_CLEARED_B = 63,    // also cleared when the ped comes to rest
    PED_FLAG2_PLACED_OUTSIDE_VEHICLE = 64 + 0,
    PED_FLAG2_NOT_DRAWN = 64 + 1,
    PED_FLAG2_POPULATION_COUNTED = 64 + 2,
    PED_FLAG2_HEADING_TO_DOOR = 64 + 3,   // set whenever a walk to a vehicle door point starts
    PED_FLAG2_PLACED_AT_ATTRACTOR = 64 + 5,   // put straight onto an attractor; cleared when its activity starts
    PED_FLAG2_ATTRACTOR_BRAIN = 64 + 6,       // runs an attractor's script brain
    PED_FLAG2_BOARDED_AT_STOP = 64 + 7,       // boarded a vehicle as a passenger at a stop attractor
    PED_FLAG2_BONES_CURRENT = 64 + 10,
    PED_FLAG2_SKIP_STEP_OUTSIDE = 64 + 12,
    PED_FLAG2_HAS_BLIPS = 64 + 13,
    PED_FLAG2_AIM_MARK = 64 + 15,
    PED_FLAG2_AIM_CONTACT_FIRST = 64 + 16,   // 16 to 19
    PED_FLAG2_LYING = 64 + 20,
    PED_FLAG2_BRAIN_WAITING = 64 + 23,       // listed for a script brain whose script is not loaded yet
    PED_FLAG2_BRAIN_RUNNING = 64 + 24,
    PED_FLAG2_DRAWN = 64 + 29,
    PED_FLAG2_DOOR_WALK_SUPERVISED = 64 + 31,
    PED_FLAG2_DEATH_ANIM_OVER = 64 + 33,         // a death step's anim has ended and its death event is not posted yet
    PED_FLAG2_DYING_FINISHED = 64 + 34,          // the dying task ended after its death step
    PED_FLAG2_STAY_IN_VEHICLE_WHEN_DEAD = 64 + 35,
    PED_FLAG2_CHECK_CEILING = 64 + 40,
    PED_FLAG2_SPEECH_TRIGGER = 64 + 42,
    PED_FLAG2_RECKLESS_DRIVER = 64 + 43,   // a fast driver, a chased criminal or a car thief; police tackle it
    PED_FLAG2_TAUNT_DEAD = 64 + 44,
    PED_FLAG2_KEEP_ROLL = 64 + 46,
    PED_FLAG2_NO_ENTRY_WALK_IN = 64 + 47,       // entry and exit markers take the player without the walk-in
    PED_FLAG2_NO_ANIM_SPEED = 64 + 48,
    PED_FLAG2_USING_JETPACK = 64 + 49,          // raised every step of a jetpack flight
    PED_FLAG2_BONES_POSED = 64 + 50,            // a task posed the bones for this draw
    PED_FLAG2_SHOOTING_FROM_VEHICLE = 64 + 52,
    PED_FLAG2_STEERED_TO_POINT = 64 + 55,       // raised by a go-to step for the frame
    PED_FLAG2_JUST_LEFT_VEHICLE = 64 + 56,
    PED_FLAG2_IN_SHOP = 64 + 57,                // raised by the house and office tasks
    PED_FLAG2_IGNORE_ARRIVAL_HEIGHT = 64 + 58,  // go-to steps arrive at any height
    PED_FLAG2_SKIP_WALK_TEST = 64 + 59,         // route planning takes a straight walk as possible
    PED_FLAG2_RESTART_MOVE_ANIMS = 64 + 60,     // the speed-blended go-to restarts walk, run and sprint at 0
    PED_FLAG2_LEAVE_WATER = 64 + 61,            // a swimmer climbs out once near its target point
    PED_FLAG2_NO_LOOK_AROUND = 64 + 62,         // the mind makes no idle look-ats (the phone is out)
    PED_FLAG2_PHONE_BUSY = 64 + 63,             // busy with the phone; a loaded game clears it
};

// Creator kinds: who made the ped and owns it.
enum : uint8_t {
    PED_CREATOR_RANDOM = 1,
    PED_CREATOR_MISSION = 2,
    PED_CREATOR_OWNED = 3,
};

// The person in the world: every pedestrian, police officer, medic, firefighter and the player. Peds live in the ped
// pool (140 slots of 2504 bytes); `new` yields null when it is full.
class CPedEntity : public CPhysicalEntity {
public:
    static constexpr int32_t kBodyPartFrames = 19;
    static constexpr int32_t kWeaponSlots = 13;
    static constexpr int32_t kNoWeaponType = 55;
    static constexpr float kNoCeiling = 99999.99f;

    CPedSoundEmitter soundEmitter;
    CPedVoiceEmitter voiceEmitter;
    CWeaponSoundEmitter weaponSoundEmitter;
    CPedMind* mind = nullptr;                 // owned, from the ped-mind pool
    CPlayerData* playerData = nullptr;        // player peds only
    uint8_t creatorKind = PED_CREATOR_RANDOM;
    int32_t pedState = PED_IDLE;
    int32_t requestedMoveState = 1;
    uint64_t pedFlags[2] = {};
    CAnimBoneSlot* bodyPartFrames[kBodyPartFrames] = {};   // entry 0 unused
    int32_t animGroup = 0;
    // Root motion the playing anims extracted; the clump's animation state writes x and y here, and z as well for
    // compressed anims, so the record has room for all three.
    CVec3 rootMotion{0.0f, 0.0f, 0.0f};
    uint32_t relationWords[5] = {};           // respect, like, (unnamed), dislike, hate
    SgClump* weaponClump = nullptr;
    SgFrame* muzzleFlashFrame = nullptr;
    SgClump* gogglesClump = nullptr;
    uint8_t* visionSwitch = nullptr;
    int16_t muzzleFlashTime = 0;
    int16_t muzzleFlashStep = 0;
    int16_t leftMuzzleFlashTime = 0;
    int16_t leftMuzzleFlashStep = 0;
    CPedAimPose bodyPose;
    int32_t currentMoveState = 0;
    float health = 100.0f;
    float maxHealth = 100.0f;
    float armour = 0.0f;
    int32_t removalHoldTime = 0;
    float animVelocity[2] = {0.0f, 0.0f};
    float heading = 0.0f;
    float desiredHeading = 0.0f;
    float turnRate = 15.0f;
    float turnFactor = 0.1f;
    CWorldEntity* groundEntity = nullptr;     // tracked
    CVec3 groundOffset{0.0f, 0.0f, 0.0f};
    CVec3 groundNormal{0.0f, 0.0f, 1.0f};
    float bodyRoll = 0.0f;                    // radians; a corpse's tilt to the ground under it
    float bodyPitch = 0.0f;
    CWorldEntity* contactEntity = nullptr;    // tracked
    float ceilingHeight = kNoCeiling;
    CVehicleEntity* vehicle = nullptr;        // tracked
    CVehicleEntity* secondVehicleLink = nullptr;
    CInteriorLinkMarker* interiorLink = nullptr;   // the marker of the interior the ped is in; null outdoors
    int32_t pedType = 4;
    CPedStats* pedStats = nullptr;
    // Hurting this ped pays a player who is not wanted a good-citizen bonus instead of counting as a crime.
    uint8_t criminalBonus = 0;
    // A player's kill of this ped goes to the statistics' kill counter 20 instead of its ped type's.
    uint8_t killCountedSeparately = 0;
    // Once dead, the ped is listed for the medics; every ped starts with it.
    uint8_t accidentFlag = 1;
    // A value the script stores on the ped.
    uint16_t scriptValue = 0;
    CWeaponInstance weapons[kWeaponSlots];
    int32_t stowedWeaponType = kNoWeaponType;
    int32_t pendingWeaponType = kNoWeaponType;
    int32_t pendingAmmo = 0;
    uint8_t currentSlot = 0;
    uint8_t accuracy = 40;
    uint8_t precision = 60;
    CWorldEntity* target = nullptr;           // tracked
    CWorldEntity* secondTarget = nullptr;     // tracked
    CVec3 targetPoint{0.0f, 0.0f, 0.0f};
    uint8_t weaponSkill = 1;
    uint8_t fightStyle = 4;
    uint8_t fightMoves = 0;
    uint8_t bleedCountdown = 0;              // the blade-wound byte
    uint8_t noInstantKill = 0;               // no hit kills the ped at once
    uint8_t admitsDrowning = 1;              // drowning (weapon type 53) hurts the ped
    uint8_t ignoresBodyShots = 0;            // instant-hit shots to the body parts 3 and 4 do not hurt it
    uint8_t noFallFlag1 = 0;                 // the two no-fall flags the hit reactions read
    uint8_t noFallFlag2 = 0;
    // Shot flags the weapon code reads; nothing in the game sets them, so they keep their defaults: with
    // noPointBlank a player's point-blank shot does not deal its fixed damage, with autoAim the ped's untargeted
    // shots rise or fall onto the ped or vehicle ahead.
    uint8_t noPointBlank = 0;
    uint8_t autoAim = 0;
    CFireInstance* fire = nullptr;
    float burnDamageFactor = 1.0f;
    CWorldEntity* lookEntity = nullptr;       // tracked
    float lookHeading = 0.0f;
    int32_t attachedWeaponModel = -1;
    int32_t lookPoseEndTime = 0;
    int32_t bloodyFootprintCountdown = 0;
    uint8_t removedBodyPart = 255;
    uint16_t money = 0;
    // What the ped's death leaves: money even from a mission ped, no money, no weapons (either flag), weapons that
    // the mission's end removes.
    uint8_t moneyDropAllowed = 0;
    uint8_t noMoneyDrop = 0;
    uint8_t noWeaponDrop[2] = {};
    uint8_t missionWeaponDrop = 0;
    float stepBobAngle = 0.0f;
    float stepBobSpeed = 0.0f;
    uint8_t lastDamageWeaponType = 255;
    CWorldEntity* lastDamageSource = nullptr; // tracked
    int32_t lastDamageTime = 0;
    CVec3 mountOffset{0.0f, 0.0f, 0.0f};
    int16_t mountDirection = 0;
    float mountArc = 0.0f;
    float mountExtra = 0.0f;
    int32_t stowedAmmo = 0;
    CCoverPlace* coverPoint = nullptr;
    void* conversation = nullptr;
    float removalDistanceFactor = 1.0f;
    int16_t brain = -1;
    uint8_t holdPosition = 0;                 // police only
    uint8_t removeWhenUnseen = 0;             // police only
    uint8_t crouchBlocked = 0;                // crouch requests are ignored while set
    // The friendly flag of the ped's flag byte that the vehicle entry reads; no game rule sets it.
    uint8_t friendly = 0;
    uint8_t ikFlags = 0;                      // bit 3: a stealth kill poses the ped
    uint8_t rollFlags = 0;                    // bit 3: rolled out of a moving car
    CVec3 lastMeleeHitPoint{0.0f, 0.0f, 0.0f};

    explicit CPedEntity(int32_t type = 4);
    ~CPedEntity() override;

    static void* operator new(size_t) noexcept;
    static void operator delete(void* p);
    // Save loading: takes the slot of a saved handle with its reuse counter; false for a handle outside the pool.
    static bool ClaimPoolSlot(int32_t handle);
    // Save loading: frees the ped's slot without destroying it.
    static void ReleasePoolSlot(CPedEntity* ped);

    // At game start and level load: the ped-type relation table, then the interior anim set-up.
    static void InitialisePedData();
    // A gang member's model: the preferred one, else a loaded model of the gang's group in random order; -1 none.
    static int32_t ChooseGangModel(int32_t gang);

    void SetModel(int32_t index) override;
    void DestroyDrawable() override;
    // The save game's ped record: the size word 420 and the record; the reader fails the stream on a record of
    // another size or with a value out of range.
    virtual void SaveRecord();
    virtual void LoadRecord();

    bool IsPlayerType() const { return pedType == 0 || pedType == 1; }
    bool IsLiving() const { return pedState != PED_DIE && pedState != PED_DEAD; }
    // Whether fire can take hold of the ped: not while dying, dead or arrested.
    bool CanCatchFire() const { return IsLiving() && pedState != PED_ARRESTED; }
    bool IsOnFootState() const { return pedState < PED_ENTER_TRAIN; }
    bool CanBeInterrupted() const;
    bool IsInActionableState() const;
    bool IsTargetable() const;
    bool IsDisposable() const;
    bool IsUnowned() const { return creatorKind != PED_CREATOR_MISSION && creatorKind != PED_CREATOR_OWNED; }
    bool IsInVehicle() const { return HasPedFlag(PED_FLAG_IN_VEHICLE); }
    // The look-disable status bit (set: the touch look area stops its look-back hold); no game rule sets it.
    uint8_t lookDisabled = 0;
    bool IsLookDisabled() const { return lookDisabled != 0; }
    bool IsStanding() const { return HasPedFlag(PED_FLAG_ON_GROUND); }
    // The surface id the ped's ground contact last found.
    uint8_t StandingSurface() const { return m_spareByte; }
    // The ped flag that spares the ped the unsupported test; no game rule gives it to a ped.
    uint8_t exemptFromUnsupportedTest = 0;
    bool IsExemptFromUnsupportedTest() const { return exemptFromUnsupportedTest != 0; }

    void SetCreatorKind(uint8_t kind);
    // Sets the mind's decision table as SetCreatorKind does; answers the index.
    int32_t ReapplyDecisionTable();
    void ChangeState(int32_t state);
    const char* StateName() const { return StateName(pedState); }
    static const char* StateName(int32_t state);
    void RequestMoveState(int32_t moveState) { requestedMoveState = moveState; }
    // Called by the dying task just before it sets PED_DIE.
    void ResetStateForDeath();
    void ReleaseCoverPoint();

    bool HasPedFlag(int32_t n) const { return (pedFlags[(n >> 6) & 1] >> (n & 63)) & 1; }
    void SetPedFlag(int32_t n, bool on)
    {
        const uint64_t bit = 1ull << (n & 63);
        if (on)
            pedFlags[(n >> 6) & 1] |= bit;
        else
            pedFlags[(n >> 6) & 1] &= ~bit;
    }
    // Records the last hit: weapon type, source (tracked) and time; blades leave a non-player bleeding.
    void NoteDamage(CWorldEntity* source, int32_t weaponType, uint32_t time);
    // The tracked references: untracked before they change.
    void SetVehicle(CVehicleEntity* v);
    void SetGroundEntity(CWorldEntity* e) { Track(&groundEntity, e); }
    void SetContactEntity(CWorldEntity* e) { Track(&contactEntity, e); }
    void SetDamageEntity(CWorldEntity* e) { Track(&lastDamageSource, e); }
    // The ped's clump, or null while it has none.
    SgClump* GetClump() const;

    // ---- Per-step processing and movement anims ----
    void ControlStep() override;
    // The movement anims of the requested move state; the player ped's does nothing.
    virtual void UpdateMoveAnim();
    // The playback speed of a movement anim from the slope.
    void SetMoveAnimSpeed(CAnimBlendAssociation* association);
    void StartLookAtHeading(bool force, float heading);
    void EndLook();
    void EndSecondaryLook();
    void HoldLookFor(int32_t ms);
    void SetAllAnimsRunning();
    void SetAllAnimsStopped();
    // Writes the heading into the matrix or the simple placement.
    void ApplyHeading();
    void RevertTurnSpeed();
    static void RevertTurnSpeedCallback(CAnimBlendAssociation* association, void* ped);
    // Forward speed of the ped's walk anim; 0 for a clip without keys.
    float WalkAnimSpeed() const;
    bool IsGangHandSigning() const;
    void AbortGangHandSign();
    void ProcessWater();
    void ProcessFootsteps();
    // The footstep sounds, noises and marks of the walk, run and sprint anims.
    void ProcessGaitFootsteps();
    void DoFootEffects(bool rightFoot, bool bob);
    void UpdateHeading();
    void ApplyGroundVelocity();

    // ---- Collision and placement tests ----
    int32_t CollideWith(CWorldEntity* other, CCollisionContact* contacts) override;
    void ClassifyContact(CWorldEntity* other, int32_t flag, uint8_t* skip, uint8_t* touchOnly, uint8_t* asFixed,
                         uint8_t* special) override;
    int32_t CountCollisionSubsteps(uint8_t* fullStepFirst, uint8_t* spare) override;
    // 1 placed beside the vehicle (null: the ped's own), 0 not.
    int32_t PlaceOutsideVehicle(int32_t door, CVehicleEntity* v, bool roadNodeFallback);
    int32_t FindFreeSpotNearby();
    bool CanSeeEntity(CWorldEntity* entity, bool anyDirection);
    // The other ped lies ahead within range and can be seen; with sightOnly only the line between the two, 1 above
    // each position, is tested (buildings block it).
    bool IsFacingPed(CPedEntity* other, bool sightOnly);
    bool IsHeadingTowards(CWorldEntity* entity, float tolerance) const;
    // Quadrant 0..3 of a direction relative to the ped's heading: 0 ahead, 1 left, 2 behind, 3 right.
    int32_t GetSideOfDirection(const CVec3& direction) const;

    // ---- Weapon slots, mounting and carried objects ----
    // Asks to keep the gun-arm pose for the time (ms); the ped defines no such held pose, so the request changes
    // nothing.
    void PointGunAt(uint32_t, int32_t) {}
    CWeaponInstance& CurrentWeapon() { return weapons[currentSlot]; }
    const CWeaponInstance& CurrentWeapon() const { return weapons[currentSlot]; }
    int32_t CurrentWeaponType() const { return static_cast<int32_t>(weapons[currentSlot].weaponType); }
    // The slot the weapon went into (0 for a type without a slot); the flag has no effect.
    int32_t ReceiveWeapon(int32_t type, int32_t ammo, int32_t flag = 0);
    static int32_t SlotForWeaponType(int32_t type);
    void SwitchToSlot(int32_t slot);
    void SelectWeapon(int32_t type);
    // Ends the weapon-fire animation: blends a partial one out at the delta, else blends the idle stance in.
    void StopFireAnims(float blendDelta);
    void AddAmmo(int32_t type, int32_t amount);
    void SetAmmo(int32_t type, int32_t amount);
    bool HasWeapon(int32_t type) const;
    void RemoveWeapon(int32_t type);
    void RemoveAllWeapons();
    void AttachWeaponClump(int32_t model);
    void DiscardWeaponClump(int32_t model);
    // Fades out the ped's animations of the weapon's animation group at the blend delta; they delete themselves.
    void BlendOutWeaponAnims(int32_t type, float blendDelta);
    void PutOnGoggles();
    void TakeOffGoggles();
    void RemoveGoggles();
    void SetPendingWeapon(int32_t type, int32_t ammo);
    void GivePendingWeapon();
    // Mode 0 a vehicle, 1 jetpack flight.
    void StowWeaponForVehicle(int32_t mode);
    void RestoreStowedWeapon();
    void StowCurrentWeapon();
    void RestoreStowedWeaponNow();
    int32_t WeaponSkillFor(int32_t type) const;
    int32_t CurrentWeaponSkill() const { return WeaponSkillFor(CurrentWeaponType()); }
    bool CurrentWeaponHasDataFlag1() const;
    // 1 started, 0 without a flash frame.
    int32_t StartGunFlash(int32_t durationMs, bool leftHand);
    void UpdateGunFlash(bool leftHand);
    void HideGunFlash();
    // The held weapon's draw of the deferred pass after the peds: in the right hand (and the other hand for a twin
    // weapon), with the ped's lighting and the gun flash as it stands.
    void DrawHeldWeapon();
    void SetTargetEntity(CWorldEntity* entity);
    CWorldEntity* MountOnEntity(CWorldEntity* entity, int16_t direction, int32_t weaponType, float x, float y,
                                float z, float arc);
    CWorldEntity* MountOnEntityEx(CWorldEntity* entity, int16_t direction, int32_t weaponType, float x, float y,
                                  float z, float arc, float extra);
    void UpdateMountPosition();
    void DismountFromEntity();
    CTaskSimpleHoldEntity* GetCarryTask() const;
    CWorldEntity* GetCarriedObject() const;
    CWorldEntity* GiveCarriedObject(int32_t model, bool replace);
    void DropCarriedObject(bool destroy);
    void ArmIfUnarmed();
    void ArmWithDefaultWeapon();
    float RidingSkill() const;

    // ---- Speech and small queries ----
    // Sends a context line to the voice emitter; -1 for context 0, else the emitter's answer (-1: refused). The
    // last value is the chance that the line is said.
    int32_t Speak(int32_t context, int32_t delayMs = 0, int32_t forced = 0, int32_t loud = 0, int32_t play2D = 0,
                  int32_t unused = 0, float probability = 1.0f);
    bool IsSpeaking() const;
    void MuteSpeech(bool stopNow);
    void UnmuteSpeech();
    void MuteAmbientSpeech(bool stopNow);
    void UnmuteAmbientSpeech();
    bool HasVoiceLineFor169() const;
    // A script line by audio id (force, loud, listener-relative).
    void SayScripted(int32_t audioId, int32_t force, int32_t loud, int32_t play2D);
    void RemoveBodyPart(int32_t bodyPart);
    bool IsBoneAboveHeight(float height);
    // On foot where the light level is at most 0.05.
    bool IsInDarkness() const { return !IsInVehicle() && GetLightingLevel() <= 0.05f; }
    // What a hit by a moving vehicle does to the ped, and the impulse back on the vehicle.
    void OnStruckByVehicle(CVehicleEntity* vehicle, bool playAnim, float impulse);

    // ---- Drawing, bones and seats ----
    void PrepareDraw() override;
    void PreDraw();
    void Draw() override;
    bool ApplyLighting() override { return ApplyMovingEntityLighting(); }
    void ResetLighting(bool) override { ResetMovingEntityLighting(); }
    void BoneWorldPosition(CVec3& out, int32_t bone, bool updateFirst);
    void TransformByBone(CVec3& point, int32_t bone, bool updateFirst);
    void GetHeadAndHandPoints(CVec3& head, CVec3& hands, bool spread);
    static void UpdateTwistBones(SgClump* clump);
    void PlaceAt(float x, float y, float z) override { Teleport(x, y, z); }
    void Teleport(float x, float y, float z);
    void UpdateSeatPosition();
    void MarkForRemoval() override;
    // A non-player driver tunes its vehicle's radio to one of the two stations of its own model, at random.
    void PickVehiclePreference();
    void ReloadModel();
    // The other entity is handed on to the validity check of the ped's vehicle.
    static bool IsValidPed(const CWorldEntity* entity, const CWorldEntity* other = nullptr);
    bool IsInWorldList() const;
    // The static offset of a bone relative to the ped's matrix; ids outside the table take its root entry.
    static const CVec3& StaticBoneOffset(int32_t bone);

    // The player facts the enter-exit step reads: a special state (climbing, falling and the like), the enter-exit
    // flag bits' refusal, the on-foot mode of the enter request and the flag set on leaving a boat. No game rule sets
    // them, so they stay clear.
    uint8_t specialState = 0;
    uint8_t enterExitBlocked = 0;
    uint8_t onFootMode = 0;
    uint8_t leavingBoat = 0;
    bool IsInSpecialState() const { return specialState != 0; }
    // The control pad of a player ped (player types 0 and 1), else null.
    CControlPad* GetControlPad() const;
    // The target of the ped's current task of a type: 1000 the attacked ped, 1003 and 1004 the attacked vehicle,
    // 700 and 701 the vehicle being entered; null without such a task.
    CWorldEntity* TaskTarget(int32_t type) const;
    // Posts a script order (mode 3) carrying an endless hold-still task (blend 8) to the ped's queue.
    void GiveHoldStillOrder();
    // The collision code's call for a ped struck by a vehicle: the struck response without starting the anim.
    static void ReactToVehicleHit(CWorldEntity* ped, CWorldEntity* vehicle, int32_t playAnim, float impulse);
    // The ped code's global lighting switch; nothing turns it on.
    static bool GlobalLightingSwitch() { return false; }
    // The ped flag byte whose top bit makes the physics weight the ped's push on other peds; no game rule sets it.
    uint8_t pushFlagByte = 0;

private:
    void Track(CWorldEntity** slot, CWorldEntity* entity);
    void Untrack(CWorldEntity** slot);
    // Collision helpers.
    void LandingDamage(CWorldEntity* other, const CVec3& relativeSpeed);
    bool IsGoodPlacement(const CVec3& point, CVehicleEntity* v);
    // Weapon helpers.
    void StartMolotovFlame();
    void DropCarriedKind6Object();

public:
    // The bone's matrix in the clump's hierarchy, or null.
    const SgMatrix* BoneMatrix(int32_t bone) const;
    // The third flag word; its bits belong to the ped code (bit 5 is set by a script command).
    uint64_t pedFlags3 = 0;
    // The ped's seat state byte in a vehicle, which a script command tests for 2; no seat step writes it.
    uint8_t seatState = 0;
    // A byte a script command stores for the gun tasks; the gun tasks do not read it.
    uint8_t gunTaskByte = 0;
    // Gang-war flags: the ped attacks in a gang war; it carries a gang-war blip.
    uint8_t gangWarAttacker = 0;
    uint8_t gangWarBlip = 0;
    // The time the ped has spent in an interior; cleared when a script puts it outside.
    uint64_t interiorTimer = 0;
    // The pair of aiming limits a script sets: a value and an angle in radians.
    int16_t scriptAimLimitValue = 0;
    float scriptAimLimitAngle = 0.0f;
};
static_assert(sizeof(CPedEntity) <= CEntityPools::kPedSlotSize);

// A ped entity or null.
inline CPedEntity* AsPed(CWorldEntity* e) { return e && e->GetType() == ENTITY_TYPE_PED ? static_cast<CPedEntity*>(e) : nullptr; }
inline const CPedEntity* AsPed(const CWorldEntity* e)
{
    return e && e->GetType() == ENTITY_TYPE_PED ? static_cast<const CPedEntity*>(e) : nullptr;
}
