#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Code/worldfx/ConvexGridScan.h"

namespace {

using Cell = std::pair<int32_t, int32_t>;   // row, column: sorts in the scan order

// Wide enough for every shape the tests draw.
constexpr ConvexGridWindow kWide = ConvexGridWindowOf(1, 1000);

std::vector<Cell> Scan(std::vector<CVec2> points, const ConvexGridWindow& window = kWide)
{
    std::vector<Cell> cells;
    ScanConvexGridCells(points.data(), static_cast<int32_t>(points.size()), window,
                        [&](int32_t column, int32_t row) { cells.push_back({row, column}); });
    return cells;
}

double CrossOf(const CVec2& o, const CVec2& a, const CVec2& b)
{
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Monotone-chain hull (collinear points dropped); two points for a segment, one for a single point.
std::vector<CVec2> ReferenceHull(std::vector<CVec2> p)
{
    std::sort(p.begin(), p.end(), [](const CVec2& a, const CVec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end(), [](const CVec2& a, const CVec2& b) { return a.x == b.x && a.y == b.y; }),
            p.end());
    if (p.size() < 3)
        return p;
    std::vector<CVec2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && CrossOf(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && CrossOf(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    h.resize(k - 1);
    return h;
}

// Clips the polygon to one side of a horizontal line.
std::vector<CVec2> ClipY(const std::vector<CVec2>& poly, float y, bool keepAbove)
{
    std::vector<CVec2> out;
    auto inside = [&](const CVec2& p) { return keepAbove ? p.y >= y : p.y <= y; };
    for (size_t i = 0; i < poly.size(); ++i) {
        const CVec2& a = poly[i];
        const CVec2& b = poly[(i + 1) % poly.size()];
        if (inside(a))
            out.push_back(a);
        if (inside(a) != inside(b))
            out.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), y});
    }
    return out;
}

// Brute force: per row, the x extent of the hull within the closed band of that row gives the columns.
std::vector<Cell> Reference(const std::vector<CVec2>& points)
{
    std::vector<CVec2> distinct = ReferenceHull(points);
    std::vector<Cell> cells;
    if (distinct.size() < 3)   // a point or a segment covers nothing
        return cells;
    float lo = distinct[0].y, hi = distinct[0].y;
    for (const CVec2& p : distinct) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    for (int32_t row = int32_t(std::floor(lo)); row <= int32_t(std::floor(hi)); ++row) {
        std::vector<CVec2> band = ClipY(ClipY(distinct, float(row), true), float(row + 1), false);
        if (band.empty())
            continue;
        float x0 = band[0].x, x1 = band[0].x;
        for (const CVec2& p : band) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
        }
        for (int32_t c = int32_t(std::floor(x0)); c <= int32_t(std::floor(x1)); ++c)
            cells.push_back({row, c});
    }
    return cells;
}

void ExpectMatchesReference(const std::vector<CVec2>& points, std::mt19937& rng, const char* what)
{
    const std::vector<Cell> cells = Scan(points);
    EXPECT_EQ(cells, Reference(points)) << what;
    EXPECT_TRUE(std::is_sorted(cells.begin(), cells.end())) << what << ": row by row, left to right";
    EXPECT_TRUE(std::adjacent_find(cells.begin(), cells.end()) == cells.end()) << what << ": each cell once";
    // Any point of the hull lies in a visited cell.
    if (cells.empty())
        return;
    std::set<Cell> visited(cells.begin(), cells.end());
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int32_t s = 0; s < 50; ++s) {
        float w[8], sum = 0.0f;
        for (size_t i = 0; i < points.size(); ++i)
            sum += (w[i] = unit(rng));
        float x = 0.0f, y = 0.0f;
        for (size_t i = 0; i < points.size(); ++i) {
            x += points[i].x * w[i] / sum;
            y += points[i].y * w[i] / sum;
        }
        EXPECT_TRUE(visited.count({int32_t(std::floor(y)), int32_t(std::floor(x))})) << what << " " << x << "," << y;
    }
}

TEST(ConvexGridScanTest, RandomPointSetsMatchTheBruteForceCellsInScanOrder)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> coord(-30.0f, 30.0f);
    std::uniform_int_distribution<int32_t> countOf(3, 8);
    for (int32_t round = 0; round < 400; ++round) {
        const int32_t n = countOf(rng);
        std::vector<CVec2> points;
        for (int32_t i = 0; i < n; ++i)
            points.push_back({coord(rng), coord(rng)});
        switch (round % 4) {
        case 1: // duplicates
            points[n - 1] = points[0];
            points[1] = points[n / 2];
            break;
        case 2: { // points on the line through two others (exactly: steps of a quarter), the last one off it
            const CVec2 a = {std::round(points[0].x * 64.0f) / 64.0f, std::round(points[0].y * 64.0f) / 64.0f};
            const CVec2 d = {std::round(coord(rng)), std::round(coord(rng)) + 1.0f};
            points[0] = a;
            points[1] = {a.x + d.x, a.y + d.y};
            for (int32_t i = 2; i < n - 1 && i < 5; ++i) {
                const float t = float(i - 1) * 0.25f;
                points[i] = {a.x + d.x * t, a.y + d.y * t};
            }
            break;
        }
        case 3: // a thin sliver
            for (int32_t i = 1; i < n; ++i)
                points[i] = {points[0].x + 0.05f * float(i), points[0].y + 0.3f * coord(rng)};
            break;
        default:
            break;
        }
        ExpectMatchesReference(points, rng, "random set");
    }
}

TEST(ConvexGridScanTest, DuplicatesEqualPointsThinTrianglesAndOutsideCells)
{
    std::mt19937 rng(7);
    // Five points of which two are equal: the four distinct ones' cells, and the array loses the copy.
    std::vector<CVec2> five = {{1.5f, 0.5f}, {6.2f, 1.1f}, {1.5f, 0.5f}, {5.5f, 6.7f}, {0.2f, 4.4f}};
    std::vector<CVec2> four = {{1.5f, 0.5f}, {6.2f, 1.1f}, {5.5f, 6.7f}, {0.2f, 4.4f}};
    EXPECT_EQ(Scan(five), Scan(four));
    EXPECT_FALSE(Scan(four).empty());
    ScanConvexGridCells(five.data(), 5, kWide, [](int32_t, int32_t) {});
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(five[i].x == four[i].x && five[i].y == four[i].y) << i;

    // All equal, or only two distinct points: nothing.
    EXPECT_TRUE(Scan(std::vector<CVec2>(5, CVec2{3.3f, 4.4f})).empty());
    EXPECT_TRUE(Scan({{1.0f, 1.0f}, {4.0f, 5.0f}, {1.0f, 1.0f}}).empty());
    // Collinear points wrap into three hull points without area: the cells along the segment are visited, the
    // end on a row's lower edge in that row too.
    const std::vector<Cell> line = {{1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 3}, {4, 4}, {5, 4}};
    EXPECT_EQ(Scan({{1.0f, 1.0f}, {2.5f, 3.0f}, {4.0f, 5.0f}, {1.75f, 2.0f}}), line) << "collinear";

    // A thin slanted triangle narrower than a cell: every row visits the cell of its left edge's crossing.
    const std::vector<CVec2> thin = {{0.3f, 0.2f}, {0.35f, 0.2f}, {9.7f, 7.6f}};
    const std::vector<Cell> cells = Scan(thin);
    std::set<Cell> visited(cells.begin(), cells.end());
    for (int32_t row = 1; row <= 7; ++row) {
        const float x = 0.3f + (float(row) - 0.2f) * (9.7f - 0.3f) / (7.6f - 0.2f);
        EXPECT_TRUE(visited.count({row, int32_t(std::floor(x))})) << row;
    }
    ExpectMatchesReference(thin, rng, "thin");

    // Cells outside any grid (negative rows and columns) come out like the others.
    const std::vector<Cell> outside = Scan({{-3.5f, -2.5f}, {-1.5f, -2.5f}, {-2.5f, -0.5f}});
    EXPECT_EQ(outside, (std::vector<Cell>{{-3, -4}, {-3, -3}, {-3, -2}, {-2, -4}, {-2, -3}, {-2, -2}, {-1, -3}}));

    // More than eight points: refused.
    std::vector<CVec2> nine;
    for (int32_t i = 0; i < 9; ++i)
        nine.push_back({10.0f * std::cos(float(i)), 10.0f * std::sin(float(i))});
    EXPECT_TRUE(Scan(nine).empty());
    nine.pop_back();
    EXPECT_FALSE(Scan(nine).empty());
}

TEST(ConvexGridScanTest, ViewPolygonsInSectorAndBigCellUnits)
{
    std::mt19937 rng(99);
    // A camera at (120, -40) looking along +y with a 90-degree view: the depth-300 corners over the 50-unit sectors
    // and the 800 far-clip corners over the 200-unit big cells.
    const float cx = 120.0f, cy = -40.0f;
    auto sector = [](float x, float y) { return CVec2{x / 50.0f + 60.0f, y / 50.0f + 60.0f}; };
    auto big = [](float x, float y) { return CVec2{x / 200.0f + 15.0f, y / 200.0f + 15.0f}; };
    const std::vector<CVec2> near = {sector(cx, cy), sector(cx - 300, cy + 300), sector(cx + 300, cy + 300),
                                     sector(cx + 200, cy + 300), sector(cx - 200, cy + 300)};
    const std::vector<Cell> cells = Scan(near);
    ExpectMatchesReference(near, rng, "sectors");
    EXPECT_EQ(cells.front(), (Cell{59, 61})) << "the camera's row first";
    EXPECT_EQ(cells.back(), (Cell{65, 68}));
    const std::vector<CVec2> far = {big(cx, cy), big(cx - 800, cy + 800), big(cx + 800, cy + 800),
                                    big(cx + 500, cy + 800), big(cx - 500, cy + 800)};
    ExpectMatchesReference(far, rng, "big cells");
    EXPECT_EQ(Scan(far).front(), (Cell{14, 15}));
}

// The window cuts the cells before they become integers: huge points reach its edges, points that are not finite
// give nothing.
TEST(ConvexGridScanTest, TheWindowHoldsTheCellsAndPointsThatAreNotFiniteGiveNone)
{
    const ConvexGridWindow grid = ConvexGridWindowOf(4, 0);
    const std::vector<CVec2> square = {{-2.5f, -2.5f}, {5.5f, -2.5f}, {5.5f, 5.5f}, {-2.5f, 5.5f}};
    std::vector<Cell> all;
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column)
            all.push_back({row, column});
    EXPECT_EQ(Scan(square, grid), all);
    // Within the window the cells are the unbounded scan's.
    std::vector<Cell> inside;
    for (const Cell& c : Scan(square))
        if (c.first >= 0 && c.first < 4 && c.second >= 0 && c.second < 4)
            inside.push_back(c);
    EXPECT_EQ(inside, all);
    EXPECT_TRUE(Scan({{10.0f, 10.0f}, {12.0f, 10.0f}, {11.0f, 12.0f}}, grid).empty()) << "wholly outside";
    EXPECT_EQ(Scan(square, ConvexGridWindowOf(4, 2)).size(), 64u) << "a margin of two cells";

    const float huge = 3.0e38f;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The count of cells, or -1 for some within the window.
    const struct {
        const char* name;
        std::vector<CVec2> points;
        int32_t cells;
    } cases[] = {
        {"huge triangle", {{-huge, -huge}, {huge, -huge}, {0.0f, huge}}, 16},
        {"far-out corners", {{-2.4e18f, -1.0e18f}, {-2.4e18f, 2.0e18f}, {3.0f, 2.0f}}, -1},
        {"a huge corner", {{1.5f, 1.5f}, {2.5f, 1.5f}, {huge, huge}}, -1},
        {"not a number", {{1.0f, 1.0f}, {nan, 2.0f}, {3.0f, 1.0f}}, 0},
        {"infinite", {{1.0f, 1.0f}, {2.0f, inf}, {3.0f, 1.0f}}, 0},
        {"minus infinity", {{-inf, 1.0f}, {2.0f, 3.0f}, {3.0f, 1.0f}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Cell> cells = Scan(c.points, grid);
        for (const Cell& cell : cells) {
            EXPECT_TRUE(cell.first >= 0 && cell.first < 4 && cell.second >= 0 && cell.second < 4)
                << cell.first << " " << cell.second;
        }
        if (c.cells >= 0)
            EXPECT_EQ(cells.size(), static_cast<size_t>(c.cells));
        else
            EXPECT_FALSE(cells.empty());
    }
}

} // namespace
