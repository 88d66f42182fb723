/*
 * Declares three static hooks without arguments or state; their bodies are empty.
 */
#pragma once

class CWeatherFlash {
public:
    static void Update();
    static void Render();
    static void Reset();
};
