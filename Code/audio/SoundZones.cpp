#include "Code/audio/SoundZones.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

void Keep(CSoundZones::CAddedZone& zone, const char* name, int32_t id, bool active, const CVec3& a, const CVec3& b,
          float radius)
{
    std::snprintf(zone.name, sizeof(zone.name), "%s", name ? name : "");
    zone.id = id;
    zone.active = active;
    zone.a = a;
    zone.b = b;
    zone.radius = radius;
}

} // namespace

// INTERIM: no zone store yet; the counts of what was added start again.
void CSoundZones::Clear()
{
    boxesAdded = 0;
    spheresAdded = 0;
}

// INTERIM: no zone store yet; the box is counted and kept as the last one.
void CSoundZones::AddBox(const char* name, int32_t id, bool active, const CVec3& corner1, const CVec3& corner2)
{
    ++boxesAdded;
    Keep(lastBox, name, id, active, corner1, corner2, 0.0f);
}

// INTERIM: no zone store yet; the sphere is counted and kept as the last one.
void CSoundZones::AddSphere(const char* name, int32_t id, bool active, const CVec3& centre, float radius)
{
    ++spheresAdded;
    Keep(lastSphere, name, id, active, centre, CVec3(0.0f, 0.0f, 0.0f), radius);
}

// INTERIM: no zones are tested yet.
void CSoundZones::Update(int32_t, const CVec3&) {}

// INTERIM: see the declaration.
void CSoundZones::SetActive(const char* name, bool on)
{
    for (CAddedZone* zone : {&lastBox, &lastSphere})
        if (name && std::strncmp(zone->name, name, sizeof zone->name) == 0)
            zone->active = on;
}
