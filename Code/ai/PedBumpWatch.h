#pragma once

#include "Code/ai/AiTimer.h"

class CPedEntity;

// INTERIM: the contact and health watcher of a ped: only its timer.
struct CPedBumpWatch {
    CAiTimer timer;
    // INTERIM: the watch's step, run by the event scanners each frame; nothing is watched yet.
    void Update(CPedEntity* ped) { (void)ped; }
};
