#pragma once

class CPedEntity;

// INTERIM: the stuck watcher of a ped; it never posts its event yet.
struct CPedStuckWatch {
    // INTERIM: true when it posted its event; nothing is watched yet.
    bool Process(CPedEntity* ped)
    {
        (void)ped;
        return false;
    }
};
