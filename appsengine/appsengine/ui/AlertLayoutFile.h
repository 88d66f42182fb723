#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OS/ui/UiTypes.h"

// Layout files: ready-made views of the application bundle ("<name>.layout" in the data folder). UTF-8 text, one
// record a line, fields split by spaces; empty lines and lines starting with '#' are skipped. Top-level objects:
//   box <x> <y> <w> <h>                          an alert box; the records up to the next object belong to it
//   view <x> <y> <w> <h>                         a plain view
// Inside a box (the panel first; the others go into the panel, or into the box while it has none):
//   panel <x> <y> <w> <h>                        the main view
//   background <x> <y> <w> <h> <image>           the panel's background image view
//   header <x> <y> <w> <h> <text...>             the title label
//   message <x> <y> <w> <h> <text...>            the message label
//   button <outlet> <x> <y> <w> <h> <action> <text...>
// Button outlets: mAcceptBtn, mCancelBtn, mMultiBtnA, mMultiBtnB, mMultiBtnC. Actions: acceptHandler:,
// cancelHandler:, multiHandlerA:, multiHandlerB:, multiHandlerC:, or "-" for none.

struct AlertLayoutItem {
    enum Kind { kPanel, kBackground, kHeader, kMessage, kButton };
    Kind kind = kPanel;
    UiRect frame;
    std::string outlet, action, text; // text: the image name of a background
};

struct AlertLayoutObject {
    bool isBox = false;
    UiRect frame;
    std::vector<AlertLayoutItem> items;
};

// The objects of a layout text in order; nothing when any record is malformed (unknown word, missing or non-finite
// number, unknown outlet or action, a second panel, a record outside a box, a file over 1 MB or 4096 records).
std::optional<std::vector<AlertLayoutObject>> ParseAlertLayout(std::string_view text);
// The objects of the bundle's "<name>.layout"; nothing when it is missing or malformed.
std::optional<std::vector<AlertLayoutObject>> LoadAlertLayout(const std::string& name);
