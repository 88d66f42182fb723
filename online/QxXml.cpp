#include "online/QxXml.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Copies [from, from + n) into out when n is at most max; otherwise empties out.
bool CopySpan(const char* from, size_t n, char* out, int32_t max)
{
    if (max < 0 || n > size_t(max)) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, from, n);
    out[n] = '\0';
    return true;
}

} // namespace

const char* xmlGetElement(const char* reply, char* out, const char* name, int32_t max)
{
    out[0] = '\0';
    if (!reply || !name)
        return nullptr;
    const size_t n = std::strlen(name);
    const char* p = reply;
    const char* start = nullptr;
    while ((p = std::strchr(p, '<')) != nullptr) {
        if (std::strncmp(p + 1, name, n) == 0 && p[1 + n] == '>') {
            start = p + 2 + n;
            break;
        }
        ++p;
    }
    if (!start)
        return nullptr;
    const char* end = start;
    while ((end = std::strstr(end, "</")) != nullptr) {
        if (std::strncmp(end + 2, name, n) == 0 && end[2 + n] == '>')
            break;
        end += 2;
    }
    if (!end || !CopySpan(start, size_t(end - start), out, max))
        return nullptr;
    return end;
}

int32_t xmlParseInt(const char* text)
{
    if (!text)
        return 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text)
        return 0;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

int32_t xmlGetInt(const char* reply, const char* name)
{
    char text[32];
    if (!xmlGetElement(reply, text, name, 31))
        return -1;
    xmlTrim(text);
    return xmlParseInt(text);
}

uint64_t xmlGetU64(const char* reply, const char* name)
{
    char text[32];
    if (!xmlGetElement(reply, text, name, 31))
        return ~uint64_t(0);
    xmlTrim(text);
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    return end == text ? 0 : uint64_t(v);
}

void xmlGetText(const char* reply, const char* name, char* out)
{
    if (xmlGetElement(reply, out, name, 256))
        xmlTrim(out);
}

void xmlTrim(char* text)
{
    if (!text)
        return;
    size_t n = std::strlen(text);
    while (n > 0 && IsXmlBlank(text[n - 1]))
        --n;
    size_t first = 0;
    while (first < n && IsXmlBlank(text[first]))
        ++first;
    std::memmove(text, text + first, n - first);
    text[n - first] = '\0';
}

const char* xmlGetAttr(const char* text, const char* name, char* out, int32_t max)
{
    out[0] = '\0';
    if (!text || !name)
        return nullptr;
    const size_t n = std::strlen(name);
    const char* p = text;
    while ((p = std::strstr(p, name)) != nullptr) {
        if (p[n] == '=' && p[n + 1] == '"')
            break;
        ++p;
    }
    if (!p)
        return nullptr;
    const char* value = p + n + 2;
    const char* close = std::strchr(value, '"');
    if (!close || !CopySpan(value, size_t(close - value), out, max))
        return nullptr;
    return close + 1;
}

const char* xmlGetAttrInt(const char* text, const char* name, int32_t* out)
{
    char value[64];
    const char* r = xmlGetAttr(text, name, value, 63);
    *out = r ? xmlParseInt(value) : 0;
    return r;
}

char* xmlGetBetween(char* text, const char* start, const char* end)
{
    if (!text || !start || !end)
        return nullptr;
    char* s = std::strstr(text, start);
    if (!s)
        return nullptr;
    s += std::strlen(start);
    char* e = std::strstr(s, end);
    if (!e)
        return nullptr;
    *e = '\0';
    return s;
}

const char* xmlSkipPast(const char* text, const char* marker)
{
    if (!text || !marker)
        return nullptr;
    const char* p = std::strstr(text, marker);
    return p ? p + std::strlen(marker) : nullptr;
}

const char* xmlCopyUntil(const char* text, char* out, const char* marker, int32_t max)
{
    out[0] = '\0';
    if (!text)
        return nullptr;
    const char* end = marker ? std::strstr(text, marker) : text + std::strlen(text);
    if (!end || !CopySpan(text, size_t(end - text), out, max))
        return nullptr;
    return end;
}

const char* xmlCopyAfter(const char* text, char* out, const char* first, const char* second, int32_t max)
{
    const char* p = xmlSkipPast(text, first);
    if (!p) {
        out[0] = '\0';
        return nullptr;
    }
    return xmlCopyUntil(p, out, second, max);
}
