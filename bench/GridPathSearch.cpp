#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "appsengine/appsengine/ai/Grid.h"
#include "bench/BenchRatio.h"

namespace {

constexpr int32_t kColumns = 40, kRows = 30;

// A free grid with a wall down the middle, open at the bottom.
std::shared_ptr<ZVGrid> WalledGrid()
{
    auto grid = ZVGrid::createGridWithWidth(kColumns, kRows, 8, 8, nullptr, nullptr);
    for (int32_t row = 0; row < kRows - 2; ++row)
        grid->getCellWithRow(row, kColumns / 2)->mWalkable = false;
    grid->updateAllowedCellsWithTopCorner({0, 0}, {kColumns, kRows});
    return grid;
}

// The baseline: a plain breadth-first flood over the same cells, four neighbours, no costs.
int32_t Flood(const GridRows& rows, int32_t startRow, int32_t startColumn)
{
    std::vector<uint8_t> seen(static_cast<size_t>(kRows * kColumns), 0);
    std::deque<std::pair<int32_t, int32_t>> queue{{startRow, startColumn}};
    seen[static_cast<size_t>(startRow * kColumns + startColumn)] = 1;
    int32_t reached = 0;
    while (!queue.empty()) {
        const auto [r, c] = queue.front();
        queue.pop_front();
        ++reached;
        for (const auto& [dr, dc] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
            const int32_t nr = r + dr, nc = c + dc;
            if (nr < 0 || nr >= kRows || nc < 0 || nc >= kColumns)
                continue;
            const size_t index = static_cast<size_t>(nr * kColumns + nc);
            if (seen[index] || !rows[static_cast<size_t>(nr)][static_cast<size_t>(nc)]->mWalkable)
                continue;
            seen[index] = 1;
            queue.push_back({nr, nc});
        }
    }
    return reached;
}

// One search from the top-left corner to the top-right, around the wall, run on the calling thread.
void BM_GridPathSearch(benchmark::State& state)
{
    const auto grid = WalledGrid();
    auto path = std::make_shared<NodeList>();
    PathData request(path, grid->mGrid, grid->getCellWithRow(0, 0), grid->getCellWithRow(0, kColumns - 1), nullptr,
                     false);
    bench::AgainstBaseline(
        state, 1,
        [&] {
            PathFinding::createPathOnThread(path.get(), &request, nullptr, false);
            benchmark::DoNotOptimize(path->size());
        },
        [&] { benchmark::DoNotOptimize(Flood(*grid->mGrid, 0, 0)); });
}
BENCHMARK(BM_GridPathSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
