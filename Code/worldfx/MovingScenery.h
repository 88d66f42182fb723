#pragma once

class CMovingScenery {
public:
    static void Init();
    static void Update();
    static void Render();
    static void Shutdown();
};
