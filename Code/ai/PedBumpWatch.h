#pragma once

#include "Code/ai/AiTimer.h"

// INTERIM: the contact and health watcher of a ped: only its timer.
struct CPedBumpWatch {
    CAiTimer timer;
};
