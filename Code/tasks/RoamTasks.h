#pragma once

class CPedEntity;
class CTask;

// INTERIM: the roam task family; no roam task is built yet.
class CTaskComplexRoam {
public:
    // INTERIM: the default roam task for the ped's type; none yet (null).
    static CTask* CreateForPed(CPedEntity* ped)
    {
        (void)ped;
        return nullptr;
    }
};
