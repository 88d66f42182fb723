#pragma once
#include <cstddef>

// Node-name suffix rules of model files: "_dam" marks the damaged atomic of a damageable model; an underscore, the
// letter l (either case) and the digit 0 mark a level-0 node. Both are stripped to give the base name.
// Writes the base name into `outBase` (cut to `baseSize` - 1 characters) and answers whether the node is the damaged
// one.
bool SplitNodeName(const char* name, char* outBase, size_t baseSize);
