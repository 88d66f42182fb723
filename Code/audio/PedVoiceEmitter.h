#pragma once
#include <cstdint>

class CPedEntity;

// The emitter of a ped's speech, and the voice types and voices by name.
class CPedVoiceEmitter {
public:
    // "PED_TYPE_GEN" 0, "PED_TYPE_EMG" 1, "PED_TYPE_PLAYER" 2, "PED_TYPE_GANG" 3, "PED_TYPE_GFD" 4,
    // "PED_TYPE_SPC" 5; -1 for any other name.
    static int16_t VoiceTypeFromName(const char* name);
    // The index of a voice in its type's list; -1 when the list has no such name.
    static int16_t VoiceIndexFromName(const char* name, int16_t voiceType);

    // INTERIM: the emitter's owner and flags, voice type and voice id; no sound is made yet: a context line is only
    // recorded (the last context, its delay and volume, and a count) and answers slot 0.
    CPedEntity* owner = nullptr;
    uint8_t initialised = 0;
    uint8_t speaking = 0;
    uint8_t speechMuted = 0;
    uint8_t ambientMuted = 0;
    int16_t voiceType = -1;
    int16_t voiceId = -1;
    int32_t lastContext = -1;
    int32_t lastDelay = 0;
    float lastVolume = 0.0f;
    int32_t linesQueued = 0;
    int32_t scriptedLines = 0;
    int32_t stops = 0;
    uint8_t hasLine169 = 0;

    void Init(CPedEntity* ped)
    {
        owner = ped;
        initialised = 1;
    }
    // INTERIM: releases the emitter's sounds; none are playing.
    void Shutdown()
    {
        owner = nullptr;
        initialised = 0;
    }
    // INTERIM: a context line (event 52) is recorded; an uninitialised emitter refuses it.
    int32_t OnPedEvent(int32_t event, int16_t context, int32_t delayMs, int32_t forced, int32_t a, int32_t b, int32_t c,
                       float volume)
    {
        (void)event, (void)forced, (void)a, (void)b, (void)c;
        if (!initialised)
            return -1;
        lastContext = static_cast<uint16_t>(context);
        lastDelay = delayMs;
        lastVolume = volume;
        ++linesQueued;
        return 0;
    }
    // INTERIM: a scripted line (event 53) is counted unless refused: uninitialised, muted without force, or speaking.
    int32_t OnScriptedSpeech(int32_t event, int32_t a, int32_t force, int32_t c, int32_t d)
    {
        (void)event, (void)a, (void)c, (void)d;
        if (!initialised || (speechMuted && !force) || speaking)
            return -1;
        ++scriptedLines;
        return 0;
    }
    // INTERIM: cuts the line being played.
    void StopSpeech()
    {
        speaking = 0;
        ++stops;
    }
    // INTERIM: overrides the player's speech mood and three more settings for a while; kept as asked.
    int32_t forcedMood = 0;
    int32_t forcedMoodMs = 0;
    void ForcePlayerMood(int32_t mood, int32_t durationMs, int32_t a, int32_t b, int32_t c)
    {
        (void)a, (void)b, (void)c;
        forcedMood = mood;
        forcedMoodMs = durationMs;
    }
    // INTERIM: the voice flag the jacking lines read, kept as set.
    uint8_t voiceFlag = 0;
    // INTERIM: the voice's table for context 169, as set.
    bool HasLineForContext169() const { return hasLine169 != 0; }
    // INTERIM: the remark kinds 0..7 the voice has lines for (bit n for contexts 48 + n), kept as set: no voice data
    // is read yet. Kinds 8 and 9 always answer yes; an inactive voice and voice type 4 answer no.
    uint8_t responseKinds = 0xFF;
    bool CanSayResponse(int32_t kind) const
    {
        if (!initialised || voiceType == 4 || kind < 0 || kind > 9)
            return false;
        return kind >= 8 || ((responseKinds >> kind) & 1) != 0;
    }
};
