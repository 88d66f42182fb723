/*
 * Checks the grid of cells built from a mask image and the path searches that run over it. MaskOf
 * paints a text map into a mask, GridOf builds a grid from it, and Search runs one request on its
 * worker thread, joins it and returns the route as row and column pairs. Cells keep their state
 * between searches, so the tests that compare costs read them straight after a search. Rectangles
 * and points are given as x then y, but cells are looked up by row then column.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appsengine/appsengine/ZVImage.h"
#include "appsengine/appsengine/ai/Grid.h"

namespace {

// A mask of 2-point cells: '.' free (red 255), '#' blocked (red 0), 'x' dearest walkable (red 1), 'm' red 128;
// the green byte is 255 except under 'm'. `maskRows`/`maskColumns` may cut the mask short of the grid.
std::unique_ptr<ZVImage> MaskOf(const std::vector<std::string>& rows, size_t maskRows = 0, size_t maskColumns = 0)
{
    // A zero means the mask takes that dimension from the map.
    const size_t columns = maskColumns ? maskColumns : rows[0].size();
    const size_t height = 2 * (maskRows ? maskRows : rows.size()), width = 2 * columns;
    auto mask = std::make_unique<ZVImage>();
    auto data = std::make_unique<uint8_t[]>(width * height * 4);
    for (size_t r = 0; r * 2 < height; ++r) {
        for (size_t c = 0; c < columns; ++c) {
            const char cell = rows[r][c];
            // Just the lower right pixel of each 2 x 2 cell is painted, the one at the cell's
            // centre. The others keep the zeros the array starts with, so sampling anywhere else
            // would make a free cell look blocked.
            uint8_t* pixel = &data[(2 * r + 1) * width * 4 + (2 * c + 1) * 4];
            pixel[0] = cell == '#' ? 0 : cell == 'x' ? 1 : cell == 'm' ? 128 : 255;
            pixel[1] = cell == 'm' ? 0 : 255;
            pixel[3] = 255;
        }
    }
    // The mask takes over the pixel buffer here; the sizes set next must describe that same
    // buffer, 4 bytes to a pixel with no row padding.
    mask->setMRawData(std::move(data));
    mask->setWidth(width);
    mask->setHeight(height);
    mask->setBytesPerRow(width * 4);
    mask->setBitsPerComponent(8);
    return mask;
}

std::shared_ptr<ZVGrid> GridOf(const std::vector<std::string>& rows, bool allowAll = true)
{
    // This mask is destroyed on return, so callers use the grid after its mask has gone. With
    // allowAll the rectangle spans the whole map, its bottom corner lying one past the last column
    // and row.
    const auto mask = MaskOf(rows);
    auto grid = ZVGrid::createGridWithWidth(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()),
                                            2, 2, nullptr, mask.get());
    if (allowAll)
        grid->updateAllowedCellsWithTopCorner({0, 0}, {static_cast<double>(rows[0].size()),
                                                       static_cast<double>(rows.size())});
    return grid;
}

class RecordingFinder : public PathFindingDelegate {
public:
    void foundPath() override
    {
        ++calls;
        thread = std::this_thread::get_id();
    }
    std::atomic<int> calls{0};
    // Needs no atomic: the worker writes it in foundPath, and Search reads it after the join,
    // which orders the two.
    std::thread::id thread;
};

struct Cell {
    int32_t row, column;
    bool operator==(const Cell&) const = default;
};

// Runs a search on its worker and waits for it; the route as (row, column) pairs.
std::vector<Cell> Search(const ZVGrid& grid, Cell start, Cell end, bool ignoreWalkable)
{
    auto result = std::make_shared<NodeList>();
    result->push_back(Node::nodeWithPosition({5, 5})); // emptied by the search
    auto finder = std::make_shared<RecordingFinder>();
    // The list is shared with the worker, so it must not be read until the request has been
    // joined.
    auto request = PathFinding::getPath(result, grid.mGrid, grid.getCellWithRow(start.row, start.column),
                                        grid.getCellWithRow(end.row, end.column), finder, ignoreWalkable);
    EXPECT_TRUE(request->mThread.joinable());
    request->join();
    // The report is expected once for a search without a route as well; failure shows as an empty
    // list, not as silence.
    EXPECT_EQ(finder->calls.load(), 1);
    EXPECT_NE(finder->thread, std::this_thread::get_id());
    std::vector<Cell> route;
    // The location holds the row in x and the column in y, the reverse of a point on the screen.
    // The list runs from the end cell back to the start.
    for (const auto& node : *result)
        route.push_back({static_cast<int32_t>(node->mLocation.x), static_cast<int32_t>(node->mLocation.y)});
    // Along the route the child links lead from the start to the end.
    for (size_t i = 1; i < result->size(); ++i)
        EXPECT_EQ((*result)[i]->mChild(), (*result)[i - 1]) << i;
    return route;
}

} // namespace

TEST(GridTest, CellsTakeCostWalkabilityAndOpennessFromTheMask)
{
    const std::vector<std::string> map = {".#xm"};
    auto grid = GridOf(map, false);
    ASSERT_EQ(grid->mGrid->size(), 1u);
    struct Expect {
        int32_t column, cost;
        bool walkable, open;
    };
    // Red sets cost and walkability: red 1 costs 254 and is still walkable, red 0 costs 255 and
    // blocks. Green sets openness on its own, so the last cell is walkable but not open.
    for (const Expect& e : {Expect{0, 0, true, true}, Expect{1, 255, false, true}, Expect{2, 254, true, true},
                            Expect{3, 126, true, false}}) {
        const auto cell = grid->getCellWithRow(0, e.column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->mMovementCost, e.cost) << e.column;
        EXPECT_EQ(cell->mWalkable, e.walkable) << e.column;
        EXPECT_EQ(cell->mOpen, e.open) << e.column;
        EXPECT_FALSE(cell->mAllowed);
        EXPECT_EQ(cell->mLocation, (Point2d{0.0, static_cast<double>(e.column)}));
        EXPECT_EQ(cell->position().getPosition(), (Point2d{1.0 + 2.0 * e.column, 1.0}));
    }
    // The list starts with the three walkable cells although no cell has its mAllowed flag set
    // yet; the two agree once a rectangle has been applied.
    EXPECT_EQ(grid->mAllowedCells.size(), 3u);

    // Every grey byte: the cost is 255 less the byte, rounded through single precision.
    for (const auto& [grey, cost] : std::vector<std::pair<uint8_t, int32_t>>{
             {255, 0}, {254, 0}, {200, 54}, {128, 126}, {64, 191}, {1, 254}, {0, 255}}) {
        auto mask = MaskOf({"."});
        mask->mRawData()[1 * 8 + 4] = grey;
        auto one = ZVGrid::createGridWithWidth(1, 1, 2, 2, nullptr, mask.get());
        // Plain integer subtraction would not match: 254, 200 and 128 each cost one less than 255
        // minus the byte, while 64 and 1 come out exact.
        EXPECT_EQ(one->getCellWithRow(0, 0)->mMovementCost, cost) << int(grey);
    }
}

TEST(GridTest, WithoutAMaskEveryCellIsFreeAndLookupsOutsideAnswerNull)
{
    auto grid = ZVGrid::createGridWithWidth(4, 3, 32, 32, nullptr, nullptr);
    // This width is the size of a cell in points, not the number of columns.
    EXPECT_EQ(grid->width, 32);
    EXPECT_EQ(grid->mAllowedCells.size(), 12u);
    for (const auto& row : *grid->mGrid)
        for (const auto& cell : row) {
            EXPECT_TRUE(cell->mWalkable && cell->mOpen);
            EXPECT_EQ(cell->mMovementCost, 0);
        }
    // The centre of cell (1, 1) finds cell (2, 2): lookups round to the nearest top-left corner.
    EXPECT_EQ(grid->getNode({48, 48}), grid->getCellWithRow(2, 2));
    // 47 / 32 is about 1.47 and rounds to column 1, 15 / 32 is about 0.47 and rounds to row 0. One
    // point more in x gives 1.5 and column 2.
    EXPECT_EQ(grid->getNode({47, 15}), grid->getCellWithRow(0, 1));
    // -40 / 32 = -1.25 rounds to column -1, outside the grid; 200 / 32 = 6.25 rounds to row 6,
    // past the last row, 2.
    EXPECT_EQ(grid->getNode({-40, 0}), nullptr);
    EXPECT_EQ(grid->getNode({0, 200}), nullptr);
    EXPECT_EQ(grid->getCellWithRow(3, 0), nullptr);
    EXPECT_EQ(grid->getCellWithRow(0, -1), nullptr);
}

TEST(GridTest, TheAllowedRectangleIsClippedAndSkipsBlockedCells)
{
    auto grid = GridOf({"....", ".#..", "...."}, false);
    // The corners are column then row, with the bottom corner excluded: columns 1 and 2 of rows 0
    // and 1.
    grid->updateAllowedCellsWithTopCorner({1, 0}, {3, 2});
    EXPECT_EQ(grid->mAllowedCells.size(), 3u); // (0,1) (0,2) (1,2); (1,1) is blocked
    EXPECT_TRUE(grid->getCellWithRow(1, 2)->mAllowed);
    EXPECT_FALSE(grid->getCellWithRow(1, 1)->mAllowed);
    EXPECT_FALSE(grid->getCellWithRow(2, 1)->mAllowed);

    // Columns 2 up to but not including 2 are none at all. The call must still clear the flags and
    // the list left by the previous rectangle.
    grid->updateAllowedCellsWithTopCorner({2, 2}, {2, 3}); // bottom corner not past the top: nothing
    EXPECT_TRUE(grid->mAllowedCells.empty());
    EXPECT_FALSE(grid->getCellWithRow(0, 1)->mAllowed);

    // Clipping leaves the whole 4 x 3 grid, and 12 cells less the blocked one make 11.
    grid->updateAllowedCellsWithTopCorner({-3, -3}, {40, 40});
    EXPECT_EQ(grid->mAllowedCells.size(), 11u);
}

TEST(GridTest, AMaskSmallerThanTheGridBlocksTheCellsItMisses)
{
    const std::vector<std::string> map = {"...", "..."};
    // The mask reaches over row 0, columns 0 and 1; the other four cells have no pixel to read and
    // count as blocked at full cost.
    const auto mask = MaskOf(map, 1, 2);
    auto grid = ZVGrid::createGridWithWidth(3, 2, 2, 2, nullptr, mask.get());
    EXPECT_TRUE(grid->getCellWithRow(0, 0)->mWalkable);
    EXPECT_TRUE(grid->getCellWithRow(0, 1)->mWalkable);
    EXPECT_FALSE(grid->getCellWithRow(1, 0)->mWalkable);
    EXPECT_FALSE(grid->getCellWithRow(1, 2)->mWalkable);
    EXPECT_EQ(grid->getCellWithRow(1, 2)->mMovementCost, 255);
    grid->updateAllowedCellsWithTopCorner({0, 0}, {3, 2});
    EXPECT_TRUE(Search(*grid, {0, 0}, {1, 2}, false).empty());
    // The route goes over free cell (0, 1) and then diagonally to the end, because (1, 1) lies
    // outside the mask and would cost 255.
    EXPECT_EQ(Search(*grid, {0, 0}, {1, 2}, true), (std::vector<Cell>{{1, 2}, {0, 1}, {0, 0}}));
}

TEST(GridTest, SearchesOnTheirWorkerThreads)
{
    struct Case {
        const char* name;
        std::vector<std::string> map;
        Cell start, end;
        bool ignoreWalkable;
        std::vector<Cell> route;
    };
    // Routes are listed end first. A start that is also the end is answered even on a blocked
    // cell, and a diagonal step may pass between two blocked cells. Of two equally long detours
    // the one through row 2 wins, so a change in the order of neighbours or in the handling of
    // ties shows up here.
    const std::vector<Case> cases = {
        {"straight", {"....."}, {0, 0}, {0, 4}, false, {{0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}},
        {"start is end, blocked", {".#."}, {0, 1}, {0, 1}, false, {{0, 1}}},
        {"blocked start", {"#.."}, {0, 0}, {0, 2}, false, {}},
        {"walled off", {".#.", ".#.", ".#."}, {0, 0}, {2, 2}, false, {}},
        {"ignore walkable", {".#."}, {0, 0}, {0, 2}, true, {{0, 2}, {0, 1}, {0, 0}}},
        {"corner cutting", {".#", "#."}, {0, 0}, {1, 1}, false, {{1, 1}, {0, 0}}},
        {"latest tie first", {"...", ".#.", "..."}, {1, 0}, {1, 2}, false, {{1, 2}, {2, 1}, {1, 0}}},
        {"dear cell avoided", {"...", ".x.", "..."}, {1, 0}, {1, 2}, false, {{1, 2}, {2, 1}, {1, 0}}},
        {"cheap cell taken", {"x.x", "...", "x.x"}, {1, 0}, {1, 2}, false, {{1, 2}, {1, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new grid for each case keeps the costs and links of one search out of the next.
        const auto grid = GridOf(c.map);
        EXPECT_EQ(Search(*grid, c.start, c.end, c.ignoreWalkable), c.route);
    }
}

// Ignoring walkability lifts the ban on blocked cells but not their price, so such a route still
// prefers free cells.
TEST(GridTest, BlockedCellsStillPayTheirCostAndNothingIsAllowedBeforeTheRectangle)
{
    auto grid = GridOf({".#."});
    ASSERT_EQ(Search(*grid, {0, 0}, {0, 2}, true).size(), 3u);
    // The start pays 10, the blocked cell 10 more and its 255.
    EXPECT_EQ(grid->getCellWithRow(0, 0)->mGCost, 10);
    EXPECT_EQ(grid->getCellWithRow(0, 1)->mGCost, 275);
    // The free end cell adds its step of 10 to 275 and has no cost of its own; with no distance
    // left its estimate is 0.
    EXPECT_EQ(grid->getCellWithRow(0, 2)->mGCost, 285);
    EXPECT_EQ(grid->getCellWithRow(0, 2)->mHCost, 0);

    auto fresh = GridOf({"..."}, false);
    // The search goes by the mAllowed flags, which are all unset here, and not by the list the
    // grid starts with.
    EXPECT_TRUE(Search(*fresh, {0, 0}, {0, 2}, false).empty());
    // Both corners have column 1, so the rectangle is empty and allows nothing.
    fresh->updateAllowedCellsWithTopCorner({1, 0}, {1, 1});
    EXPECT_TRUE(Search(*fresh, {0, 0}, {0, 2}, false).empty());
    // A walkable start outside the rectangle is refused like a blocked one.
    fresh->updateAllowedCellsWithTopCorner({1, 0}, {3, 1});
    EXPECT_TRUE(Search(*fresh, {0, 0}, {0, 2}, false).empty());
    // The same rectangle serves a start inside it, so the refusal above was due to the start cell
    // alone.
    EXPECT_EQ(Search(*fresh, {0, 1}, {0, 2}, false), (std::vector<Cell>{{0, 2}, {0, 1}}));
}
