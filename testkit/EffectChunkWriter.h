#pragma once
#include <cstdint>
#include <vector>

#include "testkit/ByteWriter.h"

namespace testkit {

// The body of a geometry's model-effect chunk: a count, then per effect its position, type, data size and data.
class EffectChunkWriter {
public:
    // One effect with the data as given (its size is the data's length unless told otherwise).
    EffectChunkWriter& Effect(float x, float y, float z, uint32_t type, const std::vector<uint8_t>& data);
    EffectChunkWriter& EffectWithSize(float x, float y, float z, uint32_t type, uint32_t size,
                                      const std::vector<uint8_t>& data);
    // The body with the count of effects written, or with the count given.
    std::vector<uint8_t> Body() const;
    std::vector<uint8_t> Body(uint32_t count) const;

    // A light's data: colour, ranges and sizes, the four type bytes, the flags and the two texture names; 80 bytes
    // carry a direction, 76 do not.
    static std::vector<uint8_t> Light(bool withDirection, const char* corona, const char* shadow, uint16_t flags,
                                      int8_t dx = 0, int8_t dy = 0, int8_t dz = 0);
    // A steady light's 76 bytes: colour, corona range and size, the flags and the corona texture; no flash, flare,
    // reflection, point light or shadow.
    static std::vector<uint8_t> SteadyLight(uint8_t red, uint8_t green, uint8_t blue, float coronaRange,
                                            float coronaSize, uint16_t flags, const char* corona);
    // A road sign's data with its flags and four lines of text.
    static std::vector<uint8_t> Sign(uint16_t flags, const char* lines);

private:
    ByteWriter m_effects;
    uint32_t m_count = 0;
};

} // namespace testkit
