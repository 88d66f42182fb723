#pragma once

// The things a mission created, released when the mission ends.
class CMissionCleanupList {
public:
    static void UpdateFrozen();
};
