#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// One '$' gun line of the weapon data file (30 fields); the defaults make a plain pistol-like standard row.
struct WeaponGunLine {
    std::string name = "PISTOL";
    std::string fireType = "INSTANT_HIT";
    float targetRange = 35.0f;
    float weaponRange = 30.0f;
    int32_t model1 = -1;
    int32_t model2 = -1;
    int32_t slot = 2;
    std::string group = "colt45";
    int32_t clipSize = 17;
    int32_t damage = 25;
    float fireOffset[3] = {0.0f, 0.0f, 0.0f};
    int32_t skill = 1;
    int32_t statThreshold = 0;
    float accuracy = 1.0f;
    float speedFactor = 1.0f;
    int32_t animFrames[6] = {10, 25, 12, 10, 25, 12};   // loop start, end, fire time; the crouched three
    int32_t breakoutFrame = 30;
    uint32_t flags = 0;
    float particle[4] = {0.0f, 0.0f, 0.0f, 0.0f};      // speed, radius, lifespan, spread
};

// One 0xA3 melee line (12 fields).
struct WeaponMeleeLine {
    std::string name = "BASEBALLBAT";
    std::string fireType = "MELEE";
    float targetRange = 1.5f;
    float weaponRange = 1.6f;
    int32_t model1 = -1;
    int32_t model2 = -1;
    int32_t slot = 1;
    std::string fightStyle = "BBALLBAT";
    int32_t fightExtra = 1;
    uint32_t flags = 0;
    std::string group = "default";
};

// One '%' aim line (10 fields): the group's aim offsets and the reload sound times (ms).
struct WeaponAimLine {
    std::string group = "colt45";
    float offsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};          // standing side, height; crouched side, height
    int32_t sounds[4] = {0, 0, 0, 0};                      // standing 1, 2; crouched 1, 2
};

std::string GunLine(const WeaponGunLine& line);
std::string MeleeLine(const WeaponMeleeLine& line);
std::string AimLine(const WeaponAimLine& line);
// The text of "DATA\\WEAPON.DAT": the lines in order, then "ENDWEAPONDATA".
std::string WeaponDataFile(const std::vector<std::string>& lines);

} // namespace testkit
