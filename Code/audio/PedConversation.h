#pragma once
#include <cstdint>

class CPedEntity;

// The chat between two peds: the peds, their reserved slots, the line script and the exchange count.
struct PedConversation {
    uint8_t active = 0;
    CPedEntity* left = nullptr;
    CPedEntity* right = nullptr;
    int16_t leftSlot = -1;
    int16_t rightSlot = -1;
    // Speech contexts: the two greetings, then the exchanges; 0 past the last.
    uint16_t lines[8] = {};
    uint16_t exchanges = 0;   // 1, 2 or 3
};

// The conversation between a ped and the player: the ped and its reserved slot.
struct PlayerConversation {
    uint8_t active = 0;
    CPedEntity* ped = nullptr;
    int16_t slot = -1;
};

// The chat between two peds and the conversation between a ped and the player: each reserves speech slots ahead,
// which rest in state 4 between the lines for as long as it runs.
class CPedConversation {
public:
    static constexpr int32_t kLines = 8;

    // Reserves the first two free speech slots and writes the line script; false (nothing reserved) unless both
    // voices can chat.
    static bool StartPedConversation(CPedEntity* left, CPedEntity* right);
    static void EndPedConversation();
    static bool StartPlayerConversation(CPedEntity* ped);
    static void EndPlayerConversation();
    static bool IsRunning() { return ms_ped.active != 0; }
    static bool IsAnyRunning() { return ms_ped.active || ms_player.active; }

    inline static PedConversation ms_ped;
    inline static PlayerConversation ms_player;

private:
    static void WriteLineScript();
};
