#include "testkit/SampleAudio.h"

#include <cmath>
#include <cstdio>

#include "testkit/MpegAudioWriter.h"
#include "testkit/PackWriter.h"
#include "testkit/Rng.h"
#include "testkit/SoundBankWriter.h"
#include "testkit/StreamTableWriter.h"
#include "testkit/TempFolders.h"

namespace testkit {

namespace {

constexpr int kSlots = 43;
constexpr int kBanks = 144;
constexpr int kFirstPackBanks = 7;
constexpr uint32_t kRate = 22050;
constexpr size_t kEventVolumeBytes = 45401;
constexpr double kTwoPi = 6.283185307179586;

bool Loops(int32_t bank, int32_t sound)
{
    for (const auto& l : kSampleLoopingSounds)
        if (l[0] == bank && l[1] == sound)
            return true;
    return false;
}

// A short sound: a tone with a soft start and end on even numbers, a decaying noise burst on odd ones (a looping
// sound is always a steady tone, so that its loop does not click).
std::vector<int16_t> SampleSound(int32_t bank, int32_t sound, SeededRng& rng)
{
    const bool loops = Loops(bank, sound);
    const size_t count = kRate * static_cast<size_t>(loops ? 100 : 40 + (sound % 5) * 20) / 1000;
    std::vector<int16_t> pcm(count);
    if (loops || sound % 2 == 0) {
        // Whole periods, so that a loop joins cleanly.
        const double periods = std::round(static_cast<double>(count) * (220.0 + 37.0 * ((bank + sound) % 17)) / kRate);
        for (size_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(count);
            const double edge = loops ? 1.0 : std::fmin(1.0, std::fmin(t, 1.0 - t) * 20.0);
            pcm[i] = static_cast<int16_t>(6000.0 * edge * std::sin(kTwoPi * periods * t));
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            const double decay = 1.0 - static_cast<double>(i) / static_cast<double>(count);
            pcm[i] = static_cast<int16_t>(static_cast<double>(rng.Range(-5000, 5000)) * decay);
        }
    }
    return pcm;
}

std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

void Write(const std::string& dataFolder, const std::string& rel, const std::vector<uint8_t>& bytes)
{
    WriteFile(dataFolder + "/" + rel, bytes.data(), bytes.size());
}

std::string BankPackPath(int pack) { return std::string("AUDIO/SFX/") + kSampleBankPacks[pack] + ".dqa"; }
std::string StreamPackPath() { return std::string("AUDIO/STREAMS/") + kSampleStreamPack + ".dqa"; }

} // namespace

const std::vector<SampleBank>& SampleAudioBanks()
{
    // The front end's menu, HUD and theme banks, the retune banks, and the other banks the start-up waits for.
    static const std::vector<SampleBank> banks = {
        {0, 2},   {13, 2},  {27, 2},  {28, 3},  {29, 3},  {30, 3},   {31, 3},   {39, 2},  {51, 2},
        {52, 2},  {59, 29}, {60, 9},  {74, 2},  {82, 8},  {105, 2},  {128, 2},  {138, 2}, {143, 2}};
    return banks;
}

std::vector<std::string> SampleAudioFiles()
{
    std::vector<std::string> files = {"AUDIO/CONFIG/BANKSLOT.DAT", "AUDIO/CONFIG/BANKLKUP.DAT",
                                      "AUDIO/CONFIG/PAKFILES.DAT", "AUDIO/CONFIG/SOUNDINF.DAT"};
    for (int pack = 0; pack < 2; ++pack) {
        files.push_back(BankPackPath(pack));
        files.push_back(BankPackPath(pack) + ".idx");
    }
    for (const char* f : {"AUDIO/CONFIG/STRMPAKS.DAT", "AUDIO/CONFIG/TRAKLKUP.DAT", "AUDIO/CONFIG/TRKHEAD.DAT"})
        files.push_back(f);
    files.push_back(StreamPackPath());
    files.push_back(StreamPackPath() + ".idx");
    files.push_back("AUDIO/CONFIG/EVENTVOL.DAT");
    return files;
}

void WriteSampleAudio(const std::string& dataFolder, uint64_t seed)
{
    SeededRng rng(seed ^ 0xA0D10ULL);
    std::vector<uint8_t> packOfBank(kBanks);
    for (int b = 0; b < kBanks; ++b)
        packOfBank[static_cast<size_t>(b)] = b < kFirstPackBanks ? 0 : 1;
    std::vector<std::vector<SoundInfoRecord>> info(kBanks);
    std::vector<std::pair<std::string, std::string>> entries[2];
    for (const SampleBank& b : SampleAudioBanks()) {
        const int pack = b.bank < kFirstPackBanks ? 0 : 1;
        const int numberInPack = b.bank < kFirstPackBanks ? b.bank + 1 : b.bank + 1 - kFirstPackBanks;
        for (int32_t s = 0; s < b.sounds; ++s) {
            SoundInfoRecord r;
            if (Loops(b.bank, s)) {
                r.loopStart = 0;
                r.loopRate = static_cast<uint16_t>(kRate);
            }
            info[static_cast<size_t>(b.bank)].push_back(r);
            entries[pack].emplace_back(BankEntryName(numberInPack, s, false),
                                       AsString(BuildWavEntry(kRate, SampleSound(b.bank, s, rng))));
        }
    }
    Write(dataFolder, "AUDIO/CONFIG/BANKSLOT.DAT", BuildBankSlots(kSlots));
    Write(dataFolder, "AUDIO/CONFIG/BANKLKUP.DAT", BuildBankLookup(packOfBank));
    Write(dataFolder, "AUDIO/CONFIG/PAKFILES.DAT", BuildBankPackNames({kSampleBankPacks[0], kSampleBankPacks[1]}));
    Write(dataFolder, "AUDIO/CONFIG/SOUNDINF.DAT", BuildSoundInfo(info));
    for (int pack = 0; pack < 2; ++pack) {
        const IndexedPack built = BuildIndexedPack(entries[pack]);
        Write(dataFolder, BankPackPath(pack), built.pack);
        Write(dataFolder, BankPackPath(pack) + ".idx", built.index);
    }

    // A few short tracks in one pack; the first has a beat table.
    std::vector<TrackLookupRecord> tracks;
    std::vector<std::pair<std::string, std::string>> trackEntries;
    for (int32_t t = 0; t < kSampleStreamTracks; ++t) {
        tracks.push_back({0, static_cast<uint32_t>(10 * (t + 1))});
        char name[32];
        std::snprintf(name, sizeof name, "Track_%03d.mp3", t + 1);
        trackEntries.emplace_back(name, AsString(ToneLayer1Frames(20 + 10 * t, static_cast<int>(kRate))));
    }
    // The start zone's ambient track, which loops; the numbers between have no track (a pack index past the pack
    // list).
    tracks.resize(kSampleAmbientTrack, TrackLookupRecord{0xFF, 0});
    tracks.push_back({0, static_cast<uint32_t>(10 * (kSampleStreamTracks + 1))});
    {
        char name[32];
        std::snprintf(name, sizeof name, "Track_%03d.mp3", kSampleStreamTracks + 1);
        // Long enough (300 frames, about 80 KB) not to count as a short track, which the stream stops at its end.
        trackEntries.emplace_back(name, AsString(ToneLayer1Frames(300, static_cast<int>(kRate))));
    }
    Write(dataFolder, "AUDIO/CONFIG/STRMPAKS.DAT", BuildStreamPackNames({kSampleStreamPack}));
    Write(dataFolder, "AUDIO/CONFIG/TRAKLKUP.DAT", BuildTrackLookup(tracks));
    std::vector<std::vector<BeatEntry>> beats(tracks.size());
    beats[0] = {{0, 1}, {200, 1}, {400, 2}};
    Write(dataFolder, "AUDIO/CONFIG/TRKHEAD.DAT", BuildTrackHeaders(beats));
    const IndexedPack streams = BuildIndexedPack(trackEntries);
    Write(dataFolder, StreamPackPath(), streams.pack);
    Write(dataFolder, StreamPackPath() + ".idx", streams.index);

    Write(dataFolder, "AUDIO/CONFIG/EVENTVOL.DAT", std::vector<uint8_t>(kEventVolumeBytes, 0));
}

} // namespace testkit
