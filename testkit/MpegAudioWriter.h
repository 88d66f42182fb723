#pragma once
#include <cstdint>
#include <vector>

namespace testkit {

// Small MPEG-1 audio streams at 44100 Hz, built bit by bit, for decoder tests.

// Layer III, 128 kbit/s, mono: `frames` frames of digital silence (1152 samples each).
std::vector<uint8_t> SilentLayer3Frames(int frames);

// Layer I, 128 kbit/s, mono: `frames` frames of a loud square wave in the lowest subband (384 samples each).
std::vector<uint8_t> ToneLayer1Frames(int frames);

constexpr int kLayer3SamplesPerFrame = 1152;
constexpr int kLayer1SamplesPerFrame = 384;

} // namespace testkit
