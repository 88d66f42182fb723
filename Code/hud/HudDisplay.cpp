#include "Code/hud/HudDisplay.h"

// INTERIM: no HUD to show help in yet.
void CHudDisplay::ShowHelp(const char*, const uint16_t*) {}
