/*
 * Fetches one legal document at a time through HTTP slot 0, as a state machine that docUpdate
 * moves on. docStartGet only records the request; later steps send it, wait for the reply, parse
 * it and return to idle. The parsed text stays in the module's context and blocks the next
 * docStartGet until docFreeText.
 */
#include "online/QxDoc.h"

#include <cstdio>
#include <cstring>

#include "OS/OsLog.h"
#include "online/QxConfig.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"

namespace {

docContext* DocCtx = nullptr;
constexpr int32_t kDocMaxPages = 128;

// Each early return leaves the phase at DOC_PHASE_GETINIT, so the next docUpdate tries again; that
// is how a request waits while slot 0 is taken.
void DocStartRequest()
{
    OsLogString("*** DOC_PHASE_GETINIT\n");
    char host[128];
    char url[512];
    if (!utilGetTitleFilesHost(host, sizeof host))
        return;
    // For "tos" in German the path ends in legal/tos/tos_de.xml.
    const int n = std::snprintf(url, sizeof url, "https://%s/Titles/vrxqz/ios/legal/%s/%s_%s.xml", host, DocCtx->Type,
                                DocCtx->Type, DocCtx->Language);
    // snprintf returns the length it needed, so a cut address is noticed and not sent.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof url)
        return;
    if (httpStartGet(url, nullptr, 0))
        DocCtx->Phase = DOC_PHASE_GET;
}

void DocReadReply()
{
    int32_t length = 0, status = 0;
    // Null means the transfer still runs. The const is cast away because docParse writes
    // terminators into the slot's own buffer.
    char* reply = const_cast<char*>(httpGetResponse(&length, &status, 0));
    if (!reply)
        return;
    if (status >= 200 && status <= 299) {
        DocCtx->Text = static_cast<char*>(qxmemFree(DocCtx->Text));
        DocCtx->Text = docParse(reply, &DocCtx->Version);
        if (!DocCtx->Text) {
            OsLogString("*** ERROR: docStartGet failed. cleanup failed.\n");
            DocCtx->Result = -1;
        }
    } else {
        // Failed connections and time-outs land here too, with status -1 or -2; this module does
        // not retry them.
        OsLogFormat("*** ERROR: docStartGet failed: (http error %d)\n", status);
        DocCtx->Result = -1;
    }
    // docParse has copied the text, so the slot's body can go. Without the release slot 0 would
    // stay taken for the next request.
    httpRelease(0);
    DocCtx->Phase = DOC_PHASE_GETCLEANUP;
}

} // namespace

void* docAlloc(int32_t size)
{
    void* p = qxmemAlloc(size);
    if (!p)
        OsLogFormat("*** ERROR:doc:malloc failed: %d bytes\n", size);
    return p;
}

int32_t docInit()
{
    if (DocCtx)
        return 0;
    DocCtx = static_cast<docContext*>(docAlloc(sizeof(docContext)));
    if (!DocCtx)
        return 0;
    std::memset(DocCtx, 0, sizeof *DocCtx);
    return 1;
}

void docShutdown()
{
    if (!DocCtx)
        return;
    qxmemFree(DocCtx->Text);
    DocCtx = static_cast<docContext*>(qxmemFree(DocCtx));
}

// Compares just the first two characters, case-sensitively: "de-AT" gives "de", while "pt" and
// "DE" give "en". The default is written first, so out holds a terminated code on every path.
void docLanguageFor(const char* language, char out[3])
{
    static const char* const kKept[] = {"de", "en", "es", "fr", "it", "ja", "ru"};
    std::strcpy(out, "en");
    if (!language || !language[0] || !language[1])
        return;
    for (const char* kept : kKept)
        if (language[0] == kept[0] && language[1] == kept[1]) {
            out[0] = kept[0];
            out[1] = kept[1];
            return;
        }
}

int32_t docStartGet(const char* type, const char* language)
{
    // A held text also refuses the start, so a caller's pointer from docGetText is not replaced
    // under it.
    if (!DocCtx || DocCtx->Phase != DOC_PHASE_IDLE || DocCtx->Text || !type)
        return 0;
    std::memset(DocCtx->Type, 0, sizeof DocCtx->Type);
    // Copies at most 5 characters; the zeroed array supplies the terminator.
    std::strncpy(DocCtx->Type, type, 5);
    docLanguageFor(language, DocCtx->Language);
    // docGetResult reads 0 while the request runs, so it tells success only once docIsBusy is
    // false.
    DocCtx->Result = 0;
    DocCtx->Phase = DOC_PHASE_GETINIT;
    return 1;
}

bool docIsBusy() { return DocCtx && DocCtx->Phase != DOC_PHASE_IDLE; }
int32_t docGetResult() { return DocCtx ? DocCtx->Result : -1; }
const char* docGetType() { return DocCtx ? DocCtx->Type : ""; }
const char* docGetText() { return DocCtx ? DocCtx->Text : nullptr; }
int32_t docGetVersion() { return DocCtx ? DocCtx->Version : 0; }

void docFreeText()
{
    if (DocCtx)
        DocCtx->Text = static_cast<char*>(qxmemFree(DocCtx->Text));
}

void docUpdate()
{
    if (!DocCtx)
        return;
    switch (DocCtx->Phase) {
    case DOC_PHASE_GETINIT:
        DocStartRequest();
        return;
    case DOC_PHASE_GET:
        DocReadReply();
        return;
    case DOC_PHASE_GETCLEANUP:
        OsLogString("*** DOC_PHASE_GETCLEANUP\n");
        // The text is in place one step before docIsBusy turns false.
        DocCtx->Phase = DOC_PHASE_IDLE;
        return;
    default:
        return;
    }
}

char* docParse(char* body, int32_t* version)
{
    // A document without a version element has nowhere to look for its text from: it fails like one without text.
    char* versionText = body ? std::strstr(body, "<Version>") : nullptr;
    char* versionEnd = versionText ? std::strstr(versionText, "</Version>") : nullptr;
    if (!versionEnd)
        return nullptr;
    versionText += std::strlen("<Version>");
    *versionEnd = '\0';
    *version = xmlParseInt(versionText);
    // The search starts one past versionEnd, where a terminator now stands that would stop it. The
    // version is already stored, even if no text follows.
    char* text = std::strstr(versionEnd + 1, "<Text>");
    char* textEnd = text ? std::strstr(text, "</Text>") : nullptr;
    if (!textEnd)
        return nullptr;
    text += std::strlen("<Text>");
    *textEnd = '\0';
    // The wrapper is removed only when its end is found too; otherwise the text is kept as it
    // stands.
    if (char* cdata = std::strstr(text, "<![CDATA[")) {
        char* cdataEnd = std::strstr(cdata, "]]>");
        if (cdataEnd) {
            text = cdata + std::strlen("<![CDATA[");
            *cdataEnd = '\0';
        }
    }
    char* pages[kDocMaxPages];
    int32_t count = 0;
    pages[count++] = text;
    // Cuts the text in place at its page markers. Once 128 pages are reached, further markers stay
    // in the last page as text.
    for (char* p = text; count < kDocMaxPages;) {
        char* marker = std::strstr(p, "[PAGE]");
        if (!marker)
            break;
        *marker = '\0';
        p = marker + std::strlen("[PAGE]");
        pages[count++] = p;
    }
    // One byte for the leading newline and 8 spare, which take the terminator. "A[PAGE]BC"
    // reserves 9 + 3 + 4 = 16 bytes and uses 9.
    int32_t size = 1 + 8;
    for (int32_t i = 0; i < count; ++i) {
        // Trimmed before measuring, so that the size agrees with the lengths copied below.
        xmlTrim(pages[i]);
        size += static_cast<int32_t>(std::strlen(pages[i])) + 2;
    }
    char* out = static_cast<char*>(docAlloc(size));
    if (!out)
        return nullptr;
    char* o = out;
    *o++ = '\n';
    for (int32_t i = 0; i < count; ++i) {
        const size_t n = std::strlen(pages[i]);
        std::memcpy(o, pages[i], n);
        o += n;
        *o++ = '\n';
        *o++ = '\n';
    }
    *o = '\0';
    return out;
}
