#pragma once

class CPedEntity;

// INTERIM: the table of tasks that script commands gave peds; no task is tracked yet.
class CScriptTaskStatusTable {
public:
    // INTERIM: the follow-up of every entry; nothing is tracked yet.
    static void Refresh() {}
    // INTERIM: whether the ped has an entry; nothing is tracked yet, so none has.
    static bool HasPed(const CPedEntity*) { return false; }
};
