#pragma once
#include <cstdint>

// The service's legal documents ("pp", "tos", "eula") in the player's language: version number and display text.

enum : int32_t {
    DOC_PHASE_IDLE = 0,
    DOC_PHASE_GETINIT = 1,
    DOC_PHASE_GET = 2,
    DOC_PHASE_GETCLEANUP = 3,
};

struct docContext {
    int32_t Phase;
    int32_t Result;  // 0 success, -1 failure
    int32_t Version;
    char Type[16];
    char Language[3];
    char* Text;      // owned until docFreeText
};

int32_t docInit();
void docShutdown();
// 1 when started; 0 while busy or while a text is held.
int32_t docStartGet(const char* type, const char* language);
bool docIsBusy();
int32_t docGetResult();
const char* docGetType();
const char* docGetText();
int32_t docGetVersion();
void docFreeText();
void docUpdate();

// The display text of a document body (the buffer may be changed), allocated with docAlloc; null when the body has
// no version element or no text element after it, or memory is short. The version goes to *version.
char* docParse(char* body, int32_t* version);
// The two-letter language the documents exist in for a language code ("en" for any other).
void docLanguageFor(const char* language, char out[3]);
// Service memory for the module; logs the size when none is left.
void* docAlloc(int32_t size);
