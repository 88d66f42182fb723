#pragma once
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "appsengine/appsengine/ai/Node.h"

class ZVImage;

using NodeList = std::vector<std::shared_ptr<Node>>;
// Rows of cells, indexed by row, then column.
using GridRows = std::vector<NodeList>;

// A grid of cells laid over a view, walkable where a mask says so.
class ZVGrid {
public:
    // columns x rows cells of the given size (points) over the parent view; mask may be null.
    static std::shared_ptr<ZVGrid> createGridWithWidth(int32_t columns, int32_t rows, int32_t cellWidth,
                                                       int32_t cellHeight, UiView* parent, const ZVImage* mask);
    ZVGrid();
    ~ZVGrid();
    void initializeWithWidth(int32_t cellWidth, int32_t cellHeight);

    // Null outside the grid.
    std::shared_ptr<Node> getCellWithRow(int32_t row, int32_t column) const;
    // The cell whose top-left corner is nearest to the point; null outside the grid.
    std::shared_ptr<Node> getNode(Point2d point) const;
    // Allows the walkable cells from the top corner up to (not including) the bottom corner, in grid units
    // (x column, y row), clipped to the grid.
    void updateAllowedCellsWithTopCorner(Point2d topCorner, Point2d bottomCorner);

    // Shared with the searches running over the grid.
    std::shared_ptr<GridRows> mGrid;
    NodeList mAllowedCells;
    int32_t width = 0, height = 0;
};

// Told when a search ends, found or not; on the search's thread.
class PathFindingDelegate {
public:
    virtual ~PathFindingDelegate() = default;
    virtual void foundPath() = 0;
};

// One search request; it holds what the search uses for as long as the search runs.
class PathData : public std::enable_shared_from_this<PathData> {
public:
    PathData(std::shared_ptr<NodeList> path, std::shared_ptr<GridRows> grid, std::shared_ptr<Node> startCell,
             std::shared_ptr<Node> endCell, std::shared_ptr<PathFindingDelegate> delegate, bool ignoreWalkable);
    // Joins a search still running (unless the search itself drops the last hold on the request).
    ~PathData();
    PathData(const PathData&) = delete;
    PathData& operator=(const PathData&) = delete;

    // Starts the search on a thread of its own, which holds the request until it ends.
    void initPath();
    void createPath();
    // Waits for the search's thread to end.
    void join();

    std::shared_ptr<NodeList> mPath;
    std::shared_ptr<GridRows> mGrid;
    std::shared_ptr<Node> mStartCell, mEndCell;
    std::shared_ptr<PathFindingDelegate> mDelegate;
    std::thread mThread;
    bool mIgnoreWalkable = false;
};

// Least-cost route search over grid rows.
class PathFinding {
public:
    // Starts a search on a worker thread and returns its request at once; the route (end cell first, start cell
    // last) fills `path` before `foundPath` is sent.
    static std::shared_ptr<PathData> getPath(std::shared_ptr<NodeList> path, std::shared_ptr<GridRows> grid,
                                             std::shared_ptr<Node> startCell, std::shared_ptr<Node> endCell,
                                             std::shared_ptr<PathFindingDelegate> delegate, bool ignoreWalkable);
    // The search itself.
    static void createPathOnThread(NodeList* path, PathData* data, PathFindingDelegate* delegate, bool ignoreWalkable);
    static void addValidCellsToOpenList(const GridRows& grid, NodeList& openList, const NodeList& closeList,
                                        int32_t row, int32_t column, int32_t gCost, const std::shared_ptr<Node>& parent,
                                        const Node& target,
                                        bool ignoreWalkable);
    static bool isLocationWithBounds(const GridRows& grid, int32_t row, int32_t column);
    // Null outside the grid.
    static std::shared_ptr<Node> getCell(const GridRows& grid, int32_t row, int32_t column);
};
