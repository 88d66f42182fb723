/*
 * Drives the service's modules as one unit, with a single flag telling started from stopped. A
 * front step runs the configuration, then the HTTP slots, then the modules, so a reply completed
 * by httpUpdate can be read by its module in the same step. Sign-out only clears account state and
 * leaves the flag alone.
 */
#include "online/QxCore.h"

#include <cstring>

#include "OS/OsShellBridges.h"
#include "online/Kinhall.h"
#include "online/QxConfig.h"
#include "online/QxMem.h"
#include "online/QxModules.h"
#include "online/QxUtil.h"
#include "online/QxXml.h"

namespace {

bool g_initialised = false;

} // namespace

bool qxIsInitialised() { return g_initialised; }

int32_t qxInit(const char* title, const char* appName, const char* platformName, const char* environment)
{
    if (g_initialised)
        return 1;
    cfgInit(title, appName, platformName, environment);
    httpInit();
    authInit();
    platesInit();
    docInit();
    cloudInit();
    avatarInit();
    presencestoreInit();
    presenceInit();
    countriesInit();
    accountlinkInit();
    cloudcfgInit();
    linkedInit();
    crewsInit();
    socialappInit();
    telemetryInit();
    profilestatsInit();
    authtokenInit();
    g_initialised = true;
    return 1;
}

void qxUpdateModules()
{
    authUpdate();
    platesUpdate();
    docUpdate();
    cloudUpdate();
    avatarUpdate();
    presencestoreUpdate();
    // Takes one message a step, so a backlog of three needs three front steps.
    qxDispatchPresenceMessage();
    presenceUpdate();
    countriesUpdate();
    accountlinkUpdate();
    cloudcfgUpdate();
    linkedUpdate();
    crewsUpdate();
    socialappUpdate();
    telemetryUpdate();
    profilestatsUpdate();
    authtokenUpdate();
}

void qxUpdate()
{
    if (!g_initialised)
        return;
    cfgUpdate();
    httpUpdate();
    qxUpdateModules();
}

void qxBackgroundUpdate()
{
    if (!g_initialised)
        return;
    // Drives the transfers of all slots, though just two modules step here to read their replies.
    httpUpdate();
    cloudUpdate();
    authtokenUpdate();
}

void qxShutdown()
{
    if (!g_initialised)
        return;
    // The modules stopped after cfgShutdown find neither slots nor configuration texts.
    linkedShutdown();
    cloudcfgShutdown();
    accountlinkShutdown();
    countriesShutdown();
    presenceShutdown();
    avatarShutdown();
    cloudShutdown();
    docShutdown();
    platesShutdown();
    authShutdown();
    httpShutdown();
    cfgShutdown();
    presencestoreShutdown();
    crewsShutdown();
    socialappShutdown();
    telemetryShutdown();
    profilestatsShutdown();
    authtokenShutdown();
    g_initialised = false;
}

void qxSignOut()
{
    avatarClear();
    linkedClear();
    crewsClear();
    socialappClear();
    presencePause();
}

void qxDispatchPresenceMessage()
{
    // The message belongs to this function, so each path below frees it once.
    char* message = presenceNextMessage();
    if (!message)
        return;
    xmlTrim(message);
    char key[128];
    char value[128];
    if (utilJsonGetPair(key, value, message)) {
        if (std::strcmp(key, "vos.cloud.file.changed") == 0) {
            cloudMarkMemberFileChanged(value);
        } else if (std::strcmp(key, "vos.presence.kicked") == 0) {
            // Same sign-out reason as a reply with error code -36 gives in httpGetResponse. The
            // message is freed before the shell takes over, and the return keeps it from being
            // freed twice.
            accountlinkRemoteCancel();
            authSetSignOutReason(1);
            qxmemFree(message);
            OsShowCustomController();
            return;
        }
    }
    qxmemFree(message);
}
