#pragma once
#include <cstdint>

// Readers of the service's XML replies: first-occurrence searches over NUL-terminated texts. Position results point
// into the text so that a caller can search on after them; out buffers hold max characters and a NUL.

// Copies the text of the first <name>...</name> (a start tag without attributes) when it is at most max characters;
// returns the end tag's position, or null with out empty.
const char* xmlGetElement(const char* reply, char* out, const char* name, int32_t max);
// The element read as a decimal (0 when not a number); -1 when it is missing.
int32_t xmlGetInt(const char* reply, const char* name);
// The element read as an unsigned decimal; all ones when it is missing.
uint64_t xmlGetU64(const char* reply, const char* name);
// The element's text, at most 256 characters, trimmed (out holds 257 bytes); empty when missing.
void xmlGetText(const char* reply, const char* name, char* out);
// The decimal value of a text; 0 when null or not a number.
int32_t xmlParseInt(const char* text);
// Removes spaces, tabs, carriage returns and line feeds at both ends, in place.
void xmlTrim(char* text);
// The value of name="..." anywhere in the text when it is at most max characters; the position after its closing
// quote, or null with out empty.
const char* xmlGetAttr(const char* text, const char* name, char* out, int32_t max);
// The attribute read as a decimal; 0 when missing. Returns what xmlGetAttr returns.
const char* xmlGetAttrInt(const char* text, const char* name, int32_t* out);
// Ends the text with a NUL at the end marker that follows the start marker; the position after the start marker,
// or null when either is missing.
char* xmlGetBetween(char* text, const char* start, const char* end);
// The position just after the first occurrence of the marker, or null.
const char* xmlSkipPast(const char* text, const char* marker);
// Copies up to the marker (or the end when the marker is null) when that is at most max characters; the marker's
// position (or the text's end), or null with out empty.
const char* xmlCopyUntil(const char* text, char* out, const char* marker, int32_t max);
// Finds the first marker and copies what follows up to the second, as xmlCopyUntil.
const char* xmlCopyAfter(const char* text, char* out, const char* first, const char* second, int32_t max);
