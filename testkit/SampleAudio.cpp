#include "testkit/SampleAudio.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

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

// A tone of whole periods over `ms` (so that a loop joins cleanly): the harmonics 1..`harmonics` of `hz` at
// falling strengths, peak about `amplitude`.
std::vector<int16_t> Periodic(double hz, int ms, int harmonics, double amplitude, bool fadeEdges)
{
    const size_t count = kRate * static_cast<size_t>(ms) / 1000;
    const double periods = std::round(static_cast<double>(count) * hz / kRate);
    double norm = 0.0;
    for (int h = 1; h <= harmonics; ++h)
        norm += 1.0 / h;
    std::vector<int16_t> pcm(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(count);
        const double edge = fadeEdges ? std::fmin(1.0, std::fmin(t, 1.0 - t) * 20.0) : 1.0;
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin(kTwoPi * periods * h * t) / h;
        pcm[i] = static_cast<int16_t>(amplitude * edge * v / norm);
    }
    return pcm;
}

// Two tones together (whole periods of both over `ms`).
std::vector<int16_t> TwoTone(double a, double b, int ms, double amplitude)
{
    std::vector<int16_t> first = Periodic(a, ms, 2, amplitude / 2.0, false);
    const std::vector<int16_t> second = Periodic(b, ms, 2, amplitude / 2.0, false);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<int16_t>(first[i] + second[i]);
    return first;
}

// Noise over `ms`, low-passed by a one-pole filter (1 keeps it white), rising over `attackMs` and then falling by
// e every `decayMs` (0: steady); peak about `amplitude`.
std::vector<int16_t> Noise(int ms, double lowPass, double attackMs, double decayMs, double amplitude, SeededRng& rng)
{
    const size_t count = kRate * static_cast<size_t>(ms) / 1000;
    std::vector<double> raw(count);
    double state = 0.0, peak = 1e-9;
    for (size_t i = 0; i < count; ++i) {
        state += lowPass * (rng.Float(-1.0f, 1.0f) - state);
        raw[i] = state;
        peak = std::fmax(peak, std::fabs(state));
    }
    std::vector<int16_t> pcm(count);
    for (size_t i = 0; i < count; ++i) {
        const double at = 1000.0 * static_cast<double>(i) / kRate;
        const double rise = attackMs > 0.0 ? std::fmin(1.0, at / attackMs) : 1.0;
        const double fall = decayMs > 0.0 ? std::exp(-at / decayMs) : 1.0;
        pcm[i] = static_cast<int16_t>(amplitude * rise * fall * raw[i] / peak);
    }
    return pcm;
}

// A rising tone that ends: `from` to `to` Hz over `ms`, soft at both ends.
std::vector<int16_t> Sweep(double from, double to, int ms, double amplitude)
{
    const size_t count = kRate * static_cast<size_t>(ms) / 1000;
    std::vector<int16_t> pcm(count);
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(count);
        const double edge = std::fmin(1.0, std::fmin(t, 1.0 - t) * 20.0);
        phase += kTwoPi * (from + (to - from) * t) / kRate;
        pcm[i] = static_cast<int16_t>(amplitude * edge * (std::sin(phase) + 0.5 * std::sin(2.0 * phase)) / 1.5);
    }
    return pcm;
}

// Any other sound: a short tone with a soft start and end on even numbers, a decaying noise burst on odd ones (a
// looping sound is always a steady tone).
std::vector<int16_t> PlainSound(int32_t bank, int32_t sound, SeededRng& rng)
{
    const bool loops = SampleSoundLoops(bank, sound);
    const int ms = loops ? 100 : 40 + (sound % 5) * 20;
    if (loops || sound % 2 == 0)
        return Periodic(220.0 + 37.0 * ((bank + sound) % 17), ms, 1, 6000.0, !loops);
    return Noise(ms, 1.0, 0.0, ms / 2.5, 5000.0, rng);
}

std::vector<int16_t> SampleSound(int32_t bank, int32_t sound, SeededRng& rng)
{
    switch (bank) {
    case kSampleEngineBank:   // 0 free revving, 1 idle
        return Periodic(kSampleEngineHz * (sound == 0 ? 1.25 : 1.0), 200, 4, 9000.0, false);
    case kSampleEngineExtraBank:   // 0 pulling in a gear (ends), 1 revs rising, 2 cruising below the idle
        if (sound == 0)
            return Sweep(kSampleEngineHz * 0.8, kSampleEngineHz * 1.5, 3000, 9000.0);
        return Periodic(sound == 1 ? kSampleEngineHz * 1.2 : kSampleEngineHz * 0.75, 200, 4,
                        sound == 1 ? 9000.0 : 3000.0, false);
    case 74:   // 0 a bell, 1..9 horns, 10 and 11 the siren's tones
        if (sound == 0)
            return Periodic(880.0, 600, 1, 8000.0, true);
        if (sound <= 9)
            return TwoTone(kSampleHornHz[0], kSampleHornHz[1], 200, 12000.0);
        return Periodic(sound == 10 ? 600.0 : 750.0, 200, 1, 9000.0, false);
    case kSampleStepBank:   // 1..5, 7 and 8 steps: clicks; 0 and 6 the body landing: a thud
        if (sound == 0 || sound == 6)
            return Noise(150, 0.1, 2.0, 40.0, 12000.0, rng);
        return Noise(80, 0.6, 0.5, 15.0, 28000.0, rng);
    case kSampleWeaponBank:
        if (sound == 52 || sound == 53)   // the near shot: a sharp burst
            return Noise(250, 1.0, 0.3, 40.0, 24000.0, rng);
        if (sound == 6 || sound == 7)     // the far shot
            return Noise(400, 0.4, 1.0, 80.0, 16000.0, rng);
        if (sound == 8)                   // the tail
            return Noise(800, 0.15, 5.0, 200.0, 8000.0, rng);
        break;
    case kSampleExplosionBank:   // 0 a fire's crackle (looping), 1..4 the blast's layers
        if (sound == 0)
            return Noise(500, 0.3, 0.0, 0.0, 1500.0, rng);
        return Noise(1500, 0.04, 20.0, 400.0, 22000.0, rng);
    case 138:
        if (sound == 26)   // a fire's roar (looping)
            return Noise(500, 0.08, 0.0, 0.0, 2000.0, rng);
        break;
    case 59:
        if (sound == kSampleFrontEndHum[1])
            return Periodic(60.0, 200, 1, 40.0, false);
        break;
    default:
        break;
    }
    return PlainSound(bank, sound, rng);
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
    // The front end's menu, HUD and theme banks, the retune banks, the other banks the start-up waits for, and the
    // banks of the sample car, the player's steps, the pistol and the explosion. Bank 39 carries the impact sounds
    // of cars (20..28) and of the ground (34), and the scrapes (0..3).
    static const std::vector<SampleBank> banks = {
        {0, 9},   {13, 2},  {27, 2},  {28, 3},  {29, 3},  {30, 3},   {31, 3},  {39, 35},  {51, 2},  {52, 5},
        {59, 31}, {60, 9},  {74, 12}, {82, 8},  {98, 2},  {99, 3},   {105, 2}, {128, 2},  {138, 38}, {143, 67}};
    return banks;
}

bool SampleSoundLoops(int32_t bank, int32_t sound)
{
    switch (bank) {
    case 59:
        return sound == 1 || sound == 2 || sound == 8;
    case kSampleExplosionBank:
        return sound == 0;
    case 138:
        return sound == 26;
    case kSampleEngineBank:
        return true;
    case kSampleEngineExtraBank:
        return sound != 0;
    case 74:
        return sound >= 1;
    default:
        return false;
    }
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
            if (SampleSoundLoops(b.bank, s)) {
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

    // One pack of tracks. Track numbers of one pack with equal order keys open the same entry, named by the count
    // of the pack's records whose key is not above theirs: the first three tracks (short tones), the start zone's
    // ambient track, the mission music's one tune and the radio's one song, which every other track number plays.
    constexpr uint32_t kFirstKeys[kSampleStreamTracks] = {10, 20, 30};
    constexpr uint32_t kAmbientKey = 40, kMissionKey = 50, kRadioKey = 60;
    constexpr int kAmbientScale = 12, kMusicScale = 3;   // scale factor indexes: 2 dB a step below the largest
    std::vector<TrackLookupRecord> tracks(static_cast<size_t>(kSampleLastTrack) + 1);
    for (int32_t t = 0; t <= kSampleLastTrack; ++t) {
        uint32_t key = kRadioKey;
        if (t < kSampleStreamTracks)
            key = kFirstKeys[t];
        else if (t == kSampleAmbientTrack)
            key = kAmbientKey;
        else if (t >= kSampleMissionTracks[0] && t <= kSampleMissionTracks[1])
            key = kMissionKey;
        tracks[static_cast<size_t>(t)] = {0, key};
    }
    auto entryName = [&tracks](uint32_t key) {
        int32_t rank = 0;
        for (const TrackLookupRecord& r : tracks)
            rank += r.pack == 0 && r.orderKey <= key ? 1 : 0;
        char name[32];
        std::snprintf(name, sizeof name, "Track_%03d.mp3", rank);
        return std::string(name);
    };
    const int rate = static_cast<int>(kRate);
    std::vector<std::pair<std::string, std::string>> trackEntries;
    for (int32_t t = 0; t < kSampleStreamTracks; ++t)
        trackEntries.emplace_back(entryName(kFirstKeys[t]),
                                  AsString(ToneLayer1Frames(20 + 10 * t, rate, false, kSampleAmbientSubband)));
    // The ambient track loops: long enough (300 frames, about 80 KB, 5 s) not to count as a short track, which the
    // stream stops at its end; it hums in the background, 18 dB below the music. The radio's song lasts 15 s; the
    // mission tune is short (2 s) and ends.
    trackEntries.emplace_back(entryName(kAmbientKey),
                              AsString(ToneLayer1Frames(300, rate, false, kSampleAmbientSubband, kAmbientScale)));
    trackEntries.emplace_back(entryName(kMissionKey),
                              AsString(ToneLayer1Frames(115, rate, false, kSampleMissionSubband, kMusicScale)));
    trackEntries.emplace_back(entryName(kRadioKey),
                              AsString(ToneLayer1Frames(860, rate, false, kSampleRadioSubband, kMusicScale)));
    Write(dataFolder, "AUDIO/CONFIG/STRMPAKS.DAT", BuildStreamPackNames({kSampleStreamPack}));
    Write(dataFolder, "AUDIO/CONFIG/TRAKLKUP.DAT", BuildTrackLookup(tracks));
    // One beat record per track number: the first track's markers (each stored at an even place, the odd places
    // filler, and closed by an entry of kind 33 as the compaction on opening expects), no markers elsewhere.
    const std::vector<uint8_t> first =
        BuildTrackHeaders({{{0, 1}, {-1, 0}, {200, 1}, {-1, 0}, {400, 2}, {-1, 0}, {600, 33}}});
    const std::vector<uint8_t> empty = BuildTrackHeaders({{}});
    std::vector<uint8_t> headers;
    headers.reserve(first.size() * tracks.size());
    headers.insert(headers.end(), first.begin(), first.end());
    for (size_t t = 1; t < tracks.size(); ++t)
        headers.insert(headers.end(), empty.begin(), empty.end());
    Write(dataFolder, "AUDIO/CONFIG/TRKHEAD.DAT", headers);
    const IndexedPack streams = BuildIndexedPack(trackEntries);
    Write(dataFolder, StreamPackPath(), streams.pack);
    Write(dataFolder, StreamPackPath() + ".idx", streams.index);

    Write(dataFolder, "AUDIO/CONFIG/EVENTVOL.DAT", std::vector<uint8_t>(kEventVolumeBytes, 0));
}

} // namespace testkit
