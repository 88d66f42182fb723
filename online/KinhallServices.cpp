#include <cstring>

#include "OS/OsLog.h"
#include "online/Kinhall.h"
#include "online/QxAccountLink.h"
#include "online/QxAuth.h"
#include "online/QxCloud.h"
#include "online/QxCore.h"
#include "online/QxMem.h"
#include "online/QxPlayerInfo.h"
#include "online/QxPresence.h"
#include "online/QxHttp.h"
#include "online/QxPlates.h"
#include "online/QxProfileStats.h"
#include "online/QxTelemetry.h"
#include "online/QxUtil.h"

KinhallServices::KinhallServices() = default;

KinhallServices::~KinhallServices() { cancel(); }

namespace {

void FreeText(char*& text)
{
    utilStrFree(text);
    text = nullptr;
}

} // namespace

void KinhallServices::cleanUp()
{
    m_CreateTicketRunning = false;
    m_CreateTicketDelegate = nullptr;
    FreeText(m_CreateTicketEmail);
    FreeText(m_CreateTicketPassword);
    m_UserStorageUploadRunning = false;
    m_UserStorageUploadDelegate = nullptr;
    FreeText(m_UserStorageUploadPath);
    FreeText(m_UserStorageUploadContentType);
    m_UserStorageUploadData = static_cast<uint8_t*>(qxmemFree(m_UserStorageUploadData));
    m_GetAccountInfoRunning = false;
    m_GetAccountInfoDelegate = nullptr;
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
    m_LinkAccountWebView = nullptr;
    m_LinkAccountButton = nullptr;
    m_CheckTextRunning = false;
    m_CheckTextDelegate = nullptr;
    utilStrFree(m_ChangeLicencePlateText);
    m_ChangeLicencePlateText = nullptr;
    utilStrFree(m_CheckTextText);
    m_CheckTextText = nullptr;
}

void KinhallServices::cancel()
{
    cleanUp();
    cancelAllConnections();
}

void KinhallServices::cancelAllConnections()
{
    httpCancel(0);
    httpCancel(1);
    httpCancel(3);
}

void KinhallServices::MainUpdate()
{
    qxUpdate();
    if (m_CreateTicketRunning)
        CreateTicketUpdate(m_CreateTicketDelegate);
    if (m_GetAccountInfoRunning)
        GetAccountInfoUpdate(m_GetAccountInfoDelegate);
    if (m_ChangeLicencePlateRunning)
        ChangeLicencePlateUpdate(m_ChangeLicencePlateDelegate);
    if (m_SetIndexLicencePlateRunning)
        SetLicencePlateIndexUpdate(m_SetIndexLicencePlateDelegate);
    if (m_GetLicencePlatesRunning)
        GetLicencePlatesUpdate(m_GetLicencePlatesDelegate);
    if (m_UserStorageUploadRunning)
        UserStorageUploadUpdate(m_UserStorageUploadDelegate);
    if (m_ReloadCloudConfigRunning)
        ReloadCloudConfigUpdate(m_ReloadCloudConfigDelegate);
    if (m_GetCountriesRunning)
        GetCountriesUpdate(m_GetCountriesDelegate);
    if (m_LinkAccountRunning)
        LinkAccountUpdate(m_LinkAccountDelegate);
    if (m_CheckTextRunning)
        qxCheckTextUpdate(m_CheckTextDelegate);
}

void KinhallServices::BackgroundUpdate()
{
    qxBackgroundUpdate();
    if (m_UserStorageUploadRunning)
        UserStorageUploadUpdate(m_UserStorageUploadDelegate);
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
    m_CreateTicketPostPhase = 0;
}

void KinhallServices::CreateTicketUpdate(QxAuthDelegate* delegate)
{
    if (!m_CreateTicketStarted) {
        authSetCredentials(m_CreateTicketEmail, m_CreateTicketPassword);
        FreeText(m_CreateTicketEmail);
        FreeText(m_CreateTicketPassword);
        m_CreateTicketStarted = true;
        return;
    }
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
    if (!ticket) {
        if (failed) {
            authClearCredentials();
            m_CreateTicketRunning = false;
            m_CreateTicketDelegate = nullptr;
            delegate->failedWithMessage(authGetResult());
        }
        return;
    }
    if (m_CreateTicketPostPhase == 0) {
        if (avatarStart())
            m_CreateTicketPostPhase = 1;
    } else if (m_CreateTicketPostPhase == 1) {
        if (!avatarIsBusy())
            m_CreateTicketPostPhase = 2;
    } else {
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
    if (m_UserStorageUploadRunning)
        return;
    FreeText(m_UserStorageUploadPath);
    FreeText(m_UserStorageUploadContentType);
    qxmemFree(m_UserStorageUploadData);
    m_UserStorageUploadPath = utilStrDup(path ? path : "");
    m_UserStorageUploadContentType = utilStrDup(contentType ? contentType : "");
    m_UserStorageUploadLength = data && length > 0 ? length : 0;
    m_UserStorageUploadData = static_cast<uint8_t*>(qxmemAlloc(m_UserStorageUploadLength + 1));
    if (m_UserStorageUploadData && m_UserStorageUploadLength > 0)
        std::memcpy(m_UserStorageUploadData, data, static_cast<size_t>(m_UserStorageUploadLength));
    m_UserStorageUploadDelegate = delegate;
    m_UserStorageUploadRunning = true;
    m_UserStorageUploadStarted = false;
}

void KinhallServices::UserStorageUploadUpdate(QxUserStorageUploadDelegate* delegate)
{
    if (!m_UserStorageUploadStarted) {
        m_UserStorageUploadStarted = cloudStartUpload(m_UserStorageUploadPath, m_UserStorageUploadContentType,
                                                      m_UserStorageUploadData, m_UserStorageUploadLength) != 0;
        if (m_UserStorageUploadStarted) {
            FreeText(m_UserStorageUploadPath);
            FreeText(m_UserStorageUploadContentType);
            m_UserStorageUploadData = static_cast<uint8_t*>(qxmemFree(m_UserStorageUploadData));
        }
        return;
    }
    if (cloudIsBusy())
        return;
    m_UserStorageUploadRunning = false;
    m_UserStorageUploadDelegate = nullptr;
    if (!delegate)
        return;
    if (cloudGetResult() != 0)
        delegate->failedWithMessage(-1);
    else
        delegate->succeeded();
}

// Account info.

void KinhallServices::getAccountInfoWithVeltraxId(const char*, const char*, QxAccountInfoDelegate* delegate)
{
    if (!delegate || m_GetAccountInfoRunning)
        return;
    m_GetAccountInfoDelegate = delegate;
    m_GetAccountInfoRunning = true;
}

void KinhallServices::GetAccountInfoUpdate(QxAccountInfoDelegate* delegate)
{
    uint8_t failed = 0;
    char** ticket = authGetTicket(&failed);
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
    std::vector<std::string> codes, names;
    char code[32];
    char name[128];
    countriesRewind();
    while (countriesNext(code, 31, name, 127)) {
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
    if (platesGetResult() != 0)
        delegate->failedWithMessage(platesGetResult());
    else
        delegate->succeededWithNewIndex(platesGetSelectedPlate());
}

// Text check.

void KinhallServices::qxCheckText(const char* text, QxCheckTextDelegate* delegate)
{
    if (!delegate)
        return;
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
    delegate->succeededWithRetCode(platesGetResult());
}

// Direct operations.

void KinhallServices::qxReadProfileStats() { profilestatsStartRead(); }

void KinhallServices::qxProfileStatsSend(const uint8_t* bytes, int32_t length)
{
    profilestatsStartWrite(bytes, length);
}

void KinhallServices::qxSendTelemetry(const char* event, const char* json) { telemetryRecord(event, json); }

void KinhallServices::qxFlushTelemetry() { telemetryFlush(true); }

int64_t KinhallServices::qxGetTelemetryBaseTime() { return telemetryGetBaseTime(); }

int32_t KinhallServices::getServerTimeSecondsAhead() { return httpGetServerTimeOffset(); }
