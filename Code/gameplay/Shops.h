#pragma once
#include <cstdint>

#include "Code/peds/Outfit.h"

struct OsFile;
class CVehicleEntity;

// The data side of the shops: the price list of "data\\shopping.dat", the item table of the current shop type, the
// items the current shop offers, script price overrides, bought flags, and backups of the player's outfit and
// vehicle upgrades for previews.
class CShops {
public:
    static constexpr int32_t kMaxPrices = 560;
    static constexpr int32_t kMaxTypeRecords = 300;
    static constexpr int32_t kMaxOffered = kMaxTypeRecords;
    static constexpr int32_t kMaxOverrides = 20;
    static constexpr int32_t kKeySize = 8;
    static constexpr int32_t kNameSize = 32;
    static constexpr int32_t kPartTableSize = 25;
    static constexpr int32_t kUpgradeSlots = 15;
    static constexpr const char* kFileName = "data\\shopping.dat";

    enum EShopType : int32_t {
        SHOP_NONE = 0,
        SHOP_CAR_MODS,
        SHOP_CAR_PAINT_JOBS,
        SHOP_FURNITURE,
        SHOP_CLOTHES,
        SHOP_HAIRCUTS,
        SHOP_TATTOOS,
        SHOP_GIFTS,
        SHOP_FOOD,
        SHOP_WEAPONS,
        SHOP_PROPERTY,
        SHOP_TYPE_COUNT
    };

    // One line of the "prices" section; paint-job entries keep no item id (0).
    struct PriceEntry {
        int32_t item;
        int8_t effect[2];   // effect index 0-5, -1 none
        int8_t amount[2];
        uint8_t bought;
    };
    // One item of the current shop type.
    struct TypeRecord {
        int32_t item;
        int32_t price;
        int32_t value[2];
        char key[kKeySize + 1];
    };
    struct PriceOverride {
        int32_t item;
        int32_t price;
    };

    static void Init();
    // The price list: every line of every shop-type subsection of "prices".
    static void ReadPrices();
    // Reads on to the "section" line of that name at the current level and stops after it; nested sections are
    // skipped and an "end" at the current level ends the search (false).
    static bool FindSection(OsFile* file, const char* name);
    // The name of the next "section" line, or null at an "end" (or the end of the file).
    static const char* NextSectionName(OsFile* file);
    // Makes the named type current: its table is read (overrides applied) and its animation block loaded.
    static void LoadShopAnimations(const char* typeName);
    // Rebuilds the offered list for a shop name other than the current one; "bought" lists the bought items of the
    // current type. False for the current name, and for a shop the file lacks (its list is then empty).
    static bool LoadShopItems(const char* shopName);
    static bool IsModAllowedForVehicle(int32_t upgrade, CVehicleEntity* vehicle);

    // Item queries on the current type table; an item it does not hold gives 0 (an empty key).
    static int32_t ItemPrice(int32_t item);
    static const char* ItemNameKey(int32_t item);
    static int32_t ItemValue(int32_t item, int32_t which);
    static void BuyItem(int32_t item);

    static void AddPriceOverride(int32_t item, int32_t price);
    static void RemovePriceOverride(int32_t item);
    static bool IsBought(int32_t item);
    static void SetBought(int32_t item);

    static void StoreOutfit();
    static void RestoreOutfit();
    static void StoreVehicleMods();
    static void RestoreVehicleMods();

    static void LeaveShop();
    static void ResetForRestart();

    // Type index of a name (letter case ignored), -1 for none. Effect index of an effect name, -1 for none ("-"),
    // and the statistic an effect index changes (-1 for none).
    static int32_t TypeIndex(const char* name);
    static int32_t EffectIndex(const char* name);
    static int32_t EffectStat(int32_t effect);
    static int32_t OfferedCount() { return offeredCount; }
    // 0 outside the list.
    static int32_t OfferedItem(int32_t index)
    {
        return index >= 0 && index < offeredCount ? offered[index] : 0;
    }
    static const TypeRecord* FindRecord(int32_t item);
    static PriceEntry* FindPrice(int32_t item);

    inline static PriceEntry prices[kMaxPrices] = {};
    inline static int32_t priceCount = 0;
    inline static TypeRecord records[kMaxTypeRecords] = {};
    inline static int32_t recordCount = 0;
    inline static int32_t currentType = SHOP_NONE;
    inline static char shopName[kNameSize] = {};
    inline static int32_t offered[kMaxOffered] = {};
    inline static int32_t offeredCount = 0;
    inline static PriceOverride overrides[kMaxOverrides] = {};
    inline static int32_t overrideCount = 0;
    inline static COutfit outfitBackup = {};
    inline static bool outfitBackupValid = false;
    inline static int16_t upgradeBackup[kUpgradeSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    inline static uint8_t partBackup[kPartTableSize] = {};

private:
    static void ReadTypeTable(const char* typeName);
    static void AddOffered(int32_t item);
    static void ApplyEffects(const PriceEntry& entry, int32_t sign);
    static void TakeBackWornItem(int32_t part);
    static void ReleaseTypeAnimations();
};
