/*
 * Collects the lines of a furniture definitions file in memory, each typed method formatting its
 * arguments and handing them to Line, which returns the writer so that calls can be chained.
 */
#include "testkit/FurnitureFileWriter.h"

#include "testkit/TextTableWriter.h"

namespace testkit {

FurnitureFileWriter& FurnitureFileWriter::Comment(const std::string& text) { return Line("# " + text); }

FurnitureFileWriter& FurnitureFileWriter::Group(const std::string& name) { return Line("GROUP: " + name); }

FurnitureFileWriter& FurnitureFileWriter::Subgroup(const std::string& name, int flagA, int flagB, int flagC)
{
    return Line("SUBGROUP: " + name + " 0 0 0 0 " + std::to_string(flagA) + " " + std::to_string(flagB) + " " +
                std::to_string(flagC));
}

// Item("chair", 7, 1, 5) gives "ITEM: chair 7 1 5 0". The fields are separated by single spaces,
// so a space in the model name would shift the ones after it.
FurnitureFileWriter& FurnitureFileWriter::Item(const std::string& model, int itemId, int minRating, int maxRating,
                                               int rotationSpread)
{
    return Line("ITEM: " + model + " " + std::to_string(itemId) + " " + std::to_string(minRating) + " " +
                std::to_string(maxRating) + " " + std::to_string(rotationSpread));
}

FurnitureFileWriter& FurnitureFileWriter::Line(const std::string& line)
{
    m_lines.push_back(line);
    return *this;
}

std::string FurnitureFileWriter::Text() const { return TextLines(m_lines); }

} // namespace testkit
