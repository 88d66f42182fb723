#pragma once

// INTERIM: the respawn points; none are kept yet, so the reset does nothing.
class CRespawnPoints {
public:
    static void Reset();
};
