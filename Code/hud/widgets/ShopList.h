#pragma once
#include <cstdint>

#include "Code/Core/ColourRgba.h"
#include "Code/hud/widgets/ListWidgets.h"

// The shop menus' goods list and the icon table it takes its pictures from.

// One icon of "ShopUVs.dat": an item key, the texture it is cut from and where.
struct ShopIconRecord {
    char iconItemKey[32];
    char iconTextureName[32];
    float iconUv[4];   // left, bottom, right, top
    CColourRgba iconColour;
    uint8_t iconFramed;
};

constexpr int32_t kShopIconRecords = 800;
extern ShopIconRecord shopIcons[kShopIconRecords];

// Reads "ShopUVs.dat" of the "data" folder into the icon table (once, at start-up).
void LoadShopIcons();
// Every icon record back to its start-up default.
void ResetShopIcons();

// The shop list ("ListShop", slot 156): items by text key with a price line and a picture.
class CTouchShopList : public CTouchList {
public:
    CTouchShopList(const char* titleKey, const char* textureName, const CLayoutPosition& layout,
                   const char* const* items, int32_t count, bool showIcons);
    ~CTouchShopList() override;
    const char* GetTypeTag() const override { return "ListShop"; }
    void Update() override;
    void Draw() override;
    void AddRow(const char* key, const char* price) override;

    // The list the script opens for a shop menu: an 8-character title key, no items yet, icons on except for the
    // title "IE09".
    static void OpenForScript(const char* titleKey);
    // An item the script adds, its price written as a number.
    static void AddScriptItem(const char* key, int32_t price);

    char shopTitleKey[32] = {};
    uint32_t showIcons = 0;

private:
    void LookUpIcon(int32_t row);
};
