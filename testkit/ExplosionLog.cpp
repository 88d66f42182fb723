/*
 * Puts a recorder between the game and the explosion start: the wrapper forwards the call
 * unchanged, then adds its arguments and answer to one list that tests read and clear.
 */
#include "testkit/ExplosionLog.h"

std::vector<ExplosionLog::Call>& ExplosionLog::Calls()
{
    // Made at the first call, so the list exists however early an explosion is started.
    static std::vector<Call> calls;
    return calls;
}

// The linker sends the game's calls of CExplosionManager::StartExplosion here and the real operation's name to
// __real_.
extern "C" bool __real__ZN17CExplosionManager14StartExplosionEP12CWorldEntityS1_iRK5CVec3jbbf(
    CWorldEntity* victim, CWorldEntity* creator, int32_t kind, const CVec3& position, uint32_t delayMs,
    bool makeSound, bool noDamage, float cameraShake);

extern "C" bool __wrap__ZN17CExplosionManager14StartExplosionEP12CWorldEntityS1_iRK5CVec3jbbf(
    CWorldEntity* victim, CWorldEntity* creator, int32_t kind, const CVec3& position, uint32_t delayMs,
    bool makeSound, bool noDamage, float cameraShake)
{
    // The real operation runs first because the entry holds its answer.
    const bool started = __real__ZN17CExplosionManager14StartExplosionEP12CWorldEntityS1_iRK5CVec3jbbf(
        victim, creator, kind, position, delayMs, makeSound, noDamage, cameraShake);
    ExplosionLog::Calls().push_back(
        {victim, creator, kind, position, delayMs, makeSound, noDamage, cameraShake, started});
    return started;
}
