#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Code/audio/SoundBankLoader.h"
#include "testkit/PackWriter.h"
#include "testkit/SoundBankWriter.h"
#include "testkit/TempFolders.h"

// The bank configuration in a data folder: slots, the pack of each bank, pack names and sound information.
struct BankFixture {
    int slots = 4;
    std::vector<uint8_t> packOfBank;
    std::vector<std::string> packs;
    std::vector<std::vector<testkit::SoundInfoRecord>> info;

    void Write(const testkit::TempFolders& folders) const
    {
        folders.WriteData("AUDIO/CONFIG/BANKSLOT.DAT", testkit::BuildBankSlots(slots));
        folders.WriteData("AUDIO/CONFIG/BANKLKUP.DAT", testkit::BuildBankLookup(packOfBank));
        folders.WriteData("AUDIO/CONFIG/PAKFILES.DAT", testkit::BuildBankPackNames(packs));
        folders.WriteData("AUDIO/CONFIG/SOUNDINF.DAT", testkit::BuildSoundInfo(info));
    }
};

// A sound pack indexed by its ".idx" file.
inline void WriteBankPack(const testkit::TempFolders& folders, const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& entries)
{
    const testkit::IndexedPack pack = testkit::BuildIndexedPack(entries);
    folders.WriteData("AUDIO/SFX/" + name + ".dqa", pack.pack);
    folders.WriteData("AUDIO/SFX/" + name + ".dqa.idx", pack.index);
}

// Puts one sound into a slot as an installed single-sound load would.
inline void PlaceSound(CSoundBankLoader* loader, int32_t slot, int32_t sound, CAlBuffer* buffer, uint32_t rate,
                       int32_t loopStart)
{
    BankSlotState& state = loader->slots[slot];
    state.Clear();
    LoadedSound placed;
    placed.buffer = buffer;
    placed.rate = static_cast<int32_t>(rate);
    placed.loopStart = loopStart;
    placed.loopRate = static_cast<uint16_t>(rate);
    state.Append(placed);
    state.bank = 0;
    state.singleSound = static_cast<uint16_t>(sound);
}
