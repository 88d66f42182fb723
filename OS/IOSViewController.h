#pragma once
#include <cstdint>

// The view controller's render size in pixels (width >= height); 1024 x 768 while no view controller exists.
int32_t OsScreenWidth();
int32_t OsScreenHeight();
