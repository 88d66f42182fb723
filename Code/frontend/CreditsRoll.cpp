#include "Code/frontend/CreditsRoll.h"

#include "Code/Core/FrameClock.h"
#include "Code/frontend/MenuManager.h"
#include "Code/hud/TouchControls.h"

// INTERIM: the roll is gated but no credits are drawn yet.
void CCreditsRoll::Draw()
{
    if (!IsShown())
        return;
}

void CCreditsRoll::Start()
{
    running = 1;
    startTime = CFrameClock::gameTimeMs;
}

void CCreditsRoll::Stop() { running = 0; }

bool CCreditsRoll::IsShown() { return running != 0 && !MenuManager::IsOpen(); }

void CCreditsRoll::CheckSkip()
{
    if (!IsShown())
        return;
    if (CTouchControls::IsWidgetReleased(kSkipWidget, nullptr, 1))
        running = 0;
}
