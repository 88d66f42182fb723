#pragma once

// INTERIM: the event groups' per-frame step.
struct EventGroups {
    static void UpdateAll() {}
};
