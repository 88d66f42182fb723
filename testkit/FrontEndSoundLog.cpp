#include "testkit/FrontEndSoundLog.h"

std::vector<FrontEndSoundLog::Call>& FrontEndSoundLog::Calls()
{
    static std::vector<Call> calls;
    return calls;
}

// The linker sends the game's calls of CAudioSystem::PlayFrontEndSound here and the real operation's name to
// __real_.
extern "C" void __real__ZN12CAudioSystem17PlayFrontEndSoundEiff(int32_t event, float db, float speed);

extern "C" void __wrap__ZN12CAudioSystem17PlayFrontEndSoundEiff(int32_t event, float db, float speed)
{
    FrontEndSoundLog::Calls().push_back({event, db, speed});
    __real__ZN12CAudioSystem17PlayFrontEndSoundEiff(event, db, speed);
}
