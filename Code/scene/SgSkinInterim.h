#pragma once
#include <cstdint>

#include "Code/scene/SgSkinSplit.h"

// INTERIM: the skin record of the skinning plug-in; only the bone count (its first field) and the split data at its
// end are carried.
struct SgSkin {
    int32_t numBones;
    SgSkinSplitData split;
};
