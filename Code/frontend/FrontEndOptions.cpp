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
int32_t CFrontEndOptions::platformLanguage = 0;
uint8_t CFrontEndOptions::showFps = 0;

// INTERIM: no settings file is read yet.
void CFrontEndOptions::LoadSettings() {}
// INTERIM: no audio yet.
void CFrontEndOptions::ApplyAudioSettings() {}
// INTERIM: nothing is drawn yet.
void CFrontEndOptions::ShowMessageScreen(const char*, int32_t, int32_t) {}
