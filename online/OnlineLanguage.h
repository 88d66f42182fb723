#pragma once

// INTERIM: the online service's language setting ("en", "fr", ...).
void OnlineSetLanguage(const char* code);
