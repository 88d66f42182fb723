#pragma once

// INTERIM: the pickups; none exist, so the table reset, the per-frame step and the money messages do nothing.
struct CPickupManager {
    static void Reset() {}
    static void Update() {}
    static void RenderMessages() {}
};
