#include "Code/gameplay/CheatCodes.h"

#include "Code/Core/FrameClock.h"

uint8_t CCheatCodes::flags[CCheatCodes::kFlagCount] = {};
uint8_t CCheatCodes::cheated = 0;

// INTERIM: the fast-clock cheat; no cheat sets it yet.
bool CCheatCodes::IsFastClockOn() { return false; }

// INTERIM: no cheat keys are read yet.
void CCheatCodes::Update() {}

// INTERIM: clears the flags and the time scale, without the forced weather the real reset releases.
void CCheatCodes::Reset()
{
    for (uint8_t& f : flags)
        f = 0;
    cheated = 0;
    CFrameClock::timeScale = 1.0f;
}
