/*
 * Records three kinds of glass calls for tests and passes each on unchanged. Every wrapper appends
 * to its own list before it calls the real operation, so an entry is present even while that
 * operation runs. The lists live for the whole process and keep growing until a caller empties
 * them.
 */
#include "testkit/WorldEffectsLog.h"

// The function-local static is built on first use, so a call made during static initialisation
// still finds a valid list.
std::vector<GlassLog::ObjectHit>& GlassLog::ObjectHits()
{
    static std::vector<ObjectHit> calls;
    return calls;
}

std::vector<GlassLog::SphereHit>& GlassLog::SphereHits()
{
    static std::vector<SphereHit> calls;
    return calls;
}

// Holds the bare pointers as passed; an entry may be compared at any time but followed only while
// the vehicle exists.
std::vector<CPhysicalEntity*>& GlassLog::Windscreens()
{
    static std::vector<CPhysicalEntity*> calls;
    return calls;
}

// The linker sends the game's calls of CGlass::HitObjectAt, HitPanesInSphere and ShatterVehicleWindscreen here and
// the real operations' names to __real_.
extern "C" void __real__ZN6CGlass11HitObjectAtEP12CWorldEntityfff(CWorldEntity* entity, float x, float y, float z);

extern "C" void __wrap__ZN6CGlass11HitObjectAtEP12CWorldEntityfff(CWorldEntity* entity, float x, float y, float z)
{
    GlassLog::ObjectHits().push_back({entity, CVec3(x, y, z)});
    __real__ZN6CGlass11HitObjectAtEP12CWorldEntityfff(entity, x, y, z);
}

extern "C" void __real__ZN6CGlass16HitPanesInSphereEffff(float x, float y, float z, float radius);

extern "C" void __wrap__ZN6CGlass16HitPanesInSphereEffff(float x, float y, float z, float radius)
{
    GlassLog::SphereHits().push_back({CVec3(x, y, z), radius});
    __real__ZN6CGlass16HitPanesInSphereEffff(x, y, z, radius);
}

extern "C" void __real__ZN6CGlass24ShatterVehicleWindscreenEP15CPhysicalEntity(CPhysicalEntity* vehicle);

extern "C" void __wrap__ZN6CGlass24ShatterVehicleWindscreenEP15CPhysicalEntity(CPhysicalEntity* vehicle)
{
    GlassLog::Windscreens().push_back(vehicle);
    __real__ZN6CGlass24ShatterVehicleWindscreenEP15CPhysicalEntity(vehicle);
}
