#pragma once

// INTERIM: the zone and vehicle name display; nothing is announced yet.
class CZoneNameDisplay {
public:
    static void Init();
    static void Update();
};
