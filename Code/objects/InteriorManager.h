#pragma once

class CInteriorManager {
public:
    static void Update();
    static void Shutdown();
};
