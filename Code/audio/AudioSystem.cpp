#include "Code/audio/AudioSystem.h"

// INTERIM: no audio yet.
void CAudioSystem::PrepareGameStart() {}

// INTERIM: no audio yet.
void CAudioSystem::Start() {}

// INTERIM: no audio yet.
void CAudioSystem::Shutdown() {}

// INTERIM: no bank loader yet.
void CAudioSystem::SetBankLoaderHold(int32_t) {}

// INTERIM: no audio yet.
void CAudioSystem::Update() {}
// INTERIM: no audio yet.
void CAudioSystem::UseGameClock() {}
// INTERIM: no audio yet.
void CAudioSystem::StopAllSounds() {}
// INTERIM: no audio yet.
void CAudioSystem::ResetEntities() {}
// INTERIM: no audio yet.
void CAudioSystem::DrawRadioStationName() {}
// INTERIM: no sound zones yet.
void CSoundZones::Update(int32_t, const CVec3&) {}
