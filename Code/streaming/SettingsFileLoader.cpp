// Readers of the streaming settings file and the fight-move file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/scene/AnimLibrary.h"
#include "Code/streaming/ResourceStreamer.h"
#include "Code/streaming/StreamingSettings.h"
#include "Code/tasks/MeleeData.h"

namespace {

// Splits off the next token (delimiters blank, comma, tab); null when none is left.
const char* NextToken(const char*& p, char* out, size_t size)
{
    // Leading delimiters are skipped first, so runs such as blank-comma-tab count as one separator
    // and an empty field between two commas is never returned.
    while (*p == ' ' || *p == ',' || *p == '\t')
        ++p;
    if (!*p)
        return nullptr;
    size_t n = 0;
    while (*p && *p != ' ' && *p != ',' && *p != '\t') {
        // One byte is kept for the terminator. Characters that do not fit are dropped but still
        // consumed, so the tail of an overlong token is not taken for the next one: a 64-byte
        // buffer keeps 63 characters.
        if (n + 1 < size)
            out[n++] = *p;
        ++p;
    }
    out[n] = '\0';
    return out;
}

// Sets the streaming budget from a value in kilobytes: 65536 becomes 67108864 bytes. Once a devkit
// line has been accepted, plain memory lines are ignored, so the devkit value wins whichever comes
// first in the file.
void ApplyMemory(const char* value, bool devkit)
{
    const long long kb = std::atoll(value);
    // A negative number would become a huge budget in the unsigned cast below. It is refused
    // before the devkit flag is set, so a bad devkit line does not shut out the plain one.
    if (kb < 0)
        return;
    if (devkit)
        CStreamingSettings::devkitMemory = true;
    else if (CStreamingSettings::devkitMemory)
        return;
    CResourceStreamer::SetMemoryBudget(static_cast<uint64_t>(kb) * 1024u);
}

// The code is the token's position in the table, so the order of the table matters: HL gives 4.
// The match is exact and case-sensitive, and an unknown token gives 7.
uint8_t HitLevelCode(const char* token)
{
    static const char* const kCodes[] = {"H", "L", "G", "B", "HL", "LL", "GL"};
    for (uint8_t i = 0; i < 7; ++i)
        if (std::strcmp(kCodes[i], token) == 0)
            return i;
    return 7;
}

// Sounds 1 to 8 map to 61 to 68. Anything else, 0 included, falls back to 62, the same code as
// sound 2.
int32_t SoundCode(int32_t value) { return value >= 1 && value <= 8 ? value + 60 : 62; }

constexpr float kFramesPerSecond = 30.0f;

// Reads one line of a combo; n is its zero-based position after START_COMBO, and that position,
// not the label, decides the meaning. Fields that a short line lacks keep their earlier values.
void ReadComboLine(CMeleeCombo& c, int32_t n, const char* line)
{
    char label[32];
    if (n == 0) {
        char groupName[32];
        if (std::sscanf(line, "%31s %31s", label, groupName) != 2)
            return;
        for (int32_t i = 0; i < CAnimLibrary::GroupCount(); ++i) {
            const CAnimGroupDef* def = CAnimLibrary::GetGroupDefinition(i);
            if (def && strcasecmp(def->name, groupName) == 0) {
                c.animGroup = i;
                break;
            }
        }
    } else if (n == 1) {
        std::sscanf(line, "%31s %f", label, &c.range);
    } else if (n >= 2 && n <= 6) {
        const int32_t m = n - 2;
        float start, end, value, replay = 0.0f;
        char level[32];
        int32_t damage, sound1, sound2;
        const int got = std::sscanf(line, "%31s %f %f %f %31s %d %d %d %f", label, &start, &end, &value, level,
                                    &damage, &sound1, &sound2, &replay);
        // The count from sscanf includes the label, so 2 means that the start was read. Times are
        // given in frames and stored in seconds: 15 becomes 0.5.
        if (got >= 2) c.moveStart[m] = start / kFramesPerSecond;
        if (got >= 3) c.moveEnd[m] = end / kFramesPerSecond;
        if (got >= 4) c.moveRadius[m] = value;
        if (got >= 5) c.hitLevel[m] = HitLevelCode(level);
        if (got >= 6) c.damage[m] = static_cast<uint8_t>(damage);
        if (got >= 7) c.firstSound[m] = SoundCode(sound1);
        if (got >= 8) c.secondSound[m] = SoundCode(sound2);
        // The combo has a single replay time, so the last move line with a positive value sets it.
        if (got >= 9 && replay > 0.0f)
            c.replayTime = replay / kFramesPerSecond;
    } else if (n == 7) {
        float start, end;
        const int got = std::sscanf(line, "%31s %f %f", label, &start, &end);
        if (got >= 2) c.blockStart = start / kFramesPerSecond;
        if (got >= 3) c.blockEnd = end / kFramesPerSecond;
    } else if (n == 8) {
        uint32_t flags;
        // The flags are written in hexadecimal, and their low 16 bits are kept.
        if (std::sscanf(line, "%31s %x", label, &flags) == 2)
            c.flags = static_cast<uint16_t>(flags);
    }
}

} // namespace

bool CDataFileLoader::LoadStreamingSettings()
{
    CFileAccess::SelectDataFolder("");
    OsFile* file = CFileAccess::Open("stream.ini", "r");
    if (!file)
        return false;
    while (const char* line = NextCleanLine(file)) {
        if (line[0] == '#' || line[0] == '\0')
            continue;
        char key[64], value[64];
        const char* p = line;
        if (!NextToken(p, key, sizeof key))
            continue;
        const bool hasValue = NextToken(p, value, sizeof value) != nullptr;
        // This key is a bare switch, so it is handled before lines without a value are dropped.
        if (strcasecmp(key, "dontbuildpaths") == 0) {
            CStreamingSettings::dontBuildPaths = true;
            continue;
        }
        // Without a second token the value buffer was never written, so it must not reach the
        // conversions below.
        if (!hasValue)
            continue;
        if (strcasecmp(key, "memory") == 0)
            ApplyMemory(value, false);
        else if (strcasecmp(key, "devkit_memory") == 0)
            ApplyMemory(value, true);
        else if (strcasecmp(key, "vehicles") == 0)
            CResourceStreamer::SetVehicleLimit(std::atoi(value));
        else if (strcasecmp(key, "pe_lightchangerate") == 0)
            CStreamingSettings::peLightChangeRate = static_cast<float>(std::atof(value));
        else if (strcasecmp(key, "pe_lightingbasecap") == 0)
            CStreamingSettings::peLightingBaseCap = static_cast<float>(std::atof(value));
        else if (strcasecmp(key, "pe_lightingbasemult") == 0)
            CStreamingSettings::peLightingBaseMult = static_cast<float>(std::atof(value));
        else if (strcasecmp(key, "pe_leftx") == 0)
            CStreamingSettings::peLeftX = std::atoi(value);
        else if (strcasecmp(key, "pe_rightx") == 0)
            CStreamingSettings::peRightX = std::atoi(value);
        else if (strcasecmp(key, "pe_topy") == 0)
            CStreamingSettings::peTopY = std::atoi(value);
        else if (strcasecmp(key, "pe_bottomy") == 0)
            CStreamingSettings::peBottomY = std::atoi(value);
        else if (strcasecmp(key, "pe_bRadiosity") == 0)
            CStreamingSettings::peRadiosity = std::atoi(value) != 0;
    }
    return CFileAccess::Close(file) == 0;
}

// The combos are reset before the file is opened, so a missing file leaves the reset state and not
// data from an earlier load.
void CDataFileLoader::LoadMeleeData()
{
    CMeleeCombo::ResetAll();
    OsFile* file = CFileAccess::Open("DATA\\melee.dat", "rb");
    if (!file) {
        CDataNeeds::LogMissing("DATA\\melee.dat");
        return;
    }
    enum { OUTSIDE, IN_COMBO, IN_LEVELS } section = OUTSIDE;
    int32_t combo = 0;
    int32_t level = 0;
    int32_t n = 0;
    while (const char* line = NextCleanLine(file)) {
        if (line[0] == '#' || line[0] == '\0')
            continue;
        if (std::strncmp(line, "END_MELEE_DATA", 14) == 0)
            break;
        if (section == OUTSIDE) {
            if (std::strncmp(line, "START_COMBO", 11) == 0)
                section = IN_COMBO;
            else if (std::strncmp(line, "START_LEVELS", 12) == 0)
                section = IN_LEVELS;
            // The START line itself is not counted, so the first line after it is number 0.
            n = 0;
            continue;
        }
        // Closes either section, but the combo index moves on only after a combo.
        if (std::strncmp(line, "END_COMBO", 9) == 0) {
            if (section == IN_COMBO)
                ++combo;
            section = OUTSIDE;
            n = 0;
            continue;
        }
        if (section == IN_LEVELS) {
            char label[32];
            float v[3];
            // Each line takes the next record; hit levels past the table are ignored.
            if (level < CMeleeCombo::kLevelCount) {
                const int got = std::sscanf(line, "%31s %f %f %f", label, &v[0], &v[1], &v[2]);
                // With the label counted, a result of 3 stores two values, and a line with no
                // numbers stores none.
                for (int32_t i = 0; i + 1 < got; ++i)
                    CMeleeCombo::ms_levels[level][i] = v[i];
                ++level;
            }
        } else if (combo < CMeleeCombo::kCount) { // combos past the 13 are ignored
            ReadComboLine(CMeleeCombo::ms_combos[combo], n, line);
        }
        ++n;
    }
    CFileAccess::Close(file);
}
