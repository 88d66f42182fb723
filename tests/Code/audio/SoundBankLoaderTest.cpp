/*
 * Drives the sound bank loader against bank packs written into temporary folders and an audio
 * device that renders to a loopback. The fixture writes the configuration and two packs, starts
 * the device, and takes the loader from it. Tests then queue requests and call Update in a polling
 * loop, because a finished load becomes visible in a slot only through Update. The start-up gate
 * is a global the loader watches, so a test sets it before the device starts and the fixture puts
 * it back afterwards. Two plain tests at the top cover reading the configuration and numbering the
 * banks, and need no device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AlLoopback.h"
#include "BankFixtures.h"
#include "Code/Core/GameFlow.h"
#include "Code/audio/AlSource.h"
#include "Code/audio/AudioDevice.h"
#include "Code/audio/Mp3StreamDecoder.h"
#include "Code/audio/SoundBankLoader.h"
#include "Code/audio/SoundChannel.h"
#include "Code/render/GameAlloc.h"
#include "StreamFixtures.h"
#include "testkit/MpegAudioWriter.h"

namespace {

using testkit::BankEntryName;
using testkit::BuildWavEntry;
using testkit::SoundInfoRecord;

// The length counts 16-bit samples, not bytes, so Wav(22050, 100) carries 200 bytes of sound data.
// The size checks below rely on that doubling. A value of 0 makes a silent sound.
std::string Wav(uint32_t rate, size_t samples, int16_t value = 8000)
{
    return AsText(BuildWavEntry(rate, std::vector<int16_t>(samples, value)));
}

TEST(SoundBankConfigTest, FilesAreAcceptedOnlyWithWholeRecords)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> slots;
        size_t lookupBytes;
        size_t packBytes;
        bool soundInfo;
        bool accepted;
        // Signed, so that a row can be read beside the negative count in its file. The field is
        // compared only for accepted rows; in refused rows it is a filler.
        int slotCount;
    };
    // Both records are whole here and only the trailing byte is surplus, so this row shows that
    // the file size must match whole records exactly and is not rounded down.
    std::vector<uint8_t> extraByte = testkit::BuildBankSlots(2);
    extraByte.push_back(0);
    const Case cases[] = {
        {"two slots", testkit::BuildBankSlots(2), 24, 104, true, true, 2},
        {"count only", testkit::BuildBankSlots(0), 24, 104, true, false, 0},
        {"one byte past the records", extraByte, 24, 104, true, false, 0},
        {"count above the records", testkit::BuildBankSlots(2, 5), 24, 104, true, true, 2},
        {"count below the records", testkit::BuildBankSlots(3, 1), 24, 104, true, true, 1},
        {"negative count", testkit::BuildBankSlots(2, -3), 24, 104, true, true, 0},
        {"part of a lookup record", testkit::BuildBankSlots(2), 25, 104, true, false, 0},
        {"part of a pack name", testkit::BuildBankSlots(2), 24, 103, true, false, 0},
        {"no sound information", testkit::BuildBankSlots(2), 24, 104, false, false, 0},
    };
    // Every row gets new folders and a new loader, so no file from an earlier row can stand in for
    // one that is left out. The last row depends on this, since its sound information file is
    // simply not written.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempFolders folders;
        folders.Install();
        folders.WriteData("AUDIO/CONFIG/BANKSLOT.DAT", c.slots);
        folders.WriteData("AUDIO/CONFIG/BANKLKUP.DAT", std::vector<uint8_t>(c.lookupBytes, 0));
        folders.WriteData("AUDIO/CONFIG/PAKFILES.DAT", std::vector<uint8_t>(c.packBytes, 0));
        if (c.soundInfo)
            folders.WriteData("AUDIO/CONFIG/SOUNDINF.DAT", testkit::BuildSoundInfo({{}, {}}));
        CSoundBankLoader loader;
        EXPECT_EQ(loader.LoadConfig(), c.accepted);
        if (c.accepted) {
            // The usable count is the smaller of the count in the file and the records present,
            // and not below zero: a count of 5 over 2 records gives 2, 1 over 3 gives 1, and -3
            // gives 0. A count that disagrees is therefore tolerated, while a file without any
            // record is refused.
            EXPECT_EQ(loader.slotCount, static_cast<uint32_t>(c.slotCount));
            // Both counts follow from the file sizes: 24 bytes make 2 lookup records of 12 bytes,
            // and 104 bytes make 2 pack names of 52 bytes. That is why 25 and 103 bytes are
            // refused above.
            EXPECT_EQ(loader.config.lookupCount, 2);
            EXPECT_EQ(loader.config.packCount, 2);
        }
    }
}

TEST(SoundBankConfigTest, BanksAreNumberedWithinTheirPackRange)
{
    // Numbers start at 1 at the first bank of a range, so the result is the bank minus the start
    // of its range plus one. Bank 143 lies in the range from 7 and gives 143 - 7 + 1 = 137; bank
    // 410 in the range from 365 gives 46. The pairs 6 and 7, and 143 and 144, straddle range
    // borders.
    const std::pair<int, int> cases[] = {{0, 1},   {6, 7},    {7, 1},   {143, 137}, {144, 1},
                                         {146, 3}, {365, 1},  {410, 46}, {429, 1},  {689, 52},
                                         {690, 1}, {700, 11}};
    for (const auto& [bank, number] : cases)
        EXPECT_EQ(CSoundBankLoader::BankNumberInPack(bank), number) << bank;
}

// The device on a loopback device with a bank configuration of 8 slots: banks 0..10 and 690 in pack 0 ("SFXA"),
// bank 7 in pack 1 ("SFXB"), bank 9 in pack 5 (none).
class SoundBankLoaderTest : public ::testing::Test {
protected:
    // Writes only the stream files and fills in the bank description in memory. The bank files are
    // left to Start, so a test can still change m_banks before they are written.
    void SetUp() override
    {
        UseLoopbackAudioDevice();
        m_folders.Install();
        StreamFixture stream;
        stream.packs = {"P"};
        stream.tracks = {{0, 1}};
        stream.Write(m_folders);
        m_banks.slots = 8;
        // 691 entries cover banks 0 to 690, which makes 690 the last bank a request may name. Bank
        // 9 then points at pack 5 although two packs are listed, so requests for it have nowhere
        // to read from.
        m_banks.packOfBank.assign(691, 0);
        m_banks.packOfBank[7] = 1;
        m_banks.packOfBank[9] = 5;
        m_banks.packs = {"SFXA", "SFXB"};
        // Six default records per bank. This is also the sound count a slot reports when a bank's
        // pack file is absent, as the last test expects.
        m_banks.info.assign(691, std::vector<SoundInfoRecord>(6));
    }
    void TearDown() override
    {
        ReleaseLoopbackAudioDevice();
        // The gate is a static that outlives the device, so the value a test left there would
        // otherwise carry over into the next start-up.
        CGameFlow::bankLoaderGate = 1;
    }
    // Writes the configuration and the packs and starts the device with the given start-up gate.
    void Start(const std::vector<std::pair<std::string, std::string>>& packA,
               const std::vector<std::pair<std::string, std::string>>& packB = {}, int32_t gate = 0)
    {
        // The order matters: the files and the gate have to be in place before Initialise, which
        // brings up the loader that reads them. The loader pointer is fetched only after that call
        // has succeeded.
        m_banks.Write(m_folders);
        WriteBankPack(m_folders, "SFXA", packA);
        WriteBankPack(m_folders, "SFXB", packB);
        CGameFlow::bankLoaderGate = gate;
        ASSERT_TRUE(CAudioDevice::Initialise());
        m_loader = CAudioDevice::bankLoader;
    }
    // Installs finished loads once per polled frame until `done` holds; false after a generous hang guard.
    bool UpdateUntil(const std::function<bool()>& done)
    {
        // The steady clock keeps the limit independent of changes to the system time. Update runs
        // before the condition is tested, so a load that finished during the sleep is installed
        // and seen in the same round.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit) {
            m_loader->Update();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    static uint32_t AlSize(uint32_t buffer)
    {
        // If the query fails, OpenAL leaves the variable alone and the -1 turns into the largest
        // unsigned value, which matches none of the expected sizes.
        ALint size = -1;
        alGetBufferi(buffer, AL_SIZE, &size);
        return static_cast<uint32_t>(size);
    }

    testkit::TempFolders m_folders;
    BankFixture m_banks;
    // Borrowed from the device and not owned by the fixture. It is null until Start has succeeded
    // and must not be used after TearDown releases the device.
    CSoundBankLoader* m_loader = nullptr;
};

TEST_F(SoundBankLoaderTest, RequestsMatchingAPendingOneOrOutOfRangeAreDropped)
{
    // Held at the gate, the loader works on nothing: every queued request stays pending.
    Start({}, {}, 2);
    m_loader->RequestBank(10, 3);
    m_loader->RequestBank(10, 3);
    m_loader->RequestBank(10, 5);
    EXPECT_EQ(CSoundBankLoader::PendingCount(), 1u) << "the same pack and bank, whatever the slot";
    // A request for a single sound is matched by bank and sound number, again without the slot:
    // slots 1 and 4 count as one request.
    m_loader->RequestSound(3, 2, 1);
    m_loader->RequestSound(3, 2, 4);
    EXPECT_EQ(CSoundBankLoader::PendingCount(), 2u);
    m_loader->RequestSound(3, 4, 1);
    m_loader->RequestBank(3, 1);
    EXPECT_EQ(CSoundBankLoader::PendingCount(), 4u) << "another sound and the whole bank are new requests";
    m_loader->RequestSound(3, 5, 1);
    EXPECT_EQ(CSoundBankLoader::PendingCount(), 4u) << "the pending whole bank covers every sound";

    // The limits are tried from both sides: 691 is one past the last bank and slot 8 one past the
    // last of 8 slots. Bank 9 is a valid number, but its pack index has no pack behind it.
    m_loader->RequestBank(-1, 0);
    m_loader->RequestBank(691, 0);
    m_loader->RequestBank(0, 8);
    m_loader->RequestBank(0, -1);
    m_loader->RequestBank(9, 0);
    m_loader->RequestSound(0, 400, 0);
    m_loader->RequestSound(0, -1, 0);
    m_loader->RequestSound(9, 0, 0);
    // Requests made through the device while loading is suspended are discarded, not held back:
    // the count is still 4 after resuming. The same bank request then raises it to 5, which shows
    // that the suspension alone had stopped it.
    CAudioDevice::SuspendBankLoading();
    CAudioDevice::RequestBank(1, 0);
    CAudioDevice::RequestSound(1, 0, 0);
    CAudioDevice::ResumeBankLoading();
    EXPECT_EQ(CSoundBankLoader::PendingCount(), 4u);
    CAudioDevice::RequestBank(1, 0);
    EXPECT_EQ(CSoundBankLoader::PendingCount(), 5u);
}

TEST_F(SoundBankLoaderTest, BanksInstallOnUpdateWithEntryNamesOfTheirPackRange)
{
    // The flag given to BankEntryName selects an MPEG name or a WAV name. Number 1 exists in both
    // packs with different sizes, and the name with the extra "x" is a near match with a rate of
    // its own, so a wrong lookup shows up in the rate or size read back.
    Start({{BankEntryName(1, 0, true), AsText(testkit::SilentLayer3Frames(4))},
           {BankEntryName(1, 1, false), Wav(22050, 100)},
           {BankEntryName(1, 3, false), Wav(22050, 100)},
           {BankEntryName(7, 0, false), Wav(11025, 50)},
           {BankEntryName(1, 0, false) + "x", Wav(11025, 50)}},
          {{BankEntryName(1, 0, false), Wav(22050, 300)}, {BankEntryName(1, 1, false), Wav(22050, 300)}});
    m_loader->RequestBank(0, 0);
    m_loader->RequestBank(6, 1);
    m_loader->RequestBank(7, 2);
    m_loader->RequestSound(1, 2, 3);
    m_loader->RequestSound(690, 0, 4);
    // Even a load that has already finished must not show yet, since no Update has run since the
    // requests were queued.
    EXPECT_FALSE(m_loader->IsBankLoaded(0, 0));
    ASSERT_TRUE(UpdateUntil([&] { return CSoundBankLoader::PendingCount() == 0; }));

    // Bank 0 stops at its first missing sound (number 3) although number 4 is there.
    EXPECT_TRUE(m_loader->IsBankLoaded(0, 0));
    EXPECT_EQ(m_loader->slots[0].soundCount, 2u);
    uint32_t rate = 0;
    EXPECT_NE(m_loader->GetSound(0, 0, &rate), nullptr);
    // The rate tells the sources apart: 44100 comes from the MPEG entry and 22050 from the WAV
    // entry, while the entry with the longer name would have given 11025.
    EXPECT_EQ(rate, 44100u);
    EXPECT_NE(m_loader->GetSound(1, 0, &rate), nullptr);
    EXPECT_EQ(rate, 22050u);
    EXPECT_TRUE(m_loader->IsSoundLoaded(0, 1, 0));
    EXPECT_FALSE(m_loader->IsSoundLoaded(0, 2, 0));
    // The sound number 0xffff stands for the whole bank, so this asks the same as IsBankLoaded.
    // The check on slot 4 below is false for that reason, as the slot holds a single sound.
    EXPECT_TRUE(m_loader->IsSoundOrBankLoaded(0, 0xffff, 0));

    // Bank 6 is number 7 of the first pack; bank 7 is number 1 of its own pack.
    EXPECT_TRUE(m_loader->IsBankLoaded(6, 1));
    EXPECT_EQ(m_loader->slots[1].soundCount, 1u);
    // The 50 samples of number 7 make 100 bytes. For bank 7 below, 300 samples make 600 bytes,
    // which proves that its sounds were read from the second pack.
    EXPECT_EQ(m_loader->GetSound(0, 1, &rate)->sizeBytes, 100u);
    EXPECT_TRUE(m_loader->IsBankLoaded(7, 2));
    EXPECT_EQ(m_loader->slots[2].soundCount, 2u);
    EXPECT_EQ(m_loader->GetSound(1, 2, &rate)->sizeBytes, 600u);

    // A missing single sound installs an entry without buffer; bank 690 is number 1 of the last range (the same
    // entry as bank 0's first sound).
    EXPECT_TRUE(m_loader->IsSoundLoaded(1, 2, 3));
    EXPECT_FALSE(m_loader->IsBankLoaded(1, 3));
    EXPECT_EQ(m_loader->GetSound(2, 3, &rate), nullptr);
    EXPECT_TRUE(m_loader->IsSoundLoaded(690, 0, 4));
    EXPECT_FALSE(m_loader->IsSoundOrBankLoaded(690, 0xffff, 4));
    EXPECT_EQ(m_loader->GetSound(0, 4, &rate)->sizeBytes, m_loader->GetSound(0, 0, &rate)->sizeBytes);
    EXPECT_EQ(m_loader->GetSound(1, 4, &rate), nullptr);
    // A slot that holds one sound answers for that number only, never with it for another.
    const std::vector<int16_t> pcm(100, 5);
    PlaceSound(m_loader, 3, 5, new CAlBuffer(pcm.data(), 200, 22050, 1), 22050, -1);
    EXPECT_NE(m_loader->GetSound(5, 3, &rate), nullptr);
    EXPECT_EQ(m_loader->GetSound(0, 3, &rate), nullptr);

    // Loaded contents are not asked for again; the slot record keeps the installed bank's number.
    m_loader->RequestBank(0, 0);
    // Each of these asks for something its slot already holds: the whole bank, one sound out of
    // that loaded bank, and the single sound. All three are dropped, so nothing becomes pending.
    m_loader->RequestSound(0, 1, 0);
    m_loader->RequestSound(690, 0, 4);
    EXPECT_EQ(CSoundBankLoader::PendingCount(), 0u);
    // The records follow a 2-byte count, and the bank number sits in bytes 16 and 17 of a record,
    // low byte first. For bank 690 these bytes are 178 and 2, as 178 + 2 * 256 = 690.
    const uint8_t* header = m_loader->config.slotRecords + 2 + 4 * CSoundBankLoader::kSlotRecordBytes;
    EXPECT_EQ(header[16] | header[17] << 8, 690);
}

TEST_F(SoundBankLoaderTest, ABankWithoutItsPackKeepsTheSoundCountOfItsInformationUpToTheSlotLimit)
{
    // "GONE" becomes pack 2, so the index is valid and the requests are accepted, but Start writes
    // no file of that name. This differs from the fixture's bank 9, whose index has no name and
    // whose requests are dropped.
    m_banks.packs.push_back("GONE");
    m_banks.packOfBank[3] = 2;
    m_banks.packOfBank[4] = 2;
    m_banks.info[3].assign(3, SoundInfoRecord{});
    m_banks.info[4].assign(5000, SoundInfoRecord{});
    Start({});
    m_loader->RequestBank(3, 0);
    m_loader->RequestBank(4, 1);
    ASSERT_TRUE(UpdateUntil([&] { return CSoundBankLoader::PendingCount() == 0; }));
    EXPECT_TRUE(m_loader->IsBankLoaded(3, 0));
    EXPECT_EQ(m_loader->slots[0].soundCount, 3u);
    EXPECT_TRUE(m_loader->IsBankLoaded(4, 1));
    // The 5000 records exceed what a slot can hold, so the count is cut to the limit. Without the
    // cut, code walking the slot by its count would run past the slot's sounds.
    EXPECT_EQ(m_loader->slots[1].soundCount, static_cast<uint32_t>(CSoundBankLoader::kMaxSoundsPerBank));
    uint32_t rate = 0;
    EXPECT_EQ(m_loader->GetSound(0, 1, &rate), nullptr);
}

TEST_F(SoundBankLoaderTest, StartUpCompletesOneRequestThenWaitsForTheFrontEnd)
{
    Start({{BankEntryName(1, 0, false), Wav(22050, 100)}, {BankEntryName(2, 0, false), Wav(22050, 100)},
           {BankEntryName(3, 0, false), Wav(22050, 100)}},
          {}, 1);
    m_loader->RequestBank(0, 0);
    m_loader->RequestBank(1, 1);
    // The gate closes just after the first request is handed over.
    ASSERT_TRUE(UpdateUntil([&] { return m_loader->IsBankLoaded(0, 0) && CGameFlow::bankLoaderGate.load() == 2; }));
    // A replacing request leaves the slot's contents usable while the loader waits.
    m_loader->RequestBank(2, 0);
    // That something does not load can only be watched for a limited time: 30 frames of at least 2
    // ms give the loader some 60 ms in which a wrongly started request would show up.
    for (int frame = 0; frame < 30; ++frame) {
        m_loader->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(m_loader->IsBankLoaded(1, 1));
    EXPECT_TRUE(m_loader->IsBankLoaded(0, 0));
    uint32_t rate = 0;
    EXPECT_NE(m_loader->GetSound(0, 0, &rate), nullptr);

    // Opening the gate releases both waiting requests. Bank 1 was queued before bank 2 and is
    // expected to be in place once bank 2 is, so requests have to complete in the order they were
    // made.
    CGameFlow::bankLoaderGate = 0;
    ASSERT_TRUE(UpdateUntil([&] { return m_loader->IsBankLoaded(2, 0); }));
    EXPECT_TRUE(m_loader->IsBankLoaded(1, 1));
    EXPECT_FALSE(m_loader->IsBankLoaded(0, 0));
    // Only the start-up value 1 moves on to 2 after a request; an open gate of 0 stays open.
    EXPECT_EQ(CGameFlow::bankLoaderGate.load(), 0);
}

TEST_F(SoundBankLoaderTest, MpegSoundsAreTrimmedOfSilenceByTheirLoopAndLength)
{
    const std::vector<uint8_t> shortSilence = testkit::SilentLayer3Frames(20);   // 522 ms
    const std::vector<uint8_t> longSilence = testkit::SilentLayer3Frames(60);    // 1567 ms
    // Gives the size of the sound as decoded, before any trimming, for comparison with what the
    // loader keeps. The decoded block belongs to the caller and goes back through GameFree.
    auto decodedBytes = [](const std::vector<uint8_t>& mp3) {
        uint32_t bytes = 0;
        int32_t channels = 0, rate = 0, ms = 0;
        void* pcm = Mp3DecodeToMemory(mp3.data(), static_cast<uint32_t>(mp3.size()), &bytes, &channels, &rate, &ms);
        GameFree(pcm);
        return bytes;
    };
    // The first field of a record is the loop start, where -1 means no loop. Sounds 1 and 2 share
    // the same data and differ only in this field, so the loop alone decides whether the long
    // silence is trimmed.
    m_banks.info[0] = {{-1, 0, 0}, {-1, 0, 0}, {0, 44100, 0}, {-1, 0, 0}};
    Start({{BankEntryName(1, 0, true), AsText(shortSilence)},
           {BankEntryName(1, 1, true), AsText(longSilence)},
           {BankEntryName(1, 2, true), AsText(longSilence)},
           {BankEntryName(1, 3, false), Wav(22050, 30000, 0)}});
    m_loader->RequestBank(0, 0);
    ASSERT_TRUE(UpdateUntil([&] { return m_loader->IsBankLoaded(0, 0); }));
    ASSERT_EQ(m_loader->slots[0].soundCount, 4u);
    const LoadedSound* s = m_loader->slots[0].sounds;
    // Silence is cut down to the last 1024 bytes the trim keeps.
    EXPECT_EQ(s[0].buffer->sizeBytes, 1024u);
    // With 16-bit mono sound, milliseconds are bytes * 500 / rate, since two bytes make a sample.
    // 1024 bytes at 44100 Hz give 11 ms after rounding down.
    EXPECT_EQ(s[0].lengthMs, 1024 * 500 / 44100);
    EXPECT_EQ(s[1].buffer->sizeBytes, decodedBytes(longSilence)) << "a long sound that does not loop";
    EXPECT_GT(s[1].lengthMs, 999);
    EXPECT_EQ(s[2].buffer->sizeBytes, 1024u) << "a looping sound, however long";
    EXPECT_EQ(s[3].buffer->sizeBytes, 60000u) << "a WAV sound";
    EXPECT_EQ(s[3].lengthMs, 60000 * 500 / 22050);
}

TEST_F(SoundBankLoaderTest, LoopingSoundsGetAnIntroUpToTheirLoopStart)
{
    const std::vector<uint8_t> tone = testkit::ToneLayer1Frames(240);   // 92160 samples at 44100 Hz
    // A record holds the loop start in samples, the rate those samples are counted at, and the
    // attenuation in hundredths of a dB. The start has to be converted to the sound's own rate:
    // 22050 at 22050 Hz is one second, which is sample 44100 of the tone.
    m_banks.info[0] = {{22050, 22050, -250}, {11025, 11025, 0}, {-1, 0, 600}, {0, 22050, 0}, {900, 0, 0}};
    // The next bank's record has conspicuous values, a loop start of 5 and 9 dB, so reading past
    // the five records of bank 0 would be noticed in the sixth sound.
    m_banks.info[1] = {{5, 22050, 900}};
    Start({{BankEntryName(1, 0, true), AsText(tone)},
           {BankEntryName(1, 1, false), Wav(22050, 30000)},
           {BankEntryName(1, 2, false), Wav(22050, 300)},
           {BankEntryName(1, 3, false), Wav(22050, 300)},
           {BankEntryName(1, 4, false), Wav(22050, 300)},
           {BankEntryName(1, 5, false), Wav(22050, 300)}});
    m_loader->RequestBank(0, 0);
    ASSERT_TRUE(UpdateUntil([&] { return m_loader->IsBankLoaded(0, 0); }));
    ASSERT_EQ(m_loader->slots[0].soundCount, 6u);
    const LoadedSound* s = m_loader->slots[0].sounds;
    // One second at 44100 Hz is 44100 samples or 88200 bytes. For the WAV sound, 11025 at 11025 Hz
    // is again one second, hence 44100 bytes at 22050 Hz, with the remaining 15900 bytes in the
    // loop buffer.
    EXPECT_EQ(AlSize(s[0].buffer->introBuffer), 88200u);
    EXPECT_NE(s[0].buffer->loopBuffer, 0u);
    EXPECT_EQ(AlSize(s[1].buffer->introBuffer), 44100u);
    EXPECT_EQ(AlSize(s[1].buffer->loopBuffer), 60000u - 44100u);
    EXPECT_EQ(s[2].buffer->introBuffer, 0u) << "no loop: one buffer";

    // The sixth sound lies beyond its bank's records: it keeps the defaults, not the next bank's record.
    const int32_t loopStarts[] = {44100, 22050, -1, 0, 0, -1};
    const float attenuations[] = {-2.5f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(m_loader->GetLoopStart(i, 0), loopStarts[i]) << i;
        EXPECT_FLOAT_EQ(m_loader->GetAttenuation(i, 0), attenuations[i]) << i;
    }
    EXPECT_EQ(m_loader->GetLoopStart(6, 0), -1);

    // Entry times: lengths and loop points in ms of the registered entries' sounds.
    for (int32_t i = 0; i < 5; ++i)
        CAudioDevice::RegisterEntry(10 + i, 0, i);
    // The slot holds sounds 0 to 5, so this entry names one that is absent. Its length and loop
    // point must read -1, not a value left from another entry.
    CAudioDevice::RegisterEntry(20, 0, 7);
    CAudioDevice::Service();
    int16_t lengths[300], loops[300];
    CAudioDevice::CopyEntryLengths(lengths);
    CAudioDevice::CopyEntryLoopPoints(loops);
    EXPECT_EQ(lengths[11], 60000 * 500 / 22050);
    EXPECT_EQ(loops[10], 1000);
    EXPECT_EQ(loops[11], 1000);
    EXPECT_EQ(loops[12], -1);
    EXPECT_EQ(loops[13], 0);
    EXPECT_EQ(loops[14], 0) << "a loop rate of 0 loops from the start";
    EXPECT_EQ(lengths[20], -1);
    EXPECT_EQ(loops[20], -1);
    // A loop point is the play position, as a channel reports it, at which the loop part begins: the sound list
    // wraps a looping sound that lost its channel there, so half of it would land inside the intro.
    for (int32_t i = 0; i < 2; ++i) {
        // The channel converts bytes with its base frequency, so it is given the sound's rate
        // first. The 88200 intro bytes at 44100 Hz and the 44100 at 22050 Hz both come to 1000 ms.
        CSoundChannel channel(1, 1);
        channel.SetBaseFrequency(static_cast<uint32_t>(s[i].rate));
        EXPECT_EQ(channel.BytesToMs(AlSize(s[i].buffer->introBuffer)), loops[10 + i]) << i;
        EXPECT_EQ(channel.BytesToMs(s[i].buffer->sizeBytes), lengths[10 + i]) << "lengths in the same ms, " << i;
    }
}

TEST_F(SoundBankLoaderTest, BrokenWavEntriesInstallWithoutBuffer)
{
    std::vector<uint8_t> zeroRate = BuildWavEntry(0, std::vector<int16_t>(100, 5));
    // The size field claims 202 bytes where 200 follow. The next entry claims 0xfffffff0, a size
    // that would wrap around if a header length were added to it in 32 bits.
    std::vector<uint8_t> pastEnd = BuildWavEntry(22050, std::vector<int16_t>(100, 5), 202);
    std::vector<uint8_t> huge = BuildWavEntry(22050, std::vector<int16_t>(100, 5), 0xfffffff0);
    std::vector<uint8_t> shortHeader = BuildWavEntry(22050, {});
    shortHeader.resize(30);
    Start({{BankEntryName(1, 0, false), AsText(zeroRate)},
           {BankEntryName(1, 1, false), AsText(pastEnd)},
           {BankEntryName(1, 2, false), AsText(huge)},
           {BankEntryName(1, 3, false), AsText(shortHeader)},
           {BankEntryName(1, 4, false), ""},
           {BankEntryName(1, 5, false), Wav(22050, 100)}});
    m_loader->RequestBank(0, 0);
    ASSERT_TRUE(UpdateUntil([&] { return m_loader->IsBankLoaded(0, 0); }));
    // A broken entry still takes up its number, unlike a missing one, which ends the bank. The
    // intact sound after the five broken ones must therefore keep number 5.
    ASSERT_EQ(m_loader->slots[0].soundCount, 6u);
    uint32_t rate = 0;
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(m_loader->GetSound(i, 0, &rate), nullptr) << i;
    EXPECT_NE(m_loader->GetSound(5, 0, &rate), nullptr);
    // The channel groups are taken first so that channel 1 belongs to a group. What then makes the
    // play call return false is the sound without a buffer.
    CAudioDevice::AllocateChannelGroup(1);
    CAudioDevice::AllocateChannelGroup(24);
    EXPECT_FALSE(CAudioDevice::PlayOnChannel(1, 0, 0, 0, 0, 0, 1.0f));
}

TEST_F(SoundBankLoaderTest, ABankWithoutItsPackFileHoldsItsSoundsWithoutBuffers)
{
    // Replaces the name of pack 1, the pack of bank 7, while Start goes on writing files for the
    // two usual names.
    m_banks.packs = {"SFXA", "GONE"};
    Start({});
    m_loader->RequestBank(7, 0);
    ASSERT_TRUE(UpdateUntil([&] { return m_loader->IsBankLoaded(7, 0); }));
    EXPECT_EQ(m_loader->slots[0].soundCount, 6u) << "the sound count of the sound information";
    uint32_t rate = 0;
    EXPECT_EQ(m_loader->GetSound(0, 0, &rate), nullptr);
}

} // namespace
