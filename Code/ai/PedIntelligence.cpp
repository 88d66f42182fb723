/*
 * Forwards the intelligence step to the script task status table's refresh.
 */
#include "Code/ai/PedIntelligence.h"

#include "Code/ai/ScriptTaskStatusTable.h"

void PedIntelligence::Update() { CScriptTaskStatusTable::Refresh(); }
