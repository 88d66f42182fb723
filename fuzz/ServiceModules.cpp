// The account-service modules' reply handlers: the input's first byte picks a request (the sign-in, an account's
// creation, a password mail, a token, the plates, a legal document, the cloud files, the avatar, the countries, the
// crew, the social app, the linked accounts, the profile statistics, telemetry, the presence poll or an account
// link), the rest holds up to three replies (each but the last behind its 16-bit length): a two-byte status, then
// the reply as HTTP sends it (header lines, a blank line, the body). The modules are stepped as the service core
// steps them, with the replies fed to the slot each request takes in place of a connection (a sealed body for an
// encrypted request); a request past the replies given gets a failed one. The module's results are then read.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "OS/OsLog.h"
#include "fuzz/FuzzSupport.h"
#include "online/QxAccountLink.h"
#include "online/QxAuth.h"
#include "online/QxCloud.h"
#include "online/QxCloudConfig.h"
#include "online/QxConfig.h"
#include "online/QxCore.h"
#include "online/QxDoc.h"
#include "online/QxHttp.h"
#include "online/QxModules.h"
#include "online/QxPlates.h"
#include "online/QxPlayerInfo.h"
#include "online/QxProfileStats.h"
#include "online/QxTelemetry.h"

namespace {

constexpr int32_t kPresenceSlot = 2;

// One step of the service core without the slot layer's own step: no transfer is ever performed.
void Step()
{
    cfgUpdate();
    qxUpdateModules();
}

bool Busy(int32_t slot) { return httpGetSlot(slot) && httpGetSlot(slot)->Busy; }

// A reply part: the status in its first two bytes, then the reply text.
HttpFedReply ReplyOf(const std::vector<uint8_t>& part, bool sealed)
{
    const int32_t status = part.size() >= 2 ? 100 + (part[0] | part[1] << 8) % 500 : 200;
    const std::string text = part.size() >= 2 ? std::string(part.begin() + 2, part.end()) : std::string();
    return fuzz::ServiceReplyOf(status, text, sealed);
}

// Steps the core `steps` times; each request the slot takes meanwhile gets the next reply, or a failed one.
void Serve(int32_t slot, const std::vector<std::vector<uint8_t>>& replies, size_t& next, int32_t steps)
{
    for (int32_t i = 0; i < steps; ++i) {
        Step();
        if (!Busy(slot))
            continue;
        HttpFedReply reply;
        if (next < replies.size()) {
            reply = ReplyOf(replies[next++], httpGetSlot(slot)->Encrypted);
        } else {
            reply.status = 500;
            reply.result = 1;
        }
        httpFeedReply(slot, reply);
    }
}

// The sign-in's ticket, as the servers give it.
std::vector<uint8_t> TicketReply()
{
    const std::string text = "\n\n<Result><Status>1</Status><Ticket>T+1/=</Ticket><SecsUntilExpiration>3600"
                             "</SecsUntilExpiration><VeltraxId>VX1</VeltraxId><Nickname>nick</Nickname></Result>";
    std::vector<uint8_t> part = {100, 0};   // status 200
    part.insert(part.end(), text.begin(), text.end());
    return part;
}

enum Request {
    SIGN_IN, CREATE_ACCOUNT, RESET_PASSWORD, AUTH_TOKEN, PLATES, PLATE_TEXT, DOCUMENT, CLOUD_GET, CLOUD_EXISTS,
    CLOUD_HEAD, CLOUD_UPLOAD, CLOUD_PUBLIC_UPLOAD, AVATAR, COUNTRIES, CREWS, SOCIAL_APP, LINKED, PROFILE_READ,
    PROFILE_WRITE, TELEMETRY, PRESENCE, ACCOUNT_LINK, REQUEST_COUNT
};

void Start(Request request)
{
    static const uint8_t stats[18] = {0, 0, 0, 1, 4, 0, 0, 0, 42, 0, 0, 0, 2, 3, 0, 0, 1, 0};
    switch (request) {
    case CREATE_ACCOUNT: authStartCreateAccount("new@b.test", "pw2", "nick", "1990-01-01", true, "US"); break;
    case RESET_PASSWORD: authStartResetPassword("a@b.test"); break;
    case AUTH_TOKEN: authtokenStart(); break;
    case PLATES: platesStartGet(); break;
    case PLATE_TEXT: platesStartCheckText("HELLO"); break;
    case DOCUMENT: docStartGet("eula", "en"); break;
    case CLOUD_GET: cloudStartGet("vrxqz/saveData.json"); break;
    case CLOUD_EXISTS: cloudStartExistsCheck("vrxqz/saveData.json"); break;
    case CLOUD_HEAD: cloudStartHead("vrxqz/saveData.json"); break;
    case CLOUD_UPLOAD: cloudStartUpload("vrxqz/saveData.json", "application/json", "{\"a\":1}", 7); break;
    case CLOUD_PUBLIC_UPLOAD: cloudStartPublicUpload("vrxqz/shot.png", "image/png", stats, sizeof stats); break;
    case AVATAR: avatarStart(); break;
    case COUNTRIES: countriesStart("en"); break;
    case CREWS: crewsStart(); break;
    case SOCIAL_APP: socialappStart(); break;
    case LINKED: linkedStart(true); break;
    case PROFILE_READ: profilestatsStartRead(); break;
    case PROFILE_WRITE: profilestatsStartWrite(stats, sizeof stats); break;
    case TELEMETRY:
        telemetryRecord("usage", "{\"u\":1}");
        telemetryFlush(true);
        break;
    case ACCOUNT_LINK: accountlinkStart(nullptr, 1, nullptr); break;
    default: break;
    }
}

// What the game reads of the module once the request is done.
void ReadResults(Request request, const std::string& returnUrl)
{
    switch (request) {
    case SIGN_IN:
    case CREATE_ACCOUNT:
    case RESET_PASSWORD: {
        authGetResult();
        uint8_t failed = 0;
        if (char** ticket = authGetTicket(&failed))
            for (int32_t i = 0; i < 12; ++i)
                if (ticket[i])
                    (void)std::strlen(ticket[i]);
        break;
    }
    case AUTH_TOKEN:
        if (const char* token = authtokenGet())
            (void)std::strlen(token);
        break;
    case PLATES:
    case PLATE_TEXT: {
        platesRewind();
        LicensePlate plate{};
        while (platesNext(&plate))
            if (!std::memchr(plate.text, 0, sizeof plate.text))
                __builtin_trap();
        if (platesGetPlateText())
            (void)std::strlen(platesGetPlateText());
        // A change of the first plate's text, replied to by what is left.
        platesStartChange("NEWTXT");
        platesSetSelectedPlate(platesGetSelectedPlate() + 1);
        break;
    }
    case DOCUMENT:
        if (docGetText())
            (void)std::strlen(docGetText());
        docGetVersion();
        docFreeText();
        break;
    case CLOUD_GET:
    case CLOUD_EXISTS:
    case CLOUD_HEAD:
    case CLOUD_UPLOAD:
    case CLOUD_PUBLIC_UPLOAD:
        cloudGetResult();
        if (cloudGetBuffer() && cloudGetBufferSize() > 0)
            (void)cloudGetBuffer()[cloudGetBufferSize() - 1];
        cloudGetFileExists();
        if (cloudGetPublicLocation())
            (void)std::strlen(cloudGetPublicLocation());
        cloudFreeBuffer();
        break;
    case COUNTRIES: {
        countriesRewind();
        char code[8], name[64];
        // The limits leave room for the NUL, as the service's own caller does.
        while (countriesNext(code, sizeof code - 1, name, sizeof name - 1))
            if (!std::memchr(code, 0, sizeof code) || !std::memchr(name, 0, sizeof name))
                __builtin_trap();
        break;
    }
    case CREWS:
        if (const crewInfo* info = crewsGetInfo())
            (void)info;
        break;
    case SOCIAL_APP:
        if (socialappGetId())
            (void)std::strlen(socialappGetId());
        break;
    case LINKED:
        for (const char* service : {"np", "xbl", "fb"})
            for (int32_t field = 0; field < 8; ++field)
                if (const char* value = linkedFind(service, field))
                    (void)std::strlen(value);
        break;
    case PROFILE_READ: {
        int32_t length = 0;
        if (const uint8_t* blob = profilestatsGetBlob(&length); blob && length > 0)
            (void)blob[length - 1];
        break;
    }
    case ACCOUNT_LINK:
        accountlinkHandleUrl(returnUrl.c_str());
        accountlinkIsLinked(1);
        break;
    default: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        OsLogSetSink([](const char*, void*) {}, nullptr);
        fuzz::UseServiceSalt();
        accountlinkSetUrlOpener([](const char*) {});
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    const auto request = static_cast<Request>(data[0] % REQUEST_COUNT);
    const std::vector<std::vector<uint8_t>> replies = fuzz::SplitInput(data + 1, size - 1, 3);
    qxInit("vrxqz", "app", "ios", "prod");
    authSetCredentials("a@b.test", "pw");
    // The sign-in, then its cool-down.
    const std::vector<std::vector<uint8_t>> ticket = {request == SIGN_IN ? replies[0] : TicketReply()};
    size_t next = 0;
    Serve(0, ticket, next, 40);
    next = request == SIGN_IN ? 1 : 0;
    if (request == PRESENCE) {
        // The poll goes out once the ticket is in; its stream carries the messages.
        Serve(kPresenceSlot, replies, next, 8);
    } else if (request != SIGN_IN) {
        Start(request);
        Serve(0, replies, next, 24);
    }
    ReadResults(request, std::string(replies[2].begin(), replies[2].end()));
    Serve(0, replies, next, 12);
    qxShutdown();
    return 0;
}
