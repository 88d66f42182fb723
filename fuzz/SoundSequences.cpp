// The library's sound files: the input is split into a sequence file and a CAF sound named by it; the sequence
// file is loaded, the sound read, and a request made for each sequence read.
#include <cstdint>

#include "OS/OsAudioPlayer.h"
#include "appsengine/appsengine/audio/ZVAudio.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 2);
    fuzz::WriteDataFile("seq.xml", parts[0].data(), parts[0].size());
    fuzz::WriteDataFile("a.caf", parts[1].data(), parts[1].size());
    OsCafSound sound;
    OsReadCaf(parts[1].data(), parts[1].size(), sound);
    ZVAudio::loadAudioSequence("seq");
    for (const char* name : {"A", "B", ""}) {
        ZVAudio::playAudioSequence(name);
        if (ZVAudio* player = AudioManager::instance().getFreeInstance())
            player->playSoundInSeqence(name, "a");
    }
    ZVAudio::resetForTests();
    return 0;
}
