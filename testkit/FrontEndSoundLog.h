#pragma once
#include <cstdint>
#include <vector>

// The front-end sounds the game raised through CAudioSystem::PlayFrontEndSound, in order; each call still goes on to
// the real operation. Only binaries linked with -Wl,--wrap=_ZN12CAudioSystem17PlayFrontEndSoundEiff (see
// tests/CMakeLists.txt) see the calls; others must not use this.
struct FrontEndSoundLog {
    struct Call {
        int32_t event;
        float db;
        float speed;
    };
    static std::vector<Call>& Calls();
    static void Clear() { Calls().clear(); }
    // The event of the last call; -1 when there was none since the last Clear.
    static int32_t Last() { return Calls().empty() ? -1 : Calls().back().event; }
    // The events of the calls since the last Clear, in order.
    static std::vector<int32_t> Events()
    {
        std::vector<int32_t> out;
        for (const Call& c : Calls())
            out.push_back(c.event);
        return out;
    }
    // How many calls since the last Clear raised the event.
    static int32_t Count(int32_t event)
    {
        int32_t n = 0;
        for (const Call& c : Calls())
            n += c.event == event;
        return n;
    }
};
