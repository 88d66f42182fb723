#pragma once
#include <cstdint>

class CPedEntity;

// The single spoken conversation between two street peds: four line pairs (speech id of the first ped, speech id of
// the second) and the index of the last line that is said.
class CPedConversation {
public:
    static constexpr int32_t kLinePairs = 4;

    struct LinePairSet {
        int16_t lines[kLinePairs][2];
        int32_t lastLine;   // 1..3
    };

    // INTERIM: the voices, line choice and distance test of the conversation are not built; a start is refused
    // while one runs, for a missing ped or the same ped twice, and otherwise runs with the line pairs kept in
    // `ms_lines` (which the audio side fills when it lands).
    static bool Start(CPedEntity* first, CPedEntity* second)
    {
        if (ms_running || ms_playerActive || !first || !second || first == second)
            return false;
        ms_running = true;
        ms_first = first;
        ms_second = second;
        return true;
    }
    // INTERIM: ends the running conversation; there are no voices to free yet.
    static void End()
    {
        ms_running = false;
        ms_first = nullptr;
        ms_second = nullptr;
    }
    static const LinePairSet& LinePairs() { return ms_lines; }
    static bool IsRunning() { return ms_running; }

    inline static bool ms_running = false;
    inline static CPedEntity* ms_first = nullptr;
    inline static CPedEntity* ms_second = nullptr;
    inline static LinePairSet ms_lines = {{{161, 162}, {163, 164}, {165, 166}, {167, 168}}, 3};

    // INTERIM: the conversation between a ped and the player, which holds no speech slot yet; a start is refused
    // for a missing ped, while either voice is muted, while the ped speaks or while any conversation runs.
    static bool StartPlayerConversation(CPedEntity* ped);
    static void EndPlayerConversation() { ms_playerActive = false; }
    inline static bool ms_playerActive = false;
};
