#pragma once

class CWorldEntity;

// INTERIM: the lamps of traffic-light entities; none are lit yet.
class CTrafficLights {
public:
    static void UpdateLamps(CWorldEntity*) {}
};
