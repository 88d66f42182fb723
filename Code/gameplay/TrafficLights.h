#pragma once

class CWorldEntity;

// INTERIM: the lamps of traffic-light entities; none are lit yet.
class CTrafficLights {
public:
    static void UpdateLamps(CWorldEntity*) {}
    // INTERIM: no light or give-way holds a vehicle yet.
    static bool MustStopAtLight(const void*, bool) { return false; }
    static bool MustGiveWay(const void*) { return false; }
};
