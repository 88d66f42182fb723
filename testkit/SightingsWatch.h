#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"

class CWorldEntity;

namespace testkit {

// Opens the player's sightings list to every offer while it lives: a fresh list, enabled, without the front test,
// reaching any distance from a player-less centre, seen from a camera at the given point. Gives the list back as
// the game starts it.
class SightingsWatch {
public:
    explicit SightingsWatch(const CVec3& camera = CVec3(0.0f, 0.0f, 0.0f));
    ~SightingsWatch();
    SightingsWatch(const SightingsWatch&) = delete;
    SightingsWatch& operator=(const SightingsWatch&) = delete;

    // Entries listing the entity as a sighting of the kind.
    static int32_t Count(int32_t kind, const CWorldEntity* entity);
    // Entries in use.
    static int32_t Listed();

private:
    CVec3 m_keptCamera;
};

} // namespace testkit
