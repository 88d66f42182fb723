/*
 * Declares four static stages of an effect whose bodies are empty.
 */
#pragma once
#include <cstdint>

class CGroundSpots {
public:
    static void Init();
    static void Update();
    static void Render();
    static void Shutdown();
};
