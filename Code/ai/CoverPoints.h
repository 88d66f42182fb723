#pragma once

class CPedEntity;

// INTERIM: a cover place of the cover-point table: only its two user slots.
struct CCoverPlace {
    CPedEntity* users[2] = {nullptr, nullptr};
};

// INTERIM: the cover-point table; only the release of a user.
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
};
