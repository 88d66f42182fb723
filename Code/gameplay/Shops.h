#pragma once
#include <cstdint>

class CShops {
public:
    // INTERIM: the shops start; none are loaded yet.
    static void Init() {}
    static void Reset();
    // INTERIM: the item list of the named shop; no shop data is read yet, the last name asked for is kept.
    static bool LoadShopItems(const char* name);
    // INTERIM: leaving the current shop; the calls are counted.
    static void LeaveShop() { ++shopsLeft; }
    inline static char lastShopLoaded[9] = {};
    inline static int32_t shopsLeft = 0;
};
