#pragma once

#include "Code/peds/OutfitBuilder.h"

// The player's clothes at game start: the outfit builder's last-built outfit, player archive and clothes rules.
class CPlayerClothes {
public:
    static void Init() { COutfitBuilder::Init(); }
};
