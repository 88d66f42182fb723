#pragma once

class CTask;

// Rebuilds tasks from their save records by type id; keeps no state.
class CTaskFactory {
public:
    // Reads one record from the save stream and answers the rebuilt task (owned by the caller), or null for a type
    // it has no case for, having read only the type id.
    static CTask* CreateFromSave();
};
