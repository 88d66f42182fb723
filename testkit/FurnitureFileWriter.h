#pragma once
#include <string>
#include <vector>

namespace testkit {

// Text of a furniture definitions file ("data\\furnitur.dat"): group, subgroup and item lines in the order added.
class FurnitureFileWriter {
public:
    FurnitureFileWriter& Comment(const std::string& text);
    // "GROUP: name".
    FurnitureFileWriter& Group(const std::string& name);
    // "SUBGROUP: name 0 0 0 0 a b c": four unused numbers, then flags A (window tiles), B (soft) and C (whole box).
    FurnitureFileWriter& Subgroup(const std::string& name, int flagA = 0, int flagB = 0, int flagC = 0);
    // "ITEM: model id min max spread".
    FurnitureFileWriter& Item(const std::string& model, int itemId, int minRating, int maxRating,
                              int rotationSpread = 0);
    // Any line as is.
    FurnitureFileWriter& Line(const std::string& line);
    std::string Text() const;

private:
    std::vector<std::string> m_lines;
};

} // namespace testkit
