#pragma once
#include <cstdint>
#include <vector>

namespace testkit {

// One frame of a recorded drive, in world terms.
struct CarRecordingFrame {
    uint32_t timeMs = 0;
    float velocity[3] = {0.0f, 0.0f, 0.0f};   // world units per frame
    float right[3] = {1.0f, 0.0f, 0.0f};
    float forward[3] = {0.0f, 1.0f, 0.0f};
    float steer = 0.0f;                        // radians
    float gas = 0.0f;                          // -1..1
    float brake = 0.0f;                        // 0..1
    bool handbrake = false;
    float position[3] = {0.0f, 0.0f, 0.0f};
};

// The recording resource: 32-byte little-endian frames without a header (time u32; velocity 3 x s16 in 1/16383.5;
// right and forward 3 x s8 each in 1/127; steer x 20, gas x 100, brake x 100 as s8; handbrake u8; position 3 x f32).
// Values out of a field's range are clamped.
std::vector<uint8_t> CarRecordingFile(const std::vector<CarRecordingFrame>& frames);

// A drive along +y at `speed` units per frame from (x, y0, z): `count` frames `stepMs` apart, the time of frame i
// being i x stepMs and its position where the speed has taken it by then (50 frames a second).
std::vector<CarRecordingFrame> StraightCarDrive(int32_t count, uint32_t stepMs, float x, float y0, float z,
                                                float speed);

} // namespace testkit
