#pragma once

// INTERIM: the aircraft traffic; no aircraft are generated yet.
class CAircraftTraffic {
public:
    static void Update() {}
};
