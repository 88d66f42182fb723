#pragma once
#include <cstdint>

#include "Code/Core/Vec3.h"
#include "Code/audio/SoundList.h"

// A word of a report: a sound bank and a sound number inside it; -1 in either half means no word.
struct CPoliceRadioPart {
    int16_t bank;
    int16_t sound;
};

// The police radio a player's wanted state carries: a crime that raised the wanted level is reported in two phrases
// of recorded words (opening, crime, part of the zone, zone; then the suspect), each phrase framed by front-end
// events 49 and 47 and closed by 49 and 48. The words load one at a time into bank slots 33..37. All report state is
// class-wide: one report runs at a time for both players.
class CPoliceRadioEmitter : public CSoundEmitter {
public:
    static constexpr int32_t kParts = 5;
    static constexpr int32_t kFirstSlot = 33;
    static constexpr int32_t kCrimeEvent = 164;

    // 0 idle, 2 loading, 4 loaded and waiting for the start time, 5 framing sounds started, 7 words playing.
    inline static int16_t reportState = 0;
    inline static CPoliceRadioEmitter* reportingEmitter = nullptr;
    inline static CPoliceRadioPart firstPhrase[kParts] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    inline static CPoliceRadioPart secondPhrase[kParts] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
    inline static CPoliceRadioPart* currentPhrase = nullptr;
    // Per part of the current phrase: 0 to be loaded, 1 no word, 2 requested, 3 loaded, 5 started.
    inline static uint16_t partStates[kParts] = {1, 1, 1, 1, 1};
    inline static uint16_t inSecondPhrase = 0;
    inline static uint8_t endRequested = 0;
    inline static uint32_t startTime = 0;      // game ms
    inline static uint32_t loadDeadline = 0;   // game ms
    inline static uint32_t cooldownUntil = 0;  // game ms
    inline static float volumeOffset = 0.0f;   // dB
    inline static CSoundInstance* currentSound = nullptr;

    CPoliceRadioEmitter() = default;
    // Ends the report when this emitter's runs.
    ~CPoliceRadioEmitter() override;

    // Event 164 with a crime kind of 2..22 at the crime's position; dropped while a report runs, during the
    // cool-down, with cinema borders on, or in a zone the report table does not name.
    void ReportCrime(int32_t event, int32_t kind, const CVec3& position);
    void UpdateSound(CSoundInstance* sound, int16_t playPosition) override;

    // Once a frame, after the sound list's update.
    static void Service();
    // Asks the report to end; immediately: cuts the playing word and ends it now.
    static void Stop(bool immediately);
    // Ends any report and starts the cool-down.
    static void Reset();
    // One loading step of the current phrase's words.
    static void LoadParts();
    // Starts the next loaded word, or closes the phrase.
    static void PlayNextPart(CPoliceRadioEmitter* emitter);

private:
    // Event 48, the cool-down, and every field back to idle.
    static void EndReport();
    static void StopCurrentSound();
};
