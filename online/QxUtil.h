#pragma once
#include <cstdint>

// Text utilities of the service's requests: URL and form builders, the service error table, JSON readers, base64,
// path helpers, string copies in service memory and the message queue. The builders take the end of the caller's
// buffer (one past its last byte) and never write past it: a text that does not fit gives null (or 0) and leaves
// the buffer as it was.

// The service hosts of an environment. Each name is the environment's name followed by the table's text.
struct QxHostTable {
    const char* gameServices;
    const char* titleFiles;
    const char* avatar;
    const char* webSite;
};
// Null restores the built-in table.
void utilSetHostTable(const QxHostTable* table);
// Writes the host of the configured environment; 1, or 0 when it does not fit.
int32_t utilGetGameServicesHost(char* out, int32_t capacity);
int32_t utilGetTitleFilesHost(char* out, int32_t capacity);
int32_t utilGetAvatarHost(char* out, int32_t capacity);
int32_t utilGetWebSiteHost(char* out, int32_t capacity);
// The title-files host of the production environment ("prod"), whatever environment is configured.
int32_t utilGetProductionTitleFilesHost(char* out, int32_t capacity);

// https://<game-services host>/<Title>/<Version>/gameservices/<service>/<method>; 1, or 0 when it does not fit.
// Every service URL is https, whatever `secure` asks.
int32_t utilBuildServiceUrl(char* out, int32_t capacity, const char* service, const char* method, bool secure);
// A title file ("titles:" path) or a member file of the account; 1, or 0 when it does not fit.
int32_t utilBuildCloudUrl(char* out, int32_t capacity, const char* accountId, const char* platformId,
                          const char* path);
// prefix, CurrentAppName, "/", name, the platform id, suffix; 1, or 0 when it does not fit.
int32_t utilBuildAppPath(char* out, int32_t capacity, const char* prefix, const char* name, const char* suffix);

// Writes the character's encoded form; the count written (3 or 1), 0 for a null out.
int32_t utilUrlEncodeChar(char* out, char c);
// Encodes the text and ends it with a NUL; the NUL's position, or null when it does not fit.
char* utilUrlEncode(char* out, const char* end, const char* text);
// name=<encoded value>& at the position; the position after the "&", or null when the position or the value is
// null or the field does not fit, so a chain stops at the first missing or oversized value.
char* utilAddFormField(char* position, const char* end, const char* name, const char* value);
char* utilAddFormInt(char* position, const char* end, const char* name, int32_t number);
// Drops a final "&"; returns the body's length before.
int32_t utilEndForm(char* body);
// Copies the text to the position and ends it with a NUL; the NUL's position, or null when it does not fit.
char* utilAppend(char* position, const char* end, const char* text);

// The service error code of a reply (-10 to -36), or -1.
int32_t utilGetErrorCode(const char* reply);
// A copy in service memory of an attribute of at most 255 characters, or null.
char* utilGetAttrDup(const char* text, const char* name);

// One token of a flat JSON object: kind 0 end (returns null), 1 "{", 2 "}", 3 a key-value pair.
const char* utilJsonNextToken(const char* text, int32_t* kind, char* key, char* value, int32_t keyMax,
                              int32_t valueMax);
// The decimal value of the first pair with the key; 0 when there is none.
int32_t utilJsonGetInt(const char* text, const char* key);
// The first pair of a one-pair object (key and value buffers of 128 bytes); the position of the "," or "}" after
// it, or null when there is no quoted key.
const char* utilJsonGetPair(char* key, char* value, const char* text);

// When the text starts with the prefix: id up to the next "/", rest after it, and 1; otherwise 0.
int32_t utilMatchMemberPath(const char* text, const char* prefix, char* id, char* rest);
// 40 lower-case hex digits of the data's SHA-1 and a NUL; empty for null data.
void utilSha1Hex(char* out, const uint8_t* data, int32_t length);
void utilFileName(char* out, const char* path);
void utilDirName(char* out, const char* path);
char* utilStrDup(const char* text);
void utilStrFree(char* text);
// Whether the internet connection can be reached now.
bool utilIsNetworkReachable();

// Base64 with "=" padding; 1 on success, 0 on failure. The encoder stores the encoded length even when it does
// not fit; the decoder stores the byte count.
int32_t utilBase64Encode(const uint8_t* data, int32_t count, int32_t capacity, char* out, int32_t* outLength);
int32_t utilBase64Decode(const char* text, int32_t capacity, uint8_t* out, int32_t* outLength);

// A ring of 32 owned strings.
struct QxMessageQueue {
    int32_t write;
    int32_t read;
    int32_t count;
    char* items[32];
};
void msgqueueInit(QxMessageQueue* queue);
// 1 when a copy of the text was queued; 0 when full or the copy cannot be made.
int32_t msgqueuePush(QxMessageQueue* queue, const char* text);
// The oldest item, now the caller's (free it with qxmemFree), or null.
char* msgqueuePop(QxMessageQueue* queue);
void msgqueueClear(QxMessageQueue* queue);
void msgqueueDiscard(QxMessageQueue* queue);
