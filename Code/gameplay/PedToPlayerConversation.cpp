#include "Code/gameplay/PedToPlayerConversation.h"

// INTERIM: no player conversation yet.
void CPedToPlayerConversation::Update() {}
// INTERIM: no player conversation yet.
void CPedToPlayerConversation::End() {}
