#include "Code/ai/PedTypeRelations.h"

#include <cstring>

uint32_t CPedTypeRelations::ms_words[kTypes][kWords];

// INTERIM: the table is only cleared; the ped-type file is not read yet.
void CPedTypeRelations::Init() { std::memset(ms_words, 0, sizeof ms_words); }
// INTERIM: no relationships are read yet.
void CPedTypeRelations::FreeRelations() {}
// INTERIM: no ped-type table is read yet.
void CPedTypeRelations::FreeTable() {}

// INTERIM: the ped-type table's rows.
const uint32_t* CPedTypeRelations::WordsOf(int32_t type)
{
    static const uint32_t kNone[kWords] = {};
    return type >= 0 && type < kTypes ? ms_words[type] : kNone;
}

// INTERIM: the per-ped relation change.
void CPedTypeRelations::AddRelation(uint32_t* words, int32_t word, uint32_t mask)
{
    if (!words || word < 0 || word >= kWords || (words[word] & mask))
        return;
    words[word] |= mask;
    for (int32_t w = 0; w < kWords; ++w)
        if (w != word)
            words[w] &= ~mask;
}
