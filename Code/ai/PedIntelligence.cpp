#include "Code/ai/PedIntelligence.h"

unsigned char CPedIntelligence::scannersEnabled = 0;
int CPedIntelligence::scannerFrameCounter = 0;
// INTERIM: no scanners yet.
void CPedIntelligence::InitStatics() {}
// INTERIM: no scanners yet.
void CPedIntelligence::UpdateScanners() {}
