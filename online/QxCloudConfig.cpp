#include "online/QxCloudConfig.h"

#include <cstring>

#include "online/QxAuth.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"

namespace {

constexpr int32_t kLinkedSlot = 0;

// The configuration record; never made, so both documents are absent.
struct cloudcfgContext {
    int32_t State;
    int32_t Result;
    char* Documents[2];
};

cloudcfgContext* CfgCtx = nullptr;

struct linkedContext {
    int32_t State;
    int32_t Result;
    bool Force;
    bool Loaded;
    LinkedAccount Accounts[kLinkedAccountCount];
};

linkedContext* LinkedCtx = nullptr;

const char* CfgDocument(int32_t document)
{
    if (!CfgCtx || document < 0 || document > 1)
        return nullptr;
    return CfgCtx->Documents[document];
}

void FreeEntry(LinkedAccount& entry)
{
    for (char*& field : entry.Fields)
        field = static_cast<char*>(qxmemFree(field));
}

void FreeAccounts()
{
    for (LinkedAccount& entry : LinkedCtx->Accounts)
        FreeEntry(entry);
}

void ParseAccounts(char* reply)
{
    if (!LinkedCtx || !reply)
        return;
    static const char* const kAttributes[4] = {"AccountId", "OnlineService", "UserId", "UserName"};
    int32_t filled = 0;
    char* p = reply;
    while (filled < kLinkedAccountCount) {
        char* element = xmlGetBetween(p, "<PlayerAccount ", "</PlayerAccount>");
        if (!element)
            break;
        const size_t length = std::strlen(element);
        LinkedAccount& entry = LinkedCtx->Accounts[filled];
        bool complete = true;
        for (int32_t i = 0; i < 4; ++i) {
            entry.Fields[i] = utilGetAttrDup(element, kAttributes[i]);
            complete = complete && entry.Fields[i];
        }
        char avatar[256];
        if (xmlGetElement(element, avatar, "AvatarUrl", 255)) {
            xmlTrim(avatar);
            entry.Fields[LINKED_AvatarUrl] = utilStrDup(avatar);
        }
        if (complete)
            ++filled;
        else
            FreeEntry(entry);
        // Search on past the end marker that xmlGetBetween cut off.
        p = element + length + std::strlen("</PlayerAccount>");
    }
}

int32_t SendLinked()
{
    if (LinkedCtx->Loaded && !LinkedCtx->Force)
        return 3;
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    if (!ticket) {
        if (failed) {
            LinkedCtx->Result = -2;
            return 3;
        }
        return 1;
    }
    char url[512];
    char body[1024];
    if (!utilBuildServiceUrl(url, sizeof url, "kinhall.asmx", "GetLinkedAccountInfo", false)) {
        LinkedCtx->Result = -33;
        return 3;
    }
    body[0] = '\0';
    if (!utilAddFormField(body, body + sizeof body, "ticket", ticket[AUTH_RSP_Ticket])) {
        LinkedCtx->Result = -33;
        return 3;
    }
    utilEndForm(body);
    return httpStartPost(url, body, nullptr, 0, kLinkedSlot, true) ? 2 : 1;
}

int32_t WaitLinked()
{
    int32_t length = 0;
    int32_t status = 0;
    const char* reply = httpGetResponse(&length, &status, kLinkedSlot);
    if (!reply)
        return 2;
    FreeAccounts();
    if (status == 200 && xmlGetInt(reply, "Status") == 1) {
        char* copy = utilStrDup(reply);
        if (copy) {
            ParseAccounts(copy);
            utilStrFree(copy);
        }
        LinkedCtx->Force = false;
        LinkedCtx->Loaded = true;
        LinkedCtx->Result = 0;
    } else {
        LinkedCtx->Result = -33;
        LinkedCtx->Loaded = false;
    }
    httpRelease(kLinkedSlot);
    return 3;
}

} // namespace

int32_t cloudcfgInit() { return 1; }

void cloudcfgShutdown()
{
    if (!CfgCtx)
        return;
    qxmemFree(CfgCtx->Documents[0]);
    qxmemFree(CfgCtx->Documents[1]);
    CfgCtx = static_cast<cloudcfgContext*>(qxmemFree(CfgCtx));
}

void cloudcfgUpdate() {}

void cloudcfgSetDocument(int32_t document, const char* text)
{
    if (document < 0 || document > 1)
        return;
    if (!CfgCtx) {
        CfgCtx = static_cast<cloudcfgContext*>(qxmemAlloc(int32_t(sizeof(cloudcfgContext))));
        if (!CfgCtx)
            return;
        std::memset(CfgCtx, 0, sizeof(cloudcfgContext));
    }
    CfgCtx->Documents[document] = static_cast<char*>(qxmemFree(CfgCtx->Documents[document]));
    if (!text)
        return;
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(qxmemAlloc(int32_t(length + 1)));
    if (!copy)
        return;
    std::memcpy(copy, text, length + 1);
    CfgCtx->Documents[document] = copy;
}

int32_t cloudcfgGetInt(const char* key, int32_t document)
{
    const char* doc = CfgDocument(document);
    if (!doc || !key)
        return 0;
    return document == 0 ? xmlGetInt(doc, key) : utilJsonGetInt(doc, key);
}

void cloudcfgGetString(const char* key, int32_t document, char* out)
{
    const char* doc = CfgDocument(document);
    if (!doc || !key || !out)
        return;
    xmlGetText(doc, key, out);
}

int32_t linkedInit()
{
    if (LinkedCtx)
        return 0;
    LinkedCtx = static_cast<linkedContext*>(qxmemAlloc(int32_t(sizeof(linkedContext))));
    if (!LinkedCtx)
        return 0;
    std::memset(LinkedCtx, 0, sizeof(linkedContext));
    return 1;
}

void linkedShutdown()
{
    if (!LinkedCtx)
        return;
    FreeAccounts();
    LinkedCtx = static_cast<linkedContext*>(qxmemFree(LinkedCtx));
}

void linkedUpdate()
{
    if (!LinkedCtx)
        return;
    switch (LinkedCtx->State) {
    case 1: LinkedCtx->State = SendLinked(); break;
    case 2: LinkedCtx->State = WaitLinked(); break;
    default: LinkedCtx->State = 0; break;
    }
}

int32_t linkedStart(bool force)
{
    if (!LinkedCtx || LinkedCtx->State != 0)
        return 0;
    LinkedCtx->Result = 0;
    LinkedCtx->Force = force;
    LinkedCtx->State = 1;
    return 1;
}

bool linkedIsBusy() { return LinkedCtx && LinkedCtx->State != 0; }

int32_t linkedGetResult() { return LinkedCtx ? LinkedCtx->Result : 0; }

bool linkedIsLoaded() { return LinkedCtx && LinkedCtx->Loaded; }

const char* linkedFind(const char* onlineService, int32_t field)
{
    if (!LinkedCtx || !onlineService || field < 0 || field > 7)
        return nullptr;
    for (const LinkedAccount& entry : LinkedCtx->Accounts)
        if (entry.Fields[LINKED_AccountId] && entry.Fields[LINKED_OnlineService] &&
            std::strcmp(entry.Fields[LINKED_OnlineService], onlineService) == 0)
            return entry.Fields[field];
    return nullptr;
}

void linkedClear()
{
    if (!LinkedCtx)
        return;
    FreeAccounts();
    LinkedCtx->Force = false;
    LinkedCtx->Loaded = false;
}

void linkedParseReply(char* reply)
{
    if (!LinkedCtx)
        return;
    FreeAccounts();
    ParseAccounts(reply);
    LinkedCtx->Loaded = true;
}
