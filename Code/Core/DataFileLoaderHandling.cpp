// Reader of "HANDLING.CFG".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/vehicles/HandlingData.h"

namespace {

// The highest token the line readers use is 35, on car and animation lines; Split drops whatever
// follows the 48th.
constexpr int32_t kMaxTokens = 48;

struct Tokens {
    // The token pointers point into this buffer, so they hold only until the next Split into the
    // same object, and a copied Tokens would still point at the text of the first.
    char text[CDataFileLoader::kLineBufferSize];
    const char* token[kMaxTokens];
    int32_t count = 0;
};

// Works on a copy because it writes a zero after each word; the caller's line stays whole and can
// still be quoted in the report. Runs of blanks and tabs count as one separator, and a blank line
// gives a count of 0.
void Split(const char* line, Tokens& out)
{
    std::strncpy(out.text, line, sizeof(out.text) - 1);
    out.text[sizeof(out.text) - 1] = '\0';
    out.count = 0;
    char* p = out.text;
    while (*p != '\0' && out.count < kMaxTokens) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            break;
        out.token[out.count++] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t')
            ++p;
        // Steps on only when a separator was overwritten; at the end of the text p must stay on
        // the terminator so that the outer loop stops.
        if (*p != '\0')
            *p++ = '\0';
    }
}

// Callers take a result of HANDLING_COUNT or more as an unknown name and must test for it before
// indexing a table.
int32_t IndexOf(const char* name)
{
    return FindHandlingIdByPrefix(name, CHandlingData::ms_names, HANDLING_NAME_SIZE, HANDLING_COUNT);
}

uint32_t Hex(const char* s) { return static_cast<uint32_t>(std::strtoul(s, nullptr, 16)); }
float F(const char* s) { return static_cast<float>(std::atof(s)); }
// Keeps the low eight bits, so 260 is stored as 4; text that is not a number gives 0.
uint8_t U8(const char* s) { return static_cast<uint8_t>(std::atoi(s)); }

constexpr const char* kUnknownHandlingName = "not a name of the handling table; the line is dropped";

// Each line reader answers why it dropped the line, or null when it read it.
const char* ReadCarLine(CHandlingData& table, const Tokens& t)
{
    // Car lines carry no marker, so the name is token 0; the caller has already skipped lines
    // without tokens.
    const int32_t index = IndexOf(t.token[0]);
    if (index >= HANDLING_COUNT)
        return kUnknownHandlingName;   // no record for an unknown name
    CCarHandling& r = table.cars[index];
    r.id = index;
    // LoadVehicleObject looks at this mark to tell a record that was filled from one whose name is
    // known but has no line.
    table.lineRead[index] = 1;
    // A short line leaves the remaining fields as they were. The limit of 35 also protects the
    // default case, which may only see 21 to 27 because it indexes value21to27 with v - 21.
    for (int32_t v = 1; v < t.count && v <= 35; ++v) {
        const char* s = t.token[v];
        switch (v) {
        case 1: r.mass = F(s); break;
        case 2: r.value2 = F(s); break;
        case 3: r.value3 = F(s); break;
        case 4: r.value4 = F(s); break;
        case 5: r.value5 = F(s); break;
        case 6: r.value6 = F(s); break;
        case 7: r.value7 = U8(s); break;
        case 8: r.value8 = F(s); break;
        case 9: r.value9 = F(s); break;
        case 10: r.value10 = F(s); break;
        case 11: r.transmission.gearCount = U8(s); break;
        case 12: r.transmission.topSpeed = F(s); break;
        // Scaled on reading: 25 in the file is held as 10.
        case 13: r.transmission.engineAcceleration = F(s) * 0.4f; break;
        case 14: r.transmission.engineInertia = F(s); break;
        case 15: r.transmission.driveType = static_cast<uint8_t>(s[0]); break;
        case 16: r.transmission.engineType = static_cast<uint8_t>(s[0]); break;
        case 17: r.value17 = F(s); break;
        case 18: r.value18 = F(s); break;
        case 19: r.value19 = std::atoi(s) != 0; break;
        case 20: r.value20 = F(s); break;
        case 28: r.value28 = F(s); break;
        case 29: r.value29 = F(s); break;
        case 30: r.value30 = std::atoi(s); break;
        case 31: r.modelFlags = Hex(s); break;
        case 32:
            r.handlingFlags = Hex(s);
            // The transmission keeps its own copy of the flag word, taken before the conversion
            // below.
            r.transmission.transmissionFlags = r.handlingFlags;
            break;
        case 33: r.value33 = U8(s); break;
        case 34: r.value34 = U8(s); break;
        case 35: r.enterExitAnimGroup = U8(s); break;
        default: r.value21to27[v - 21] = F(s); break;   // 21..27
        }
    }
    // Runs after the loop, since it works on the record as a whole rather than on single values.
    ConvertCarHandling(&r);
    return nullptr;
}

const char* ReadBikeLine(CHandlingData& table, const Tokens& t)
{
    // The marker has to stand apart from the name: in "! NAME 1.5" the tokens are the marker, the
    // name and the first value, while "!NAME" would make the marker part of token 0.
    if (t.count < 2)
        return "no handling name; the line is dropped";
    const int32_t index = IndexOf(t.token[1]);
    if (index >= HANDLING_COUNT)
        return kUnknownHandlingName;
    // The bike records cover one run of handling ids, so the id must lie in that run before
    // HANDLING_FIRST_BIKE is subtracted to index the array.
    if (index < HANDLING_FIRST_BIKE || index >= HANDLING_FIRST_BIKE + HANDLING_BIKE_COUNT)
        return "not a bike's handling name; the line is dropped";
    CBikeHandling& r = table.bikes[index - HANDLING_FIRST_BIKE];
    r.id = index;
    // Tokens 2 to 16 fill values 0 to 14; missing ones keep what the record held.
    for (int32_t f = 2; f < t.count && f <= 16; ++f)
        r.values[f - 2] = F(t.token[f]);
    ConvertBikeHandling(&r);
    return nullptr;
}

const char* ReadFlyingLine(CHandlingData& table, const Tokens& t)
{
    if (t.count < 2)
        return "no handling name; the line is dropped";
    const int32_t index = IndexOf(t.token[1]);
    if (index >= HANDLING_COUNT)
        return kUnknownHandlingName;
    if (index < HANDLING_FIRST_FLYING || index >= HANDLING_FIRST_FLYING + HANDLING_FLYING_COUNT)
        return "not a flying vehicle's handling name; the line is dropped";
    CFlyingHandling& r = table.flying[index - HANDLING_FIRST_FLYING];
    r.id = index;
    // Tokens 2 to 22 fill values 0 to 20. Unlike car and bike records, these get no conversion
    // step here.
    for (int32_t f = 2; f < t.count && f <= 22; ++f)
        r.values[f - 2] = F(t.token[f]);
    return nullptr;
}

const char* ReadBoatLine(CHandlingData& table, const Tokens& t)
{
    if (t.count < 2)
        return "no handling name; the line is dropped";
    const int32_t index = IndexOf(t.token[1]);
    if (index >= HANDLING_COUNT)
        return kUnknownHandlingName;
    // There is no range test for boats as there is for bikes; the answer is dereferenced at once,
    // so BoatHandlingFor must give a record for every id that passed the check above.
    CBoatHandling& r = *table.BoatHandlingFor(index);
    r.id = index;
    // Values 2..8, then 15, then 9..14.
    static const int8_t kOrder[14] = {2, 3, 4, 5, 6, 7, 8, 15, 9, 10, 11, 12, 13, 14};
    // Each entry is tested by itself because the order is not rising: on a line without token 15,
    // values[7] is left alone but values[8] is still read from token 9.
    for (int32_t i = 0; i < 14; ++i) {
        if (kOrder[i] < t.count)
            r.values[i] = F(t.token[kOrder[i]]);
    }
    return nullptr;
}

void ReadAnimLine(CHandlingData& table, const Tokens& t)
{
    if (t.count < 2)
        return;
    // Animation lines are keyed by a number instead of a name, and a number out of range drops the
    // line without a report.
    const int32_t number = std::atoi(t.token[1]);
    if (number < 0 || number >= HANDLING_ANIM_COUNT)
        return;
    CCarAnimGroupRecord& r = table.anims[number];
    // Gives null for a token the line does not have, so most of the assignments below leave the
    // old value in place.
    auto field = [&](int32_t f) -> const char* { return f < t.count ? t.token[f] : nullptr; };
    // The group numbers are stored 88 up in a byte; counted unsigned so that a number near the top wraps instead
    // of overflowing.
    if (field(2))
        r.groupA = static_cast<uint8_t>(static_cast<uint32_t>(std::atoi(field(2))) + 88u);
    if (field(3))
        r.groupB = static_cast<uint8_t>(static_cast<uint32_t>(std::atoi(field(3))) + 88u);
    // Tokens 4 to 21 become bits 0 to 17, so a nonzero token 6 sets 0x4. The word is built from
    // zero and always stored, which means a missing token clears its bit.
    uint32_t flags = 0;
    for (int32_t f = 4; f <= 21; ++f) {
        if (field(f) && std::atoi(field(f)) != 0)
            flags |= 1u << (f - 4);
    }
    r.stepFlags = flags;
    if (field(35))
        r.options = std::atoi(field(35));
    // Fields 22-26 the ramps; the door-swing windows come as start/end pairs (27/28 ... 33/34).
    float* const ramps[5] = {&r.rampEnter, &r.rampRollOut, &r.rampGetOut, &r.rampJacked, &r.rampFallOut};
    for (int32_t i = 0; i < 5; ++i) {
        if (field(22 + i))
            *ramps[i] = F(field(22 + i));
    }
    // Pair i starts at token 27 + 2i: for i = 1 the start is token 29 and the end token 30.
    for (int32_t i = 0; i < 4; ++i) {
        if (field(27 + 2 * i))
            r.doorSwingStart[i] = F(field(27 + 2 * i));
        if (field(28 + 2 * i))
            r.doorSwingEnd[i] = F(field(28 + 2 * i));
    }
}

// Exactly ";the end"; the blanks the line cleaning leaves for a line end do not count.
bool IsEndLine(const char* line)
{
    if (std::strncmp(line, ";the end", 8) != 0)
        return false;
    for (const char* p = line + 8; *p != '\0'; ++p) {
        if (*p != ' ')
            return false;
    }
    return true;
}

} // namespace

void CDataFileLoader::LoadHandling(CHandlingData* table)
{
    // Held as a string of its own because the current directory is about to change. It is restored
    // right after the open, before the result is tested, so a missing file does not leave DATA
    // selected.
    const std::string previous = CFileAccess::CurrentDirectory();
    CFileAccess::SelectDataFolder("DATA");
    OsFile* file = CFileAccess::Open("HANDLING.CFG", "rb");
    CFileAccess::SelectDataFolder(previous.c_str());
    if (!file)
        CDataNeeds::LogMissing("DATA\\HANDLING.CFG");
    if (!file)
        return;
    CDataFileReport report("DATA\\HANDLING.CFG");
    // Static, so the buffer is not on the stack; every line reuses it, and two loads must not run
    // at the same time.
    static Tokens tokens;
    int32_t lineNumber = 0;
    while (const char* line = NextCleanLine(file)) {
        ++lineNumber;
        // Must come before the comment test, which would otherwise skip the end line as an
        // ordinary ';' line.
        if (IsEndLine(line))
            break;
        if (line[0] == ';' || line[0] == '\0')
            continue;
        Split(line, tokens);
        if (tokens.count == 0)
            continue;
        const char* dropped = nullptr;
        // The marker is looked for in the first column of the line, not in the first token.
        switch (line[0]) {
        case '%': dropped = ReadBoatLine(*table, tokens); break;
        case '!': dropped = ReadBikeLine(*table, tokens); break;
        case '$': dropped = ReadFlyingLine(*table, tokens); break;
        case '^': ReadAnimLine(*table, tokens); break;
        default: dropped = ReadCarLine(*table, tokens); break;
        }
        if (dropped)
            report.Line(lineNumber, dropped, line);
    }
    CFileAccess::Close(file);
}
