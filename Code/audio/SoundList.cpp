#include "Code/audio/SoundList.h"

#include <array>
#include <cmath>

namespace {

constexpr int kRolloffEntries = 1280;

// dB every 5 units from 5 to 125, then the last entry (127.9).
constexpr float kRolloffRows[] = {-0.38f,  -14.57f, -23.83f, -30.82f, -36.49f, -41.27f, -45.42f,
                                  -49.10f, -52.41f, -55.42f, -58.18f, -60.74f, -63.11f, -65.34f,
                                  -67.43f, -69.41f, -71.28f, -73.05f, -74.75f, -76.37f, -77.92f,
                                  -79.41f, -80.84f, -82.21f, -83.54f};
constexpr float kRolloffLast = -84.29f;

// One value per 0.1 unit, straight between the rows.
std::array<float, kRolloffEntries> BuildRolloffTable()
{
    std::array<float, kRolloffEntries> table{};
    constexpr int kRows = static_cast<int>(sizeof kRolloffRows / sizeof kRolloffRows[0]);
    for (int i = 0; i < kRolloffEntries; ++i) {
        if (i < 50) {
            table[static_cast<size_t>(i)] = 0.0f;
            continue;
        }
        const int row = i / 50 - 1;   // the row at or below i
        const int from = (row + 1) * 50;
        const float a = kRolloffRows[row];
        const int to = row + 1 < kRows ? from + 50 : kRolloffEntries - 1;
        const float b = row + 1 < kRows ? kRolloffRows[row + 1] : kRolloffLast;
        table[static_cast<size_t>(i)] = a + (b - a) * static_cast<float>(i - from) / static_cast<float>(to - from);
    }
    return table;
}

const std::array<float, kRolloffEntries> g_rolloff = BuildRolloffTable();

} // namespace

float AudioDistanceRolloff(float distance)
{
    if (!(distance < 128.0f))
        return -100.0f;
    const int index = static_cast<int>(std::floor(distance * 10.0f));
    return g_rolloff[static_cast<size_t>(index < 0 ? 0 : index)];
}
