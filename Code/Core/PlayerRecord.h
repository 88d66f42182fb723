#pragma once
#include <cstdint>

class CPedEntity;

// INTERIM: the player records; only the ped query of the lifecycle sink.
class CPlayerRecord {
public:
    // A negative index means the current player.
    static CPedEntity* GetPed(int32_t index);
};
