#pragma once

// INTERIM: the attribute zones' per-frame refresh; no zones are read yet.
class CAttributeZones {
public:
    static void Update();
};
