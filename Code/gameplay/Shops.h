#pragma once

class CShops {
public:
    // INTERIM: the shops start; none are loaded yet.
    static void Init() {}
    static void Reset();
    // INTERIM: leaving the shop the player stands in; no shop is ever entered yet.
    static void LeaveShop() {}
};
