#pragma once

// INTERIM: the traffic generation of vehicle kind 4.
class CVehicleKind4 {
public:
    static void ResetTraffic();
};
