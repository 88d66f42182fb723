/*
 * Keeps the static tables of weapon stats and aim records and answers lookups on them. Init fills
 * both tables with defaults and then lets the data loader read the weapon file over them, so it
 * has to run before Get or GetReloadTime can give loaded values. Get maps a type and a skill to
 * one row of a flat table, while the name lookups turn words into type and fire type numbers.
 */
#include "Code/objects/WeaponData.h"

#include <strings.h>

#include "Code/Core/DataFileLoader.h"

CWeaponData CWeaponData::ms_records[kRecordCount];
CWeaponAimRecord CWeaponData::ms_aimRecords[kAimRecordCount];

namespace {

// The position in this list is the weapon type number, so entries can't be moved or dropped:
// PISTOL stands at 22 and TEC9 at 32.
const char* const kTypeNames[CWeaponData::kTypeNameCount] = {
    "UNARMED", "BRASSKNUCKLE", "GOLFCLUB", "NIGHTSTICK", "KNIFE", "BASEBALLBAT", "SHOVEL", "POOLCUE", "KATANA",
    "CHAINSAW", "DILDO1", "DILDO2", "VIBE1", "VIBE2", "FLOWERS", "CANE", "GRENADE", "TEARGAS", "MOLOTOV", "ROCKET",
    "ROCKET_HS", "FREEFALL_BOMB", "PISTOL", "PISTOL_SILENCED", "DESERT_EAGLE", "SHOTGUN", "SAWNOFF", "SPAS12",
    "MICRO_UZI", "MP5", "AK47", "M4", "TEC9", "COUNTRYRIFLE", "SNIPERRIFLE", "RLAUNCHER", "RLAUNCHER_HS", "FTHROWER",
    "MINIGUN", "SATCHEL_CHARGE", "DETONATOR", "SPRAYCAN", "EXTINGUISHER", "CAMERA", "NIGHTVISION", "INFRARED",
    "PARACHUTE", "", "ARMOUR",
};

const char* const kFireTypeNames[] = {"MELEE", "INSTANT_HIT", "PROJECTILE", "AREA_EFFECT", "CAMERA", "USE"};

CWeaponData DefaultRecord()
{
    CWeaponData d{};
    d.modelId1 = -1;
    d.modelId2 = -1;
    d.slot = -1;
    d.skillLevel = 1;
    d.accuracy = 1.0f;
    d.speedFactor = 1.0f;
    d.fightStyle = 4;
    d.fightExtra = 1;
    return d;
}

} // namespace

void CWeaponData::Init()
{
    // Defaults go in before the load, since resetting afterwards would wipe the values read.
    for (CWeaponData& record : ms_records)
        record = DefaultRecord();
    for (CWeaponAimRecord& aim : ms_aimRecords)
        aim = CWeaponAimRecord{};
    CDataFileLoader::LoadWeaponData();
}

CWeaponData& CWeaponData::Get(int32_t type, int32_t skill)
{
    int32_t index;
    switch (skill) {
    // The eleven gun types 22..32 fill rows 47..57 at skill 0, 58..68 at skill 2 and 69..79 at
    // skill 3, which ends exactly at the 80th record.
    case 0: index = type + 25; break;
    case 1: index = type; break;
    case 2: index = type + 36; break;
    case 3: index = type + 47; break;
    default: index = 47; break;
    }
    index = static_cast<int16_t>(index);
    // Callers pass gun types with skill rows; anything else lands on the empty record rather than outside.
    if (index < 0 || index >= kRecordCount)
        index = 47;
    return ms_records[index];
}

int32_t CWeaponData::GetSkillStat(int32_t type)
{
    if (type >= 22 && type <= 31)
        return type + 47;
    // Type 32 shares statistic 75 with type 28 (28 + 47).
    return type == 32 ? 75 : -1;
}

int32_t CWeaponData::GetTypeByName(const char* name)
{
    if (!name)
        return 0;
    for (int32_t i = 0; i < kTypeNameCount; ++i)
        if (strcasecmp(kTypeNames[i], name) == 0)
            return i;
    // A miss gives the same 0 as UNARMED, so callers can't tell the two apart.
    return 0;
}

int32_t CWeaponData::FireTypeByName(const char* name)
{
    if (name)
        for (int32_t i = 0; i < 6; ++i)
            if (strcasecmp(kFireTypeNames[i], name) == 0)
                return i;
    return WEAPON_FIRE_INSTANT_HIT;
}

uint32_t CWeaponData::GetReloadTime(const CWeaponData& record)
{
    if (record.flags & 0x1000)
        return (record.flags & 0x800) ? 2000u : 1000u;
    if (record.flags & 0x8000)
        return 1000u;
    const int32_t aimIndex = record.aimRecordIndex;
    if (aimIndex < 0 || aimIndex >= kAimRecordCount)
        return 400u;
    const CWeaponAimRecord& aim = ms_aimRecords[aimIndex];
    // The order decides which time wins: a first standing sound at 700 gives 800 whatever the
    // others hold.
    for (uint16_t t : {aim.standReloadSound1, aim.crouchReloadSound1, aim.standReloadSound2, aim.crouchReloadSound2})
        if (t > 300)
            return static_cast<uint32_t>(t) + 100u;
    return 400u;
}

float CWeaponData::GetSkillScaledRange(const CWeaponData& record)
{
    // Range 35 at skill 1 gives 35 * 0.04 * 3 = 4.2.
    return record.weaponRange * 0.04f * static_cast<float>(record.skillLevel + 2);
}

bool CWeaponData::IsTwoPlayerType(int32_t type)
{
    switch (type) {
    case 9: case 19: case 20: case 33: case 34: case 35: case 36: case 46: return false;
    default: return true;
    }
}
