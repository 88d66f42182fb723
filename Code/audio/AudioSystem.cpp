#include "Code/audio/AudioSystem.h"

// INTERIM: no audio yet.
void CAudioSystem::PrepareGameStart() {}

// INTERIM: no audio yet.
void CAudioSystem::Start() {}

// INTERIM: no audio yet.
void CAudioSystem::Shutdown() {}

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
int32_t CAudioSystem::ms_collisionReports = 0;
int32_t CAudioSystem::ms_lastReportFlag = -1;
float CAudioSystem::ms_lastReportStrength = 0.0f;

// INTERIM: no collision sounds yet; the report is counted.
void CAudioSystem::ReportCollision(CWorldEntity*, CWorldEntity*, uint8_t, uint8_t, const CCollisionContact&,
                                   const CVec3&, float, float strength, int32_t reportFlag, int32_t)
{
    ++ms_collisionReports;
    ms_lastReportFlag = reportFlag;
    ms_lastReportStrength = strength;
}

// INTERIM: no entity sounds yet.
void CAudioSystem::ReportEvent(CWorldEntity*, int32_t) {}
