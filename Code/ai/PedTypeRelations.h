#pragma once
#include <cstdint>

class CPedEntity;

// The 32 ped types' relation words, read from "DATA\\PED.DAT": per type five masks with one bit per ped type, in the
// order respect, like, a word the file never sets, dislike, hate. Each ped copies its type's words when it is made.
class CPedTypeRelations {
public:
    static constexpr int32_t kTypes = 32;
    static constexpr int32_t kWords = 5;
    static constexpr int32_t kUnknownType = 32;

    // Clears the table and reads the file.
    static void Init();
    static void Shutdown();
    // The shut-down and reload steps free the relations and the ped-type table; both are this table.
    static void FreeRelations() { Shutdown(); }
    static void FreeTable() { Shutdown(); }

    // The index of the type name (letter case kept), 32 for none of them.
    static int32_t TypeFromName(const char* name);
    // The bit of a ped type; 0 for types outside the table.
    static uint32_t TypeBit(int32_t type) { return type >= 0 && type < kTypes ? 1u << type : 0u; }
    // The type's five words; a type outside the table reads as all zero.
    static const uint32_t* WordsOf(int32_t type);

    // A type's words (a type or word outside the table reads 0 and is not changed).
    static uint32_t TypeWord(int32_t word, int32_t type);
    static void AddTypeRelation(int32_t word, int32_t type, uint32_t mask);
    static void RemoveTypeRelation(int32_t word, int32_t type, uint32_t mask);
    // Adds the mask to one relation word of the type and removes it from the others.
    static void SetTypeRelation(int32_t word, int32_t type, uint32_t mask);
    static void ClearTypeWord(int32_t word, int32_t type);
    // Puts a whole word back (a type or word outside the table changes nothing).
    static void SetTypeWord(int32_t word, int32_t type, uint32_t value);

    // A ped's own words. Adding does nothing when the word already shares a bit with the mask; otherwise the word
    // takes the mask and the other four words lose it.
    static void AddRelation(uint32_t* words, int32_t word, uint32_t mask);
    static void RemoveRelation(uint32_t* words, int32_t word, uint32_t mask);
    static void ClearWord(uint32_t* words, int32_t word);
    static void SetWord(uint32_t* words, int32_t word, uint32_t value);

private:
    static void ReadFile();
    static uint32_t ms_words[kTypes][kWords];
};

// A respects or likes B, or B respects or likes A (the same type counts).
bool PedsAreFriendly(const CPedEntity* a, const CPedEntity* b);
// The gangs (7..16), the dealers (17) and the criminals (20).
bool IsGangOrCriminalType(int32_t type);
// The ped-stat record of the name; 16 when none has it.
int32_t PedStatIndexFromName(const char* name);
