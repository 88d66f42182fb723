// Readers of the ped, decision, animation-group, weapon and population group files.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/ai/DecisionTableStore.h"
#include "Code/objects/WeaponData.h"
#include "Code/peds/PedModelGroups.h"
#include "Code/peds/PedStats.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/scene/ModelDefStore.h"
#include "Code/tasks/FightTasks.h"
#include "Code/tasks/MeleeData.h"

namespace {

// The weapon a weapon model belongs to.
void SetWeaponModelType(int32_t modelId, int32_t weaponType)
{
    // Weapon lines can carry an id with no definition or one of another model kind, so the type is
    // checked before the cast below; such an id is passed over without a message.
    CModelDef* def = CModelDefStore::Get(modelId);
    if (def && def->GetModelType() == MODEL_TYPE_WEAPON)
        static_cast<CWeaponModelDef*>(def)->weaponType = static_cast<uint32_t>(weaponType);
}

bool IsDataLine(const char* line) { return line[0] != '\0' && line[0] != '#'; }

// The report of the weapon file being read, for names a line uses that the game cannot resolve.
CDataFileReport* g_weaponReport = nullptr;

void WeaponNameNotResolved(const char* what, const char* name, const char* consequence)
{
    // The report pointer is set only while LoadWeaponData reads its file; at other times the
    // message is dropped.
    if (!g_weaponReport)
        return;
    char told[128];
    std::snprintf(told, sizeof told, "is not known; %s", consequence);
    g_weaponReport->Unresolved(what, name, told);
}

// The weapon type of a name; an unknown name is told and reads as type 0.
int32_t WeaponTypeOfLine(const char* weaponName)
{
    // Type 0 is both the answer for an unknown name and the type of UNARMED, so the name itself
    // has to tell the two apart.
    const int32_t type = CWeaponData::GetTypeByName(weaponName);
    if (type == 0 && strcasecmp(weaponName, "UNARMED") != 0)
        WeaponNameNotResolved("weapon", weaponName, "the line fills the unarmed record");
    return type;
}

// Index of the group definition with that name (letter case ignored) among those defined, or -1.
int32_t FindAnimGroup(const char* name)
{
    for (int32_t i = 0; i < CAnimLibrary::GroupCount(); ++i) {
        const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(i);
        if (def && strcasecmp(def->name, name) == 0)
            return i;
    }
    return -1;
}

// Stores the weapon's animation group unless the name is a "null" word or unknown.
void SetWeaponAnimGroup(CWeaponData& record, const char* groupName)
{
    // Compares the first four characters in lower case: "nullgroup" counts as a null word, while
    // "NULL" goes on to the lookup and is reported if no group has that name.
    if (std::strncmp(groupName, "null", 4) == 0)
        return;
    const int32_t group = FindAnimGroup(groupName);
    if (group < 0) {
        WeaponNameNotResolved("anim group", groupName, "the weapon keeps its animation group");
        return;
    }
    record.animGroup = group;
    // Groups in the aim range also select the aim record that ReadAimLine fills for the same
    // group, both counting from kFirstAimGroup. For a group outside the range the record keeps its
    // earlier aim index.
    if (group >= CWeaponData::kFirstAimGroup && group < CWeaponData::kFirstAimGroup + CWeaponData::kAimRecordCount)
        record.aimRecordIndex = static_cast<int16_t>(group - CWeaponData::kFirstAimGroup);
}

// Loop ends are snapped to whole 0.02 s steps from the loop start.
float AlignLoopEnd(float start, float end)
{
    // The 0.1 keeps a length that float division puts just under a whole step from losing that
    // step; the 0.006 ends the loop slightly before the step. Start 0.2 and end 0.5333 give 16.67
    // steps, cut to 16, so the end becomes 0.2 + 0.32 - 0.006 = 0.514. Equal start and end give an
    // end 0.006 before the start.
    return start + std::floor((end - start) / 0.02f + 0.1f) * 0.02f - 0.006f;
}

// The weapon file gives its times in frames, 30 to the second.
constexpr float kSecondsPerFrame = 0.033333335f;

// Record of a gun line: the skill row for the gun types, the type's own row otherwise; -1 when none.
int32_t GunRecordIndex(int32_t type, int32_t skill, int32_t previous)
{
    // Types 22 to 32 have one record per skill, in blocks that do not overlap: skill 0 uses
    // records 47 to 57, skill 1 uses 22 to 32, skill 2 uses 58 to 68 and skill 3 uses 69 to 79.
    // Type 24 with skill 2 gives record 60.
    if (type < 22 || type > 32)
        return type;
    switch (skill) {
    case 0: return type + 25;
    case 1: return type;
    case 2: return type + 36;
    case 3: return type + 47;
    // An unknown skill falls back on the record of the last accepted gun line, which this line
    // then overwrites. Before the first accepted line that is -1, and the caller drops the line.
    default: return previous;
    }
}

void ReadGunLine(const char* line, int32_t& previousRecord)
{
    char marker[32], weaponName[32], fireTypeName[32], groupName[32];
    float targetRange, weaponRange, offX, offY, offZ, accuracy, moveSpeed;
    int32_t model1, model2, slot, clipSize, damage, skill, requiredStat;
    int32_t times[6], breakout;
    uint32_t flags;
    float speed, radius, lifespan, spread;
    // The leading marker is read as a word of its own, so it must be separated from the weapon
    // name by a blank. The %31s widths match the 32-byte buffers, and the flags are hexadecimal.
    const int n = std::sscanf(line,
                              "%31s %31s %31s %f %f %d %d %d %31s %d %d %f %f %f %d %d %f %f %d %d %d %d %d %d %d %x "
                              "%f %f %f %f",
                              marker, weaponName, fireTypeName, &targetRange, &weaponRange, &model1, &model2, &slot,
                              groupName, &clipSize, &damage, &offX, &offY, &offZ, &skill, &requiredStat, &accuracy,
                              &moveSpeed, &times[0], &times[1], &times[2], &times[3], &times[4], &times[5],
                              &breakout, &flags, &speed, &radius, &lifespan, &spread);
    // A line with a missing or malformed field is dropped whole, before any record is touched.
    if (n != 30)
        return;
    const int32_t type = WeaponTypeOfLine(weaponName);
    const int32_t index = GunRecordIndex(type, skill, previousRecord);
    if (index < 0 || index >= CWeaponData::kRecordCount)
        return;
    // Remembered only after the range check, so the fallback for an unknown skill is a valid index
    // or the initial -1.
    previousRecord = index;
    // Types with a single record count as skill 1 whatever the line says, which also lets them
    // reach the model assignment at the end.
    if (type < 22 || type > 32)
        skill = 1;

    CWeaponData& r = CWeaponData::ms_records[index];
    r.fireType = CWeaponData::FireTypeByName(fireTypeName);
    r.targetRange = targetRange;
    r.weaponRange = weaponRange;
    r.modelId1 = model1;
    r.modelId2 = model2;
    r.slot = slot;
    r.clipSize = static_cast<int16_t>(clipSize);
    r.damage = static_cast<int16_t>(damage);
    r.fireOffset[0] = offX;
    r.fireOffset[1] = offY;
    r.fireOffset[2] = offZ;
    r.skillLevel = skill;
    r.statThreshold = requiredStat;
    r.accuracy = accuracy;
    r.speedFactor = moveSpeed;
    r.animLoopStart = static_cast<float>(times[0]) * kSecondsPerFrame;
    r.animLoopEnd = static_cast<float>(times[1]) * kSecondsPerFrame;
    r.animFireTime = static_cast<float>(times[2]) * kSecondsPerFrame;
    r.anim2LoopStart = static_cast<float>(times[3]) * kSecondsPerFrame;
    r.anim2LoopEnd = static_cast<float>(times[4]) * kSecondsPerFrame;
    r.anim2FireTime = static_cast<float>(times[5]) * kSecondsPerFrame;
    r.animBreakoutTime = static_cast<float>(breakout) * kSecondsPerFrame;
    r.flags = flags;
    r.particleSpeed = speed;
    r.particleRadius = radius;
    r.particleLifespan = lifespan;
    r.particleSpread = spread;
    // The record may keep its old animation group here: a null word or an unknown name does not
    // stop the rest of the line from being stored.
    SetWeaponAnimGroup(r, groupName);
    // Runs after the frame times have been turned into seconds, because the alignment works in
    // steps of 0.02 s.
    r.animLoopEnd = AlignLoopEnd(r.animLoopStart, r.animLoopEnd);
    r.anim2LoopEnd = AlignLoopEnd(r.anim2LoopStart, r.anim2LoopEnd);
    // The skill rows of a gun share one weapon type, so the skill 1 line alone marks the model.
    // Type 40 leaves its model unmarked, and an id of 0 or less stands for no model.
    if (skill == 1 && type != 40 && model1 > 0)
        SetWeaponModelType(model1, type);
}

void ReadAimLine(const char* line)
{
    char marker[32], groupName[32];
    float f[4];
    int32_t d[4];
    if (std::sscanf(line, "%31s %31s %f %f %f %f %d %d %d %d", marker, groupName, &f[0], &f[1], &f[2], &f[3], &d[0],
                    &d[1], &d[2], &d[3]) != 10)
        return;
    const int32_t group = FindAnimGroup(groupName);
    if (group < 0)
        WeaponNameNotResolved("anim group", groupName, "the aim line is dropped");
    // The index is taken before the group is tested, so an unknown group gives a negative one; the
    // test below stops it. A known group outside the aim range is dropped there too, but without a
    // message.
    const int32_t index = group - CWeaponData::kFirstAimGroup;
    if (group < 0 || index < 0 || index >= CWeaponData::kAimRecordCount)
        return;
    CWeaponAimRecord& a = CWeaponData::ms_aimRecords[index];
    a.standSideOffset = f[0];
    a.standHeightOffset = f[1];
    a.crouchSideOffset = f[2];
    a.crouchHeightOffset = f[3];
    a.standReloadSound1 = static_cast<uint16_t>(d[0]);
    a.standReloadSound2 = static_cast<uint16_t>(d[1]);
    a.crouchReloadSound1 = static_cast<uint16_t>(d[2]);
    a.crouchReloadSound2 = static_cast<uint16_t>(d[3]);
}

void ReadMeleeLine(const char* line)
{
    char marker[32], weaponName[32], fireTypeName[32], styleName[32], groupName[32];
    float targetRange, weaponRange;
    int32_t model1, model2, slot, meleeValue;
    uint32_t flags;
    if (std::sscanf(line, "%31s %31s %31s %f %f %d %d %d %31s %d %x %31s", marker, weaponName, fireTypeName,
                    &targetRange, &weaponRange, &model1, &model2, &slot, styleName, &meleeValue, &flags, groupName) != 12)
        return;
    const int32_t type = WeaponTypeOfLine(weaponName);
    // Melee lines write the type's own record, with no skill rows. The fields that only gun lines
    // carry, such as clip size, damage and loop times, are left as they are.
    CWeaponData& r = CWeaponData::ms_records[type];
    r.fireType = CWeaponData::FireTypeByName(fireTypeName);
    r.targetRange = targetRange;
    r.weaponRange = weaponRange;
    r.modelId1 = model1;
    r.modelId2 = model2;
    r.slot = slot;
    r.fightExtra = static_cast<uint8_t>(meleeValue);
    r.fightStyle = static_cast<uint8_t>(CTaskSimpleFight::StyleFromName(styleName));
    r.flags = flags;
    SetWeaponAnimGroup(r, groupName);
    if (model1 > 0)
        SetWeaponModelType(model1, type);
}

// Model names of one group line, at most maxTokens of them, appended to ids; the number of names read.
int32_t ReadGroupLine(char* line, int16_t* ids, int32_t maxTokens, int32_t* found)
{
    // Commas and carriage returns become blanks in the caller's buffer, so names may be separated
    // by either commas or spaces.
    for (char* p = line; *p; ++p)
        if (*p == ',' || *p == '\r')
            *p = ' ';
    int32_t tokens = 0;
    *found = 0;
    char* p = line;
    while (tokens < maxTokens) {
        // The unsigned cast matters where char is signed: bytes from 0x80 up would be negative and
        // pass for blanks.
        while (*p && static_cast<unsigned char>(*p) <= ' ')
            ++p;
        // A '#' starts a comment only where a name could begin; inside a name it is an ordinary
        // character.
        if (!*p || *p == '#')
            break;
        char* start = p;
        while (*p && static_cast<unsigned char>(*p) > ' ')
            ++p;
        // The name is ended in place for the lookup and the character is then put back, so the
        // scan can go on. At the end of the line the saved character is the terminator itself, and
        // the loop stops at it.
        const char saved = *p;
        *p = '\0';
        // Unknown names count against maxTokens though they store no id. With a limit of 3 and the
        // names A, X, B, C, where X is unknown, A and B are stored, C is not read, and the result
        // is 3 with 2 found.
        ++tokens;
        const int32_t id = CModelDefStore::FindId(start);
        if (id >= 0)
            ids[(*found)++] = static_cast<int16_t>(id);
        *p = saved;
    }
    return tokens;
}

constexpr int32_t kGroupLineSize = 1024;

// Reads a group file of the data folder: each line fills the ids of the next group (the rest -1) and its count. The
// ped groups move on at any line with a name in it, the car groups only at a line with a known model.
template <class IdsOf>
void LoadModelGroups(const char* fileName, int32_t groupCount, int32_t maxModels, int32_t* counts, IdsOf idsOf,
                     bool anyNameMovesOn)
{
    CFileAccess::EnterSubFolder("\\DATA\\");
    OsFile* file = CFileAccess::Open(fileName, "r");
    // The folder is changed back before the handle is tested, so a missing file leaves the same
    // current directory as a present one.
    CFileAccess::EnterSubFolder("\\");
    if (!file) {
        // A missing file leaves the counts and ids as they were.
        CDataNeeds::LogMissing((std::string("DATA\\") + fileName).c_str());
        return;
    }
    char line[kGroupLineSize];
    int32_t group = 0;
    while (group < groupCount && CFileAccess::GetTextLine(file, line, sizeof line)) {
        int16_t* ids = idsOf(group);
        int32_t found;
        const int32_t tokens = ReadGroupLine(line, ids, maxModels, &found);
        // Blank and comment lines also write here: they set the count to 0 and the ids to -1, but
        // the group does not advance, so the next line fills it again.
        counts[group] = found;
        for (int32_t i = found; i < maxModels; ++i)
            ids[i] = -1;
        // Take a first line with only unknown names and a second with known ones. In the ped file
        // group 0 stays empty and the second line fills group 1; in the car file the second line
        // fills group 0.
        if ((anyNameMovesOn ? tokens : found) > 0)
            ++group;
    }
    CFileAccess::Close(file);
}

} // namespace

void CDataFileLoader::LoadPedStats()
{
    OsFile* file = CFileAccess::Open("DATA\\PEDSTATS.DAT", "r");
    if (!file) {
        CDataNeeds::LogMissing("DATA\\PEDSTATS.DAT");
        return;
    }
    int32_t next = 0;
    while (const char* line = NextCleanLine(file)) {
        // Lines after the last record are still read, but ignored.
        if (!IsDataLine(line) || next >= CPedStats::kCount)
            continue;
        // Every data line takes the next record; fields a short line lacks keep what the record held.
        CPedStats& s = CPedStats::ms_stats[next];
        s.index = next++;
        // The scan writes whole ints, so the narrow fields pass through ints that start with the
        // current values; a field the line lacks is then written back unchanged.
        int32_t b1 = s.byte1, b2 = s.byte2, b3 = s.byte3, b4 = s.byte4, v5 = s.value5, b5 = s.byte5;
        std::sscanf(line, "%23s %f %f %d %d %d %d %f %f %d %d", s.name, &s.value1, &s.value2, &b1, &b2, &b3, &b4,
                    &s.value3, &s.value4, &v5, &b5);
        // Only the low eight bits are kept: 300 in the file is stored as 44.
        s.byte1 = static_cast<uint8_t>(b1);
        s.byte2 = static_cast<uint8_t>(b2);
        s.byte3 = static_cast<uint8_t>(b3);
        s.byte4 = static_cast<uint8_t>(b4);
        s.value5 = static_cast<int16_t>(v5);
        s.byte5 = static_cast<uint8_t>(b5);
    }
    CFileAccess::Close(file);
}

void CDataFileLoader::LoadEventIndex(int32_t* table, const char* fileName)
{
    // Cleared before the open, so with a missing file every event maps to row 0, as does any event
    // the file does not name.
    for (int32_t i = 0; i < CDecisionTableStore::kEventCount; ++i)
        table[i] = 0;
    CFileAccess::SelectDataFolder("data\\decision");
    OsFile* file = CFileAccess::Open(fileName, "r");
    CFileAccess::SelectDataFolder("");
    if (!file) {
        CDataNeeds::LogMissing((std::string("data\\decision\\") + fileName).c_str());
        return;
    }
    char line[256];
    int32_t position = 0;
    while (CFileAccess::GetTextLine(file, line, sizeof line)) {
        if (line[0] == '\0' || line[0] == '\n')
            continue;
        char name[256];
        int32_t event;
        const bool scanned = std::sscanf(line, "%255s %d", name, &event) == 2;
        // The row is the line's position among the non-blank lines. If the lines hold event 5, an
        // unreadable entry and event 9, table[5] is 0 and table[9] is 2. When an event is named
        // twice the later line wins.
        if (scanned && event >= 0 && event < CDecisionTableStore::kEventCount && position < CDecisionTable::kRowCount)
            table[event] = position;
        // Counts lines that were not accepted as well, comment lines included; skipping them would
        // shift the rows of all the events after them.
        ++position;
    }
    CFileAccess::Close(file);
}

void CDataFileLoader::LoadDecisionDefaults() { CDecisionTableStore::Instance().LoadAll(); }

void CDataFileLoader::LoadAnimGroups()
{
    // The path below names the DATA folder itself, so the lookup has to start from the root of the
    // data folder.
    CFileAccess::SelectDataFolder("");
    OsFile* file = CFileAccess::Open("DATA\\ANIMGRP.DAT", "rb");
    if (!file)
        return;
    // The loop is either between groups, expecting a header, or inside one, expecting animation
    // names up to "end"; def is set only inside a group.
    bool inGroup = false;
    CAnimGroupDef* def = nullptr;
    while (const char* line = NextCleanLine(file)) {
        if (!IsDataLine(line))
            continue;
        if (!inGroup) {
            char groupName[16], blockName[16], unused[32];
            int32_t count;
            // When a header is rejected the loop stays between groups. Its animation lines are
            // then tried as headers, and single-word names fail the four-field test, so they are
            // skipped up to the next real header.
            if (std::sscanf(line, "%15s %15s %31s %d", groupName, blockName, unused, &count) != 4)
                continue;
            // The fixed descriptor table bounds how many animations a group may name.
            if (count < 0 || count > CAnimLibrary::kDefaultGroupAnimCount)
                continue;
            def = CAnimLibrary::AddGroupDefinition(groupName, blockName, 7, count, CAnimLibrary::StandardDescriptors());
            inGroup = true;
            continue;
        }
        char word[32];
        if (std::sscanf(line, "%31s", word) != 1)
            continue;
        if (std::strcmp(word, "end") == 0) {
            inGroup = false;
            def = nullptr;
            continue;
        }
        char animName[CAnimLibrary::kAnimNameSize];
        std::sscanf(line, "%23s", animName);
        CAnimLibrary::AddGroupAnimName(def, animName);
    }
    CFileAccess::Close(file);
}

// Animation groups are looked up by name and weapon models by id while the lines are read, so both
// must be defined before this runs.
void CDataFileLoader::LoadWeaponData()
{
    OsFile* file = CFileAccess::Open("DATA\\WEAPON.DAT", "rb");
    if (!file) {
        CDataNeeds::LogMissing("DATA\\WEAPON.DAT");
        return;
    }
    CDataFileReport report("DATA\\WEAPON.DAT");
    // The pointer refers to a local object, so it must be cleared before the function returns; a
    // new exit from the loop has to go through that reset.
    g_weaponReport = &report;
    int32_t previousGunRecord = -1;
    int32_t lineNumber = 0;
    while (const char* line = NextCleanLine(file)) {
        // Set before comment lines are skipped, so the number counts them too.
        report.SetCurrentLine(++lineNumber, line);
        if (!IsDataLine(line))
            continue;
        // Read as unsigned because, where char is signed, the byte 0xA3 would be negative and
        // never match the melee marker.
        const unsigned char first = static_cast<unsigned char>(line[0]);
        if (first == '$') {
            ReadGunLine(line, previousGunRecord);
        } else if (first == '%') {
            ReadAimLine(line);
        } else if (first == 0xA3) {
            ReadMeleeLine(line);
        } else if (std::strncmp(line, "ENDWEAPONDATA", 13) == 0) {
            break;
        }
    }
    g_weaponReport = nullptr;
    CFileAccess::Close(file);
}

void CDataFileLoader::LoadPedGroups()
{
    LoadModelGroups("PEDGRP.DAT", CPedModelGroups::kGroupCount, CPedModelGroups::kMaxModels, CPedModelGroups::counts,
                    [](int32_t group) { return CPedModelGroups::models[group]; }, true);
}

// Names are resolved to model ids during the read, so the car models must be defined first; the
// same holds for the ped groups.
void CDataFileLoader::LoadCarGroups()
{
    LoadModelGroups("CARGRP.DAT", CCarModelGroups::kGroupCount, CCarModelGroups::kMaxModels, CCarModelGroups::counts,
                    [](int32_t group) { return CCarModelGroups::groups[group].ids; }, false);
}
