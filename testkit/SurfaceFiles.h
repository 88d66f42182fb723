#pragma once
#include <string>

namespace testkit {

// One surfinfo.dat line: name, group word, tyre grip, wet grip, skid word, friction word, 29 integers, bullet word.
// columnValue(c) gives integer column c (1..29).
std::string SurfInfoLine(const std::string& name, const std::string& group, const std::string& tyreGrip,
                         const std::string& wetGrip, const std::string& skid, const std::string& friction,
                         int (*columnValue)(int), const std::string& bullet);

// Writes "data\\surface.dat", "data\\surfinfo.dat" and "data\\surfaud.dat" into the data folder given; an empty text
// leaves that file out.
class TempFolders;
void WriteSurfaceFiles(const TempFolders& folders, const std::string& surface, const std::string& surfInfo,
                       const std::string& surfAud);

} // namespace testkit
