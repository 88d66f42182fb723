#pragma once
#include <cstdint>

#include "Code/audio/SoundList.h"

class CPedEntity;
class CWorldEntity;

// One of the six speech slots; slot k loads its line into bank slot 20 + k.
struct SpeechSlot {
    enum : uint16_t { kFree = 0, kRequested = 1, kLoaded = 2, kReserved = 4, kPlaying = 5 };
    uint16_t state = kFree;
    class CPedVoiceEmitter* emitter = nullptr;
    CSoundInstance* sound = nullptr;
    int16_t soundIndex = -1;
    int16_t bank = -1;
    uint32_t startTime = 0xffffffffu;
    int16_t context = -1;
    int16_t voiceType = -1;
    uint8_t loud = 0;
    uint8_t conversationReserved = 0;
    uint8_t playerConversationReserved = 0;

    void Clear();
};

// The override of the player's mood: its end time, base mood and three flags (0xffff: not overridden).
struct PlayerMoodOverride {
    uint32_t endTime = 0;
    int16_t baseMood = -1;
    uint16_t gang = 0xffff;
    uint16_t fat = 0xffff;
    uint16_t stats = 0xffff;
};

// A ped's voice: speaks context lines and script lines through the shared speech slots.
class CPedVoiceEmitter : public CSoundEmitter {
public:
    static constexpr int32_t kSlots = 6;
    static constexpr int32_t kPedSlots = 5;
    static constexpr int32_t kPlayerSlot = 5;
    static constexpr int32_t kFirstBankSlot = 20;
    static constexpr int32_t kContexts = 360;
    static constexpr int32_t kHistory = 150;
    static constexpr int32_t kEventContext = 52;
    static constexpr int32_t kEventScript = 53;

    CPedVoiceEmitter() { CSoundList::Get(); }
    ~CPedVoiceEmitter() override;

    // "PED_TYPE_GEN" 0, "PED_TYPE_EMG" 1, "PED_TYPE_PLAYER" 2, "PED_TYPE_GANG" 3, "PED_TYPE_GFD" 4,
    // "PED_TYPE_SPC" 5; -1 for any other name.
    static int16_t VoiceTypeFromName(const char* name);
    // The index of a voice in its type's list (types 0..4); -1 when the list has no such name.
    static int16_t VoiceIndexFromName(const char* name, int16_t voiceType);

    // Binds the voice of the ped's model (ped constructors).
    void Setup(CPedEntity* speaker);
    // A context line (event 52): the chosen line's offset in its range, -1 when nothing will be said.
    int16_t Speak(int32_t event, int16_t context, int32_t delayMs, bool force, bool loudLine, bool listenerRelative,
                  float probability);
    void StopSpeech();
    bool IsSpeaking() const { return active && speaking; }
    void Mute(bool cut);
    void Unmute();
    void MuteAll(bool cut);
    void UnmuteAll();
    // Sets one of the two mute flags of an active emitter, cutting the line that plays when asked.
    void SetMuteFlag(uint8_t& flag, bool cut);
    bool HasChatLines() const;
    // The player's voice mood is forced for a while (base 1, 5, 7 or 9; the flags 0xffff leave theirs computed).
    static void ForcePlayerMood(int16_t baseMood, int32_t durationMs, uint16_t gang, uint16_t fat, uint16_t stats);

    void UpdateSound(CSoundInstance* instance, int16_t playPosition) override;
    // A line given by a script audio id (event 53).
    virtual void SayScriptLine(int32_t event, int32_t audioId, bool force, bool loudLine, bool listenerRelative);
    // The ped goes away (ped destructor).
    virtual void Detach();
    // Starts the loaded line (the slot service).
    virtual void Play();
    virtual int16_t GetVoiceIndex() const { return voiceIndex; }
    virtual bool CanSayResponse(int32_t kind) const;
    virtual int16_t GetVoiceType() const { return active ? voiceType : static_cast<int16_t>(-1); }
    virtual bool IsFemale() const { return active && female; }

    // Voice types 2 and 4, or contexts 13, 15, 48..64, 125..127, 161..171.
    bool IsPriorityContext(int32_t context) const;
    // A speech slot for the context, -1 none.
    int16_t AllocateSpeechSlot(int32_t context);
    // Picks the line (soundIndex, bank): its offset in the range, -1 none.
    int16_t ChooseLine(int32_t context);
    static float SpeechContextVolumeOffset(int32_t context);

    // Every frame: loaded lines start at their time; LoudSpeechPlaying follows the playing slots.
    static void UpdateSpeechSlots();
    static void ResetSpeechTimers();
    static void DisableSpeech() { SpeechDisabled = 1; }
    static void EnableSpeech() { SpeechDisabled = 0; }
    // Every slot free, the line history and the timers cleared, speech enabled (audio start-up and tests).
    static void ResetSpeechState();

    // The fields, packed for the ped's pool slot.
    CPedEntity* ped = nullptr;
    CSoundInstance* sound = nullptr;   // the playing line
    float volume = -100.0f;            // dB of the current line
    uint32_t contextTimers[19] = {};   // this ped's repeat times of contexts 340..358
    int16_t voiceType = -1;            // 0 general, 1 emergency, 2 player, 3 gang, 4 girlfriend; 5 before Setup
    int16_t voiceIndex = -1;
    uint16_t female = 0;
    int16_t soundIndex = -1;
    int16_t bank = -1;
    int16_t speechSlot = -1;
    int16_t context = -1;              // -1 for script lines
    uint8_t active = 0;
    uint8_t speaking = 0;
    uint8_t muted = 0;
    uint8_t mutedAll = 0;
    uint8_t play2D = 0;
    uint8_t loud = 0;

    struct LineKey {
        uint16_t sound;
        uint16_t bank;
    };

    inline static SpeechSlot speechSlots[kSlots] = {};
    inline static uint32_t SpeechContextTimers[kContexts] = {};
    inline static LineKey SpeechLineHistory[kHistory] = {};
    inline static int16_t NextSpeechSlot = 0;
    inline static uint8_t SpeechDisabled = 0;
    inline static uint8_t PlayerSpeaking = 0;
    inline static uint8_t LoudSpeechPlaying = 0;
    inline static PlayerMoodOverride moodOverride;

protected:
    // The repeat time of a context (own timer for 340..358), 0 for none.
    uint32_t RepeatTime(int32_t context) const;
    void SetRepeatTime(int32_t context, uint32_t until);
    // Steps 13..15 of a request: volume, 2-D rule, the player's boost, the slot filled.
    void FillRequest(int16_t slot, int32_t delayMs, float tableVolume, bool vehicleRule);
    // The ped's face talks (true) or stops.
    void Face(bool talk) const;
    bool IsPlayerVoice() const { return voiceType == 2; }
    void ReleaseSlot(int16_t slot) const;
};

// The announcer voice: lines about an entity, through the shared speech slots.
class CGlobalVoiceEmitter : public CPedVoiceEmitter {
public:
    ~CGlobalVoiceEmitter() override;
    void Setup();
    int16_t Say(int32_t event, int16_t context, CWorldEntity* entity, int32_t delayMs, bool force, bool loudLine,
                bool listenerRelative, float probability);
    void UpdateSound(CSoundInstance* instance, int16_t playPosition) override;
    void SayScriptLine(int32_t, int32_t, bool, bool, bool) override {}
    void Detach() override { Reset(); }
    void Reset();
    void Play() override;
    int16_t GetVoiceIndex() const override { return -1; }
    bool CanSayResponse(int32_t) const override { return false; }
    int16_t GetVoiceType() const override { return -1; }
    bool IsFemale() const override { return false; }

    CWorldEntity* trackedEntity = nullptr;   // tracked
};
