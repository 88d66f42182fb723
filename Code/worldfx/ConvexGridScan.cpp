#include "Code/worldfx/ConvexGridScan.h"

#include <cmath>

#include "Code/Core/GeneralMaths.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

// Removes later exact duplicates in place; answers the new count.
int32_t RemoveDuplicates(CVec2* points, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 1; j < count;) {
            if (points[j].x == points[i].x && points[j].y == points[i].y) {
                for (int32_t k = j; k + 1 < count; ++k)
                    points[k] = points[k + 1];
                --count;
            } else {
                ++j;
            }
        }
    }
    return count;
}

// Gift wrapping from the lowest point (the first on ties), counter-clockwise by growing heading; answers the count of
// hull indices written.
int32_t WrapHull(const CVec2* points, int32_t count, int32_t* hull)
{
    int32_t start = 0;
    for (int32_t i = 1; i < count; ++i)
        if (points[i].y < points[start].y)
            start = i;
    bool visited[kConvexGridScanMaxPoints] = {};
    int32_t hullCount = 0;
    float turned = 0.0f;
    int32_t current = start;
    while (!visited[current] && hullCount < count) {
        visited[current] = true;
        hull[hullCount++] = current;
        int32_t best = -1;
        float bestTurn = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
            if (i == current)
                continue;
            float turn = HeadingOfXY(points[i].x - points[current].x, points[i].y - points[current].y) - turned;
            while (turn < 0.0f)
                turn += kTwoPi;
            while (turn >= kTwoPi)
                turn -= kTwoPi;
            if (best < 0 || turn < bestTurn) {
                best = i;
                bestTurn = turn;
            }
        }
        if (best < 0)
            break;
        turned += bestTurn;
        current = best;
    }
    return hullCount;
}

// Widens [lo, hi] by the x where the edge p-q meets the height y; an edge of no height gives both ends.
void AddCrossing(const CVec2& p, const CVec2& q, float y, float& lo, float& hi)
{
    if ((y < p.y && y < q.y) || (y > p.y && y > q.y))
        return;
    float x0 = p.x;
    float x1 = q.x;
    if (p.y != q.y) {
        // In double: the differences of far-apart points overflow a float.
        const double x = p.x + (double(y) - p.y) * (double(q.x) - p.x) / (double(q.y) - p.y);
        x0 = x1 = static_cast<float>(x);
    }
    lo = std::fmin(lo, std::fmin(x0, x1));
    hi = std::fmax(hi, std::fmax(x0, x1));
}

} // namespace

void ScanConvexGridCells(CVec2* points, int32_t count, const ConvexGridWindow& window, ConvexGridVisitor visit,
                         void* user)
{
    if (count > kConvexGridScanMaxPoints || count < 1)
        return;
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return;
    count = RemoveDuplicates(points, count);
    int32_t hull[kConvexGridScanMaxPoints];
    const int32_t hullCount = WrapHull(points, count, hull);
    // Collinear points may wrap into three or more hull points: the cells along them are visited.
    if (hullCount < 3)
        return;
    float lowest = points[hull[0]].y;
    float highest = lowest;
    for (int32_t i = 1; i < hullCount; ++i) {
        lowest = std::fmin(lowest, points[hull[i]].y);
        highest = std::fmax(highest, points[hull[i]].y);
    }
    // The ends are held to the window before they become integers: far-out points reach its edges.
    const float firstRowEnd = std::fmax(std::floor(lowest), static_cast<float>(window.firstRow));
    const float lastRowEnd = std::fmin(std::floor(highest), static_cast<float>(window.lastRow));
    if (!(firstRowEnd <= lastRowEnd))
        return;
    const int32_t firstRow = static_cast<int32_t>(firstRowEnd);
    const int32_t lastRow = static_cast<int32_t>(lastRowEnd);
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        const float bottom = static_cast<float>(row);
        const float top = bottom + 1.0f;
        float lo = INFINITY;
        float hi = -INFINITY;
        for (int32_t i = 0; i < hullCount; ++i) {
            const CVec2& p = points[hull[i]];
            const CVec2& q = points[hull[(i + 1) % hullCount]];
            if (p.y >= bottom && p.y <= top) {
                lo = std::fmin(lo, p.x);
                hi = std::fmax(hi, p.x);
            }
            AddCrossing(p, q, bottom, lo, hi);
            AddCrossing(p, q, top, lo, hi);
        }
        lo = std::fmax(std::floor(lo), static_cast<float>(window.firstColumn));
        hi = std::fmin(std::floor(hi), static_cast<float>(window.lastColumn));
        if (!(lo <= hi))
            continue;
        const int32_t last = static_cast<int32_t>(hi);
        for (int32_t column = static_cast<int32_t>(lo); column <= last; ++column)
            visit(column, row, user);
    }
}
