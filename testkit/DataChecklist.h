#pragma once
#include <string>

namespace testkit {

// The checklist for whoever prepares a data set, written from the game's own tables (what start-up reads and what it
// does without each item, the touch layout files and positions, the fonts, the settings menu's text keys, the
// built-in anim groups' clips and the handling names, the clips the player's own moves start with what he loses
// without each) and the sample's text keys. Lines end in CR LF.
std::string DataChecklist();

} // namespace testkit
