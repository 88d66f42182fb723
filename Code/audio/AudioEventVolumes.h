#pragma once

// INTERIM: the audio event volume table; nothing is read yet, so it always loads.
class CAudioEventVolumes {
public:
    static bool Load() { return true; }
};
