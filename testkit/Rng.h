#pragma once
#include <cstdint>

namespace testkit {

// A small deterministic generator for fixtures (xorshift64*): the same seed gives the same data on every run.
class SeededRng {
public:
    explicit SeededRng(uint64_t seed = 0x5eed1234abcdULL) : m_state(seed ? seed : 1) {}

    uint64_t Next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1DULL;
    }
    uint32_t NextU32() { return static_cast<uint32_t>(Next() >> 32); }
    // Uniform in [lo, hi].
    int32_t Range(int32_t lo, int32_t hi)
    {
        uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
        return static_cast<int32_t>(lo + static_cast<int64_t>(Next() % span));
    }
    // Uniform in [lo, hi).
    float Float(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(NextU32() >> 8) / 16777216.0f; }

private:
    uint64_t m_state;
};

} // namespace testkit
