#pragma once
#include <cstdint>

// The title's cloud configuration readers and the table of console and social accounts linked to the signed-in
// account. No configuration document is fetched: every reader gets the absent-document answer and applies its own
// default. UI thread only.

int32_t cloudcfgInit();
void cloudcfgShutdown();
void cloudcfgUpdate();
// The integer of the key in document 0 (title, XML) or 1 (user, JSON); 0 when the document is absent.
int32_t cloudcfgGetInt(const char* key, int32_t document);
// Copies the key's trimmed text (256 characters at most) into out (257 bytes); out stays as it was when the
// document is absent.
void cloudcfgGetString(const char* key, int32_t document, char* out);
// Holds a copy of the text as the given document (null drops it), as a fetch would; until shut-down.
void cloudcfgSetDocument(int32_t document, const char* text);

enum : int32_t {
    LINKED_AccountId = 0,
    LINKED_OnlineService = 1,
    LINKED_UserId = 2,
    LINKED_UserName = 3,
    LINKED_AvatarUrl = 4,
};

constexpr int32_t kLinkedAccountCount = 16;

struct LinkedAccount {
    char* Fields[8];
};

int32_t linkedInit();
void linkedShutdown();
void linkedUpdate();
// 0 while busy; else starts a load (forced: ask the server even when a table is loaded) and returns 1.
int32_t linkedStart(bool force);
bool linkedIsBusy();
// 0 success, -2 no sign-in ticket, -33 the request failed.
int32_t linkedGetResult();
bool linkedIsLoaded();
// The field (0 to 7) of the first linked account of that online service ("np", "xbl", ...), or null.
const char* linkedFind(const char* onlineService, int32_t field);
// Forgets the table (sign-out).
void linkedClear();
// Fills the table from the <PlayerAccount> elements of a reply (cut in place) and marks it loaded, as a successful
// request does.
void linkedParseReply(char* reply);
