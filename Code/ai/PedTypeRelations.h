#pragma once
#include <cstdint>

// INTERIM: the ped-type table of relation words (32 types x 5 words: respect, like, an unnamed word, dislike, hate);
// the table is not read from the ped-type file yet, so every word is 0.
class CPedTypeRelations {
public:
    static constexpr int32_t kTypes = 32;
    static constexpr int32_t kWords = 5;

    static void Init();
    static void FreeRelations();
    static void FreeTable();
    // The bit of a ped type; 0 for types outside the table.
    static uint32_t TypeBit(int32_t type) { return type >= 0 && type < kTypes ? 1u << type : 0u; }
    // The type's five words; a type outside the table reads as all zero.
    static const uint32_t* WordsOf(int32_t type);
    // Adds the mask to one of a ped's words and takes it out of the other four, unless the word already shares a bit.
    static void AddRelation(uint32_t* words, int32_t word, uint32_t mask);
    // Clears the type bits of the mask in one of a ped's words.
    static void RemoveRelation(uint32_t* words, int32_t word, uint32_t mask)
    {
        if (word >= 0 && word < kWords)
            words[word] &= ~mask;
    }

private:
    static uint32_t ms_words[kTypes][kWords];
};
