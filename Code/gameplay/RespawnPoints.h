#pragma once

// INTERIM: the respawn points; none are kept yet, so the reset does nothing.
class CRespawnPoints {
public:
    static void Reset();
    // INTERIM: the script's search-position override is cleared; none is kept yet.
    static void CancelSearchPointOverride() {}
};
