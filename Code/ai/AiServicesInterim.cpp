#include "Code/ai/AiServicesInterim.h"

#include "Code/ai/AttractorRegistryInterim.h"

CEntityDListNode* CAiWorldList::nodes = nullptr;
unsigned char CPedIntelligence::scannersEnabled = 0;
int CPedIntelligence::scannerFrameCounter = 0;
int32_t CAttractorRegistry::usedCount = 0;

// INTERIM: the AI world list is empty.
void CAiWorldList::Init() {}
// INTERIM: the AI world list is empty.
void CAiWorldList::Update() {}
// INTERIM: no handler history yet.
void CEventHandlerHistory::Flush() {}
// INTERIM: no ped groups yet.
void CPedGroupIntelligence::Shutdown() {}
// INTERIM: no scanners yet.
void CPedIntelligence::InitStatics() {}
// INTERIM: no scanners yet.
void CPedIntelligence::UpdateScanners() {}
// INTERIM: no relationships are read yet.
void CPedTypeRelations::FreeRelations() {}
// INTERIM: no ped-type table is read yet.
void CPedTypeRelations::FreeTable() {}
