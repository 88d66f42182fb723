#pragma once

class CExplosionManager {
public:
    static void Init();
    static void Update();
    static void Shutdown();
    // INTERIM: no explosions are kept, so none to clear.
    static void ClearArea(float, float, float, float) {}
};
