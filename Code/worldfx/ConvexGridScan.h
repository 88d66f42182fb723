#pragma once
#include <cstdint>
#include <type_traits>

#include "Code/Core/Vec3.h"

// The most points a scan takes; more give no cells.
constexpr int32_t kConvexGridScanMaxPoints = 8;

using ConvexGridVisitor = void (*)(int32_t column, int32_t row, void* user);

// Visits every cell of the integer grid that the convex hull of the points covers, once each, row by row from the
// lowest and left to right within a row; cells may lie outside any grid. Exact duplicates are removed from the array
// in place. Fewer than three distinct hull points give no cells.
void ScanConvexGridCells(CVec2* points, int32_t count, ConvexGridVisitor visit, void* user);

template <typename F>
void ScanConvexGridCells(CVec2* points, int32_t count, F&& visit)
{
    using Fn = std::remove_reference_t<F>;
    ScanConvexGridCells(
        points, count, [](int32_t column, int32_t row, void* user) { (*static_cast<Fn*>(user))(column, row); },
        const_cast<std::remove_const_t<Fn>*>(&visit));
}
