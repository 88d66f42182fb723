#pragma once
#include <cstdint>

class CPedEntity;
class CWorldEntity;

// The single entry point of crimes: a crime by a player ped is filed with the current player's wanted state, at
// once when police witness it, else through the crime queue.
struct CCrimeReporter {
    static constexpr int32_t kGoodCitizenPay = 50;
    static constexpr int32_t kGoodCitizenMessageMs = 5000;

    // Offenders that are not player peds are ignored.
    static void Report(int32_t kind, CWorldEntity* victim, CWorldEntity* offenderEntity);
    // The witness radius of a crime kind.
    static float WitnessRadius(int32_t kind);
    // The reporter keeps no state of its own; start-up resets it as one of its steps.
    static void Reset() {}
};
