/*
 * Formats surfinfo.dat lines and writes the surface data texts a test supplies through
 * TempFolders, which puts them below its data folder.
 */
#include "testkit/SurfaceFiles.h"

#include "testkit/TempFolders.h"

namespace testkit {

std::string SurfInfoLine(const std::string& name, const std::string& group, const std::string& tyreGrip,
                         const std::string& wetGrip, const std::string& skid, const std::string& friction,
                         int (*columnValue)(int), const std::string& bullet)
{
    // A tab separates tyre grip from wet grip; the other separators are single spaces.
    std::string line = name + " " + group + " " + tyreGrip + "\t" + wetGrip + " " + skid + " " + friction;
    // Without a columnValue function the columns are still written, as 29 zeros.
    for (int c = 1; c <= 29; ++c)
        line += " " + std::to_string(columnValue ? columnValue(c) : 0);
    return line + " " + bullet + "\n";
}

void WriteSurfaceFiles(const TempFolders& folders, const std::string& surface, const std::string& surfInfo,
                       const std::string& surfAud)
{
    if (!surface.empty())
        folders.WriteData("data/surface.dat", surface);
    if (!surfInfo.empty())
        folders.WriteData("data/surfinfo.dat", surfInfo);
    if (!surfAud.empty())
        folders.WriteData("data/surfaud.dat", surfAud);
}

} // namespace testkit
