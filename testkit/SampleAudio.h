#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// The sample world's audio: the bank tables (43 slots, banks 0..143 in two packs), packs of generated sounds for
// every bank the start-up, the front end and the sample world's things ask for, a stream pack with its tables (a
// track for every track number the radio stations, the start zone and the mission music use), and an event volume
// table of 0 dB throughout.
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
// The track of the start position's sound zone (zone id 8).
constexpr int32_t kSampleAmbientTrack = 165;
// The mission music (track numbers 175..184, the mission-passed tunes 182 and 183 among them) share one short tune.
constexpr int32_t kSampleMissionTracks[2] = {175, 184};
// Every other track number up to the last a radio station names plays the radio's song.
constexpr int32_t kSampleLastTrack = 1922;
// The subbands (of 32, each 1/64 of the rate wide) that carry the square waves of the MP3 tracks: the first three
// tracks and the ambient track, the radio's song, the mission tune.
constexpr int kSampleAmbientSubband = 0;
constexpr int kSampleRadioSubband = 4;
constexpr int kSampleMissionSubband = 2;

// The sounds of the sample world's things, as (bank, sound).
// The sample car's engine (model 400: engine bank 98 in an engine slot, extra bank 99 in slot 40): looping
// periodic tones at these base frequencies; the extra bank's sound 0 (pulling in a gear) rises and ends.
constexpr int32_t kSampleEngineBank = 98;
constexpr int32_t kSampleEngineExtraBank = 99;
constexpr double kSampleEngineHz = 110.0;
// Its horn (sound 7 of bank 74 in slot 17): two tones together, looping.
constexpr int32_t kSampleHorn[2] = {74, 7};
constexpr double kSampleHornHz[2] = {350.0, 440.0};
// A ped's footsteps (bank 0 in slot 41, sounds 1..5): short clicks.
constexpr int32_t kSampleStepBank = 0;
// The pistol (weapon type 22; bank 143 in slot 5): the near shots 52 and 53, the far 6 and 7 and the tail 8.
constexpr int32_t kSampleWeaponBank = 143;
// The explosion (bank 52 in slot 4, sounds 1..4): long low noise bursts; sound 0 is a fire's crackle.
constexpr int32_t kSampleExplosionBank = 52;
// The front end's continuous sound (bank 59, sound 8): a quiet hum.
constexpr int32_t kSampleFrontEndHum[2] = {59, 8};

// The sounds that loop from their start.
bool SampleSoundLoops(int32_t bank, int32_t sound);

// The data-folder-relative paths of the audio files, in writing order.
std::vector<std::string> SampleAudioFiles();
// Writes them under dataFolder; the seed varies the noise.
void WriteSampleAudio(const std::string& dataFolder, uint64_t seed);

} // namespace testkit
