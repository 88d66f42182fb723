#include "Code/ai/PedIntelligence.h"

#include "Code/ai/ScriptTaskStatusTable.h"

unsigned char CPedIntelligence::scannersEnabled = 0;
int CPedIntelligence::scannerFrameCounter = 0;
// INTERIM: no scanners yet.
void CPedIntelligence::InitStatics() {}
// INTERIM: no scanners yet.
void CPedIntelligence::UpdateScanners() {}

void PedIntelligence::Update() { CScriptTaskStatusTable::Refresh(); }
