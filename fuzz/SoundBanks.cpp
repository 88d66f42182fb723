// The sound-bank configuration and a sound pack: slots, bank lookup, pack names, sound information, the pack's
// index file and its data, loaded as the device loads them; two requests decoded on the loader thread, installed
// and asked about. One loader and its thread serve the whole process; each input's loading is undone after it.
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "Code/Core/GameFlow.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/SoundBankLoader.h"
#include "OS/OsUserMusic.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OsMp3DecoderInit();
    const std::vector<std::vector<uint8_t>> parts = fuzz::SplitInput(data, size, 6);
    const char* const names[] = {"AUDIO/CONFIG/BANKSLOT.DAT", "AUDIO/CONFIG/BANKLKUP.DAT",
                                 "AUDIO/CONFIG/PAKFILES.DAT", "AUDIO/CONFIG/SOUNDINF.DAT",
                                 "AUDIO/SFX/F.dqa.idx",       "AUDIO/SFX/F.dqa"};
    for (size_t i = 0; i < 6; ++i)
        fuzz::WriteDataFile(names[i], parts[i].data(), parts[i].size());

    CGameFlow::bankLoaderGate = 0;
    static CSoundBankLoader* loader = new CSoundBankLoader;
    if (loader->LoadConfig()) {
        loader->RequestBank(0, 0);
        loader->RequestSound(1, 1, 1);
        for (int wait = 0; wait < 20000 && CSoundBankLoader::PendingCount() > 0; ++wait) {
            loader->Update();
            if (CSoundBankLoader::PendingCount() > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        loader->Update();
        int16_t slots[300] = {}, sounds[300] = {}, lengths[300], loops[300];
        for (int16_t i = 0; i < 300; ++i) {
            slots[i] = static_cast<int16_t>(i % 2);
            sounds[i] = static_cast<int16_t>(i / 2);
        }
        loader->ComputeEntryTimes(slots, sounds, lengths, loops);
        uint32_t rate = 0;
        for (int32_t s = 0; s < 4; ++s) {
            loader->GetSound(s, 0, &rate);
            loader->GetLoopStart(s, 0);
            loader->GetAttenuation(s, 1);
        }
    }
    // A request still being decoded is stopped only by ending the thread.
    if (CSoundBankLoader::PendingCount() > 0) {
        delete loader;
        loader = new CSoundBankLoader;
    } else {
        loader->Unload();
    }
    CAlObject::ServiceFrame();
    return 0;
}
