// The shop icon table ("ShopUVs.dat" in the data folder's "data" folder): every record's key and texture name must
// stay terminated within their fields.
#include <cstdint>
#include <cstring>

#include "Code/Core/FileAccess.h"
#include "Code/hud/widgets/ShopList.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::DataFolder();
    fuzz::WriteDataFile("data/ShopUVs.dat", data, size);
    ResetShopIcons();
    LoadShopIcons();
    for (const ShopIconRecord& r : shopIcons)
        if (!std::memchr(r.iconItemKey, '\0', sizeof r.iconItemKey) ||
            !std::memchr(r.iconTextureName, '\0', sizeof r.iconTextureName) || r.iconFramed > 1)
            __builtin_trap();
    CFileAccess::SelectDataFolder("");
    return 0;
}
