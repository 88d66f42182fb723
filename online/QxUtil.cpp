/*
 * Supplies the text work that the online modules share: service addresses, form bodies, error
 * codes, small JSON reads, paths, hashing, base64 and a message queue. Many writers rest on
 * utilAppend, which moves a position through the caller's buffer and gives null when something
 * does not fit; Join, the host writers and the form fields chain it and empty what they wrote on
 * failure. Host names join the configured environment with a suffix from g_hosts, the one piece of
 * changeable state here. Strings made by utilStrDup belong to whoever receives them, while the
 * queue keeps its copies until they are popped or cleared.
 */
#include "online/QxUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "OS/IOSReachability.h"
#include "OS/OsLog.h"
#include "online/QxConfig.h"
#include "online/QxMem.h"
#include "online/QxSha1.h"
#include "online/QxXml.h"

namespace {

constexpr QxHostTable kDefaultHosts = {"-games.vrxqz.net", "-titles.vrxqz.net", "-avatars.vrxqz.net",
                                       "-www.vrxqz.net"};
QxHostTable g_hosts = kDefaultHosts;

// A pattern is a category, a dot and a detail. Each row before the last needs the dot, because
// utilGetErrorCode measures the category by it without a test; the null pattern ends the walk.
struct QxErrorRow {
    int32_t code;
    const char* pattern;
};

// First match wins: specific details come before their category's "*".
constexpr QxErrorRow QxErrorTable[] = {
    {-10, "AlreadyExists.EmailOrNickname"},
    {-11, "AlreadyExists.Nickname"},
    {-12, "AlreadyExists.Email"},
    {-13, "DoesNotExist.PlayerAccount"},
    {-14, "DoesNotExist.VeltraxAccount"},
    {-15, "DoesNotExist.Email"},
    {-16, "OutOfRange.Age"},
    {-17, "OutOfRange.AgeLocale"},
    {-18, "OutOfRange.NicknameLength"},
    {-19, "OutOfRange.PasswordLength"},
    {-20, "Profane.Nickname"},
    {-21, "AuthenticationFailed.Ticket"},
    {-22, "AuthenticationFailed.Password"},
    {-23, "SystemError.SendEmail"},
    {-25, "NotAllowed.MaxEmailsReached"},
    {-27, "InvalidArgument.Email"},
    {-32, "InvalidArgument.Nickname"},
    {-28, "AlreadyExists.PLATE_ALREADY_EXISTS"},
    {-29, "Profane.licensePlateText"},
    {-30, "Profane.Text"},
    {-31, "InvalidArgument.dob"},
    {-35, "InvalidArgument.Password"},
    {-24, "InvalidArgument.*"},
    {-26, "Redundant.*"},
    {-36, "AuthenticationFailed.DupLogin"},
    {0, nullptr},
};

// A null suffix counts as empty and leaves the environment name alone. When the two do not fit,
// out is emptied so that no half-written host is used.
int32_t WriteHost(char* out, int32_t capacity, const char* suffix)
{
    if (!out || capacity <= 0)
        return 0;
    char* p = utilAppend(out, out + capacity, cfgGetEnvironment());
    if (!p || !utilAppend(p, out + capacity, suffix ? suffix : "")) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

// Appends each text in turn; 1 when all fit, else 0 with out empty.
int32_t Join(char* out, int32_t capacity, std::initializer_list<const char*> texts)
{
    if (!out || capacity <= 0)
        return 0;
    char* p = out;
    *p = '\0';
    for (const char* t : texts) {
        p = utilAppend(p, out + capacity, t ? t : "");
        if (!p) {
            out[0] = '\0';
            return 0;
        }
    }
    return 1;
}

// The set is fixed and is not the usual URL one: '-' is encoded as well, and characters not listed
// pass through unchanged.
const char* Encoded(char c)
{
    switch (c) {
    case ' ': return "%20";
    case '"': return "%22";
    case '$': return "%24";
    case '%': return "%25";
    case '&': return "%26";
    case '+': return "%2B";
    case ',': return "%2C";
    case '-': return "%2D";
    case '/': return "%2F";
    case ':': return "%3A";
    case ';': return "%3B";
    case '<': return "%3C";
    case '=': return "%3D";
    case '>': return "%3E";
    case '?': return "%3F";
    case '@': return "%40";
    default: return nullptr;
    }
}

bool IsJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int32_t Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// Copies the table but not the texts it points at, so those must live as long as the table is in
// use. Null brings the defaults back.
void utilSetHostTable(const QxHostTable* table) { g_hosts = table ? *table : kDefaultHosts; }
int32_t utilGetGameServicesHost(char* out, int32_t capacity) { return WriteHost(out, capacity, g_hosts.gameServices); }
int32_t utilGetTitleFilesHost(char* out, int32_t capacity) { return WriteHost(out, capacity, g_hosts.titleFiles); }
int32_t utilGetAvatarHost(char* out, int32_t capacity) { return WriteHost(out, capacity, g_hosts.avatar); }
int32_t utilGetWebSiteHost(char* out, int32_t capacity) { return WriteHost(out, capacity, g_hosts.webSite); }
// Differs from utilGetTitleFilesHost in its fixed "prod" prefix: the configured environment has no
// say here.
int32_t utilGetProductionTitleFilesHost(char* out, int32_t capacity)
{
    if (!out || capacity <= 0)
        return 0;
    char* p = utilAppend(out, out + capacity, "prod");
    if (!p || !utilAppend(p, out + capacity, g_hosts.titleFiles ? g_hosts.titleFiles : "")) {
        out[0] = '\0';
        return 0;
    }
    return 1;
}

// Returns the place of the new terminating zero, where the next append goes on. Null in gives null
// out, so a chain of calls needs one test at its end. With 7 bytes left a text of 6 characters
// fits, since the zero takes the last byte; a text that does not fit leaves the buffer untouched.
char* utilAppend(char* position, const char* end, const char* text)
{
    if (!position || !text)
        return nullptr;
    const size_t n = std::strlen(text);
    if (position >= end || size_t(end - position) < n + 1)
        return nullptr;
    std::memcpy(position, text, n + 1);
    return position + n;
}

// The scheme is https whatever the last argument says, while utilBuildCloudUrl takes its scheme
// from the configuration.
int32_t utilBuildServiceUrl(char* out, int32_t capacity, const char* service, const char* method, bool)
{
    char host[128];
    if (!utilGetGameServicesHost(host, sizeof host))
        return 0;
    return Join(out, capacity,
                {"https://", host, "/", cfgGetTitle(), "/", cfgGetVersion(), "/gameservices/", service, "/", method});
}

int32_t utilBuildCloudUrl(char* out, int32_t capacity, const char* accountId, const char* platformId,
                          const char* path)
{
    char host[128];
    if (!path)
        return 0;
    // Paths beginning with "titles:" go to the title files host and lose those 7 characters:
    // "titles:cars.xml" ends in "/pcvos/cars.xml". Such paths use neither the account nor the
    // platform id, which serve only the member address below.
    if (std::strncmp(path, "titles:", 7) == 0) {
        if (!utilGetTitleFilesHost(host, sizeof host))
            return 0;
        return Join(out, capacity,
                    {cfgGetProtocol(), "://", host, "/", "Titles/", cfgGetTitle(), "/", "pcvos", "/", path + 7});
    }
    if (!utilGetGameServicesHost(host, sizeof host))
        return 0;
    return Join(out, capacity,
                {cfgGetProtocol(), "://", host, "/cloud/", cfgGetVersion(), "/cloudservices/members/", platformId, "/",
                 accountId, "/", path});
}

int32_t utilBuildAppPath(char* out, int32_t capacity, const char* prefix, const char* name, const char* suffix)
{
    return Join(out, capacity, {prefix, cfgGetCurrentAppName(), "/", name, cfgGetAppPlatform(), suffix});
}

// Writes 1 or 3 characters and no terminating zero, so out needs room for 3 and the caller ends
// the text.
int32_t utilUrlEncodeChar(char* out, char c)
{
    if (!out)
        return 0;
    if (const char* e = Encoded(c)) {
        std::memcpy(out, e, 3);
        return 3;
    }
    *out = c;
    return 1;
}

char* utilUrlEncode(char* out, const char* end, const char* text)
{
    if (!out || !text)
        return nullptr;
    char* p = out;
    for (const char* t = text; *t; ++t) {
        const ptrdiff_t need = Encoded(*t) ? 3 : 1;
        // The extra byte is for the zero: with 3 bytes left, 'a' needs 2 and goes in, but '&'
        // needs 4 and is refused. On failure the text is emptied from its start.
        if (end - p < need + 1) {
            if (out < end)
                out[0] = '\0';
            return nullptr;
        }
        p += utilUrlEncodeChar(p, *t);
    }
    // Matters for an empty text, which skips the loop and its room check.
    if (p >= end)
        return nullptr;
    *p = '\0';
    return p;
}

// Writes name=value& and returns the place of the zero, ready for the next field; only the value
// is encoded. A field that does not fit is wiped from its own start, so earlier fields in the
// buffer survive.
char* utilAddFormField(char* position, const char* end, const char* name, const char* value)
{
    if (!position || !value || !name)
        return nullptr;
    char* p = utilAppend(position, end, name);
    p = utilAppend(p, end, "=");
    p = p ? utilUrlEncode(p, end, value) : nullptr;
    p = utilAppend(p, end, "&");
    if (!p) {
        if (position < end)
            position[0] = '\0';
        return nullptr;
    }
    return p;
}

char* utilAddFormInt(char* position, const char* end, const char* name, int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", number);
    return utilAddFormField(position, end, name, text);
}

// Cuts the "&" that utilAddFormField leaves after the last field. The result is the length before
// the cut: "ticket=ab&" gives 10, while the text left has 9 characters.
int32_t utilEndForm(char* body)
{
    if (!body)
        return 0;
    const size_t n = std::strlen(body);
    if (n > 0 && body[n - 1] == '&')
        body[n - 1] = '\0';
    return int32_t(n);
}

// Joins the reply's Code and CodeEx to find a row. "OutOfRange" with "Age" gives -16;
// "InvalidArgument" with an unlisted detail passes the specific rows and ends at
// "InvalidArgument.*" with -24. A missing attribute and an unknown category both give -1.
int32_t utilGetErrorCode(const char* reply)
{
    if (!reply)
        return -1;
    char code[64];
    char detail[64];
    if (!xmlGetAttr(reply, "Code", code, 63) || !xmlGetAttr(reply, "CodeEx", detail, 63))
        return -1;
    OsLogFormat("*** Error: %s.%s", code, detail);
    for (const QxErrorRow* row = QxErrorTable; row->pattern; ++row) {
        const char* dot = std::strchr(row->pattern, '.');
        const size_t n = size_t(dot - row->pattern);
        // The lengths must agree too, or a code that merely begins with a category would match its
        // row.
        if (std::strlen(code) != n || std::strncmp(row->pattern, code, n) != 0)
            continue;
        if (std::strcmp(dot + 1, "*") == 0 || std::strcmp(dot + 1, detail) == 0)
            return row->code;
    }
    return -1;
}

// The caller owns the copy and frees it with utilStrFree; null means that the attribute or the
// memory was lacking.
char* utilGetAttrDup(const char* text, const char* name)
{
    char value[256];
    return xmlGetAttr(text, name, value, 255) ? utilStrDup(value) : nullptr;
}

// Reads one token and returns where the next begins, or null at the end. Kind 1 is an opening
// brace, 2 a closing one and 3 a pair. From "a":"b","c":{"d":1} the first call gives a and b, the
// second gives c and {"d":1}. Longer texts are cut to keyMax and valueMax characters, so each
// buffer needs one byte more.
const char* utilJsonNextToken(const char* text, int32_t* kind, char* key, char* value, int32_t keyMax,
                              int32_t valueMax)
{
    key[0] = '\0';
    value[0] = '\0';
    *kind = 0;
    if (!text)
        return nullptr;
    const char* p = text;
    while (IsJsonBlank(*p))
        ++p;
    if (*p == '\0')
        return nullptr;
    if (*p == '{') {
        *kind = 1;
        return p + 1;
    }
    if (*p == '}') {
        *kind = 2;
        return p + 1;
    }
    *kind = 3;
    int32_t n = 0;
    for (; *p && *p != ':'; ++p)
        if (*p != '"' && n < keyMax)
            key[n++] = *p;
    key[n] = '\0';
    if (*p == ':')
        ++p;
    while (IsJsonBlank(*p))
        ++p;
    n = 0;
    // An object is handed over as raw text, quotes included, up to its first closing brace, so
    // that the caller can parse it in turn; quotes are dropped only from plain values.
    if (*p == '{') {
        for (; *p; ++p) {
            if (n < valueMax)
                value[n++] = *p;
            if (*p == '}') {
                ++p;
                break;
            }
        }
    } else {
        for (; *p && *p != ',' && *p != '}'; ++p)
            if (*p != '"' && n < valueMax)
                value[n++] = *p;
    }
    value[n] = '\0';
    if (*p == ',')
        ++p;
    return p;
}

// Gives the first pair whose key matches. An object value is one token, so keys inside it are not
// looked at. A missing key gives 0, the same as a stored 0.
int32_t utilJsonGetInt(const char* text, const char* key)
{
    char k[128];
    char v[256];
    int32_t kind = 0;
    const char* p = text;
    while ((p = utilJsonNextToken(p, &kind, k, v, 127, 255)) != nullptr)
        if (kind == 3 && key && std::strcmp(k, key) == 0)
            return xmlParseInt(v);
    return 0;
}

// Reads the next quoted key and its value, each cut to 127 characters, so both buffers need 128
// bytes. {"lap": "12" } gives lap and 12: blanks go first, then the pair of quotes. The result
// points at the comma or brace after the value, and a further call can go on from there.
const char* utilJsonGetPair(char* key, char* value, const char* text)
{
    key[0] = '\0';
    value[0] = '\0';
    if (!text)
        return nullptr;
    const char* p = text;
    while (IsJsonBlank(*p))
        ++p;
    if (*p == '{')
        ++p;
    const char* open = std::strchr(p, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close)
        return nullptr;
    size_t n = std::min(size_t(close - open - 1), size_t(127));
    std::memcpy(key, open + 1, n);
    key[n] = '\0';
    const char* colon = std::strchr(close + 1, ':');
    if (!colon)
        return nullptr;
    const char* from = colon + 1;
    const char* to = std::strchr(from, ',');
    if (!to)
        to = std::strchr(from, '}');
    if (!to)
        return nullptr;
    const char* a = from;
    const char* b = to;
    while (a < b && IsJsonBlank(*a))
        ++a;
    while (b > a && IsJsonBlank(b[-1]))
        --b;
    // Two characters at least, or a lone quote would count as both the opening and the closing
    // one.
    if (b - a >= 2 && *a == '"' && b[-1] == '"') {
        ++a;
        --b;
    }
    n = std::min(size_t(b - a), size_t(127));
    std::memcpy(value, a, n);
    value[n] = '\0';
    return to;
}

// Splits what follows the prefix at its first slash: with prefix "members/", "members/42/save.dat"
// gives id "42" and rest "save.dat". Without a slash, all of it is the id and rest is empty. No
// sizes are passed, so each buffer must be large enough for the text after the prefix.
int32_t utilMatchMemberPath(const char* text, const char* prefix, char* id, char* rest)
{
    if (!text || !prefix)
        return 0;
    const size_t n = std::strlen(prefix);
    if (std::strncmp(text, prefix, n) != 0)
        return 0;
    const char* p = text + n;
    const char* slash = std::strchr(p, '/');
    const size_t idLength = slash ? size_t(slash - p) : std::strlen(p);
    std::memcpy(id, p, idLength);
    id[idLength] = '\0';
    std::strcpy(rest, slash ? slash + 1 : "");
    return 1;
}

// Needs 41 bytes in out: two digits for each of the 20 digest bytes, high half first, and the
// zero. Null data leaves an empty text, whereas a length of 0 with non-null data gives the digest
// of no input.
void utilSha1Hex(char* out, const uint8_t* data, int32_t length)
{
    out[0] = '\0';
    if (!data)
        return;
    SHA1Context context;
    uint8_t digest[20];
    sha1Reset(&context);
    sha1Input(&context, data, uint32_t(length));
    if (!sha1Result(&context, digest))
        return;
    static const char kHex[] = "0123456789abcdef";
    for (int32_t i = 0; i < 20; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
    out[40] = '\0';
}

void utilFileName(char* out, const char* path)
{
    const char* slash = std::strrchr(path, '/');
    std::strcpy(out, slash ? slash + 1 : path);
}

// Keeps the slash, so this and utilFileName split a path without loss: "a/b/c.txt" gives "a/b/"
// and "c.txt". Without a slash the directory is empty.
void utilDirName(char* out, const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const size_t n = slash ? size_t(slash - path) + 1 : 0;
    std::memcpy(out, path, n);
    out[n] = '\0';
}

char* utilStrDup(const char* text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(qxmemAlloc(int32_t(n)));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

void utilStrFree(char* text)
{
    if (text)
        qxmemFree(text);
}

// The object is made for this one question and deleted here; when none is obtained, the network
// counts as unreachable.
bool utilIsNetworkReachable()
{
    IOSReachability* reach = IOSReachability::reachabilityForInternetConnection();
    if (!reach)
        return false;
    const bool reachable = reach->currentReachabilityStatus() != NotReachable;
    delete reach;
    return reachable;
}

int32_t utilBase64Encode(const uint8_t* data, int32_t count, int32_t capacity, char* out, int32_t* outLength)
{
    if (!data || count <= 0 || capacity <= 0 || !out || !outLength)
        return 0;
    // Every started group of 3 bytes gives 4 characters, so 4 bytes need 4 * (6 / 3) = 8. The sum
    // is done in 64 bits because the result for a large count exceeds 32. The length is reported
    // before the capacity test, so a caller that is refused still learns it.
    const int64_t length = 4 * ((int64_t(count) + 2) / 3);
    *outLength = int32_t(length);
    if (capacity < length)
        return 0;
    // The text gets its terminating zero from this clearing alone, so a caller that wants a C
    // string gives a capacity above the length.
    std::memset(out, 0, size_t(capacity));
    int64_t o = 0;
    for (int32_t i = 0; i < count; i += 3) {
        const uint32_t b0 = data[i];
        const uint32_t b1 = i + 1 < count ? data[i + 1] : 0;
        const uint32_t b2 = i + 2 < count ? data[i + 2] : 0;
        // Three bytes form 24 bits, read as four 6-bit indexes: "Man" is 19, 22, 5, 46 and becomes
        // "TWFu". Missing bytes count as 0 and their places take '=', so "M" becomes "TQ==".
        const uint32_t group = (b0 << 16) | (b1 << 8) | b2;
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = i + 1 < count ? kAlphabet[(group >> 6) & 63] : '=';
        out[o++] = i + 2 < count ? kAlphabet[group & 63] : '=';
    }
    return 1;
}

int32_t utilBase64Decode(const char* text, int32_t capacity, uint8_t* out, int32_t* outLength)
{
    if (outLength)
        *outLength = 0;
    if (!text || !out || !outLength)
        return 0;
    const size_t length = std::strlen(text);
    // The room asked for counts padding too: "TQ==" needs a capacity of 3, though it decodes to a
    // single byte.
    if (length < 2 || capacity < 0 || int64_t(capacity) < int64_t(length) * 6 / 8)
        return 0;
    uint32_t bits = 0;
    int32_t waiting = 0;
    int32_t n = 0;
    for (const char* p = text; *p && *p != '='; ++p) {
        const int32_t v = Base64Value(*p);
        // Characters outside the alphabet are skipped.
        if (v < 0)
            continue;
        // Bits gather here until 8 are waiting. For "TQ==", 19 and 16 make 12 bits; the upper 8
        // are 77, the letter M, and the 4 left over are dropped at the '='.
        bits = (bits << 6) | uint32_t(v);
        waiting += 6;
        if (waiting >= 8) {
            waiting -= 8;
            if (n >= capacity)
                return 0;
            out[n++] = uint8_t(bits >> waiting);
        }
    }
    *outLength = n;
    return 1;
}

// For a queue not yet in use: it overwrites the slots without freeing them, unlike msgqueueClear.
void msgqueueInit(QxMessageQueue* queue)
{
    queue->write = 0;
    queue->read = 0;
    queue->count = 0;
    for (char*& item : queue->items)
        item = nullptr;
}

// Copies the text before touching the queue, so a full queue, a null text or failed memory changes
// nothing. The write number keeps rising and its remainder by 32 picks the slot, so the 33rd push
// lands in slot 0, which the full test ensures has been popped.
int32_t msgqueuePush(QxMessageQueue* queue, const char* text)
{
    if (queue->count >= 32)
        return 0;
    char* copy = utilStrDup(text);
    if (!copy)
        return 0;
    queue->items[queue->write % 32] = copy;
    ++queue->write;
    ++queue->count;
    return 1;
}

// Ownership passes to the caller. The slot is set to null so that msgqueueClear, which frees all
// 32 slots, does not free the item a second time.
char* msgqueuePop(QxMessageQueue* queue)
{
    if (queue->count <= 0)
        return nullptr;
    char*& slot = queue->items[queue->read % 32];
    char* item = slot;
    slot = nullptr;
    ++queue->read;
    --queue->count;
    return item;
}

void msgqueueClear(QxMessageQueue* queue)
{
    for (char*& item : queue->items)
        item = static_cast<char*>(qxmemFree(item));
    queue->write = 0;
    queue->read = 0;
    queue->count = 0;
}

// Empties the queue through msgqueuePop, oldest first, so the read and write numbers carry on,
// whereas msgqueueClear sets them back to 0.
void msgqueueDiscard(QxMessageQueue* queue)
{
    while (char* item = msgqueuePop(queue))
        qxmemFree(item);
}
