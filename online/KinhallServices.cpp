/*
 * Turns the online modules' start, poll and result calls into requests that answer a delegate. A
 * starter copies its arguments into the members of its kind and marks that kind as running; the
 * module is first called when MainUpdate, or BackgroundUpdate for the cloud kinds and the auth
 * token, steps it. A typical step starts the work, trying again on later ticks while the start is
 * refused, then polls, and finally clears the kind's state before telling the delegate. Delegates
 * are held as plain pointers and must outlive their requests. The last few methods skip all this
 * and call a module directly.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "OS/OsLog.h"
#include "online/Kinhall.h"
#include "online/QxAccountLink.h"
#include "online/QxAuth.h"
#include "online/QxCloud.h"
#include "online/QxCloudConfig.h"
#include "online/QxCore.h"
#include "online/QxDoc.h"
#include "online/QxMem.h"
#include "online/QxPlayerInfo.h"
#include "online/QxPresence.h"
#include "online/QxHttp.h"
#include "online/QxPlates.h"
#include "online/QxProfileStats.h"
#include "online/QxTelemetry.h"
#include "online/QxUtil.h"

KinhallServices::KinhallServices() = default;

// Requests still pending end unanswered: their delegates hear nothing, while the copied texts and
// data are released.
KinhallServices::~KinhallServices() { cancel(); }

namespace {

// Takes the pointer by reference so that the member itself becomes null; starters and cleanUp can
// then pass the same member again without freeing a text twice. Members that hold no text come
// through here too, so utilStrFree is also handed null.
void FreeText(char*& text)
{
    utilStrFree(text);
    text = nullptr;
}

// A null argument becomes an empty text, so a caller that leaves a value out doesn't cause a null
// to be passed on to a module's start call.
char* CopyText(const char* text) { return utilStrDup(text ? text : ""); }

// A service-memory copy of the bytes (with a zero byte after them) and its length.
uint8_t* CopyData(const uint8_t* data, int32_t length, int32_t* copied)
{
    // Null data or a length of zero or less counts as no bytes: the block is then 1 byte and the
    // reported length 0. For 3 bytes the block is 4 long and the length 3.
    const int32_t size = data && length > 0 ? length : 0;
    auto* copy = static_cast<uint8_t*>(qxmemAlloc(size + 1));
    *copied = copy ? size : 0;
    // After a failed allocation the length is 0 and null is returned, so a length above 0 always
    // comes with a block that holds that many bytes.
    if (copy && size > 0)
        std::memcpy(copy, data, static_cast<size_t>(size));
    return copy;
}

// The member takes over whatever qxmemFree returns, so callers do no reset of their own.
void FreeData(uint8_t*& data) { data = static_cast<uint8_t*>(qxmemFree(data)); }

} // namespace

// Forgets the pending requests without telling their delegates. The Started flags and stored
// lengths are left as they are, because a starter sets them anew before a step reads them. A new
// kind of request needs its lines here too, or its delegate pointer survives a cancel.
void KinhallServices::cleanUp()
{
    m_CreateAccountRunning = false;
    m_CreateAccountDelegate = nullptr;
    FreeText(m_CreateAccountEmail);
    FreeText(m_CreateAccountPassword);
    FreeText(m_CreateAccountNickname);
    FreeText(m_CreateAccountDob);
    FreeText(m_CreateAccountCountry);
    m_CreateTicketRunning = false;
    m_CreateTicketDelegate = nullptr;
    FreeText(m_CreateTicketEmail);
    FreeText(m_CreateTicketPassword);
    m_UserStorageUploadRunning = false;
    m_UserStorageUploadDelegate = nullptr;
    FreeText(m_UserStorageUploadPath);
    FreeText(m_UserStorageUploadContentType);
    FreeData(m_UserStorageUploadData);
    m_RequestResetPasswordRunning = false;
    m_RequestResetPasswordDelegate = nullptr;
    FreeText(m_RequestResetPasswordEmail);
    m_GetAccountInfoRunning = false;
    m_GetAccountInfoDelegate = nullptr;
    m_RetrieveLegalDocRunning = false;
    m_RetrieveLegalDocDelegate = nullptr;
    FreeText(m_RetrieveLegalDocType);
    FreeText(m_RetrieveLegalDocLangCode);
    m_UserStorageGetRunning = false;
    m_UserStorageGetDelegate = nullptr;
    FreeText(m_UserStorageGetPath);
    m_UserStorageUploadPublicRunning = false;
    m_UserStorageUploadPublicDelegate = nullptr;
    FreeText(m_UserStorageUploadPublicPath);
    FreeText(m_UserStorageUploadPublicContentType);
    FreeData(m_UserStorageUploadPublicData);
    m_UserStorageDoesFileExistRunning = false;
    m_UserStorageDoesFileExistDelegate = nullptr;
    FreeText(m_UserStorageDoesFileExistPath);
    // The image address sits in an array inside the object, so this kind has no text to free.
    m_GetImageRunning = false;
    m_GetImageDelegate = nullptr;
    m_ReloadLinkedStatusRunning = false;
    m_ReloadLinkedStatusDelegate = nullptr;
    m_GetCrewInfoRunning = false;
    m_GetCrewInfoDelegate = nullptr;
    m_GetFbAppIdRunning = false;
    m_GetFbAppIdDelegate = nullptr;
    m_ChangeLicencePlateRunning = false;
    m_ChangeLicencePlateDelegate = nullptr;
    m_GetLicencePlatesRunning = false;
    m_GetLicencePlatesDelegate = nullptr;
    m_SetIndexLicencePlateRunning = false;
    m_SetIndexLicencePlateDelegate = nullptr;
    m_ReloadCloudConfigRunning = false;
    m_ReloadCloudConfigDelegate = nullptr;
    m_GetCountriesRunning = false;
    m_GetCountriesDelegate = nullptr;
    m_LinkAccountRunning = false;
    m_LinkAccountDelegate = nullptr;
    // The view and the button are the caller's; the pointers are dropped and nothing is deleted.
    m_LinkAccountWebView = nullptr;
    m_LinkAccountButton = nullptr;
    m_CheckTextRunning = false;
    m_CheckTextDelegate = nullptr;
    utilStrFree(m_ChangeLicencePlateText);
    m_ChangeLicencePlateText = nullptr;
    utilStrFree(m_CheckTextText);
    m_CheckTextText = nullptr;
}

// The two halves belong together: clearing the members stops the polling, and cancelling the slots
// stops the transfers beneath it.
void KinhallServices::cancel()
{
    cleanUp();
    cancelAllConnections();
}

// Works by slot number and not by request kind, so it ends whatever is on slots 0, 1 and 3,
// whoever began it. Slot 3 is the one GetImageUpdate uses.
void KinhallServices::cancelAllConnections()
{
    httpCancel(0);
    httpCancel(1);
    httpCancel(3);
}

// Gives each pending kind one step, in this fixed order, and delegates are called from inside it.
// A request made by a delegate is stepped in the same tick if its kind stands further down, else
// on the next: account info asked for in the sign-in answer is stepped at once, while a sign-in
// asked for in the cloud configuration answer waits a tick.
void KinhallServices::MainUpdate()
{
    // Runs ahead of the polls, so that whatever it finishes can be answered in this same tick.
    qxUpdate();
    // The delegate goes in as an argument, so a step can null the member first and still answer
    // through its own copy.
    if (m_CreateAccountRunning)
        CreateAccountUpdate(m_CreateAccountDelegate);
    if (m_CreateTicketRunning)
        CreateTicketUpdate(m_CreateTicketDelegate);
    if (m_RequestResetPasswordRunning)
        RequestResetPasswordUpdate(m_RequestResetPasswordDelegate);
    if (m_GetAccountInfoRunning)
        GetAccountInfoUpdate(m_GetAccountInfoDelegate);
    if (m_RetrieveLegalDocRunning)
        RetrieveLegalDocUpdate(m_RetrieveLegalDocDelegate);
    if (m_ChangeLicencePlateRunning)
        ChangeLicencePlateUpdate(m_ChangeLicencePlateDelegate);
    if (m_SetIndexLicencePlateRunning)
        SetLicencePlateIndexUpdate(m_SetIndexLicencePlateDelegate);
    if (m_GetLicencePlatesRunning)
        GetLicencePlatesUpdate(m_GetLicencePlatesDelegate);
    if (m_UserStorageGetRunning)
        UserStorageGetUpdate(m_UserStorageGetDelegate);
    if (m_UserStorageUploadRunning)
        UserStorageUploadUpdate(m_UserStorageUploadDelegate);
    if (m_UserStorageUploadPublicRunning)
        UserStorageUploadPublicUpdate(m_UserStorageUploadPublicDelegate);
    if (m_UserStorageDoesFileExistRunning)
        UserStorageDoesFileExistUpdate(m_UserStorageDoesFileExistDelegate);
    if (m_ReloadCloudConfigRunning)
        ReloadCloudConfigUpdate(m_ReloadCloudConfigDelegate);
    if (m_GetCountriesRunning)
        GetCountriesUpdate(m_GetCountriesDelegate);
    if (m_LinkAccountRunning)
        LinkAccountUpdate(m_LinkAccountDelegate);
    if (m_GetImageRunning)
        GetImageUpdate(m_GetImageDelegate);
    if (m_GetCrewInfoRunning)
        GetCrewInfoUpdate(m_GetCrewInfoDelegate);
    if (m_GetFbAppIdRunning)
        GetFbAppIdUpdate(m_GetFbAppIdDelegate);
    if (m_CheckTextRunning)
        qxCheckTextUpdate(m_CheckTextDelegate);
    if (m_ReloadLinkedStatusRunning)
        ReloadLinkedStatusUpdate(m_ReloadLinkedStatusDelegate);
    // This kind is tested by its delegate and not by its Running flag; qxGetAuthToken sets the two
    // together and GetAuthTokenUpdate clears them together.
    if (m_GetAuthTokenDelegate)
        GetAuthTokenUpdate(m_GetAuthTokenDelegate);
}

// In the background only the cloud kinds and the auth token step.
void KinhallServices::BackgroundUpdate()
{
    // The kinds not stepped here keep their flags and arguments, and go on from the same point
    // when MainUpdate is called again.
    qxBackgroundUpdate();
    if (m_UserStorageGetRunning)
        UserStorageGetUpdate(m_UserStorageGetDelegate);
    if (m_UserStorageUploadRunning)
        UserStorageUploadUpdate(m_UserStorageUploadDelegate);
    if (m_UserStorageUploadPublicRunning)
        UserStorageUploadPublicUpdate(m_UserStorageUploadPublicDelegate);
    if (m_UserStorageDoesFileExistRunning)
        UserStorageDoesFileExistUpdate(m_UserStorageDoesFileExistDelegate);
    if (m_GetAuthTokenDelegate)
        GetAuthTokenUpdate(m_GetAuthTokenDelegate);
}

// Account creation: the auth module signs the new account in by itself.

void KinhallServices::createAccountWithEmailAddress(const char* email, const char* password, const char* nickname,
                                                    const char* dateOfBirth, const char* country,
                                                    bool acceptNewsletter, QxAuthDelegate* delegate)
{
    // Without a delegate nobody could be told the outcome, and a second request would overwrite
    // the texts of the first; both are dropped with no sign to the caller. The starters below
    // share this test, save for the two cloud ones that accept a null delegate and the text check,
    // which logs a second request.
    if (!delegate || m_CreateAccountRunning)
        return;
    FreeText(m_CreateAccountEmail);
    FreeText(m_CreateAccountPassword);
    FreeText(m_CreateAccountNickname);
    FreeText(m_CreateAccountDob);
    FreeText(m_CreateAccountCountry);
    m_CreateAccountEmail = CopyText(email);
    m_CreateAccountPassword = CopyText(password);
    m_CreateAccountNickname = CopyText(nickname);
    m_CreateAccountDob = CopyText(dateOfBirth);
    m_CreateAccountCountry = CopyText(country);
    m_CreateAccountAcceptNewsletter = acceptNewsletter;
    m_CreateAccountDelegate = delegate;
    m_CreateAccountRunning = true;
    // Has to be reset, since the flag still reads true after a finished request and the step would
    // then go straight to polling.
    m_CreateAccountStarted = false;
}

// Goes through three stages over several ticks: an accepted start, an idle auth module, then a
// ticket. The password reset polls the same authIsBusy and authGetResult.
void KinhallServices::CreateAccountUpdate(QxAuthDelegate* delegate)
{
    // A refused start leaves the flag false and the texts in place, so the next tick tries again
    // with the same values. Once accepted, the copies, the password among them, are released at
    // once and not held until the answer.
    if (!m_CreateAccountStarted) {
        m_CreateAccountStarted = authStartCreateAccount(m_CreateAccountEmail, m_CreateAccountPassword,
                                                        m_CreateAccountNickname, m_CreateAccountDob,
                                                        m_CreateAccountAcceptNewsletter, m_CreateAccountCountry) != 0;
        if (m_CreateAccountStarted) {
            FreeText(m_CreateAccountEmail);
            FreeText(m_CreateAccountPassword);
            FreeText(m_CreateAccountNickname);
            FreeText(m_CreateAccountDob);
            FreeText(m_CreateAccountCountry);
        }
        return;
    }
    if (authIsBusy())
        return;
    // A nonzero result ends the request. It is passed on while the network is reachable and
    // replaced by -2 otherwise, so a result of 5 reaches the delegate as 5 or as -2.
    const int32_t result = authGetResult();
    if (result != 0) {
        m_CreateAccountRunning = false;
        m_CreateAccountDelegate = nullptr;
        delegate->failedWithMessage(utilIsNetworkReachable() ? result : -2);
        return;
    }
    // Creation is done, but the sign-in that follows may not be: with neither a ticket nor a
    // failure the request stays running and comes back here on the next tick. A failed sign-in is
    // reported as -1.
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    if (!ticket && !failed)
        return;
    // Cleared before the answer, so the delegate may start another request of this kind from
    // inside its callback; clearing afterwards would wipe that request out.
    m_CreateAccountRunning = false;
    m_CreateAccountDelegate = nullptr;
    if (ticket)
        delegate->succeededWithVeltraxId(ticket[AUTH_RSP_VeltraxId], ticket[AUTH_RSP_Ticket]);
    else
        delegate->failedWithMessage(-1);
}

// Sign-in.

void KinhallServices::signInWithEmailAddress(const char* email, const char* password, QxAuthDelegate* delegate)
{
    if (!delegate || m_CreateTicketRunning)
        return;
    FreeText(m_CreateTicketEmail);
    FreeText(m_CreateTicketPassword);
    m_CreateTicketEmail = utilStrDup(email ? email : "");
    m_CreateTicketPassword = utilStrDup(password ? password : "");
    m_CreateTicketDelegate = delegate;
    m_CreateTicketRunning = true;
    m_CreateTicketStarted = false;
    // After an earlier sign-in this still stands at 2, which would skip the avatar stages.
    m_CreateTicketPostPhase = 0;
}

// Hands over the credentials on its first step, polls for a ticket on later ones and loads the
// avatar before it answers. The answer comes two ticks after the ticket at the earliest: a ticket
// first seen on tick 5 starts the avatar there, tick 6 finds the avatar module idle, and the
// delegate hears on tick 7.
void KinhallServices::CreateTicketUpdate(QxAuthDelegate* delegate)
{
    if (!m_CreateTicketStarted) {
        // This call gives no result to test, so there is no retry and the copies can be freed
        // right away.
        authSetCredentials(m_CreateTicketEmail, m_CreateTicketPassword);
        FreeText(m_CreateTicketEmail);
        FreeText(m_CreateTicketPassword);
        m_CreateTicketStarted = true;
        return;
    }
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    if (!ticket) {
        // With neither ticket nor failure the poll simply goes on. After a failure auth's
        // credentials are cleared, so another attempt has to bring them in again through
        // signInWithEmailAddress.
        if (failed) {
            authClearCredentials();
            m_CreateTicketRunning = false;
            m_CreateTicketDelegate = nullptr;
            delegate->failedWithMessage(authGetResult());
        }
        return;
    }
    // The ticket is fetched anew on each tick, so a sign-in that fails during the avatar stages
    // still ends in the failure branch above. A refused avatar start is tried again.
    if (m_CreateTicketPostPhase == 0) {
        if (avatarStart())
            m_CreateTicketPostPhase = 1;
    } else if (m_CreateTicketPostPhase == 1) {
        // Waits only for the end of the work and reads no result, so an avatar that fails to load
        // doesn't fail the sign-in.
        if (!avatarIsBusy())
            m_CreateTicketPostPhase = 2;
    } else {
        // Comes before the answer, so the presence store has had its sign-in call by the time the
        // delegate reacts.
        presencestoreOnSignIn();
        m_CreateTicketRunning = false;
        m_CreateTicketDelegate = nullptr;
        delegate->succeededWithVeltraxId(ticket[AUTH_RSP_VeltraxId], ticket[AUTH_RSP_Ticket]);
    }
}

// Cloud upload.

void KinhallServices::userStorageUploadWithVeltraxId(const char*, const char* path, const char* contentType,
                                                     const uint8_t* data, int32_t length, const char*,
                                                     QxUserStorageUploadDelegate* delegate)
{
    // A null delegate is accepted here: the upload still runs and its outcome goes unheard. The
    // unnamed parameters play no part.
    if (m_UserStorageUploadRunning)
        return;
    FreeText(m_UserStorageUploadPath);
    FreeText(m_UserStorageUploadContentType);
    FreeData(m_UserStorageUploadData);
    m_UserStorageUploadPath = CopyText(path);
    m_UserStorageUploadContentType = CopyText(contentType);
    // The bytes are copied because the start comes on a later tick, when the caller's buffer may
    // be gone. The length stored is that of the copy, so it is 0 if the copy failed.
    m_UserStorageUploadData = CopyData(data, length, &m_UserStorageUploadLength);
    m_UserStorageUploadDelegate = delegate;
    m_UserStorageUploadRunning = true;
    m_UserStorageUploadStarted = false;
}

// The four cloud kinds work through one module: they poll the same cloudIsBusy and cloudGetResult,
// and each keeps its arguments until its own start call is accepted.
void KinhallServices::UserStorageUploadUpdate(QxUserStorageUploadDelegate* delegate)
{
    if (!m_UserStorageUploadStarted) {
        m_UserStorageUploadStarted = cloudStartUpload(m_UserStorageUploadPath, m_UserStorageUploadContentType,
                                                      m_UserStorageUploadData, m_UserStorageUploadLength) != 0;
        if (m_UserStorageUploadStarted) {
            FreeText(m_UserStorageUploadPath);
            FreeText(m_UserStorageUploadContentType);
            FreeData(m_UserStorageUploadData);
        }
        return;
    }
    if (cloudIsBusy())
        return;
    m_UserStorageUploadRunning = false;
    m_UserStorageUploadDelegate = nullptr;
    // The state is already cleared, so an upload without a delegate ends here and the next one can
    // be requested.
    if (!delegate)
        return;
    // The cloud module's code isn't passed on; a failure is -1 whatever the cause.
    if (cloudGetResult() != 0)
        delegate->failedWithMessage(-1);
    else
        delegate->succeeded();
}

// Password reset.

void KinhallServices::requestResetPasswordWithEmailAddress(const char* email, QxResetPasswordDelegate* delegate)
{
    if (!delegate || m_RequestResetPasswordRunning)
        return;
    FreeText(m_RequestResetPasswordEmail);
    m_RequestResetPasswordEmail = CopyText(email);
    m_RequestResetPasswordDelegate = delegate;
    m_RequestResetPasswordRunning = true;
    m_RequestResetPasswordStarted = false;
}

// The stages of account creation without the wait for a ticket: an accepted start, an idle auth
// module, then the result, with -2 in its place when the network can't be reached.
void KinhallServices::RequestResetPasswordUpdate(QxResetPasswordDelegate* delegate)
{
    if (!m_RequestResetPasswordStarted) {
        m_RequestResetPasswordStarted = authStartResetPassword(m_RequestResetPasswordEmail) != 0;
        if (m_RequestResetPasswordStarted)
            FreeText(m_RequestResetPasswordEmail);
        return;
    }
    if (authIsBusy())
        return;
    m_RequestResetPasswordRunning = false;
    m_RequestResetPasswordDelegate = nullptr;
    const int32_t result = authGetResult();
    if (result != 0)
        delegate->failedWithMessage(utilIsNetworkReachable() ? result : -2);
    else
        delegate->succeeded();
}

// Legal documents.

void KinhallServices::getLegalDocType(const char* type, const char* language, QxLegalDocDelegate* delegate)
{
    if (!delegate || m_RetrieveLegalDocRunning)
        return;
    FreeText(m_RetrieveLegalDocType);
    FreeText(m_RetrieveLegalDocLangCode);
    m_RetrieveLegalDocType = CopyText(type);
    m_RetrieveLegalDocLangCode = CopyText(language);
    m_RetrieveLegalDocDelegate = delegate;
    m_RetrieveLegalDocRunning = true;
    m_RetrieveLegalDocStarted = false;
}

void KinhallServices::RetrieveLegalDocUpdate(QxLegalDocDelegate* delegate)
{
    if (!m_RetrieveLegalDocStarted) {
        m_RetrieveLegalDocStarted = docStartGet(m_RetrieveLegalDocType, m_RetrieveLegalDocLangCode) != 0;
        if (m_RetrieveLegalDocStarted) {
            FreeText(m_RetrieveLegalDocType);
            FreeText(m_RetrieveLegalDocLangCode);
        }
        return;
    }
    if (docIsBusy())
        return;
    m_RetrieveLegalDocRunning = false;
    m_RetrieveLegalDocDelegate = nullptr;
    // The delegate gets -6 for a failure of any kind, not the doc module's own code.
    if (docGetResult() != 0) {
        delegate->failedWithMessageLegalDoc(-6);
        return;
    }
    // The text belongs to the doc module and is released right after this call, so a delegate that
    // needs it later has to copy it. A further document requested in the callback is only recorded
    // there; its docStartGet comes after the release.
    delegate->succeededWithDocType(docGetType(), docGetText(), docGetVersion());
    docFreeText();
}

// Cloud get.

void KinhallServices::userStorageGetWithVeltraxId(const char*, const char* path, const char*,
                                                  QxUserStorageGetDelegate* delegate)
{
    // As with the plain upload, the delegate may be null; the file is then still fetched and the
    // module's buffer still freed.
    if (m_UserStorageGetRunning)
        return;
    FreeText(m_UserStorageGetPath);
    m_UserStorageGetPath = CopyText(path);
    m_UserStorageGetDelegate = delegate;
    m_UserStorageGetRunning = true;
    m_UserStorageGetStarted = false;
}

void KinhallServices::UserStorageGetUpdate(QxUserStorageGetDelegate* delegate)
{
    if (!m_UserStorageGetStarted) {
        m_UserStorageGetStarted = cloudStartGet(m_UserStorageGetPath) != 0;
        if (m_UserStorageGetStarted)
            FreeText(m_UserStorageGetPath);
        return;
    }
    if (cloudIsBusy())
        return;
    m_UserStorageGetRunning = false;
    m_UserStorageGetDelegate = nullptr;
    if (cloudGetResult() != 0) {
        if (delegate)
            delegate->failedWithMessage(-1);
        return;
    }
    const uint8_t* buffer = cloudGetBuffer();
    const int32_t size = cloudGetBufferSize();
    // The contents are copied out and the module's buffer is freed before the delegate is called,
    // so the answer doesn't depend on the cloud module's memory. A null buffer or a size of 0
    // gives an empty vector and still counts as success.
    std::vector<uint8_t> contents;
    if (buffer && size > 0)
        contents.assign(buffer, buffer + size);
    cloudFreeBuffer();
    if (delegate)
        delegate->succeededWithFileContents(contents);
}

// Cloud public upload.

void KinhallServices::userStorageUploadPublicWithVeltraxId(const char*, const char* path, const char* contentType,
                                                           const uint8_t* data, int32_t length, const char*,
                                                           QxUserStorageUploadPublicDelegate* delegate)
{
    // A delegate is required here, unlike for the plain upload: UserStorageUploadPublicUpdate
    // calls it without a null test.
    if (!delegate || m_UserStorageUploadPublicRunning)
        return;
    FreeText(m_UserStorageUploadPublicPath);
    FreeText(m_UserStorageUploadPublicContentType);
    FreeData(m_UserStorageUploadPublicData);
    m_UserStorageUploadPublicPath = CopyText(path);
    m_UserStorageUploadPublicContentType = CopyText(contentType);
    m_UserStorageUploadPublicData = CopyData(data, length, &m_UserStorageUploadPublicLength);
    m_UserStorageUploadPublicDelegate = delegate;
    m_UserStorageUploadPublicRunning = true;
    m_UserStorageUploadPublicStarted = false;
}

void KinhallServices::UserStorageUploadPublicUpdate(QxUserStorageUploadPublicDelegate* delegate)
{
    if (!m_UserStorageUploadPublicStarted) {
        m_UserStorageUploadPublicStarted =
            cloudStartPublicUpload(m_UserStorageUploadPublicPath, m_UserStorageUploadPublicContentType,
                                   m_UserStorageUploadPublicData, m_UserStorageUploadPublicLength) != 0;
        if (m_UserStorageUploadPublicStarted) {
            FreeText(m_UserStorageUploadPublicPath);
            FreeText(m_UserStorageUploadPublicContentType);
            FreeData(m_UserStorageUploadPublicData);
        }
        return;
    }
    if (cloudIsBusy())
        return;
    m_UserStorageUploadPublicRunning = false;
    m_UserStorageUploadPublicDelegate = nullptr;
    // Failure has a method name of its own, so an object that serves as delegate for both uploads
    // can tell which one failed.
    if (cloudGetResult() != 0)
        delegate->failedWithMessagePublic(-1);
    else
        delegate->succeededWithPublicUrl(cloudGetPublicLocation());
}

// Cloud file-exists check.

void KinhallServices::userStorageDoesFileExist(const char* path, QxUserStorageDoesFileExistDelegate* delegate)
{
    if (!delegate || m_UserStorageDoesFileExistRunning)
        return;
    FreeText(m_UserStorageDoesFileExistPath);
    m_UserStorageDoesFileExistPath = CopyText(path);
    m_UserStorageDoesFileExistDelegate = delegate;
    m_UserStorageDoesFileExistRunning = true;
    m_UserStorageDoesFileExistStarted = false;
}

void KinhallServices::UserStorageDoesFileExistUpdate(QxUserStorageDoesFileExistDelegate* delegate)
{
    if (!m_UserStorageDoesFileExistStarted) {
        m_UserStorageDoesFileExistStarted = cloudStartExistsCheck(m_UserStorageDoesFileExistPath) != 0;
        if (m_UserStorageDoesFileExistStarted)
            FreeText(m_UserStorageDoesFileExistPath);
        return;
    }
    if (cloudIsBusy())
        return;
    m_UserStorageDoesFileExistRunning = false;
    m_UserStorageDoesFileExistDelegate = nullptr;
    // A missing file is no failure. A completed check answers with the flag, while
    // failedToCheckFileExists means that the check itself didn't succeed and carries the cloud
    // code.
    if (cloudGetResult() != 0)
        delegate->failedToCheckFileExists(cloudGetResult());
    else
        delegate->succeededWithFlag(cloudGetFileExists());
}

// Account info.

void KinhallServices::getAccountInfoWithVeltraxId(const char*, const char*, QxAccountInfoDelegate* delegate)
{
    // No start flag is needed, since the step sends nothing and only reads the ticket that auth
    // holds.
    if (!delegate || m_GetAccountInfoRunning)
        return;
    m_GetAccountInfoDelegate = delegate;
    m_GetAccountInfoRunning = true;
}

void KinhallServices::GetAccountInfoUpdate(QxAccountInfoDelegate* delegate)
{
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    // Until sign-in has brought a ticket or a failure the request stays running. With a ticket
    // already held, the first step answers.
    if (!ticket && !failed)
        return;
    m_GetAccountInfoRunning = false;
    m_GetAccountInfoDelegate = nullptr;
    if (ticket)
        delegate->succeededWithNickname(ticket[AUTH_RSP_Nickname], ticket[AUTH_RSP_AvatarUrl]);
    else
        delegate->failedWithMessage(-1);
}

// Cloud configuration: nothing is fetched; the answer comes on the next tick.

void KinhallServices::qxReloadCloudConfig(QxReloadCloudConfigDelegate* delegate)
{
    if (!delegate || m_ReloadCloudConfigRunning)
        return;
    m_ReloadCloudConfigDelegate = delegate;
    m_ReloadCloudConfigRunning = true;
    m_ReloadCloudConfigStarted = false;
}

// Answers from the update and not from inside qxReloadCloudConfig, so a caller can finish its own
// work before succeededWithStatus runs.
void KinhallServices::ReloadCloudConfigUpdate(QxReloadCloudConfigDelegate* delegate)
{
    m_ReloadCloudConfigRunning = false;
    m_ReloadCloudConfigDelegate = nullptr;
    delegate->succeededWithStatus(0);
}

// Countries.

void KinhallServices::getCountries(QxGetCountriesDelegate* delegate)
{
    if (!delegate || m_GetCountriesRunning)
        return;
    m_GetCountriesDelegate = delegate;
    m_GetCountriesRunning = true;
    m_GetCountriesStarted = false;
}

void KinhallServices::GetCountriesUpdate(QxGetCountriesDelegate* delegate)
{
    if (!m_GetCountriesStarted) {
        // The language is asked for at each start attempt, so a retry picks up a change made
        // since. Keeping it in a member leaves the pointer given to countriesStart valid after
        // this step returns.
        m_GetCountriesLanguage = delegate->getLanguageCode();
        m_GetCountriesStarted = countriesStart(m_GetCountriesLanguage.c_str()) != 0;
        return;
    }
    if (countriesIsBusy())
        return;
    m_GetCountriesRunning = false;
    m_GetCountriesDelegate = nullptr;
    if (countriesGetResult() != 0) {
        delegate->getCountriesFailedWithMessage(countriesGetResult());
        return;
    }
    // The two lists run in parallel: a name and its code have the same position.
    std::vector<std::string> codes, names;
    // The limits passed below are one less than the arrays, 31 of 32 and 127 of 128, which leaves
    // room for a closing zero.
    char code[32];
    char name[128];
    // The reading position is the module's own and is set back so that the loop begins with the
    // first country.
    countriesRewind();
    while (countriesNext(code, 31, name, 127)) {
        // Names can arrive with the ampersand escaped: "A &amp; B" becomes "A & B". The search
        // goes on behind the inserted character, so a text is unescaped just once and "&amp;amp;"
        // ends as "&amp;".
        std::string text = name;
        for (size_t at = text.find("&amp;"); at != std::string::npos; at = text.find("&amp;", at + 1))
            text.replace(at, 5, "&");
        codes.emplace_back(code);
        names.push_back(std::move(text));
    }
    delegate->getCountriesSucceededWithCountries(codes, names);
}

// Account linking.

void KinhallServices::qxLinkAccount(int32_t accountType, UiView* webView, UiButton* cancelButton,
                                    QxLinkAccountDelegate* delegate)
{
    if (!delegate || m_LinkAccountRunning)
        return;
    // The view and the button are borrowed and first used when the start is tried, possibly
    // several ticks later, so both must stay alive until the answer or a cancel.
    m_LinkAccountAccountType = accountType;
    m_LinkAccountWebView = webView;
    m_LinkAccountButton = cancelButton;
    m_LinkAccountDelegate = delegate;
    m_LinkAccountRunning = true;
    m_LinkAccountStarted = false;
}

void KinhallServices::LinkAccountUpdate(QxLinkAccountDelegate* delegate)
{
    if (!m_LinkAccountStarted) {
        m_LinkAccountStarted = accountlinkStart(m_LinkAccountWebView, m_LinkAccountAccountType,
                                                m_LinkAccountButton) != 0;
        return;
    }
    if (accountlinkIsBusy())
        return;
    m_LinkAccountRunning = false;
    m_LinkAccountDelegate = nullptr;
    m_LinkAccountWebView = nullptr;
    m_LinkAccountButton = nullptr;
    // There is one answer for success and failure alike; the delegate has to judge by the status.
    delegate->linkAccountSucceededWithStatus(accountlinkGetResult());
}

// Licence plates.

void KinhallServices::getLicencePlatesWithTicket(const char*, QxLicencePlatesDelegate* delegate)
{
    if (!delegate || m_GetLicencePlatesRunning)
        return;
    m_GetLicencePlatesDelegate = delegate;
    m_GetLicencePlatesRunning = true;
    m_GetLicencePlatesStarted = false;
}

// The plate list, the plate change, the plate selection and the text check all go through the
// plates module and poll the same platesIsBusy and platesGetResult.
void KinhallServices::GetLicencePlatesUpdate(QxLicencePlatesDelegate* delegate)
{
    if (!m_GetLicencePlatesStarted) {
        m_GetLicencePlatesStarted = platesStartGet() != 0;
        return;
    }
    if (platesIsBusy())
        return;
    m_GetLicencePlatesRunning = false;
    m_GetLicencePlatesDelegate = nullptr;
    if (platesGetResult() != 0) {
        delegate->failedWithMessage(platesGetResult());
        return;
    }
    std::vector<std::string> texts;
    // One record is refilled for each plate, so its text is copied into a string before the next
    // call overwrites it.
    LicensePlate plate{};
    platesRewind();
    while (platesNext(&plate))
        texts.emplace_back(plate.text);
    delegate->succeededWithPlates(texts);
}

void KinhallServices::changeLicencePlate(const char* plate, const char*, QxLicencePlatesDelegate* delegate)
{
    if (!delegate || m_ChangeLicencePlateRunning)
        return;
    utilStrFree(m_ChangeLicencePlateText);
    m_ChangeLicencePlateText = utilStrDup(plate ? plate : "");
    m_ChangeLicencePlateDelegate = delegate;
    m_ChangeLicencePlateRunning = true;
    m_ChangeLicencePlateStarted = false;
}

void KinhallServices::ChangeLicencePlateUpdate(QxLicencePlatesDelegate* delegate)
{
    if (!m_ChangeLicencePlateStarted) {
        m_ChangeLicencePlateStarted = platesStartChange(m_ChangeLicencePlateText) != 0;
        // Refused starts need the text again, so it is released only after platesStartChange has
        // accepted it.
        if (m_ChangeLicencePlateStarted) {
            utilStrFree(m_ChangeLicencePlateText);
            m_ChangeLicencePlateText = nullptr;
        }
        return;
    }
    if (platesIsBusy())
        return;
    m_ChangeLicencePlateRunning = false;
    m_ChangeLicencePlateDelegate = nullptr;
    // The new plate is read back from the module, as the requested text was freed when the change
    // started.
    if (platesGetResult() != 0)
        delegate->failedWithMessage(platesGetResult());
    else
        delegate->succeededWithNewPlate(platesGetPlateText());
}

void KinhallServices::setLicencePlateIndex(int32_t index, QxLicencePlatesDelegate* delegate)
{
    if (!delegate || m_SetIndexLicencePlateRunning)
        return;
    m_SetIndexLicencePlateIndex = index;
    m_SetIndexLicencePlateDelegate = delegate;
    m_SetIndexLicencePlateRunning = true;
    m_SetIndexLicencePlateStarted = false;
}

void KinhallServices::SetLicencePlateIndexUpdate(QxLicencePlatesDelegate* delegate)
{
    if (!m_SetIndexLicencePlateStarted) {
        m_SetIndexLicencePlateStarted = platesSetSelectedPlate(m_SetIndexLicencePlateIndex) != 0;
        return;
    }
    if (platesIsBusy())
        return;
    m_SetIndexLicencePlateRunning = false;
    m_SetIndexLicencePlateDelegate = nullptr;
    // The index reported is the module's current selection, not the stored request.
    if (platesGetResult() != 0)
        delegate->failedWithMessage(platesGetResult());
    else
        delegate->succeededWithNewIndex(platesGetSelectedPlate());
}

// Images: fetched on slot 3; the bytes stay the slot's.

void KinhallServices::qxGetImage(const char* url, QxGetImageDelegate* delegate)
{
    if (!delegate || m_GetImageRunning)
        return;
    // An address too long for the array is cut to fit and still terminated; a null one becomes
    // empty. The copy is needed because the fetch starts on a later tick.
    std::snprintf(m_GetImageUrl, sizeof m_GetImageUrl, "%s", url ? url : "");
    m_GetImageDelegate = delegate;
    m_GetImageRunning = true;
    m_GetImageStarted = false;
}

void KinhallServices::GetImageUpdate(QxGetImageDelegate* delegate)
{
    if (!m_GetImageStarted) {
        m_GetImageStarted = httpStartGet(m_GetImageUrl, nullptr, 3) != 0;
        return;
    }
    int32_t length = 0;
    int32_t status = 0;
    // A null reply means there is no answer yet, so this call doubles as the busy test.
    const char* reply = httpGetResponse(&length, &status, 3);
    if (!reply)
        return;
    m_GetImageRunning = false;
    m_GetImageDelegate = nullptr;
    // Any status but 200 counts as a failure, and the delegate gets -1 instead of the status.
    if (status == 200)
        delegate->succeededWithImage(reinterpret_cast<const uint8_t*>(reply), length);
    else
        delegate->failedWithErrorMessage(-1);
    // Has to follow the delegate call, because the delegate reads the bytes from the slot. An
    // image requested inside that callback is only recorded, so its httpStartGet comes after this
    // release.
    httpRelease(3);
}

// Linked accounts.

void KinhallServices::qxReloadLinkedStatus(QxReloadLinkedStatusDelegate* delegate)
{
    if (!delegate || m_ReloadLinkedStatusRunning)
        return;
    m_ReloadLinkedStatusDelegate = delegate;
    m_ReloadLinkedStatusRunning = true;
    m_ReloadLinkedStatusStarted = false;
}

void KinhallServices::ReloadLinkedStatusUpdate(QxReloadLinkedStatusDelegate* delegate)
{
    if (!m_ReloadLinkedStatusStarted) {
        m_ReloadLinkedStatusStarted = linkedStart(true) != 0;
        return;
    }
    if (linkedIsBusy())
        return;
    m_ReloadLinkedStatusRunning = false;
    m_ReloadLinkedStatusDelegate = nullptr;
    // Success brings no data with it, and a failure carries the linked module's own code instead
    // of a fixed -1.
    if (linkedGetResult() != 0)
        delegate->failedWithErrorMessage(linkedGetResult());
    else
        delegate->succeededWithNothing();
}

// Crew.

void KinhallServices::qxGetCrewInfo(QxGetCrewDelegate* delegate)
{
    if (!delegate || m_GetCrewInfoRunning)
        return;
    m_GetCrewInfoDelegate = delegate;
    m_GetCrewInfoRunning = true;
    m_GetCrewInfoStarted = false;
}

void KinhallServices::GetCrewInfoUpdate(QxGetCrewDelegate* delegate)
{
    if (!m_GetCrewInfoStarted) {
        m_GetCrewInfoStarted = crewsStart() != 0;
        return;
    }
    if (crewsIsBusy())
        return;
    m_GetCrewInfoRunning = false;
    m_GetCrewInfoDelegate = nullptr;
    // A failed fetch and a successful one without crew data are treated alike: both leave a null
    // pointer and are answered with -1.
    const crewInfo* crew = crewsGetResult() == 0 ? crewsGetInfo() : nullptr;
    if (!crew) {
        delegate->failedWithErrorMessage(-1);
        return;
    }
    // Room for four characters and the terminator. The precision stops the read after 4 bytes, so
    // a full tag needs no terminator in the source: "ABCD" is copied whole and "AB" stays "AB".
    char tag[5];
    std::snprintf(tag, sizeof tag, "%.4s", crew->Tag);
    // The tag is a local array that ends with this step, so a delegate has to copy it to keep it.
    delegate->succeededWithCrewId(static_cast<uint32_t>(crew->CrewId), tag, crew->SystemCrew, crew->PrivateCrew,
                                  crew->FounderCrew, crew->Rank);
}

// Social-network application id.

void KinhallServices::qxGetFbAppId(QxGetFbAppIdDelegate* delegate)
{
    if (!delegate || m_GetFbAppIdRunning)
        return;
    m_GetFbAppIdDelegate = delegate;
    m_GetFbAppIdRunning = true;
    m_GetFbAppIdStarted = false;
}

void KinhallServices::GetFbAppIdUpdate(QxGetFbAppIdDelegate* delegate)
{
    if (!m_GetFbAppIdStarted) {
        m_GetFbAppIdStarted = socialappStart() != 0;
        return;
    }
    if (socialappIsBusy())
        return;
    m_GetFbAppIdRunning = false;
    m_GetFbAppIdDelegate = nullptr;
    // A result other than 0 and a missing id both end as null and are answered with -1.
    const char* id = socialappGetResult() == 0 ? socialappGetId() : nullptr;
    if (id)
        delegate->succeededWithFbAppId(id);
    else
        delegate->failedWithErrorMessage(-1);
}

// Auth token: driven by its delegate, which cleanUp leaves alone.

void KinhallServices::qxGetAuthToken(QxAuthDelegate* delegate)
{
    // A cancel leaves a running token request in place, so a new one is refused until the first
    // has been answered.
    if (!delegate || m_GetAuthTokenRunning)
        return;
    m_GetAuthTokenDelegate = delegate;
    m_GetAuthTokenRunning = true;
    m_GetAuthTokenStarted = false;
}

void KinhallServices::GetAuthTokenUpdate(QxAuthDelegate* delegate)
{
    if (!m_GetAuthTokenStarted) {
        m_GetAuthTokenStarted = authtokenStart() != 0;
        return;
    }
    if (authtokenIsBusy())
        return;
    m_GetAuthTokenRunning = false;
    m_GetAuthTokenDelegate = nullptr;
    const char* token = authtokenGetResult() == 0 ? authtokenGet() : nullptr;
    // The sign-in delegate type is reused: the token takes the ticket's place and the id is null,
    // so a delegate that also serves sign-ins has to expect that.
    if (token)
        delegate->succeededWithVeltraxId(nullptr, token);
    else
        delegate->failedWithMessage(-1);
}

// Text check.

void KinhallServices::qxCheckText(const char* text, QxCheckTextDelegate* delegate)
{
    if (!delegate)
        return;
    // A second request is logged and dropped, and the first goes on with its own text.
    if (m_CheckTextRunning) {
        OsLogString("### qxCheckText: Already running\n");
        return;
    }
    utilStrFree(m_CheckTextText);
    m_CheckTextText = utilStrDup(text ? text : "");
    m_CheckTextDelegate = delegate;
    m_CheckTextRunning = true;
    m_CheckTextStarted = false;
}

void KinhallServices::qxCheckTextUpdate(QxCheckTextDelegate* delegate)
{
    // The text stays stored across refused starts and is freed once the plates module has accepted
    // it.
    if (!m_CheckTextStarted) {
        m_CheckTextStarted = platesStartCheckText(m_CheckTextText) != 0;
        if (m_CheckTextStarted) {
            utilStrFree(m_CheckTextText);
            m_CheckTextText = nullptr;
        }
        return;
    }
    if (platesIsBusy())
        return;
    m_CheckTextRunning = false;
    m_CheckTextDelegate = nullptr;
    // Zero and nonzero codes arrive through the same method, so telling a pass from a refusal is
    // left to the delegate.
    delegate->succeededWithRetCode(platesGetResult());
}

// Direct operations.

void KinhallServices::qxReadProfileStats() { profilestatsStartRead(); }

// Goes to the module at once, with no pending state and no delegate; the caller isn't told how the
// write went.
void KinhallServices::qxProfileStatsSend(const uint8_t* bytes, int32_t length)
{
    profilestatsStartWrite(bytes, length);
}

void KinhallServices::qxSendTelemetry(const char* event, const char* json) { telemetryRecord(event, json); }

void KinhallServices::qxFlushTelemetry() { telemetryFlush(true); }

int64_t KinhallServices::qxGetTelemetryBaseTime() { return telemetryGetBaseTime(); }

// Passes on the http module's offset as it stands, without converting it.
int32_t KinhallServices::getServerTimeSecondsAhead() { return httpGetServerTimeOffset(); }
