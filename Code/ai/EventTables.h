#pragma once

// INTERIM: the event response tables; nothing is read into them yet.
struct CEventTables {
    static void Init() {}
    static void InitResponses() {}
};
