#include "Code/gameplay/Shops.h"

// INTERIM: no shops yet.
void CShops::Reset() {}
