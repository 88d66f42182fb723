#include "Code/scene/CutscenePlayer.h"

// INTERIM: no cutscene plays yet.
uint8_t CCutscenePlayer::cutsceneRunning = 0;
