#include "Code/ai/EventHandlerHistory.h"

// INTERIM: no handler history yet.
void CEventHandlerHistory::Flush() {}
