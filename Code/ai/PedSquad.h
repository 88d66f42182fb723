#pragma once
#include <cstdint>

class CPedEntity;

// INTERIM: a ped squad; only the active byte and the calls of the world update.
struct CPedSquad {
    uint8_t active = 0;
    void TakeEvent() {}
    static void UpdateAll() {}
    // INTERIM: squads keep no followers yet.
    bool HasFollower(const CPedEntity*) const { return false; }
    CPedEntity* Leader() const { return nullptr; }
};

// INTERIM: the eight ped squads.
inline CPedSquad pedSquads[8];

// INTERIM: the squad a ped leads or follows: none.
inline CPedSquad* FindSquadOfPed(const CPedEntity*) { return nullptr; }
