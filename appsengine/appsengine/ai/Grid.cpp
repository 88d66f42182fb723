/*
 * Builds a grid of cells and searches it for a route on a separate thread. ZVGrid creates the
 * nodes and marks which may be entered; getPath bundles the rows, both end cells and the result
 * list into a PathData, whose thread runs createPathOnThread. That search grows an open list until
 * it takes the end cell, then follows parent links back to fill the path and calls the delegate.
 * Costs and parent links are stored in the nodes themselves, so searches sharing cells must not
 * run at the same time.
 */
#include "appsengine/appsengine/ai/Grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "OS/OsLog.h"
#include "OS/ui/UiRunLoop.h"
#include "appsengine/appsengine/ZVImage.h"

namespace {

constexpr UiColor kSearchBlue{0.0f, 0.0f, 1.0f, 1.0f};
constexpr UiColor kRouteYellow{1.0f, 1.0f, 0.0f, 1.0f};

// The search runs off the UI thread: a debug view is recoloured there.
void PaintOnUiThread(const Node& node, const UiColor& colour)
{
    // The queued lambda holds its own reference, so the view stays alive until the UI thread gets
    // to it.
    if (std::shared_ptr<UiView> view = node.mView())
        UiDispatchAsync([view, colour] { view->setBackgroundColor(colour); });
}

bool Contains(const NodeList& list, const Node* node)
{
    return std::any_of(list.begin(), list.end(), [node](const auto& entry) { return entry.get() == node; });
}

} // namespace

std::shared_ptr<ZVGrid> ZVGrid::createGridWithWidth(int32_t columns, int32_t rows, int32_t cellWidth,
                                                    int32_t cellHeight, UiView* parent, const ZVImage* mask)
{
    auto grid = std::make_shared<ZVGrid>();
    grid->initializeWithWidth(cellWidth, cellHeight);
    for (int32_t r = 0; r < rows; ++r) {
        NodeList row;
        for (int32_t c = 0; c < columns; ++c) {
            // The halves are integer divisions: with cells 25 wide, column 2 has its centre at 12
            // + 50 = 62.
            const Point2d centre{static_cast<double>(cellWidth / 2 + c * cellWidth),
                                 static_cast<double>(cellHeight / 2 + r * cellHeight)};
            auto node = std::make_shared<Node>(centre, Size2d{static_cast<double>(cellWidth),
                                                              static_cast<double>(cellHeight)});
            node->initialize(mask, parent);
            // The row goes into x and the column into y, the reverse of the centre point above.
            // The search reads mLocation in this order.
            node->mLocation = {static_cast<double>(r), static_cast<double>(c)};
            // This copy of the pointer has to be taken before the node is moved into the row.
            if (node->mWalkable)
                grid->mAllowedCells.push_back(node);
            row.push_back(std::move(node));
        }
        grid->mGrid->push_back(std::move(row));
    }
    return grid;
}

ZVGrid::ZVGrid() : mGrid(std::make_shared<GridRows>()) {}

ZVGrid::~ZVGrid()
{
    for (NodeList& row : *mGrid)
        row.clear();
    mGrid->clear();
    mAllowedCells.clear();
}

void ZVGrid::initializeWithWidth(int32_t cellWidth, int32_t cellHeight)
{
    width = cellWidth;
    height = cellHeight;
    // Makes a new rows object instead of emptying the old one, so whoever still holds the old
    // pointer keeps its rows.
    mGrid = std::make_shared<GridRows>();
    mAllowedCells.clear();
}

std::shared_ptr<Node> ZVGrid::getCellWithRow(int32_t row, int32_t column) const
{
    if (row < 0 || static_cast<size_t>(row) >= mGrid->size())
        return nullptr;
    const NodeList& cells = (*mGrid)[static_cast<size_t>(row)];
    if (column < 0 || static_cast<size_t>(column) >= cells.size())
        return nullptr;
    return cells[static_cast<size_t>(column)];
}

std::shared_ptr<Node> ZVGrid::getNode(Point2d point) const
{
    const float row = std::round(static_cast<float>(point.y / height));
    const float column = std::round(static_cast<float>(point.x / width));
    // Turns away NaN, infinity and values too large for the int32_t casts below.
    if (!(std::fabs(row) < 1.0e9f) || !(std::fabs(column) < 1.0e9f))
        return nullptr;
    return getCellWithRow(static_cast<int32_t>(row), static_cast<int32_t>(column));
}

// Corners are counted in cells, x for columns and y for rows, with the bottom corner excluded: (1,
// 1) to (3, 2) covers columns 1 and 2 of row 1. Cells outside the rectangle lose their mAllowed
// flag, and those inside regain it only if walkable.
void ZVGrid::updateAllowedCellsWithTopCorner(Point2d topCorner, Point2d bottomCorner)
{
    for (NodeList& row : *mGrid)
        for (auto& cell : row)
            cell->mAllowed = false;
    mAllowedCells.clear();
    const double rows = std::min(bottomCorner.y, static_cast<double>(mGrid->size()));
    for (int32_t row = std::max(static_cast<int32_t>(topCorner.y), 0); row < rows; ++row) {
        const NodeList& cells = (*mGrid)[static_cast<size_t>(row)];
        const double columns = std::min(bottomCorner.x, static_cast<double>(cells.size()));
        for (int32_t column = std::max(static_cast<int32_t>(topCorner.x), 0); column < columns; ++column) {
            const std::shared_ptr<Node>& cell = cells[static_cast<size_t>(column)];
            if (cell && cell->mWalkable) {
                mAllowedCells.push_back(cell);
                cell->mAllowed = true;
            }
        }
    }
}

PathData::PathData(std::shared_ptr<NodeList> path, std::shared_ptr<GridRows> grid, std::shared_ptr<Node> startCell,
                   std::shared_ptr<Node> endCell, std::shared_ptr<PathFindingDelegate> delegate, bool ignoreWalkable)
    : mPath(std::move(path)),
      mGrid(std::move(grid)),
      mStartCell(std::move(startCell)),
      mEndCell(std::move(endCell)),
      mDelegate(std::move(delegate)),
      mIgnoreWalkable(ignoreWalkable)
{
}

PathData::~PathData()
{
    if (!mThread.joinable())
        return;
    // The last reference can be dropped on the search thread itself, which cannot join itself and
    // so detaches. Any other thread waits for the search. Destroying a std::thread that is still
    // joinable would terminate the program.
    if (mThread.get_id() == std::this_thread::get_id())
        mThread.detach();
    else
        mThread.join();
}

void PathData::initPath()
{
    // The thread's own reference keeps this object, and the path, grid and delegate it holds,
    // alive through the search. shared_from_this needs an object already owned by a shared_ptr, as
    // getPath arranges.
    std::shared_ptr<PathData> self = shared_from_this();
    mThread = std::thread([self]() mutable {
        self->createPath();
        // If this is the last reference, the destructor runs here, on the search thread.
        self.reset();
    });
}

void PathData::createPath()
{
    PathFinding::createPathOnThread(mPath.get(), this, mDelegate.get(), mIgnoreWalkable);
}

void PathData::join()
{
    // A call from the search thread, for example inside foundPath, returns at once instead of
    // waiting for itself.
    if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id())
        mThread.join();
}

std::shared_ptr<PathData> PathFinding::getPath(std::shared_ptr<NodeList> path, std::shared_ptr<GridRows> grid,
                                               std::shared_ptr<Node> startCell, std::shared_ptr<Node> endCell,
                                               std::shared_ptr<PathFindingDelegate> delegate, bool ignoreWalkable)
{
    auto data = std::make_shared<PathData>(std::move(path), std::move(grid), std::move(startCell), std::move(endCell),
                                           std::move(delegate), ignoreWalkable);
    data->initPath();
    // The search may still be running at this point, so the path list should be read only after
    // foundPath or join.
    return data;
}

bool PathFinding::isLocationWithBounds(const GridRows& grid, int32_t row, int32_t column)
{
    // Negative indices are tested before the casts, which would turn -1 into a huge number. The
    // column is checked against its own row's length.
    return row >= 0 && static_cast<size_t>(row) < grid.size() && column >= 0 &&
           static_cast<size_t>(column) < grid[static_cast<size_t>(row)].size();
}

std::shared_ptr<Node> PathFinding::getCell(const GridRows& grid, int32_t row, int32_t column)
{
    if (!isLocationWithBounds(grid, row, column))
        return nullptr;
    return grid[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

void PathFinding::addValidCellsToOpenList(const GridRows& grid, NodeList& openList, const NodeList& closeList,
                                          int32_t row, int32_t column, int32_t gCost,
                                          const std::shared_ptr<Node>& parent, const Node& target,
                                          bool ignoreWalkable)
{
    if (!isLocationWithBounds(grid, row, column))
        return;
    std::shared_ptr<Node> cell = getCell(grid, row, column);
    if (!cell) {
        OsLogFormat("*** Assertion failure in addValidCellsToOpenList, %s:%d: Cell is null!", __FILE__, __LINE__);
        return;
    }
    // ignoreWalkable lifts both conditions, so cells outside the allowed rectangle are open to the
    // search as well.
    if (!ignoreWalkable && !(cell->mWalkable && cell->mAllowed))
        return;
    if (Contains(closeList, cell.get()))
        return;
    // A parent at 20, a diagonal step of 14 and a movement cost of 5 give 39. Without a parent the
    // sum starts from 0.
    const float candidate = static_cast<float>((parent ? parent->mGCost : 0) + gCost + cell->mMovementCost);
    // Row distance plus column distance, times the cost of a straight step: 2 rows and 3 columns
    // away gives 50. It feeds mFCost, while createPathOnThread picks its next cell by mGCost.
    const double distance = std::abs(row - target.mLocation.x) + std::abs(column - target.mLocation.y);
    cell->mHCost = static_cast<int32_t>(distance * 10.0);
    PaintOnUiThread(*cell, kSearchBlue);
    if (Contains(openList, cell.get())) {
        // Only a strictly cheaper way in replaces the parent of a waiting cell; at equal cost the
        // earlier parent stays.
        if (!(candidate < static_cast<float>(cell->mGCost)))
            return;
        cell->mGCost = static_cast<int32_t>(candidate);
        cell->mFCost = cell->mGCost + cell->mHCost;
        cell->setMParentCell(parent);
    } else {
        cell->setMParentCell(parent);
        cell->mGCost = static_cast<int32_t>(candidate);
        cell->mFCost = cell->mGCost + cell->mHCost;
        // The pointer is moved away last, because the lines above still write through it.
        openList.push_back(std::move(cell));
    }
}

void PathFinding::createPathOnThread(NodeList* path, PathData* data, PathFindingDelegate* delegate,
                                     bool ignoreWalkable)
{
    const GridRows& grid = *data->mGrid;
    const std::shared_ptr<Node>& start = data->mStartCell;
    const std::shared_ptr<Node>& end = data->mEndCell;
    std::shared_ptr<Node> current = start;
    NodeList openList, closeList;
    // The start cell passes the same checks as the rest. If it is refused, the open list stays
    // empty and the loop below never runs.
    addValidCellsToOpenList(grid, openList, closeList, static_cast<int32_t>(start->mLocation.x),
                            static_cast<int32_t>(start->mLocation.y), 10, nullptr, *end, ignoreWalkable);
    struct Step {
        int32_t row, column, cost;
    };
    // A straight step costs 10 and a diagonal one 14, close to 10 times the square root of 2.
    static constexpr Step kNeighbours[] = {{-1, -1, 14}, {-1, 0, 10}, {-1, 1, 14}, {0, -1, 10},
                                           {0, 1, 10},   {1, -1, 14}, {1, 0, 10},  {1, 1, 14}};
    while (!openList.empty()) {
        // The search stops when the end cell is taken from the open list, not when it is first
        // added, so a cheaper way in can still replace its parent until then. If start and end are
        // the same cell, it stops before any step.
        if (current == end)
            break;
        // The cheapest by cost so far; the latest appended wins a tie.
        size_t chosen = openList.size() - 1;
        for (size_t i = openList.size(); i-- > 0;)
            if (openList[i]->mGCost < openList[chosen]->mGCost)
                chosen = i;
        current = openList[chosen];
        openList.erase(openList.begin() + static_cast<std::ptrdiff_t>(chosen));
        // Closing the cell before looking at its neighbours keeps it from being added again or
        // given a new parent.
        closeList.push_back(current);
        const auto r = static_cast<int32_t>(current->mLocation.x);
        const auto c = static_cast<int32_t>(current->mLocation.y);
        for (const Step& step : kNeighbours)
            addValidCellsToOpenList(grid, openList, closeList, r + step.row, c + step.column, step.cost, current,
                                    *end, ignoreWalkable);
        if (openList.empty())
            break;
    }
    openList.clear();
    closeList.clear();
    if (path) {
        // Old contents go even when no route is found, so an empty path means failure.
        path->clear();
        if (current == end) {
            std::shared_ptr<Node> cell = current;
            if (cell != start) {
                // Collects cells from the end back towards the start, so the finished list runs in
                // reverse. Each parent also gets a child link, which lets the route be followed
                // forwards. The loop leaves before adding the start cell.
                while (cell) {
                    PaintOnUiThread(*cell, kRouteYellow);
                    path->push_back(cell);
                    std::shared_ptr<Node> parent = cell->mParentCell();
                    if (parent)
                        parent->setMChild(cell);
                    cell = parent;
                    if (!cell || cell == start)
                        break;
                }
            }
            // Adds the start cell, or the single cell of a route whose start and end are the same.
            if (cell) {
                PaintOnUiThread(*cell, kRouteYellow);
                path->push_back(cell);
            }
        }
    }
    // Runs on the search thread, and also when no route was found.
    if (delegate)
        delegate->foundPath();
}
