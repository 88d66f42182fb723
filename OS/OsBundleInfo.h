#pragma once
#include <optional>
#include <string>

#include "OS/ui/UiTypes.h"

// The application's information list and layout files, read from the data folder.

// The text of the key in "Info.json" (a JSON object); none when the file or the key is missing or the value is
// not a text.
std::optional<std::string> OsBundleInfoString(const std::string& key);

// The frame of a named view of a layout: "layouts/<layout>.json" holds an object of view name -> [x, y, width,
// height] in points. None when the file, the name or a number is missing.
std::optional<UiRect> OsLayoutFrame(const std::string& layout, const std::string& view);
