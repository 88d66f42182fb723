/*
 * Loads the surface properties from three text files and answers grip queries from them. Load
 * reads surface.dat into a symmetric table of adhesion between groups, then surfinfo.dat and
 * surfaud.dat into one record per surface. Most record values are packed into a single 64-bit
 * field, with the two info and audio loaders writing separate bit ranges. Rows are matched to
 * records by name through GetSurfaceId, whose index is also the surface id used by the queries.
 */
#include "Code/Core/SurfaceTable.h"

#include <cstdlib>
#include <cstring>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/streaming/CollisionShape.h"
#include "Code/worldfx/WeatherSystem.h"

// A name's position is its surface id, so DEFAULT is 0 and GRAVEL is 6; inserting or reordering
// names renumbers the surfaces. The list must fill kSurfaceCount, since a missing name would be a
// null pointer passed to strcmp by WordIndex.
const char* const CSurfaceTable::ms_names[kSurfaceCount] = {
    "DEFAULT", "TARMAC", "TARMAC_FUCKED", "TARMAC_REALLYFUCKED", "PAVEMENT", "PAVEMENT_FUCKED", "GRAVEL",
    "FUCKED_CONCRETE", "PAINTED_GROUND", "GRASS_SHORT_LUSH", "GRASS_MEDIUM_LUSH", "GRASS_LONG_LUSH",
    "GRASS_SHORT_DRY", "GRASS_MEDIUM_DRY", "GRASS_LONG_DRY", "GOLFGRASS_ROUGH", "GOLFGRASS_SMOOTH",
    "STEEP_SLIDYGRASS", "STEEP_CLIFF", "FLOWERBED", "MEADOW", "WASTEGROUND", "WOODLANDGROUND", "VEGETATION",
    "MUD_WET", "MUD_DRY", "DIRT", "DIRTTRACK", "SAND_DEEP", "SAND_MEDIUM", "SAND_COMPACT", "SAND_ARID", "SAND_MORE",
    "SAND_BEACH", "CONCRETE_BEACH", "ROCK_DRY", "ROCK_WET", "ROCK_CLIFF", "WATER_RIVERBED", "WATER_SHALLOW",
    "CORNFIELD", "HEDGE", "WOOD_CRATES", "WOOD_SOLID", "WOOD_THIN", "GLASS", "GLASS_WINDOWS_LARGE",
    "GLASS_WINDOWS_SMALL", "EMPTY1", "EMPTY2", "GARAGE_DOOR", "THICK_METAL_PLATE", "SCAFFOLD_POLE", "LAMP_POST",
    "METAL_GATE", "METAL_CHAIN_FENCE", "GIRDER", "FIRE_HYDRANT", "CONTAINER", "NEWS_VENDOR", "WHEELBASE",
    "CARDBOARDBOX", "PED", "CAR", "CAR_PANEL", "CAR_MOVINGCOMPONENT", "TRANSPARENT_CLOTH", "RUBBER", "PLASTIC",
    "TRANSPARENT_STONE", "WOOD_BENCH", "CARPET", "FLOORBOARD", "STAIRSWOOD", "P_SAND", "P_SAND_DENSE", "P_SAND_ARID",
    "P_SAND_COMPACT", "P_SAND_ROCKY", "P_SANDBEACH", "P_GRASS_SHORT", "P_GRASS_MEADOW", "P_GRASS_DRY", "P_WOODLAND",
    "P_WOODDENSE", "P_ROADSIDE", "P_ROADSIDEDES", "P_FLOWERBED", "P_WASTEGROUND", "P_CONCRETE", "P_OFFICEDESK",
    "P_711SHELF1", "P_711SHELF2", "P_711SHELF3", "P_RESTUARANTTABLE", "P_BARTABLE", "P_UNDERWATERLUSH",
    "P_UNDERWATERBARREN", "P_UNDERWATERCORAL", "P_UNDERWATERDEEP", "P_RIVERBED", "P_RUBBLE", "P_BEDROOMFLOOR",
    "P_KIRCHENFLOOR", "P_LIVINGRMFLOOR", "P_CORRIDORFLOOR", "P_711FLOOR", "P_FASTFOODFLOOR", "P_SKANKYFLOOR",
    "P_MOUNTAIN", "P_MARSH", "P_BUSHY", "P_BUSHYMIX", "P_BUSHYDRY", "P_BUSHYMID", "P_GRASSWEEFLOWERS",
    "P_GRASSDRYTALL", "P_GRASSLUSHTALL", "P_GRASSGRNMIX", "P_GRASSBRNMIX", "P_GRASSLOW", "P_GRASSROCKY",
    "P_GRASSSMALLTREES", "P_DIRTROCKY", "P_DIRTWEEDS", "P_GRASSWEEDS", "P_RIVEREDGE", "P_POOLSIDE", "P_FORESTSTUMPS",
    "P_FORESTSTICKS", "P_FORRESTLEAVES", "P_DESERTROCKS", "P_FORRESTDRY", "P_SPARSEFLOWERS", "P_BUILDINGSITE",
    "P_DOCKLANDS", "P_INDUSTRIAL", "P_INDUSTJETTY", "P_CONCRETELITTER", "P_ALLEYRUBISH", "P_JUNKYARDPILES",
    "P_JUNKYARDGRND", "P_DUMP", "P_CACTUSDENSE", "P_AIRPORTGRND", "P_CORNFIELD", "P_GRASSLIGHT", "P_GRASSLIGHTER",
    "P_GRASSLIGHTER2", "P_GRASSMID1", "P_GRASSMID2", "P_GRASSDARK", "P_GRASSDARK2", "P_GRASSDIRTMIX",
    "P_RIVERBEDSTONE", "P_RIVERBEDSHALLOW", "P_RIVERBEDWEEDS", "P_SEAWEED", "DOOR", "PLASTICBARRIER", "PARKGRASS",
    "STAIRSSTONE", "STAIRSMETAL", "STAIRSCARPET", "FLOORMETAL", "FLOORCONCRETE", "BIN_BAG", "THIN_METAL_SHEET",
    "METAL_BARREL", "PLASTIC_CONE", "PLASTIC_DUMPSTER", "METAL_DUMPSTER", "WOOD_PICKET_FENCE", "WOOD_SLATTED_FENCE",
    "WOOD_RANCH_FENCE", "UNBREAKABLE_GLASS", "HAY_BALE", "GORE", "RAILTRACK"
};

CSurfaceTable CSurfaceTable::ms_table;

namespace {

constexpr int32_t kInfoIntegers = 29;
constexpr int32_t kAudioIntegers = 9;
constexpr int32_t kMaxTokens = 40;
constexpr int32_t kLineSize = 512;

// Splits a line in place at blanks and tabs; at most kMaxTokens tokens are kept.
int32_t Tokenise(char* line, char* (&tokens)[kMaxTokens])
{
    int32_t count = 0;
    char* p = line;
    while (*p) {
        // Overwriting the separators with zeros ends the token before them. The tokens point into
        // the caller's line and are valid only as long as that buffer is unchanged.
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            *p++ = 0;
        if (!*p)
            break;
        // The blanks after the last kept token are already zeroed here, so it is properly ended
        // even when the rest of the line is dropped.
        if (count == kMaxTokens)
            break;
        tokens[count++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            ++p;
    }
    return count;
}

// Index of the word in the list, or -1.
int32_t WordIndex(const char* word, const char* const* words, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(word, words[i]) == 0)
            return i;
    return -1;
}

// Replaces only the width bits starting at shift and cuts off any excess of the value. Shift 3,
// width 2 and value 1 clear bits 3 and 4, then set bit 3.
void SetField(uint64_t& bits, int32_t shift, int32_t width, uint64_t value)
{
    const uint64_t mask = ((1ull << width) - 1) << shift;
    bits = (bits & ~mask) | ((value << shift) & mask);
}

// Clamps before converting, because casting a float outside the target type's range is undefined;
// NaN becomes 0. A tyre grip of 30 is scaled to 300 and stored as 255.
template <typename T>
T Truncated(float v, float lo, float hi)
{
    if (!(v == v))
        return 0;
    if (v <= lo)
        return static_cast<T>(lo);
    if (v >= hi)
        return static_cast<T>(hi);
    return static_cast<T>(v);
}

// A line holding just a line break is not caught here, but it yields no tokens and the loaders
// drop it by their token count.
bool SkippedLine(const char* line)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    return *line == 0 || *line == '#';
}

// A word's position in these lists is the number stored in the record, so reordering them changes
// the meaning of the packed fields.
const char* const kGroups[] = {"RUBBER", "HARD", "ROAD", "LOOSE", "SAND", "WET"};
const char* const kSkidMarks[] = {"DEFAULT", "MUDDY", "SANDY"};
const char* const kFrictionEffects[] = {"NONE", "SPARKS"};
const char* const kBulletEffects[] = {"NONE", "SPARKS", "SAND", "WOOD", "DUST"};

} // namespace

CSurfaceTable::CSurfaceTable()
{
    std::memset(adhesion, 0, sizeof(adhesion));
    std::memset(records, 0, sizeof(records));
}

// Null and unknown names both give 0, the DEFAULT surface. A loader row with an unknown name
// therefore writes to the DEFAULT record.
int32_t CSurfaceTable::GetSurfaceId(const char* name)
{
    if (!name)
        return 0;
    const int32_t i = WordIndex(name, ms_names, kSurfaceCount);
    return i < 0 ? 0 : i;
}

float CSurfaceTable::GetAdhesionOf(int32_t surfaceA, int32_t surfaceB) const
{
    // The remainder keeps each class inside the table. Classes 2 and 4 read index 2 + 4 * 6 = 26;
    // the swapped pair reads 16, which LoadAdhesion fills with the same value.
    return adhesion[AdhesionClassOf(surfaceA) % kGroupCount + (AdhesionClassOf(surfaceB) % kGroupCount) * kGroupCount];
}

float CSurfaceTable::GetAdhesion(const CCollisionContact& contact) const
{
    return GetAdhesionOf(contact.surfaceA, contact.surfaceB);
}

// The stored wet grip is in hundredths, so -25 gives 0.75 at rain 1 and no change at rain 0.
float CSurfaceTable::GetWetGripFactor(int32_t surface) const
{
    return 1.0f + CWeatherSystem::rain * (static_cast<float>(GetWetGrip(surface)) / 100.0f);
}

// Each file is tried even if an earlier one is missing, and a missing file leaves its values as
// they were. The result tells whether all three opened, not whether they held usable rows.
bool CSurfaceTable::Load()
{
    CFileAccess::SelectDataFolder("");
    bool ok = true;
    const auto missing = [&ok](const char* name) {
        CDataNeeds::LogMissing(name);
        ok = false;
    };
    if (OsFile* f = CFileAccess::Open("data\\surface.dat", "rb")) {
        LoadAdhesion(f);
        CFileAccess::Close(f);
    } else {
        missing("data\\surface.dat");
    }
    if (OsFile* f = CFileAccess::Open("data\\surfinfo.dat", "r")) {
        LoadInfo(f);
        CFileAccess::Close(f);
    } else {
        missing("data\\surfinfo.dat");
    }
    if (OsFile* f = CFileAccess::Open("data\\surfaud.dat", "r")) {
        LoadAudio(f);
        CFileAccess::Close(f);
    } else {
        missing("data\\surfaud.dat");
    }
    return ok;
}

// Reads a lower triangle: row 0 has one value, row 5 has six. The row's place in the file picks
// the group; its leading word is not looked at.
bool CSurfaceTable::LoadAdhesion(OsFile* file)
{
    int32_t row = 0;
    while (const char* clean = CDataFileLoader::NextCleanLine(file)) {
        if (*clean == 0 || *clean == ';')
            continue;
        // The table has six rows; further lines are ignored.
        if (row >= kGroupCount)
            break;
        // Tokenise writes into its input, so it works on a copy of the loader's constant line.
        char line[CDataFileLoader::kLineBufferSize];
        std::strncpy(line, clean, sizeof(line) - 1);
        line[sizeof(line) - 1] = 0;
        char* tokens[kMaxTokens];
        const int32_t count = Tokenise(line, tokens);
        // Token 0 is the row label, hence the k + 1. A short row leaves its remaining pairs
        // unchanged.
        for (int32_t k = 0; k <= row && k + 1 < count; ++k) {
            const char* token = tokens[k + 1];
            // A token starting with a minus sign counts as zero, so a dash can stand for an empty
            // cell.
            const float value = token[0] == '-' ? 0.0f : std::strtof(token, nullptr);
            // Both orders of the pair are written to keep the table symmetric: row 2, column 0
            // sets indices 12 and 2.
            adhesion[k + row * kGroupCount] = value;
            adhesion[row + k * kGroupCount] = value;
        }
        ++row;
    }
    return row > 0;
}

bool CSurfaceTable::LoadInfo(OsFile* file)
{
    char line[kLineSize];
    int32_t read = 0;
    while (CFileAccess::GetTextLine(file, line, sizeof(line))) {
        if (SkippedLine(line))
            continue;
        char* tokens[kMaxTokens];
        const int32_t count = Tokenise(line, tokens);
        // name, group, tyre grip, wet grip, skid mark, friction effect, 29 integers, bullet effect
        if (count < 6 + kInfoIntegers + 1)
            continue;
        // A later row for the same surface overwrites the earlier one, except for word fields
        // whose word is not recognised; those keep their old bits.
        Record& r = records[GetSurfaceId(tokens[0])];
        const int32_t group = WordIndex(tokens[1], kGroups, 6);
        if (group >= 0)
            SetField(r.bits, 0, 3, static_cast<uint64_t>(group));
        r.tyreGrip = Truncated<uint8_t>(std::strtof(tokens[2], nullptr) * 10.0f, 0.0f, 255.0f);
        r.wetGrip = Truncated<int8_t>(std::strtof(tokens[3], nullptr) * 100.0f, -128.0f, 127.0f);
        const int32_t skid = WordIndex(tokens[4], kSkidMarks, 3);
        if (skid >= 0)
            SetField(r.bits, 3, 2, static_cast<uint64_t>(skid));
        const int32_t friction = WordIndex(tokens[5], kFrictionEffects, 2);
        if (friction >= 0)
            SetField(r.bits, 5, 3, static_cast<uint64_t>(friction));
        // Columns 1 to 12 go to bits 11 to 22, columns 13 and 14 take two bits each from 23 and
        // 25, and columns 15 to 29 fill bits 27 to 41. The word fields occupy bits 0 to 10, so
        // nothing overlaps.
        for (int32_t c = 1; c <= kInfoIntegers; ++c) {
            const uint64_t v = static_cast<uint64_t>(std::strtol(tokens[5 + c], nullptr, 10));
            if (c <= 12)
                SetField(r.bits, 10 + c, 1, v & 1);
            else if (c == 13)
                SetField(r.bits, 23, 2, v & 3);
            else if (c == 14)
                SetField(r.bits, 25, 2, v & 3);
            else
                SetField(r.bits, 12 + c, 1, v & 1);
        }
        // The bullet effect is the last column used, token 35, after the integers, though its bits
        // lie below theirs.
        const int32_t bullet = WordIndex(tokens[6 + kInfoIntegers], kBulletEffects, 5);
        if (bullet >= 0)
            SetField(r.bits, 8, 3, static_cast<uint64_t>(bullet));
        ++read;
    }
    return read > 0;
}

// Uses the same row rules as LoadInfo and returns false when no row had enough columns.
bool CSurfaceTable::LoadAudio(OsFile* file)
{
    char line[kLineSize];
    int32_t read = 0;
    while (CFileAccess::GetTextLine(file, line, sizeof(line))) {
        if (SkippedLine(line))
            continue;
        char* tokens[kMaxTokens];
        const int32_t count = Tokenise(line, tokens);
        if (count < 1 + kAudioIntegers)
            continue;
        Record& r = records[GetSurfaceId(tokens[0])];
        // The nine flags take bits 42 to 50, just above the last one LoadInfo writes, so either
        // file can be reloaded without disturbing the other's bits.
        for (int32_t c = 1; c <= kAudioIntegers; ++c)
            SetField(r.bits, 41 + c, 1, static_cast<uint64_t>(std::strtol(tokens[c], nullptr, 10)) & 1);
        ++read;
    }
    return read > 0;
}
