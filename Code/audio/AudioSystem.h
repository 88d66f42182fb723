#pragma once
#include <cstdint>

// INTERIM: the audio front end; only the calls of the game flow.
class CAudioSystem {
public:
    // Front-end event 50 and a reset of the front-end sounds.
    static void PrepareGameStart();
    static void Start();
    static void Shutdown();
    // The sound-bank loader idles while its hold word is 2.
    static void SetBankLoaderHold(int32_t hold);
};
