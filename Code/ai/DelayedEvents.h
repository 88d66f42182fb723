#pragma once

// INTERIM: the delayed events' per-frame step.
struct DelayedEvents {
    static void Dispatch() {}
};
