#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// The sample world's audio: the bank tables (43 slots, banks 0..143 in two packs), packs of short generated tones
// and noise bursts for every bank the start-up and the front end's retune switch request, a stream pack of a few
// short tracks with their tables (and the start zone's ambient track), and an event volume table of 0 dB throughout.
struct SampleBank {
    int32_t bank;
    int32_t sounds;
};
// The banks that have sounds, with their sound counts.
const std::vector<SampleBank>& SampleAudioBanks();
// The bank pack names, banks below 7 in the first.
constexpr const char* kSampleBankPacks[2] = {"SMPFXA", "SMPFXB"};
constexpr const char* kSampleStreamPack = "SMPTRK";
constexpr int32_t kSampleStreamTracks = 3;
// The track of the start position's sound zone (zone id 8), stored after those three.
constexpr int32_t kSampleAmbientTrack = 165;
// The front end's continuous sound (bank 59, sound 8) loops from its start.
constexpr int32_t kSampleLoopingSounds[][2] = {{59, 8}, {59, 1}, {59, 2}};

// The data-folder-relative paths of the audio files, in writing order.
std::vector<std::string> SampleAudioFiles();
// Writes them under dataFolder; the seed varies the noise.
void WriteSampleAudio(const std::string& dataFolder, uint64_t seed);

} // namespace testkit
