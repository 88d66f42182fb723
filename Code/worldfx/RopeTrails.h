/*
 * Declares three static entry points of a class without state.
 */
#pragma once
#include <cstdint>

class CRopeTrails {
public:
    static void Init();
    static void Update();
    static void RenderSound();
};
