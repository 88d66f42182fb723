#include "testkit/ShoppingFileWriter.h"

namespace testkit {

std::string ShoppingPriceText(const ShoppingPriceLine& line, const std::string& gap)
{
    std::vector<std::string> fields = {line.item, line.key};
    fields.insert(fields.end(), line.typeFields.begin(), line.typeFields.end());
    fields.push_back(line.effect1);
    fields.push_back(std::to_string(line.amount1));
    fields.push_back(line.effect2);
    fields.push_back(std::to_string(line.amount2));
    fields.push_back(std::to_string(line.price));
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i)
        text += (i ? gap : "") + fields[i];
    return text;
}

std::string ShoppingText(const ShoppingFile& file)
{
    const std::string gap = file.commas ? ", " : " ";
    const std::string indent = file.tabs ? "\t" : "";
    std::string text;
    auto open = [&](const std::string& name, const std::string& comment) {
        if (file.comments)
            text += "# " + comment + "\n\n";
        text += "section" + gap + name + "\n";
    };
    open("prices", "item key [type fields] effect1 amount1 effect2 amount2 price");
    for (const ShoppingPriceType& type : file.prices) {
        text += "section" + gap + type.type + "\n";
        for (const ShoppingPriceLine& line : type.lines)
            text += indent + ShoppingPriceText(line, gap) + "\n";
        text += "end\n";
    }
    text += "end\n";
    open("shops", "the items each shop offers");
    for (const ShoppingShop& shop : file.shops) {
        text += "section" + gap + shop.name + "\n";
        if (!shop.type.empty())
            text += indent + "type" + gap + shop.type + "\n";
        for (const std::string& item : shop.items)
            text += indent + "item" + gap + item + "\n";
        text += "end\n";
    }
    text += "end\n";
    return text;
}

ShoppingFile SampleShopping()
{
    ShoppingFile f;
    f.prices = {
        {"Clothes",
         {{"smpvest", "SMP_VEST", {"vest", "0"}, "sexy", 1, "-", 0, 40},
          {"smpjeans", "SMP_JEAN", {"jeansdenim", "2"}, "respect", 1, "-", 0, 60}}},
        {"Weapons",
         {{"pistol", "SMP_PIST", {"30"}, "-", 0, "-", 0, 150}, {"armour", "SMP_ARMR", {"0"}, "-", 0, "-", 0, 100}}},
    };
    f.shops = {{"smpcloth", "Clothes", {"smpvest", "smpjeans"}}, {"smpammu", "Weapons", {"pistol", "armour"}}};
    return f;
}

int SampleShoppingPriceCount(const ShoppingFile& file)
{
    int count = 0;
    for (const ShoppingPriceType& type : file.prices)
        count += static_cast<int>(type.lines.size());
    return count;
}

} // namespace testkit
