/*
 * Keeps, for each ped type, a row of bit masks that say how it regards the other types. Init
 * clears the table and fills it from the data file, where a type line chooses the row and the
 * relation lines after it each replace one mask. The editing methods come in two layers: those
 * with Type in their name check the type and work on the shared table, the others work on whatever
 * row of words the caller passes. PedsAreFriendly reads the words held by the peds themselves, not
 * the table.
 */
#include "Code/ai/PedTypeRelations.h"

#include <cstring>

#include "Code/Core/DataFileLoader.h"
#include "Code/Core/DataNeeds.h"
#include "Code/Core/FileAccess.h"
#include "Code/peds/PedEntity.h"
#include "Code/peds/PedStats.h"

// The first index is the type that holds the opinion, the second the relation: 0 Respect, 1 Like,
// 3 Dislike, 4 Hate.
uint32_t CPedTypeRelations::ms_words[kTypes][kWords];

namespace {

// The position of a name is its type number, which is also what the masks and IsGangOrCriminalType
// rely on: COP is 6, GANG1 is 7, DEALER is 17. Reordering the names would change the meaning of
// the numbers.
const char* const kTypeNames[CPedTypeRelations::kTypes] = {
    "PLAYER1", "PLAYER2", "PLAYER_NETWORK", "PLAYER_UNUSED", "CIVMALE",  "CIVFEMALE", "COP",      "GANG1",
    "GANG2",   "GANG3",   "GANG4",          "GANG5",         "GANG6",    "GANG7",     "GANG8",    "GANG9",
    "GANG10",  "DEALER",  "MEDIC",          "FIREMAN",       "CRIMINAL", "BUM",       "PROSTITUTE", "SPECIAL",
    "MISSION1", "MISSION2", "MISSION3",     "MISSION4",      "MISSION5", "MISSION6",  "MISSION7", "MISSION8"};

bool ValidWord(int32_t word) { return word >= 0 && word < CPedTypeRelations::kWords; }
bool ValidType(int32_t type) { return type >= 0 && type < CPedTypeRelations::kTypes; }

// The word a relation keyword replaces; -1 for a type line.
int32_t RelationWordOf(const char* keyword)
{
    // The comparison is case-sensitive, so "hate" would be taken for a type line. No keyword leads
    // to word 2.
    if (std::strcmp(keyword, "Respect") == 0)
        return 0;
    if (std::strcmp(keyword, "Like") == 0)
        return 1;
    if (std::strcmp(keyword, "Dislike") == 0)
        return 3;
    if (std::strcmp(keyword, "Hate") == 0)
        return 4;
    return -1;
}

// The next blank-, comma- or tab-separated token of the line into the buffer; null at the end of the line.
const char* NextToken(const char* p, char* token, size_t size)
{
    while (*p == ' ' || *p == ',' || *p == '\t')
        ++p;
    if (!*p)
        return nullptr;
    size_t n = 0;
    while (*p && *p != ' ' && *p != ',' && *p != '\t') {
        // A token too long for the buffer is cut, but its remaining characters are still skipped,
        // so they don't come back as a token of their own. The test leaves room for the closing
        // zero, so the size must be at least 1.
        if (n + 1 < size)
            token[n++] = *p;
        ++p;
    }
    token[n] = '\0';
    return p;
}

} // namespace

void CPedTypeRelations::Init()
{
    // Clearing first means that a missing file, or a type the file doesn't mention, leaves empty
    // masks.
    std::memset(ms_words, 0, sizeof ms_words);
    ReadFile();
}

void CPedTypeRelations::Shutdown() { std::memset(ms_words, 0, sizeof ms_words); }

void CPedTypeRelations::ReadFile()
{
    CFileAccess::SelectDataFolder("");
    OsFile* file = CFileAccess::Open("DATA\\PED.DAT", "r");
    if (!file) {
        CDataNeeds::LogMissing("DATA\\PED.DAT");
        return;
    }
    // Relation lines before the first type line, or after a type line with an unknown name, have no type to set.
    int32_t current = kUnknownType;
    while (const char* line = CDataFileLoader::NextCleanLine(file)) {
        if (line[0] == '\0' || line[0] == '#')
            continue;
        char token[64];
        const char* rest = NextToken(line, token, sizeof token);
        if (!rest)
            continue;
        const int32_t word = RelationWordOf(token);
        // The chosen type holds for the following lines until the next type line. "COP" and then
        // "Hate GANG1 GANG2" puts the bits of types 7 and 8 into word 4 of row 6.
        if (word < 0) {
            current = TypeFromName(token);
            continue;
        }
        uint32_t mask = 0;
        while ((rest = NextToken(rest, token, sizeof token)) != nullptr)
            mask |= TypeBit(TypeFromName(token));
        // The mask replaces the word, so a second line with the same keyword under a type
        // overrides the first.
        if (ValidType(current))
            ms_words[current][word] = mask;
    }
    CFileAccess::Close(file);
}

int32_t CPedTypeRelations::TypeFromName(const char* name)
{
    if (!name)
        return kUnknownType;
    for (int32_t i = 0; i < kTypes; ++i)
        if (std::strcmp(name, kTypeNames[i]) == 0)
            return i;
    return kUnknownType;
}

const uint32_t* CPedTypeRelations::WordsOf(int32_t type)
{
    // An invalid type gets a row of zeros instead of null, so a caller can read all the words
    // without a check.
    static const uint32_t kNone[kWords] = {};
    return ValidType(type) ? ms_words[type] : kNone;
}

uint32_t CPedTypeRelations::TypeWord(int32_t word, int32_t type)
{
    return ValidType(type) && ValidWord(word) ? ms_words[type][word] : 0;
}

void CPedTypeRelations::AddTypeRelation(int32_t word, int32_t type, uint32_t mask)
{
    if (ValidType(type))
        AddRelation(ms_words[type], word, mask);
}

void CPedTypeRelations::SetTypeRelation(int32_t word, int32_t type, uint32_t mask)
{
    if (!ValidType(type) || word < 0 || word >= kWords)
        return;
    // Taking the mask out of every other word leaves the types in it with no second, conflicting
    // relation.
    for (int32_t w = 0; w < kWords; ++w)
        if (w == word)
            AddRelation(ms_words[type], w, mask);
        else
            RemoveRelation(ms_words[type], w, mask);
}

void CPedTypeRelations::RemoveTypeRelation(int32_t word, int32_t type, uint32_t mask)
{
    if (ValidType(type))
        RemoveRelation(ms_words[type], word, mask);
}

void CPedTypeRelations::ClearTypeWord(int32_t word, int32_t type)
{
    if (ValidType(type))
        ClearWord(ms_words[type], word);
}

// Overwrites the whole word and leaves the others alone, so a caller must itself keep a type out
// of two words at once.
void CPedTypeRelations::SetTypeWord(int32_t word, int32_t type, uint32_t value)
{
    if (ValidType(type) && ValidWord(word))
        ms_words[type][word] = value;
}

void CPedTypeRelations::AddRelation(uint32_t* words, int32_t word, uint32_t mask)
{
    if (!words || !ValidWord(word) || (words[word] & mask))
        return;
    words[word] |= mask;
    // A type newly added to one word leaves the others: if type 7 was liked and is now added to
    // word 4, its bit disappears from word 1.
    for (int32_t w = 0; w < kWords; ++w)
        if (w != word)
            words[w] &= ~mask;
}

// The types removed aren't moved to another word; they simply lose this relation.
void CPedTypeRelations::RemoveRelation(uint32_t* words, int32_t word, uint32_t mask)
{
    if (words && ValidWord(word))
        words[word] &= ~mask;
}

void CPedTypeRelations::ClearWord(uint32_t* words, int32_t word)
{
    if (words && ValidWord(word))
        words[word] = 0;
}

void CPedTypeRelations::SetWord(uint32_t* words, int32_t word, uint32_t value)
{
    if (words && ValidWord(word))
        words[word] = value;
}

// One side's respect or liking is enough, so the order of the peds doesn't matter. A cop who likes
// medics is friendly with a medic who has no opinion of cops, and two peds of the same type are
// friendly whatever their words say.
bool PedsAreFriendly(const CPedEntity* a, const CPedEntity* b)
{
    if (!a || !b)
        return false;
    auto respectsOrLikes = [](const CPedEntity* p, const CPedEntity* other) {
        return ((p->relationWords[0] | p->relationWords[1]) & CPedTypeRelations::TypeBit(other->pedType)) ||
               p->pedType == other->pedType;
    };
    return respectsOrLikes(a, b) || respectsOrLikes(b, a);
}

// Types 7 to 17 are GANG1 to GANG10 and DEALER, and 20 is CRIMINAL; MEDIC and FIREMAN lie between
// and are left out.
bool IsGangOrCriminalType(int32_t type) { return (type >= 7 && type <= 17) || type == 20; }

int32_t PedStatIndexFromName(const char* name) { return CPedStats::FindByName(name); }
