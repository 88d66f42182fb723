/*
 * Links a console account by stepping a numbered phase kept in Link, at most one transition per
 * accountlinkUpdate call. accountlinkStart enters the steps of one platform. These borrow two
 * shared sub-sequences, 100 to 102 for reading the linked accounts and 110 to 112 for the auth
 * token, and come back through returnPhase. The browser's answer arrives outside the update,
 * through accountlinkHandleUrl or accountlinkRemoteCancel, which clear waiting so that the next
 * update moves on. accountlinkInit must come first: without Link a start is refused and an update
 * does nothing.
 */
#include "online/QxAccountLink.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "OS/OsLog.h"
#include "OS/OsShellBridges.h"
#include "OS/ui/UiView.h"
#include "appsengine/appsengine/audio/ZVAudio.h"
#include "online/QxAuth.h"
#include "online/QxCloudConfig.h"
#include "online/QxConfig.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"

namespace {

accountlinkContext* Link = nullptr;
accountlink* LinkObject = nullptr;
UiView* LinkWebView = nullptr;
UiButton* LinkCancelButton = nullptr;
AccountLinkUrlOpener LinkOpener;

constexpr char kReturnScheme[] = "appaccountlink://";
constexpr char kStatusPrefix[] = "?linkStatus=";

// The callback schemes: the return scheme the module sends and those of the two console companion apps.
bool LinkMatchScheme(const char* url, size_t* length)
{
    // The match is case-sensitive and covers the whole scheme; length tells the caller where the
    // query part begins.
    const std::string schemes[3] = {std::string(cfgGetAppName()) + kReturnScheme,
                                    std::string("vrxnp") + kReturnScheme, std::string("vrxxbl") + kReturnScheme};
    for (const std::string& s : schemes)
        if (std::strncmp(url, s.c_str(), s.size()) == 0) {
            *length = s.size();
            return true;
        }
    return false;
}

void LinkAppendParam(std::string& url, const char* name, const char* value)
{
    url += url.find('?') != std::string::npos ? "&" : "?";
    url += name;
    // Percent-encoding turns one byte into at most three characters, so a 1023-character token
    // needs up to 3069 plus the terminator. When encoding fails, the parameter stays in the URL
    // with an empty value.
    char encoded[3 * 1024 + 1];
    if (utilUrlEncode(encoded, encoded + sizeof encoded, value))
        url += encoded;
}

void LinkOpenPage(const char* path)
{
    // The page opens in the desktop's browser; the web view stays as it is.
    char host[128];
    if (!utilGetWebSiteHost(host, sizeof host))
        host[0] = '\0';
    std::string url = std::string("https://") + host + path;
    // An empty token, left by a failed fetch, drops the parameter and the page opens without it.
    if (Link->authToken[0])
        LinkAppendParam(url, "qxAuthToken=", Link->authToken);
    const std::string returnUrl = std::string(cfgGetAppName()) + kReturnScheme;
    LinkAppendParam(url, "returnUrl=", returnUrl.c_str());
    // Set before the URL goes out, because accountlinkHandleUrl ignores a callback while waiting
    // is false.
    Link->waiting = true;
    eggtimerSet(&Link->giveUp, kAccountLinkWaitSeconds);
    LinkObject->accountlinkOpenURL(url.c_str());
}

void LinkGetAuthToken()
{
    OsLogString("ACCOUNTLINK_GETAUTHTOKEN_INIT\n");
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    // No ticket and no failure means one is still being made: phase stays 110 and the next update
    // asks again. On failure, phase 112 skips the request and the link goes on with an empty
    // token.
    if (!ticket) {
        if (failed) {
            Link->authToken[0] = '\0';
            Link->phase = 112;
        }
        return;
    }
    char url[512];
    char body[2048];
    char* const end = body + sizeof body;
    if (!utilBuildServiceUrl(url, sizeof url, "kinhall.asmx", "GetQxAuthToken", false))
        return;
    if (!utilAddFormField(body, end, "ticket", ticket[AUTH_RSP_Ticket]))
        return;
    utilEndForm(body);
    if (httpStartPost(url, body, nullptr, 0, 0, true))
        Link->phase = 111;
}

void LinkReadAuthToken()
{
    int32_t length = 0, status = 0;
    const char* reply = httpGetResponse(&length, &status, 0);
    if (!reply)
        return;
    // Cleared first, so a refused reply can't leave an older token behind.
    Link->authToken[0] = '\0';
    if (status >= 200 && status <= 299 && xmlGetInt(reply, "Status") == 1)
        xmlGetElement(reply, Link->authToken, "Result", 1023);
    // Slot 0 also carries the requests of QxAuth.cpp, so it is given back whatever the reply says.
    httpRelease(0);
    Link->phase = 112;
}

// One step of a platform's link; base is 10 ("np") or 20 ("xbl").
void LinkStep(int32_t base, const char* platform, const char* path)
{
    // Subtracting base lets both platforms share the cases: phase 13 with base 10 and phase 23
    // with base 20 are both case 3. A full "np" run goes 10, 100 to 102, 11, 110 to 112, 12, 13,
    // 14, 15, 100 to 102, 16, 17 and back to 0.
    switch (Link->phase - base) {
    case 0:
        std::snprintf(Link->platformId, sizeof Link->platformId, "%s", platform);
        Link->returnPhase = base + 1;
        Link->phase = 100;
        break;
    case 1:
        Link->returnPhase = base + 2;
        Link->phase = 110;
        break;
    case 2:
        // An account that is already linked skips the page and the second read.
        if (Link->alreadyLinked) {
            Link->phase = base + 7;
        } else {
            LinkOpenPage(path);
            Link->phase = base + 3;
        }
        break;
    case 3:
        if (Link->waiting) {
            // The cancel clears waiting but leaves phase alone; the update after it takes the path
            // below.
            if (eggtimerIsAlarm(&Link->giveUp))
                accountlinkRemoteCancel();
            break;
        }
        std::snprintf(Link->platformId, sizeof Link->platformId, "%s", platform);
        Link->returnPhase = base + 6;
        Link->phase = base + 4;
        break;
    case 4: Link->phase = base + 5; break;
    case 5:
        std::snprintf(Link->platformId, sizeof Link->platformId, "%s", platform);
        Link->returnPhase = base + 6;
        Link->phase = 100;
        break;
    case 6:
        // The second read decides: a SUCCESS callback with no linked account found becomes -9,
        // while a cancel keeps its -7. If the account is found, result stays as the callback or
        // cancel left it.
        if (!Link->alreadyLinked && Link->result != -7)
            Link->result = -9;
        Link->phase = base + 7;
        break;
    case 7: Link->phase = 0; break;
    default: break;
    }
}

} // namespace

bool accountlink::accountlinkOpenURL(const char* url)
{
    // The token signs the player in: the log shows a placeholder in its place.
    std::string shown = url;
    // The token is masked up to the next '&', or to the end of the URL if it comes last. The
    // opener below still gets the full url.
    const size_t at = shown.find("qxAuthToken=");
    if (at != std::string::npos) {
        const size_t from = at + std::strlen("qxAuthToken=");
        const size_t to = shown.find('&', from);
        shown.replace(from, to == std::string::npos ? std::string::npos : to - from, "<token>");
    }
    OsLogFormat("*** platform link request url:\n\n%s\n\n", shown.c_str());
    if (LinkOpener)
        LinkOpener(url);
    else if (!OsOpenInBrowser(url))
        OsLogString("*** could not start the browser\n");
    return true;
}

void accountlink::accountlinkCancelButtonClicked(UiButton*)
{
    if (ZVAudio* player = AudioManager::instance().getFreeInstance())
        player->playSoundInSeqence("FRONT_END", "NAV_UP");
    OsLogString("*** Cancel clicked!\n");
}

void accountlinkSetUrlOpener(AccountLinkUrlOpener opener) { LinkOpener = std::move(opener); }

int32_t accountlinkInit()
{
    if (Link)
        return 0;
    Link = static_cast<accountlinkContext*>(qxmemAlloc(sizeof(accountlinkContext)));
    if (!Link)
        return 0;
    std::memset(static_cast<void*>(Link), 0, sizeof(accountlinkContext));
    // Must follow the memset, which would wipe the timer's setup.
    eggtimerInit(&Link->giveUp);
    if (!LinkObject)
        LinkObject = new accountlink();
    return 1;
}

void accountlinkShutdown()
{
    if (!Link)
        return;
    Link = static_cast<accountlinkContext*>(qxmemFree(Link));
    // The web view and the button are not the module's: they are only forgotten.
    LinkWebView = nullptr;
    LinkCancelButton = nullptr;
    delete LinkObject;
    LinkObject = nullptr;
}

int32_t accountlinkStart(UiView* webView, int32_t linkType, UiButton* cancelButton)
{
    // A type-3 link has no steps and would never end.
    if (!Link || Link->phase != 0 || (linkType != 1 && linkType != 2))
        return 0;
    LinkWebView = webView;
    LinkCancelButton = cancelButton;
    // The action looks LinkObject up when tapped instead of capturing it, so a tap after
    // accountlinkShutdown does nothing.
    if (cancelButton)
        cancelButton->setTapAction([cancelButton] {
            if (LinkObject)
                LinkObject->accountlinkCancelButtonClicked(cancelButton);
        });
    Link->linkType = linkType;
    Link->result = 0;
    Link->phase = linkType == 1 ? 10 : 20;
    return 1;
}

bool accountlinkIsBusy() { return Link && Link->phase != 0; }
int32_t accountlinkGetResult() { return Link ? Link->result : 0; }
bool accountlinkIsWaiting() { return Link && Link->waiting; }

bool accountlinkIsLinked(int32_t linkType)
{
    // False can also mean "not known yet", since the list has to be loaded first.
    if (!linkedIsLoaded())
        return false;
    // Type 3 can be asked about here although accountlinkStart refuses it.
    const char* service = linkType == 1 ? "np" : linkType == 2 ? "xbl" : linkType == 3 ? "fb" : nullptr;
    return service && linkedFind(service, LINKED_AccountId) != nullptr;
}

int32_t accountlinkHandleUrl(const char* url)
{
    if (!Link || !Link->waiting || !url)
        return 0;
    size_t schemeLength = 0;
    if (!LinkMatchScheme(url, &schemeLength))
        return 0;
    OsLogFormat("*** callback recieved: %s\n", url);
    char rest[128];
    std::snprintf(rest, sizeof rest, "%s", url + schemeLength);
    // A callback with a known scheme ends the wait, and -9 stands unless the status is exactly
    // SUCCESS. Without the status prefix the wait is over too, though the return value is 0.
    Link->result = -9;
    Link->waiting = false;
    if (std::strncmp(rest, kStatusPrefix, std::strlen(kStatusPrefix)) != 0)
        return 0;
    const char* status = rest + std::strlen(kStatusPrefix);
    // This 0 is provisional: LinkStep still checks it against the accounts it reads again.
    if (std::strcmp(status, "SUCCESS") == 0)
        Link->result = 0;
    return 1;
}

void accountlinkRemoteCancel()
{
    if (!Link)
        return;
    Link->waiting = false;
    Link->result = -7;
    OsLogString("*** Remote cancel!\n");
}

void accountlinkUpdate()
{
    if (!Link)
        return;
    const int32_t phase = Link->phase;
    if (phase >= 10 && phase <= 17) {
        LinkStep(10, "np", "/mobile/link/np");
    } else if (phase >= 20 && phase <= 27) {
        LinkStep(20, "xbl", "/mobile/link/xbl/auth");
    } else if (phase == 100) {
        OsLogString("ACCOUNTLINK_READLINKDATA_INIT\n");
        // Until linkedStart accepts, phase stays 100 and the next update tries again.
        if (linkedStart(true))
            Link->phase = 101;
    } else if (phase == 101) {
        if (linkedIsBusy())
            return;
        Link->alreadyLinked = false;
        Link->linkedResult = linkedGetResult();
        // A failed read counts as not linked: on the first pass the link page is opened, on the
        // second the result becomes -9 unless the link was cancelled.
        if (Link->linkedResult == 0 && linkedFind(Link->platformId, LINKED_AccountId))
            Link->alreadyLinked = true;
        Link->phase = 102;
    } else if (phase == 102 || phase == 112) {
        // Both sub-sequences end here, so the step that enters one must set returnPhase first.
        Link->phase = Link->returnPhase;
    } else if (phase == 110) {
        LinkGetAuthToken();
    } else if (phase == 111) {
        LinkReadAuthToken();
    }
}
