/*
 * Signs the player in and keeps the session ticket, using two phase machines that are stepped by
 * polling. authUpdate runs account creation, ticket creation and password reset, one at a time, in
 * Ctx; a created account leads straight on to a ticket. authGetTicket hands out the stored ticket
 * or sets off a request for one, so callers repeat it until it yields a ticket or a failure. The
 * second machine, in TokenCtx, trades that ticket for an auth token and depends on authUpdate
 * being called as well. Both send through HTTP slot 0, which is released once a reply has been
 * read.
 */
#include "online/QxAuth.h"

#include <cstdio>
#include <cstring>

#include "OS/OsLog.h"
#include "online/QxConfig.h"
#include "online/QxHttp.h"
#include "online/QxMem.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"

// The VeltraxId of the last parsed ticket, cut to 15 characters; empty before the first one and
// again after a change of credentials.
char qxAccountId[16] = {};

namespace {

authContext* Ctx = nullptr;
AuthTokenContext* TokenCtx = nullptr;

constexpr int32_t kBodySize = 1024;
// Counted in authUpdate calls spent idle, not in seconds.
constexpr int32_t kCooldownTicks = 32;

// The order is the layout of Response.Data: authParseTicket stores element i at index i, and
// readers use the AUTH_RSP_ indexes. Moving a name without its index mixes up the fields.
const char* const kTicketElements[12] = {
    "Ticket", "PosixTime", "SecsUntilExpiration", "Region", "PlayerAccountId", "VeltraxId",
    "Age",    "AvatarUrl", "CountryCode",         "Email",  "Nickname",        "Privileges",
};

void CopyText(char* out, const char* text, size_t capacity)
{
    // A longer text is cut and still terminated; null becomes an empty string.
    std::snprintf(out, capacity, "%s", text ? text : "");
}

// Starts an encrypted POST of the form body on slot 0; false while the slot is taken.
bool StartRequest(const char* service, const char* method, const char* body)
{
    char url[512];
    if (!utilBuildServiceUrl(url, sizeof url, service, method, true))
        return false;
    return httpStartPost(url, body, nullptr, 0, 0, true) == 1;
}

// The reply on slot 0 once it is in: true with success set from the HTTP status and "Status".
bool ReadReply(const char** reply, int32_t* status, bool* success)
{
    int32_t length = 0;
    *reply = httpGetResponse(&length, status, 0);
    // No reply yet: the caller returns with its phase unchanged and polls again on the next
    // update.
    if (!*reply)
        return false;
    *success = httpIsSuccess(*status) && xmlGetInt(*reply, "Status") == 1;
    // The slot is still held here. The caller releases it after its last use of reply, which
    // includes utilGetErrorCode.
    return true;
}

void FreeCreateTexts()
{
    // Storing what qxmemFree returns resets the pointer. Cleanup, a new start and shutdown rely on
    // this to run the function on fields that are already empty.
    Ctx->NewEmail = static_cast<char*>(qxmemFree(Ctx->NewEmail));
    Ctx->NewPassword = static_cast<char*>(qxmemFree(Ctx->NewPassword));
    Ctx->NewNickname = static_cast<char*>(qxmemFree(Ctx->NewNickname));
    Ctx->NewDob = static_cast<char*>(qxmemFree(Ctx->NewDob));
    Ctx->NewCountry = static_cast<char*>(qxmemFree(Ctx->NewCountry));
}

bool Filled(const char* text) { return text && text[0]; }

void CreateAccountInit()
{
    // -5 stands for a missing argument. Date of birth and country are not tested here; a null one
    // shows up as a null p below.
    if (!Filled(Ctx->NewEmail) || !Filled(Ctx->NewPassword) || !Filled(Ctx->NewNickname)) {
        Ctx->Result = -5;
        Ctx->Phase = AUTH_PHASE_CREATEACCOUNTCLEANUP;
        return;
    }
    char body[kBodySize];
    const char* end = body + sizeof body;
    char* p = body;
    // p is the write position. The single check after the last field relies on utilAddFormField
    // passing a null p on.
    p = utilAddFormField(p, end, "platform", cfgGetPlatformName());
    p = utilAddFormField(p, end, "email", Ctx->NewEmail);
    p = utilAddFormField(p, end, "password", Ctx->NewPassword);
    p = utilAddFormField(p, end, "nickname", Ctx->NewNickname);
    p = utilAddFormField(p, end, "acceptNewsletter", Ctx->NewAcceptNewsletter ? "True" : "False");
    p = utilAddFormField(p, end, "avatarUrl", "");
    p = utilAddFormField(p, end, "countryCode", Ctx->NewCountry);
    p = utilAddFormField(p, end, "dob", Ctx->NewDob);
    p = utilAddFormField(p, end, "languageCode", "");
    p = utilAddFormField(p, end, "phone", "");
    p = utilAddFormField(p, end, "zipCode", "");
    if (!p) {
        // A missing date of birth or country is a missing argument; texts too long for the body are refused.
        Ctx->Result = (!Ctx->NewDob || !Ctx->NewCountry) ? -5 : -1;
        Ctx->Phase = AUTH_PHASE_CREATEACCOUNTCLEANUP;
        return;
    }
    utilEndForm(body);
    // If the request can't start, the phase stays and the body is built again on the next update.
    if (StartRequest("kinhall.asmx", "CreateAccountQx", body))
        Ctx->Phase = AUTH_PHASE_CREATEACCOUNT;
}

void CreateAccountReply()
{
    const char* reply = nullptr;
    int32_t status = 0;
    bool success = false;
    if (!ReadReply(&reply, &status, &success))
        return;
    if (success) {
        // Must happen before the cleanup phase frees NewEmail and NewPassword. Result still holds
        // the 0 from authStartCreateAccount, which sends the cleanup on to ticket creation.
        authSetCredentials(Ctx->NewEmail, Ctx->NewPassword);
        Ctx->BackOff = 5;
    } else {
        // A refused account also ends an earlier sign-in: its credentials and ticket are dropped.
        Ctx->Email[0] = '\0';
        Ctx->Password[0] = '\0';
        authFreeResponse();
        Ctx->Result = utilGetErrorCode(reply);
    }
    httpRelease(0);
    Ctx->Phase = AUTH_PHASE_CREATEACCOUNTCLEANUP;
}

void CreateTicketInit()
{
    // authClearCredentials may have run since this phase was chosen.
    if (!Ctx->Email[0] || !Ctx->Password[0]) {
        Ctx->Result = -5;
        Ctx->Phase = AUTH_PHASE_CREATETICKETCLEANUP;
        return;
    }
    char body[kBodySize];
    const char* end = body + sizeof body;
    char* p = body;
    p = utilAddFormField(p, end, "platformName", cfgGetPlatformName());
    p = utilAddFormField(p, end, "email", Ctx->Email);
    p = utilAddFormField(p, end, "password", Ctx->Password);
    if (!p) {
        Ctx->Result = -1;
        Ctx->Phase = AUTH_PHASE_CREATETICKETCLEANUP;
        return;
    }
    utilEndForm(body);
    if (StartRequest("auth.asmx", "CreateTicketQx", body))
        Ctx->Phase = AUTH_PHASE_CREATETICKET;
}

void CreateTicket()
{
    const char* reply = nullptr;
    int32_t status = 0;
    bool success = false;
    if (!ReadReply(&reply, &status, &success))
        return;
    if (success) {
        // Parsing comes first because authScheduleRenewal reads SecsUntilExpiration from the
        // parsed response.
        authParseTicket(reply);
        authScheduleRenewal();
        Ctx->BackOff = 5;
    } else {
        Ctx->Result = utilGetErrorCode(reply);
        // When a renewal fails the old ticket goes too, and authGetTicket reports failure until
        // RetryTime rings.
        authFreeResponse();
        // The timer takes the delay before it grows: failures in a row wait 5, 10, 15 seconds and
        // so on. From 295 the next value is 300, where it stays. A success or new credentials
        // bring it back to 5.
        eggtimerSet(&Ctx->RetryTime, Ctx->BackOff);
        Ctx->BackOff = Ctx->BackOff > 295 ? 300 : Ctx->BackOff + 5;
        OsLogFormat("*** ERROR: Create ticket failed. Backing off for %d seconds. ( %d )\n", Ctx->BackOff,
                    Ctx->Result);
    }
    httpRelease(0);
    Ctx->Phase = AUTH_PHASE_CREATETICKETCLEANUP;
}

void ResetPasswordInit()
{
    char body[kBodySize];
    char* p = utilAddFormField(body, body + sizeof body, "email", Ctx->ResetEmail);
    if (!p) {
        // -5 for a null address, -1 for one that doesn't fit the body.
        Ctx->Result = Ctx->ResetEmail ? -1 : -5;
        Ctx->Phase = AUTH_PHASE_RESETPASSWORDCLEANUP;
        return;
    }
    utilEndForm(body);
    if (StartRequest("kinhall.asmx", "RequestResetPassword", body))
        Ctx->Phase = AUTH_PHASE_RESETPASSWORD;
}

void ResetPassword()
{
    const char* reply = nullptr;
    int32_t status = 0;
    bool success = false;
    if (!ReadReply(&reply, &status, &success))
        return;
    Ctx->Result = success ? 0 : utilGetErrorCode(reply);
    httpRelease(0);
    Ctx->Phase = AUTH_PHASE_RESETPASSWORDCLEANUP;
}

} // namespace

int32_t authInit()
{
    if (Ctx)
        return 0;
    Ctx = static_cast<authContext*>(qxmemAlloc(int32_t(sizeof(authContext))));
    if (!Ctx)
        return 0;
    // Zeroing makes the text pointers null, which the later free calls count on; BackOff and the
    // timers must be set after it.
    std::memset(Ctx, 0, sizeof *Ctx);
    Ctx->BackOff = 5;
    eggtimerInit(&Ctx->RetryTime);
    eggtimerInit(&Ctx->TicketTime);
    return 1;
}

void authShutdown()
{
    if (!Ctx)
        return;
    // The texts are reached through Ctx, so they are freed before it, and the password is
    // overwritten before its memory is given back.
    authFreeResponse();
    FreeCreateTexts();
    qxmemFree(Ctx->ResetEmail);
    std::memset(Ctx->Password, 0, sizeof Ctx->Password);
    Ctx = static_cast<authContext*>(qxmemFree(Ctx));
}

void authUpdate()
{
    if (!Ctx)
        return;
    switch (Ctx->Phase) {
    case AUTH_PHASE_IDLE:
        // Until this reaches 0, new starts are refused and authGetTicket returns null without
        // reporting a failure for it.
        if (Ctx->Countdown > 0)
            --Ctx->Countdown;
        break;
    case AUTH_PHASE_CREATEACCOUNTINIT: CreateAccountInit(); break;
    case AUTH_PHASE_CREATEACCOUNT: CreateAccountReply(); break;
    case AUTH_PHASE_CREATEACCOUNTCLEANUP:
        FreeCreateTexts();
        // Going straight to the ticket phase keeps the machine busy, so no other start can slip in
        // between.
        if (Ctx->Result == 0) {
            Ctx->Phase = AUTH_PHASE_CREATETICKETINIT;
        } else {
            Ctx->Phase = AUTH_PHASE_IDLE;
            Ctx->Countdown = kCooldownTicks;
        }
        break;
    case AUTH_PHASE_CREATETICKETINIT: CreateTicketInit(); break;
    case AUTH_PHASE_CREATETICKET: CreateTicket(); break;
    case AUTH_PHASE_CREATETICKETCLEANUP:
        Ctx->Phase = AUTH_PHASE_IDLE;
        Ctx->Countdown = kCooldownTicks;
        break;
    case AUTH_PHASE_RESETPASSWORDINIT: ResetPasswordInit(); break;
    case AUTH_PHASE_RESETPASSWORD: ResetPassword(); break;
    // No countdown follows a reset, so the next start is accepted as soon as the phase is idle.
    case AUTH_PHASE_RESETPASSWORDCLEANUP:
        Ctx->ResetEmail = static_cast<char*>(qxmemFree(Ctx->ResetEmail));
        Ctx->Phase = AUTH_PHASE_IDLE;
        break;
    default: Ctx->Phase = AUTH_PHASE_IDLE; break;
    }
}

int32_t authStartCreateAccount(const char* email, const char* password, const char* nickname, const char* dob,
                               bool acceptNewsletter, const char* countryCode)
{
    if (!Ctx || Ctx->Phase != AUTH_PHASE_IDLE || Ctx->Countdown > 0)
        return 0;
    FreeCreateTexts();
    // Copies are needed because the request is built in a later authUpdate, when the caller's
    // strings may be gone.
    Ctx->NewEmail = authStrDup(email);
    Ctx->NewPassword = authStrDup(password);
    Ctx->NewNickname = authStrDup(nickname);
    Ctx->NewDob = authStrDup(dob);
    Ctx->NewCountry = authStrDup(countryCode);
    Ctx->NewAcceptNewsletter = acceptNewsletter;
    Ctx->Result = 0;
    Ctx->Phase = AUTH_PHASE_CREATEACCOUNTINIT;
    return 1;
}

int32_t authStartResetPassword(const char* email)
{
    if (!Ctx || Ctx->Phase != AUTH_PHASE_IDLE || Ctx->Countdown > 0)
        return 0;
    qxmemFree(Ctx->ResetEmail);
    Ctx->ResetEmail = authStrDup(email);
    Ctx->Result = 0;
    Ctx->Phase = AUTH_PHASE_RESETPASSWORDINIT;
    return 1;
}

int32_t authSetCredentials(const char* email, const char* password)
{
    if (!Ctx)
        return 1;
    char newEmail[64];
    char newPassword[64];
    CopyText(newEmail, email, sizeof newEmail);
    CopyText(newPassword, password, sizeof newPassword);
    // The comparison uses the cut copies: a 70-character email is stored as 63 characters, and
    // setting it again still matches. Equal credentials keep the ticket, the timers and the
    // back-off.
    if (std::strcmp(newEmail, Ctx->Email) == 0 && std::strcmp(newPassword, Ctx->Password) == 0)
        return 1;
    // Zero seconds, so the new login doesn't wait out the back-off of the old one.
    eggtimerSet(&Ctx->TicketTime, 0);
    eggtimerSet(&Ctx->RetryTime, 0);
    Ctx->BackOff = 5;
    // Copies 64 bytes each, so Email and Password in authContext must be at least that large.
    std::memcpy(Ctx->Email, newEmail, sizeof newEmail);
    std::memcpy(Ctx->Password, newPassword, sizeof newPassword);
    // The ticket of other credentials is not handed to the new player.
    authFreeResponse();
    qxAccountId[0] = '\0';
    return 1;
}

void authClearCredentials()
{
    if (!Ctx)
        return;
    // The ticket stays in Response, but authGetTicket tests the credentials first and won't hand
    // it out. Setting a new login frees it.
    Ctx->Email[0] = '\0';
    std::memset(Ctx->Password, 0, sizeof Ctx->Password);
}

bool authHasCredentials() { return Ctx && Ctx->Email[0] && Ctx->Password[0]; }

// Returns Response.Data when a ticket is stored. Null with failed 0 means ask again later; null
// with failed 1 means there are no credentials or the back-off is still running. The strings
// belong to Ctx and are freed by a renewal or a change of credentials, so use them at once and
// don't keep the pointers.
char** authGetTicket(uint8_t* failed)
{
    // failed is not written on this path, so callers set it to 0 beforehand.
    if (!Ctx) {
        OsLogString("authContext is NULL");
        return nullptr;
    }
    *failed = 0;
    if (Ctx->Phase != AUTH_PHASE_IDLE || Ctx->Countdown > 0)
        return nullptr;
    if (!Ctx->Email[0] || !Ctx->Password[0]) {
        *failed = 1;
        return nullptr;
    }
    if (Ctx->Response.Data[AUTH_RSP_Ticket]) {
        // A rung timer starts the renewal, but this call still hands out the old ticket. Later
        // calls get null until the renewal and its countdown are over.
        if (eggtimerIsAlarm(&Ctx->TicketTime)) {
            OsLogString("eggtimerIsAlarm( &Ctx->TicketTime )");
            Ctx->Phase = AUTH_PHASE_CREATETICKETINIT;
        }
        return Ctx->Response.Data;
    }
    // Starting a request leaves failed at 0, so the caller keeps polling.
    if (eggtimerIsAlarm(&Ctx->RetryTime))
        Ctx->Phase = AUTH_PHASE_CREATETICKETINIT;
    else
        *failed = 1;
    OsLogString("Ctx->Response.Data[AUTH_RSP_Ticket] == NULL");
    return nullptr;
}

bool authIsBusy() { return Ctx && Ctx->Phase != AUTH_PHASE_IDLE; }

int32_t authGetResult() { return Ctx ? Ctx->Result : 0; }

void authSetSignOutReason(int32_t reason)
{
    if (Ctx)
        Ctx->SignOutReason = reason;
}

int32_t authTakeSignOutReason()
{
    if (!Ctx)
        return 0;
    // Reading clears the reason, so a second call returns 0 until a new one is set.
    const int32_t reason = Ctx->SignOutReason;
    Ctx->SignOutReason = 0;
    return reason;
}

void authParseTicket(const char* reply)
{
    if (!Ctx)
        return;
    // The previous strings are freed before their pointers are overwritten below.
    authFreeResponse();
    for (int32_t i = 0; i < 12; ++i)
        Ctx->Response.Data[i] = authGetElementDup(reply, kTicketElements[i]);
    CopyText(qxAccountId, Ctx->Response.Data[AUTH_RSP_VeltraxId], sizeof qxAccountId);
}

void authScheduleRenewal()
{
    if (!Ctx)
        return;
    const char* secs = Ctx->Response.Data[AUTH_RSP_SecsUntilExpiration];
    if (!secs) {
        eggtimerSet(&Ctx->TicketTime, 30);
        return;
    }
    // Renewal is due a minute before expiry: 3600 gives 3540. Lifetimes of 60 or less are used
    // whole, so 45 stays 45 and the delay can't drop to zero through the subtraction.
    const int32_t expiry = xmlParseInt(secs);
    eggtimerSet(&Ctx->TicketTime, expiry > 60 ? expiry - 60 : expiry);
}

void authFreeResponse()
{
    if (!Ctx)
        return;
    // field is a reference, so the entries in Data are reset as well and authGetTicket sees that
    // no ticket is stored.
    for (char*& field : Ctx->Response.Data)
        field = static_cast<char*>(qxmemFree(field));
}

char* authGetElementDup(const char* reply, const char* name)
{
    char text[1024];
    if (!reply || !xmlGetElement(reply, text, name, 1023))
        return nullptr;
    // The copy belongs to the caller, who releases it with authFree or qxmemFree.
    return authStrDup(text);
}

char* authStrDup(const char* text) { return utilStrDup(text); }

void authFree(char* text) { qxmemFree(text); }

// Borrowed pointer; null before authInit and after authShutdown.
const authContext* authGetContext() { return Ctx; }

int32_t authtokenInit()
{
    if (TokenCtx)
        return 0;
    TokenCtx = static_cast<AuthTokenContext*>(qxmemAlloc(int32_t(sizeof(AuthTokenContext))));
    if (!TokenCtx)
        return 0;
    std::memset(TokenCtx, 0, sizeof *TokenCtx);
    return 1;
}

void authtokenShutdown() { TokenCtx = static_cast<AuthTokenContext*>(qxmemFree(TokenCtx)); }

void authtokenUpdate()
{
    if (!TokenCtx)
        return;
    switch (TokenCtx->Phase) {
    case AUTHTOKEN_PHASE_GETCLEANUP: TokenCtx->Phase = AUTHTOKEN_PHASE_IDLE; break;
    case AUTHTOKEN_PHASE_GETINIT: {
        uint8_t failed = 0;
        char** ticket = authGetTicket(&failed);
        // The phase stays here while authUpdate fetches the ticket. -2 means authGetTicket
        // reported a failure.
        if (!ticket) {
            if (failed) {
                TokenCtx->Result = -2;
                TokenCtx->Phase = AUTHTOKEN_PHASE_GETCLEANUP;
            }
            break;
        }
        char body[kBodySize];
        char* p = utilAddFormField(body, body + sizeof body, "ticket", ticket[AUTH_RSP_Ticket]);
        if (!p) {
            TokenCtx->Result = -1;
            TokenCtx->Phase = AUTHTOKEN_PHASE_GETCLEANUP;
            break;
        }
        utilEndForm(body);
        if (StartRequest("kinhall.asmx", "GetQxAuthToken", body))
            TokenCtx->Phase = AUTHTOKEN_PHASE_GET;
        break;
    }
    case AUTHTOKEN_PHASE_GET: {
        int32_t length = 0;
        int32_t status = 0;
        const char* reply = httpGetResponse(&length, &status, 0);
        if (!reply)
            break;
        // A refused reply leaves Result as it is; HasToken tells whether a token came.
        if (status == 200 && xmlGetInt(reply, "Status") == 1) {
            xmlGetElement(reply, TokenCtx->Token, "Result", 1023);
            TokenCtx->HasToken = true;
        } else {
            TokenCtx->HasToken = false;
        }
        httpRelease(0);
        TokenCtx->Phase = AUTHTOKEN_PHASE_GETCLEANUP;
        break;
    }
    default: break;
    }
}

int32_t authtokenStart()
{
    if (!TokenCtx || TokenCtx->Phase != AUTHTOKEN_PHASE_IDLE)
        return 0;
    // A token from an earlier fetch stays available until the new reply arrives.
    TokenCtx->Phase = AUTHTOKEN_PHASE_GETINIT;
    TokenCtx->Result = 0;
    return 1;
}

bool authtokenIsBusy() { return TokenCtx && TokenCtx->Phase != AUTHTOKEN_PHASE_IDLE; }

int32_t authtokenGetResult() { return TokenCtx ? TokenCtx->Result : 0; }

// Points into TokenCtx: the next successful fetch overwrites the text and authtokenShutdown frees
// it.
const char* authtokenGet() { return TokenCtx && TokenCtx->HasToken ? TokenCtx->Token : nullptr; }
