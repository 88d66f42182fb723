#pragma once

class CSky {
public:
    static void Update();
    static void UpdateRotation();
    static void Render();
    static void RenderHorizon();
    static void RenderSun();
    static void DrawBackground();
    static void Shutdown();
};
