#pragma once

// INTERIM: the ped-type table and relationship array.
class CPedTypeRelations {
public:
    static void FreeRelations();
    static void FreeTable();
};
