#pragma once
#include <cstdint>
#include <vector>

namespace testkit {

// Small MPEG audio streams built bit by bit, for decoder tests (no encoder is needed): MPEG-1 at 44100 Hz and
// MPEG-2 (half rate) at 22050 Hz.

// Layer III, mono: `frames` frames of digital silence (1152 samples each at 44100 Hz, 576 at 22050 Hz). Each frame
// is a valid header, zeroed side information (no main data, gain 0) and zero filler. Supported: 44100 Hz at 128 or
// 32 kbit/s, 22050 Hz at 64 kbit/s (whatever `kbps` says).
std::vector<uint8_t> SilentLayer3Frames(int frames, int rate = 44100, int kbps = 128);

// Layer I, 128 kbit/s: `frames` frames of a square wave in one subband (the lowest by default; 384 samples each),
// at 44100 or 22050 Hz, at the largest scale factor (loud) or a smaller one (each index step 2 dB quieter); stereo
// frames carry the same wave in both channels.
std::vector<uint8_t> ToneLayer1Frames(int frames, int rate = 44100, bool stereo = false, int subband = 0,
                                      int scaleIndex = 0);

constexpr int kLayer3SamplesPerFrame = 1152;
constexpr int kLayer3HalfRateSamplesPerFrame = 576;
constexpr int kLayer1SamplesPerFrame = 384;

} // namespace testkit
