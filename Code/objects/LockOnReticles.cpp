#include "Code/objects/LockOnReticles.h"

#include "Code/Core/FrameClock.h"

// INTERIM: nothing exists yet.
void CLockOnReticles::Init() {}

void CLockOnReticles::ResetTimers()
{
    for (Reticle& r : reticles) {
        r.expiry = CFrameClock::gameTimeMs - 100u;
        r.expiring = 0;
    }
}
