// Readers of the day/weather colour-cycle files and the population-cycle file.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/FileAccess.h"
#include "Code/Core/FixedPoint.h"
#include "Code/Core/Vec3.h"
#include "Code/peds/PedSpawner.h"
#include "Code/streaming/PopulationCycle.h"
#include "Code/worldfx/EnvironmentCycleTables.h"
#include "OS/OsLog.h"

// Both tables end up indexed by time slot, day kind and zone type, but shares keeps the groups as
// its last index, so the groups of one slot, day and zone lie side by side and can be handed to
// NormaliseShares as one array.
uint8_t CPopulationCycle::values[POP_CYCLE_VALUES][POP_CYCLE_SLOTS][POP_CYCLE_DAY_KINDS][POP_CYCLE_ZONE_TYPES];
uint8_t CPopulationCycle::shares[POP_CYCLE_SLOTS][POP_CYCLE_DAY_KINDS][POP_CYCLE_ZONE_TYPES][POP_CYCLE_GROUPS];

namespace {

// The conversions stand for columns 1 to 52 in order. Their kinds, the scan targets in
// ReadTimeCycle and IsIntColumn must agree: a %d aimed at a float would store an integer's bits
// there.
const char* const kTimeCycleFormat =
    "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %f %f %f %d %d %d %f %f %f %d %d %d %d %d %d %f %f "
    "%f %f  %f %f %f %f  %f %f %f %f %f %d %d %f";

// True for the columns the format reads with %d: 1 to 21, 25 to 27, 31 to 36, 50 and 51. The store
// loop uses it to choose between the two scan arrays.
bool IsIntColumn(int column)
{
    return (column >= 1 && column <= 21) || (column >= 25 && column <= 27) || (column >= 31 && column <= 36) ||
           column == 50 || column == 51;
}

// Fixed point with one decimal, rounded to nearest: 1.26 becomes 12.6, plus 0.5 is 13.1, and the
// floor stores 13. A byte holds values up to 25.5 this way.
uint8_t Tenths(float value) { return static_cast<uint8_t>(TruncateToInt(std::floor(value * 10.0f + 0.5f))); }

// The next line that carries data: comment lines ('/') and empty lines are skipped.
const char* NextDataLine(OsFile* file)
{
    while (const char* line = CDataFileLoader::NextCleanLine(file)) {
        if (*line && *line != '/')
            return line;
    }
    return nullptr;
}

// The line number counts the data lines the reader asked for, not lines of the file, so skipped
// comments and blank lines are not in it.
void ReportCycleFailure(const char* fileName, const char* what, int32_t line)
{
    OsLogFormat("%s: %s at data line %d", fileName, what, line);
}

OsFile* OpenInDataFolder(const char* fileName)
{
    // The folder selection is global state, so it is set back before returning, whether or not the
    // open worked.
    CFileAccess::SelectDataFolder("DATA");
    OsFile* file = CFileAccess::Open(fileName, "rb");
    CFileAccess::SelectDataFolder("");
    return file;
}

bool ReadTimeCycle()
{
    OsFile* file = OpenInDataFolder("TIMECYC.DAT");
    if (!file) {
        OsLogString("TIMECYC.DAT: cannot be opened");
        return false;
    }
    CEnvironmentCycleTables& t = environmentCycleTables;
    // The scan targets are not cleared between lines: a column a line lacks keeps the previous line's value.
    int32_t ints[CYCLE_COLUMNS + 1] = {};
    // Both arrays have one spare element so that the index equals the column number; element 0
    // stays unused.
    float floats[CYCLE_COLUMNS + 1] = {};
    // Lines without column 52 store 128 (1.28 times 100) until some line supplies the column; from
    // then on the last value read carries over.
    floats[52] = 1.28f;
    bool ok = true;
    int32_t lineNumber = 0;
    // The file lists all time slots of one row before the next row, while the tables are indexed
    // by column, slot, row.
    for (int32_t row = 0; ok && row < CYCLE_ROWS; ++row) {
        for (int32_t slot = 0; ok && slot < CYCLE_SLOTS; ++slot) {
            ++lineNumber;
            const char* line = NextDataLine(file);
            // Clearing ok ends both loops but still reaches the Close below. Rows already stored
            // stay in the tables.
            if (!line) {
                ReportCycleFailure("TIMECYC.DAT", "file ends early", lineNumber);
                ok = false;
                break;
            }
            std::sscanf(
                line, kTimeCycleFormat, &ints[1], &ints[2], &ints[3], &ints[4], &ints[5], &ints[6], &ints[7], &ints[8],
                &ints[9], &ints[10], &ints[11], &ints[12], &ints[13], &ints[14], &ints[15], &ints[16], &ints[17],
                &ints[18], &ints[19], &ints[20], &ints[21], &floats[22], &floats[23], &floats[24], &ints[25],
                &ints[26], &ints[27], &floats[28], &floats[29], &floats[30], &ints[31], &ints[32], &ints[33],
                &ints[34], &ints[35], &ints[36], &floats[37], &floats[38], &floats[39], &floats[40], &floats[41],
                &floats[42], &floats[43], &floats[44], &floats[45], &floats[46], &floats[47], &floats[48], &floats[49],
                &ints[50], &ints[51], &floats[52]);
            // Not all columns land here: 7 to 9 are read but not stored, and 28 and 29 go to the
            // 16-bit words below.
            for (int c = 1; c <= CYCLE_COLUMNS; ++c) {
                uint8_t& out = t.bytes[c][slot][row];
                if (IsIntColumn(c) && (c < 7 || c > 9))
                    out = static_cast<uint8_t>(ints[c]);
                else if ((c >= 22 && c <= 24) || c == 30)
                    out = Tenths(floats[c]);
                else if (c >= 37 && c <= 49)
                    out = static_cast<uint8_t>(TruncateToInt(floats[c]));
                else if (c == 52)
                    out = static_cast<uint8_t>(TruncateToInt(floats[c] * 100.0f));
            }
            // Columns 28 and 29 are kept as signed 16-bit numbers, since a byte would cut off
            // anything above 255 or below 0.
            t.words[0][slot][row] = static_cast<int16_t>(TruncateToInt(floats[28]));
            t.words[1][slot][row] = static_cast<int16_t>(TruncateToInt(floats[29]));
        }
    }
    CFileAccess::Close(file);
    return ok;
}

// Scales a colour by 0.67 and lowers the alpha of bright ones. With 1, 1, 0.7 and alpha 1 the sum
// is 2.7, k is 0.13, and the alpha becomes 0.87 times 0.67, about 0.58. Up to a sum of 1.7 the
// alpha is only scaled.
CColourCycleGroup ConvertColourGroup(float red, float green, float blue, float alpha)
{
    const float sum = red + green + blue;
    const float k = sum > 1.7f ? (sum - 1.7f) * 0.13f : 0.0f;
    return {red * 0.67f, green * 0.67f, blue * 0.67f, (alpha - k) * 0.67f};
}

bool ReadColourCycle()
{
    OsFile* file = CFileAccess::Open("data/colorcycle.dat", "rb");
    if (!file) {
        OsLogString("data/colorcycle.dat: cannot be opened");
        return false;
    }
    bool ok = true;
    int32_t lineNumber = 0;
    for (int32_t row = 0; ok && row < CYCLE_ROWS; ++row) {
        for (int32_t slot = 0; slot < CYCLE_SLOTS; ++slot) {
            ++lineNumber;
            // Unlike the other two readers this one does not skip comment or empty lines: such a
            // line fails the count of 12 below and ends the load.
            const char* line = CDataFileLoader::NextCleanLine(file);
            float v[12];
            if (!line) {
                ReportCycleFailure("data/colorcycle.dat", "file ends early", lineNumber);
                ok = false;
                break;
            }
            if (std::sscanf(line, "%f %f %f %f %f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                            &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) != 12) {
                ReportCycleFailure("data/colorcycle.dat", "line too short", lineNumber);
                ok = false;
                break;
            }
            // The 12 numbers are three sets of red, green, blue and alpha; set 1, for example,
            // takes v[4] to v[7].
            for (int32_t g = 0; g < 3; ++g)
                environmentCycleTables.colourSets[g][slot][row] =
                    ConvertColourGroup(v[g * 4], v[g * 4 + 1], v[g * 4 + 2], v[g * 4 + 3]);
        }
    }
    CFileAccess::Close(file);
    return ok;
}

} // namespace

bool CDataFileLoader::LoadTimeCycle()
{
    // The colour file is read only after the time cycle succeeded. When either fails, the light
    // direction and the two states below keep their old values.
    if (!ReadTimeCycle() || !ReadColourCycle())
        return false;
    // The vector already has a length of almost exactly 1 (0.25 + 0.25 + 0.5); MakeUnit removes
    // the remaining rounding error.
    CVec3 direction(-0.49999997f, -0.49999997f, 0.70710677f);
    direction.MakeUnit();
    environmentCycleTables.lightDirection[0] = direction.x;
    environmentCycleTables.lightDirection[1] = direction.y;
    environmentCycleTables.lightDirection[2] = direction.z;
    environmentCycleTables.overrideState = 0;
    environmentCycleTables.interpolationState = 0;
    return true;
}

// Rescales the shares in place so that they add up to exactly 100. Shares 1, 1, 1 and zeros become
// 33, 33, 33, and the last of the equal largest gets the remainder, 34.
bool CPopulationCycle::NormaliseShares(uint8_t (&group)[POP_CYCLE_GROUPS])
{
    int32_t total = 0;
    for (uint8_t g : group)
        total += g;
    // Returning here also keeps the division below from dividing by zero; the group is left
    // unchanged.
    if (total == 0)
        return false;
    const float factor = 100.0f / static_cast<float>(total);
    int32_t largest = 0;
    for (int32_t i = 0; i < POP_CYCLE_GROUPS; ++i) {
        group[i] = static_cast<uint8_t>(static_cast<int32_t>(static_cast<float>(group[i]) * factor));
        // The entry at largest has already been scaled, because largest never runs ahead of i.
        // With >= a tie goes to the later group.
        if (group[i] >= group[largest])
            largest = i;
    }
    int32_t others = 0;
    for (int32_t i = 0; i < POP_CYCLE_GROUPS; ++i)
        if (i != largest)
            others += group[i];
    // The cast above drops fractions, so the scaled shares can fall short of 100; the largest
    // share takes up the difference, where it matters least.
    group[largest] = static_cast<uint8_t>(100 - others);
    return true;
}

bool CPopulationCycle::Load() { return CDataFileLoader::LoadPopulationCycle(); }

bool CDataFileLoader::LoadPopulationCycle()
{
    OsFile* file = OpenInDataFolder("POPCYCLE.DAT");
    if (!file) {
        OsLogString("POPCYCLE.DAT: cannot be opened");
        return false;
    }
    bool ok = true;
    int32_t lineNumber = 0;
    for (int32_t zone = 0; ok && zone < POP_CYCLE_ZONE_TYPES; ++zone) {
        for (int32_t day = 0; ok && day < POP_CYCLE_DAY_KINDS; ++day) {
            for (int32_t slot = 0; slot < POP_CYCLE_SLOTS; ++slot) {
                ++lineNumber;
                const char* line = NextDataLine(file);
                if (!line) {
                    ReportCycleFailure("POPCYCLE.DAT", "file ends early", lineNumber);
                    ok = false;
                    break;
                }
                int32_t v[POP_CYCLE_COLUMNS];
                // All 24 numbers must be present: first the plain values, then the group shares. A
                // shorter line would leave part of v uninitialised.
                if (std::sscanf(line, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", &v[0],
                                &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12],
                                &v[13], &v[14], &v[15], &v[16], &v[17], &v[18], &v[19], &v[20], &v[21], &v[22],
                                &v[23]) != POP_CYCLE_COLUMNS) {
                    ReportCycleFailure("POPCYCLE.DAT", "line too short", lineNumber);
                    ok = false;
                    break;
                }
                for (int32_t i = 0; i < POP_CYCLE_VALUES; ++i)
                    CPopulationCycle::values[i][slot][day][zone] = static_cast<uint8_t>(v[i]);
                // A reference into the table itself, so NormaliseShares below rewrites the stored
                // shares and nothing has to be copied back.
                uint8_t (&group)[POP_CYCLE_GROUPS] = CPopulationCycle::shares[slot][day][zone];
                for (int32_t i = 0; i < POP_CYCLE_GROUPS; ++i)
                    group[i] = static_cast<uint8_t>(v[POP_CYCLE_VALUES + i]);
                if (!CPopulationCycle::NormaliseShares(group)) {
                    ReportCycleFailure("POPCYCLE.DAT", "group shares sum to 0", lineNumber);
                    ok = false;
                    break;
                }
            }
        }
    }
    CFileAccess::Close(file);
    // The spawner's zone state is reset only once the whole table has been read; after a failure
    // it is left alone.
    if (ok)
        CPedSpawner::ResetZoneState();
    return ok;
}
