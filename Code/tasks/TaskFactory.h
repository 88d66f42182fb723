#pragma once

class CTask;

// Rebuilds tasks from their save records by type id; keeps no state.
class CTaskFactory {
public:
    // Reads one record from the save stream and answers the rebuilt task (owned by the caller), or null: for a type id
    // it has no case for (having read only the id), a record it rejects or a class not built yet (having read the
    // whole record), a stream that failed inside the record, or a full task pool.
    static CTask* CreateFromSave();
};
