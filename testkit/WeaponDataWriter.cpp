/*
 * Formats gun, melee and aim records as lines of the weapon data file and joins finished lines
 * into its text. Fields are parted by single spaces and stand in a fixed order, so a name must not
 * be empty or contain a space, or the later fields shift. The line functions add no line end;
 * WeaponDataFile does that through TextLines.
 */
#include "testkit/WeaponDataWriter.h"

#include <cstdio>

#include "testkit/TextTableWriter.h"

namespace testkit {

namespace {

std::string WeaponNum(float v)
{
    char buf[32];
    // Whole numbers lose their decimals: 35.0 becomes "35".
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string WeaponHex(uint32_t v)
{
    char buf[16];
    // Hexadecimal without a prefix: 255 becomes "ff".
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

} // namespace

std::string GunLine(const WeaponGunLine& l)
{
    std::string s = "$ " + l.name + " " + l.fireType + " " + WeaponNum(l.targetRange) + " " + WeaponNum(l.weaponRange) + " " +
                    std::to_string(l.model1) + " " + std::to_string(l.model2) + " " + std::to_string(l.slot) + " " +
                    l.group + " " + std::to_string(l.clipSize) + " " + std::to_string(l.damage);
    for (float f : l.fireOffset)
        s += " " + WeaponNum(f);
    s += " " + std::to_string(l.skill) + " " + std::to_string(l.statThreshold) + " " + WeaponNum(l.accuracy) + " " +
         WeaponNum(l.speedFactor);
    for (int32_t t : l.animFrames)
        s += " " + std::to_string(t);
    s += " " + std::to_string(l.breakoutFrame) + " " + WeaponHex(l.flags);
    for (float f : l.particle)
        s += " " + WeaponNum(f);
    return s;
}

std::string MeleeLine(const WeaponMeleeLine& l)
{
    // The marker is the single byte 0xA3, not its two-byte UTF-8 form. The space after it also
    // ends the hex escape, which would otherwise take in a following hex digit.
    return "\xA3 " + l.name + " " + l.fireType + " " + WeaponNum(l.targetRange) + " " + WeaponNum(l.weaponRange) + " " +
           std::to_string(l.model1) + " " + std::to_string(l.model2) + " " + std::to_string(l.slot) + " " +
           l.fightStyle + " " + std::to_string(l.fightExtra) + " " + WeaponHex(l.flags) + " " + l.group;
}

std::string AimLine(const WeaponAimLine& l)
{
    std::string s = "% " + l.group;
    for (float f : l.offsets)
        s += " " + WeaponNum(f);
    for (int32_t t : l.sounds)
        s += " " + std::to_string(t);
    return s;
}

std::string WeaponDataFile(const std::vector<std::string>& lines)
{
    // Works on a copy, so the caller's list doesn't gain the end marker.
    std::vector<std::string> all = lines;
    all.emplace_back("ENDWEAPONDATA");
    return TextLines(all);
}

} // namespace testkit
