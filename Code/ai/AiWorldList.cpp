#include "Code/ai/AiWorldList.h"

CEntityDListNode* CAiWorldList::nodes = nullptr;

// INTERIM: the AI world list is empty.
void CAiWorldList::Init() {}
// INTERIM: the AI world list is empty.
void CAiWorldList::Update() {}
