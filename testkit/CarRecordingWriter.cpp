/*
 * Encodes driving frames as fixed 32-byte records and makes a simple straight drive to feed the
 * encoder. Scaled turns a float into a clamped integer, and Put stores its low bytes.
 */
#include "testkit/CarRecordingWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace testkit {

namespace {

// Writes the lowest bytes first. Negative values arrive as two's complement, so -1 stored in 2
// bytes is FF FF.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int32_t Scaled(float v, float unit, int32_t lo, int32_t hi)
{
    return static_cast<int32_t>(std::clamp(std::lround(v * unit), static_cast<long>(lo), static_cast<long>(hi)));
}

void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    Put(out, bits, 4);
}

} // namespace

std::vector<uint8_t> CarRecordingFile(const std::vector<CarRecordingFrame>& frames)
{
    std::vector<uint8_t> out;
    out.reserve(frames.size() * 32);
    // The field order is the format: 4 + 6 + 3 + 3 + 3 + 1 + 12 = 32 bytes a frame.
    for (const CarRecordingFrame& f : frames) {
        Put(out, f.timeMs, 4);
        for (float v : f.velocity)
            Put(out, static_cast<uint32_t>(Scaled(v, 16383.5f, -32768, 32767)), 2);
        for (float v : f.right)
            Put(out, static_cast<uint32_t>(Scaled(v, 127.0f, -128, 127)), 1);
        for (float v : f.forward)
            Put(out, static_cast<uint32_t>(Scaled(v, 127.0f, -128, 127)), 1);
        Put(out, static_cast<uint32_t>(Scaled(f.steer, 20.0f, -128, 127)), 1);
        Put(out, static_cast<uint32_t>(Scaled(f.gas, 100.0f, -128, 127)), 1);
        Put(out, static_cast<uint32_t>(Scaled(f.brake, 100.0f, -128, 127)), 1);
        Put(out, f.handbrake ? 1u : 0u, 1);
        for (float v : f.position)
            PutFloat(out, v);
    }
    return out;
}

std::vector<CarRecordingFrame> StraightCarDrive(int32_t count, uint32_t stepMs, float x, float y0, float z,
                                                float speed)
{
    // A negative count gives an empty drive.
    std::vector<CarRecordingFrame> frames(static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < frames.size(); ++i) {
        CarRecordingFrame& f = frames[i];
        f.timeMs = static_cast<uint32_t>(i) * stepMs;
        f.velocity[1] = speed;
        f.gas = speed > 0.0f ? 0.5f : 0.0f;
        f.position[0] = x;
        // The factor 0.05 is frames per millisecond. With stepMs 100 and speed 0.5, frame 2 is at
        // 200 ms, or 10 frames, so y is y0 + 5.
        f.position[1] = y0 + speed * static_cast<float>(f.timeMs) * 0.05f;
        f.position[2] = z;
    }
    return frames;
}

} // namespace testkit
