#pragma once

#include "Code/frontend/SelectScreen.h"

// INTERIM: the statistics page: its title and back only.
class StatsScreen : public CharArtSelectScreen {
public:
    StatsScreen() : CharArtSelectScreen("FEH_STA", true) {}
};

// INTERIM: the briefs page: its title and back only.
class BriefsScreen : public CharArtSelectScreen {
public:
    BriefsScreen() : CharArtSelectScreen("FEH_BRI", true) {}
};
