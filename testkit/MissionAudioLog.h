#pragma once
#include <cstdint>
#include <vector>

#include "testkit/DevicelessBanks.h"

class CSoundInstance;

// The mission lines the game plays through the audio system's script emitter. While one lives, a bank loader
// without a device (unless the audio device already has a loader) holds the lines placed by hand; the script
// emitter's entries of the shared sound list are read back. The emitter is reset when the log is made and when it
// goes. Only where no device plays the list.
class MissionAudioLog {
public:
    MissionAudioLog();
    ~MissionAudioLog();
    MissionAudioLog(const MissionAudioLog&) = delete;
    MissionAudioLog& operator=(const MissionAudioLog&) = delete;

    // Puts the bank or sound of a script audio id into a mission-audio slot's bank slot, as loaded.
    static void PlaceLine(int32_t slot, int32_t audioId);
    // The script emitter's live entries, in list order.
    std::vector<const CSoundInstance*> Sounds() const;
    // Ends them, as a device that played them through would.
    void EndAll();

private:
    DevicelessBanks m_banks;
};
