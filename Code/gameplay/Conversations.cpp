#include "Code/gameplay/Conversations.h"

// INTERIM: no conversations yet.
void CConversations::Init() {}
// INTERIM: no conversations yet.
void CConversations::Update() {}
