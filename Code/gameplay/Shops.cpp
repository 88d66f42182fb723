#include "Code/gameplay/Shops.h"

#include <cstdio>

// INTERIM: no shops yet.
void CShops::Reset() {}

// INTERIM: no shop data yet; the name is kept.
bool CShops::LoadShopItems(const char* name)
{
    std::snprintf(lastShopLoaded, sizeof(lastShopLoaded), "%s", name ? name : "");
    return true;
}
