#pragma once
#include <string>
#include <vector>

namespace testkit {

// One price line: item, text key, the type's own fields, two effects with their amounts, price.
struct ShoppingPriceLine {
    std::string item;
    std::string key;
    std::vector<std::string> typeFields;
    std::string effect1 = "-";
    int amount1 = 0;
    std::string effect2 = "-";
    int amount2 = 0;
    int price = 0;
};

// A subsection of "prices": one shop type and its lines.
struct ShoppingPriceType {
    std::string type;
    std::vector<ShoppingPriceLine> lines;
};

// A subsection of "shops": the shop's "type" line (none when empty) and its "item" lines.
struct ShoppingShop {
    std::string name;
    std::string type;
    std::vector<std::string> items;
};

struct ShoppingFile {
    std::vector<ShoppingPriceType> prices;
    std::vector<ShoppingShop> shops;
    bool commas = false;     // fields separated by ", " instead of a blank
    bool tabs = false;       // lines inside a subsection indented with a tab
    bool comments = true;    // a "#" comment and a blank line before each section
};

// The text of "data\\shopping.dat": a "prices" section with one subsection per type, then a "shops" section with
// one subsection per shop.
std::string ShoppingText(const ShoppingFile& file);
// One price line with the given separator.
std::string ShoppingPriceText(const ShoppingPriceLine& line, const std::string& gap = " ");

// The sample world's shops: a clothes shop of two items and a weapon counter of a pistol and armour.
ShoppingFile SampleShopping();
int SampleShoppingPriceCount(const ShoppingFile& file);

} // namespace testkit
