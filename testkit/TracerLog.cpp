/*
 * Records bullet tracer calls and passes each on to the real operation with the same arguments.
 * The two wrappers append to lists held in function-local statics, which last for the whole run,
 * so a test clears them before the calls it wants to count.
 */
#include "testkit/WorldEffectsLog.h"

std::vector<TracerLog::Tracer>& TracerLog::Tracers()
{
    // Built on the first call, so a tracer added during static initialisation still finds a usable
    // list.
    static std::vector<Tracer> calls;
    return calls;
}

std::vector<TracerLog::ShotTracer>& TracerLog::ShotTracers()
{
    static std::vector<ShotTracer> calls;
    return calls;
}

// The linker sends the game's calls of CBulletTracers::Add and AddShotTracer here and the real operations' names to
// __real_.
extern "C" void __real__ZN14CBulletTracers3AddERK5CVec3S2_ihf(const CVec3& start, const CVec3& end, int32_t lifetimeMs,
                                                              uint8_t alpha, float width);

// The name after __wrap_ is the mangled one, which encodes the parameter types. If the signature
// of the operation changes, both this name and the __real_ one must change with it.
extern "C" void __wrap__ZN14CBulletTracers3AddERK5CVec3S2_ihf(const CVec3& start, const CVec3& end, int32_t lifetimeMs,
                                                              uint8_t alpha, float width)
{
    TracerLog::Tracers().push_back({start, end, lifetimeMs, alpha, width});
    __real__ZN14CBulletTracers3AddERK5CVec3S2_ihf(start, end, lifetimeMs, alpha, width);
}

extern "C" void __real__ZN14CBulletTracers13AddShotTracerERK5CVec3S2_P12CWorldEntity(const CVec3& start,
                                                                                      const CVec3& end,
                                                                                      CWorldEntity* shooter);

extern "C" void __wrap__ZN14CBulletTracers13AddShotTracerERK5CVec3S2_P12CWorldEntity(const CVec3& start,
                                                                                      const CVec3& end,
                                                                                      CWorldEntity* shooter)
{
    // The shooter is kept as a bare pointer, which may outlive the entity: compare it, but don't
    // follow it once the entity could be gone.
    TracerLog::ShotTracers().push_back({start, end, shooter});
    __real__ZN14CBulletTracers13AddShotTracerERK5CVec3S2_P12CWorldEntity(start, end, shooter);
}
