#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CPedEntity;

// INTERIM: a cover place of the cover-point table: its kind (0 free, 1 object, 2 car, 3 cover-point effect), the
// spot it stands for and its two user slots.
struct CCoverPlace {
    uint8_t kind = 0;
    CVec3 position{0.0f, 0.0f, 0.0f};
    CPedEntity* users[2] = {nullptr, nullptr};
};

// INTERIM: the cover-point table; no places are gathered yet.
class CCoverPoints {
public:
    // Clears whichever of the place's two user slots holds the ped.
    static void ReleaseUser(CCoverPlace* place, const CPedEntity* ped)
    {
        if (!place)
            return;
        for (CPedEntity*& user : place->users)
            if (user == ped)
                user = nullptr;
    }
    // INTERIM: the best free place near the ped against the threat, claimed for it; the table is empty, so none.
    static CCoverPlace* FindForPed(CPedEntity* ped, const CVec3& threat, bool stayNear)
    {
        (void)ped, (void)threat, (void)stayNear;
        return nullptr;
    }
    // INTERIM: the spot to stand on for a user of the place: the place's own position stands in for the spot of
    // each kind.
    static bool GetCoverPosition(const CCoverPlace* place, const CPedEntity* ped, const CVec3& threat, CVec3& out)
    {
        (void)threat;
        if (!place || !ped || (place->users[0] != ped && place->users[1] != ped))
            return false;
        out = place->position;
        return true;
    }
    // INTERIM: a place in use counts as usable against any threat.
    static bool IsValidAgainst(const CCoverPlace* place, float x, float y, float z)
    {
        (void)x, (void)y, (void)z;
        return place && place->kind != 0;
    }
};
