#include "Code/frontend/FrontEndOptions.h"

uint8_t CFrontEndOptions::restartRequested = 0;
uint8_t CFrontEndOptions::startGamePending = 0;
float CFrontEndOptions::pointerX = 0.0f;
float CFrontEndOptions::pointerY = 0.0f;
int32_t CFrontEndOptions::visualQualityLevel = 0;
uint8_t CFrontEndOptions::invertPointer = 0;
uint8_t CFrontEndOptions::audioFrontEndActive = 0;

// INTERIM: no front-end sprites are loaded yet.
void CFrontEndOptions::ReleaseTextures() {}
