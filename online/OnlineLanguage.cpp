#include "online/OnlineLanguage.h"

// INTERIM: no online service yet.
void OnlineSetLanguage(const char*) {}
