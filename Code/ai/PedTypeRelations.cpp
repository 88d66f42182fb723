#include "Code/ai/PedTypeRelations.h"

// INTERIM: no relationships are read yet.
void CPedTypeRelations::FreeRelations() {}
// INTERIM: no ped-type table is read yet.
void CPedTypeRelations::FreeTable() {}
