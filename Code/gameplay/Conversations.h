#pragma once
#include <cstdint>

class CPedEntity;

// One question of a yes/no dialogue tree; free while its name is empty.
struct CConversationNode {
    char name[8];       // text key of the question (at most 6 characters, upper case); answer keys add "Y" or "N"
    int16_t yesNext;    // pool index, -1 none
    int16_t noNext;
    int32_t pedLine;    // > 0 speech context, < 0 minus a mission sound id, 0 nothing
    int32_t yesLine;    // what the player says with a yes answer
    int32_t noLine;
};

// A dialogue with one ped; free while its ped is null.
struct CConversation {
    enum : int32_t {
        STATE_IDLE = 0,
        STATE_ANSWERED = 1,     // the next question is pending
        STATE_ASKED = 2,
        STATE_UNANSWERED = 3,
    };
    int32_t startNode;
    int32_t currentNode;
    CPedEntity* ped;        // tracked
    int32_t stepTime;       // game ms of the last question or answer
    int32_t seenTime;       // game ms of the last update in which the conversation could run
    int32_t state;
    uint8_t enabled;
    uint8_t silent;         // no texts are shown; lines are still spoken
};

// A node described by the script before its conversation is built.
struct CPendingConversationNode {
    char name[8];
    char yesName[8];
    char noName[8];
    int32_t poolIndex;
    int16_t yesIndex;       // among the pending nodes, -1 none
    int16_t noIndex;
    int32_t pedLine;
    int32_t yesLine;
    int32_t noLine;
};

// The script's yes/no dialogue trees attached to peds: when the player stands still close to the ped and the two
// face each other, the ped's question is shown and spoken and the player answers with the conversation controls.
class CConversations {
public:
    static constexpr int32_t kSlots = 14;
    static constexpr int32_t kNodes = 50;
    static constexpr int32_t kPendingNodes = 12;
    static constexpr float kRange = 4.0f;
    static constexpr int32_t kAnswerDelayMs = 400;
    static constexpr int32_t kStepMs = 4000;
    static constexpr int32_t kResumeMs = 10000;

    // Mission-audio state of a conversation line: none, loading into slot 0, playing.
    enum : int32_t { AUDIO_NONE = 0, AUDIO_LOADING = 1, AUDIO_PLAYING = 2 };

    inline static CConversation slots[kSlots] = {};
    inline static CConversationNode nodes[kNodes] = {};
    inline static CPedEntity* pendingPed = nullptr;     // tracked
    inline static uint8_t building = 0;
    inline static int32_t pendingCount = 0;
    inline static CPendingConversationNode pending[kPendingNodes] = {};
    inline static int32_t missionAudioState = AUDIO_NONE;

    static void Init();
    static void Update();
    // The last call of every game update, also while paused.
    static void LateUpdate() {}

    static void StartSettingUp(CPedEntity* ped);
    // A node beyond the twelfth refuses the whole set-up.
    static void AddNode(const char* name, const char* yesName, const char* noName, int32_t pedLine, int32_t yesLine,
                        int32_t noLine);
    // Refuses the set-up (nothing is built, the pending list is emptied) without a ped, without pending nodes, with
    // every slot taken or with too few free nodes.
    static void FinishSettingUp(bool silent);

    // Upper-cases the name in place.
    static bool IsAtNode(char* name, const CPedEntity* ped);
    static bool CanConverseWithPed(const CPedEntity* ped, bool strict);
    static void SetEnabled(const CPedEntity* ped, bool enabled);
    static void RemoveForPed(const CPedEntity* ped);

    static bool CanConverse(const CConversation& conversation, bool strict);
    static bool CanTalk(const CPedEntity* ped, bool strict);
    // Clears every node reachable from the index once, however the branches join or loop.
    static void FreeNodeTree(int32_t index);

private:
    static void EndSettingUp();
    static CConversation* FindForPed(const CPedEntity* ped);
    static void UpdateConversation(CConversation& c);
    static void Ask(CConversation& c);
    static void Say(CPedEntity* speaker, int32_t line);
};
