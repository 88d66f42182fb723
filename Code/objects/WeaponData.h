#pragma once
#include <cstdint>

enum eWeaponFireType : int32_t {
    WEAPON_FIRE_MELEE = 0,
    WEAPON_FIRE_INSTANT_HIT = 1,
    WEAPON_FIRE_PROJECTILE = 2,
    WEAPON_FIRE_AREA_EFFECT = 3,
    WEAPON_FIRE_CAMERA = 4,
    WEAPON_FIRE_USE = 5,
};

// Aim origin offsets and reload sound times of one weapon animation group (groups 11..31).
struct CWeaponAimRecord {
    float standSideOffset;
    float standHeightOffset;
    float crouchSideOffset;
    float crouchHeightOffset;
    uint16_t standReloadSound1;
    uint16_t standReloadSound2;
    uint16_t crouchReloadSound1;
    uint16_t crouchReloadSound2;
};

// One weapon record: record t (0..46) is weapon type t at standard skill; the gun types 22..32 have their poor,
// pro and special rows at type + 25, type + 36 and type + 47.
struct CWeaponData {
    int32_t fireType;
    float targetRange;
    float weaponRange;
    int32_t modelId1;
    int32_t modelId2;
    int32_t slot;
    uint32_t flags;
    int32_t animGroup;
    int16_t clipSize;
    int16_t damage;
    float fireOffset[3];
    int32_t skillLevel;
    int32_t statThreshold;
    float accuracy;
    float speedFactor;
    float animLoopStart;
    float animLoopEnd;
    float animFireTime;
    float anim2LoopStart;
    float anim2LoopEnd;
    float anim2FireTime;
    float animBreakoutTime;
    float particleSpeed;
    float particleRadius;
    float particleLifespan;
    float particleSpread;
    int16_t aimRecordIndex;
    uint8_t fightStyle;
    uint8_t fightExtra;

    static constexpr int32_t kRecordCount = 80;
    static constexpr int32_t kAimRecordCount = 21;
    static constexpr int32_t kTypeNameCount = 49;
    static constexpr int32_t kFirstAimGroup = 11;

    static CWeaponData ms_records[kRecordCount];
    // The camera weapon's photo-taken flag (cleared when the weapon effects start) and its flash-active flag.
    inline static uint8_t photoTaken = 0;
    inline static uint8_t photoFlash = 0;
    // The frames the flash still lasts; the flag drops when they run out.
    inline static uint8_t photoFlashFrames = 0;
    static CWeaponAimRecord ms_aimRecords[kAimRecordCount];

    // Every record and aim record to its defaults, then "DATA\\WEAPON.DAT" is read; at game start and on a new game
    // (the explosion manager's initialisation).
    static void Init();
    // Skill 1 gives record type; 0, 2 and 3 the gun rows; any other skill record 47.
    static CWeaponData& Get(int32_t type, int32_t skill);
    // The statistic of a gun's skill: type + 47 for types 22..31, 75 for type 32, else -1.
    static int32_t GetSkillStat(int32_t type);
    // Weapon type of the first of the 49 names equal to name (letter case ignored); 0 when none is.
    static int32_t GetTypeByName(const char* name);
    // Fire type of a file word; unknown words read as INSTANT_HIT.
    static int32_t FireTypeByName(const char* name);
    // Reload length in ms: 2000 for a twin animated reload, 1000 for an animated or fixed reload, else the first
    // reload sound time above 300 (+100) of the record's aim record, or 400.
    static uint32_t GetReloadTime(const CWeaponData& record);
    // The lock-on distance of the record: its range scaled by its skill.
    static float GetSkillScaledRange(const CWeaponData& record);
    // False for the weapons a two-player game does not offer.
    static bool IsTwoPlayerType(int32_t type);
    // Nothing to release.
    static void Shutdown() {}
};
