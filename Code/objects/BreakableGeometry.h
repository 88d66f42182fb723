#pragma once
#include <cstdint>

class CBreakableGeometry {
public:
    static int32_t RegisterPlugin();
};
