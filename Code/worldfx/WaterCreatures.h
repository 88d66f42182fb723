#pragma once

class CWaterCreatures {
public:
    static void Init();
    static void Update(float step);
    static void Shutdown();
};
