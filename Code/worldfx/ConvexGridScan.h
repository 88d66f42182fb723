#pragma once
#include <cstdint>
#include <type_traits>

#include "Code/Core/Vec3.h"

// The most points a scan takes; more give no cells.
constexpr int32_t kConvexGridScanMaxPoints = 8;

using ConvexGridVisitor = void (*)(int32_t column, int32_t row, void* user);

// The cells a scan may visit: columns and rows from the first to the last, both included.
struct ConvexGridWindow {
    int32_t firstColumn, firstRow, lastColumn, lastRow;
};

// A square grid of `across` cells from 0, widened by `margin` cells on every side.
constexpr ConvexGridWindow ConvexGridWindowOf(int32_t across, int32_t margin)
{
    return {-margin, -margin, across - 1 + margin, across - 1 + margin};
}

// Visits every cell of the integer grid that the convex hull of the points covers and the window holds, once each,
// row by row from the lowest and left to right within a row. Exact duplicates are removed from the array in place.
// Fewer than three distinct hull points give no cells, and so does a point that is not finite.
void ScanConvexGridCells(CVec2* points, int32_t count, const ConvexGridWindow& window, ConvexGridVisitor visit,
                         void* user);

template <typename F>
void ScanConvexGridCells(CVec2* points, int32_t count, const ConvexGridWindow& window, F&& visit)
{
    using Fn = std::remove_reference_t<F>;
    ScanConvexGridCells(
        points, count, window,
        [](int32_t column, int32_t row, void* user) { (*static_cast<Fn*>(user))(column, row); },
        const_cast<std::remove_const_t<Fn>*>(&visit));
}
