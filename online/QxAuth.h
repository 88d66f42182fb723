#pragma once
#include <cstdint>

#include "online/QxEggTimer.h"

// The player's sign-in: stored credentials, the ticket every request presents, its renewal, the back-off after
// failed sign-ins, account creation, password-reset mails and the sign-out reason; and the auth-token module.

enum : int32_t {
    AUTH_PHASE_IDLE = 0,
    AUTH_PHASE_CREATEACCOUNTINIT = 1,
    AUTH_PHASE_CREATEACCOUNT = 2,
    AUTH_PHASE_CREATEACCOUNTCLEANUP = 3,
    AUTH_PHASE_CREATETICKETINIT = 4,
    AUTH_PHASE_CREATETICKET = 5,
    AUTH_PHASE_CREATETICKETCLEANUP = 6,
    AUTH_PHASE_RESETPASSWORDINIT = 7,
    AUTH_PHASE_RESETPASSWORD = 8,
    AUTH_PHASE_RESETPASSWORDCLEANUP = 9,
};

enum : int32_t {
    AUTH_RSP_Ticket = 0,
    AUTH_RSP_PosixTime = 1,
    AUTH_RSP_SecsUntilExpiration = 2,
    AUTH_RSP_Region = 3,
    AUTH_RSP_PlayerAccountId = 4,
    AUTH_RSP_VeltraxId = 5,
    AUTH_RSP_Age = 6,
    AUTH_RSP_AvatarUrl = 7,
    AUTH_RSP_CountryCode = 8,
    AUTH_RSP_Email = 9,
    AUTH_RSP_Nickname = 10,
    AUTH_RSP_Privileges = 11,
};

struct authResponse {
    char* Data[16];
};

struct authContext {
    int32_t Phase;
    int32_t Result;
    int32_t BackOff;
    QxEggTimer RetryTime;
    QxEggTimer TicketTime;
    authResponse Response;
    char Email[64];
    char Password[64];
    int32_t Countdown;
    char* NewEmail;
    char* NewPassword;
    char* NewNickname;
    char* NewDob;
    char* NewCountry;
    bool NewAcceptNewsletter;
    char* ResetEmail;
    int32_t SignOutReason;
};

// The signed-in account's id (15 characters); empty while there is none.
extern char qxAccountId[16];

int32_t authInit();
void authShutdown();
void authUpdate();
int32_t authStartCreateAccount(const char* email, const char* password, const char* nickname, const char* dob,
                               bool acceptNewsletter, const char* countryCode);
int32_t authStartResetPassword(const char* email);
int32_t authSetCredentials(const char* email, const char* password);
void authClearCredentials();
bool authHasCredentials();
// The fields of the current ticket reply, or null: failed 1 when no ticket can come now (the caller reports -2),
// 0 when the caller is to try again later.
char** authGetTicket(uint8_t* failed);
bool authIsBusy();
int32_t authGetResult();
void authSetSignOutReason(int32_t reason);
int32_t authTakeSignOutReason();
void authParseTicket(const char* reply);
void authScheduleRenewal();
void authFreeResponse();
char* authGetElementDup(const char* reply, const char* name);
char* authStrDup(const char* text);
void authFree(char* text);
// The record, for tests and diagnostics; null before authInit.
const authContext* authGetContext();

enum : int32_t {
    AUTHTOKEN_PHASE_IDLE = 0,
    AUTHTOKEN_PHASE_GETINIT = 1,
    AUTHTOKEN_PHASE_GET = 2,
    AUTHTOKEN_PHASE_GETCLEANUP = 3,
};

struct AuthTokenContext {
    int32_t Phase;
    int32_t Result;
    bool HasToken;
    char Token[1024];
};

int32_t authtokenInit();
void authtokenShutdown();
void authtokenUpdate();
int32_t authtokenStart();
bool authtokenIsBusy();
int32_t authtokenGetResult();
const char* authtokenGet();
