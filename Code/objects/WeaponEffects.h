#pragma once

class CWeaponEffects {
public:
    // INTERIM: the weapon effects start; none are kept yet.
    static void Init() {}
    static void Render();
    static void Shutdown();
};
