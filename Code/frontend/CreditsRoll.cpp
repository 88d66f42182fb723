#include "Code/frontend/CreditsRoll.h"

#include "Code/Core/FrameClock.h"

// INTERIM: no credits are drawn yet.
void CCreditsRoll::Draw() {}

void CCreditsRoll::Start()
{
    running = 1;
    startTime = CFrameClock::gameTimeMs;
}

void CCreditsRoll::Stop() { running = 0; }
