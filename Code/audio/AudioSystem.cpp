#include "Code/audio/AudioSystem.h"

// INTERIM: no audio yet.
void CAudioSystem::PrepareGameStart() {}

// INTERIM: no audio yet.
void CAudioSystem::Start() {}

// INTERIM: no audio yet.
void CAudioSystem::Shutdown() {}

// INTERIM: no bank loader yet.
void CAudioSystem::SetBankLoaderHold(int32_t) {}
