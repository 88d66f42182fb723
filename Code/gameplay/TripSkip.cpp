#include "Code/gameplay/TripSkip.h"

// INTERIM: no trip skip is ever offered yet, so there is none to cancel.
void CTripSkip::Cancel(int32_t) {}
// INTERIM: no trip skip is ever offered yet, so there is nothing to lapse or carry out.
void CTripSkip::Update() {}
