#pragma once

// INTERIM: the table of tasks that script commands gave peds; no task is tracked yet.
class CScriptTaskStatusTable {
public:
    // INTERIM: the follow-up of every entry; nothing is tracked yet.
    static void Refresh() {}
};
