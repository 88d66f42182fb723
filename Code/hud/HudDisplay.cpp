#include "Code/hud/HudDisplay.h"

// INTERIM: no HUD to show help in yet.
void CHudDisplay::ShowHelp(const char*, const uint16_t*) {}

uint8_t CHudDisplay::showPlayerMarkers = 0;
uint8_t CHudDisplay::showTargetInfo = 0;
// INTERIM: no HUD text state yet.
void CHudDisplay::Init() {}
// INTERIM: no HUD sprites yet.
void CHudDisplay::ReleaseTextures() {}
// INTERIM: nothing drawn yet.
void CHudDisplay::Draw() {}
// INTERIM: nothing drawn yet.
void CHudDisplay::DrawLate() {}
