#include "online/QxConfig.h"

#include <cstring>

#include "OS/OsLog.h"
#include "online/QxMem.h"

namespace {

cfgContext* g_cfg = nullptr;

void CopyText(char* out, size_t capacity, const char* text)
{
    std::strncpy(out, text ? text : "", capacity - 1);
    out[capacity - 1] = '\0';
}

const char* Field(const char* field) { return g_cfg ? field : ""; }

} // namespace

int32_t cfgInit(const char* title, const char* appName, const char* platformName, const char* environment)
{
    if (g_cfg)
        return 0;
    auto* cfg = static_cast<cfgContext*>(qxmemAlloc(int32_t(sizeof(cfgContext))));
    if (!cfg) {
        OsLogFormat("*** ERROR:cfg:malloc failed: %d bytes\n", int32_t(sizeof(cfgContext)));
        return 0;
    }
    std::memset(cfg, 0, sizeof *cfg);
    CopyText(cfg->Environment, sizeof cfg->Environment, environment);
    // Every service and cloud URL is https.
    CopyText(cfg->Protocol, sizeof cfg->Protocol, "https");
    CopyText(cfg->Version, sizeof cfg->Version, "11");
    CopyText(cfg->Platform, sizeof cfg->Platform, "qx");
    CopyText(cfg->PlatformName, sizeof cfg->PlatformName, platformName);
    CopyText(cfg->AppName, sizeof cfg->AppName, appName);
    CopyText(cfg->CurrentAppName, sizeof cfg->CurrentAppName, appName);
    CopyText(cfg->Title, sizeof cfg->Title, title);
    g_cfg = cfg;
    return 1;
}

void cfgShutdown() { g_cfg = static_cast<cfgContext*>(qxmemFree(g_cfg)); }

void cfgUpdate() {}

const char* cfgGetEnvironment() { return Field(g_cfg ? g_cfg->Environment : nullptr); }
const char* cfgGetProtocol() { return Field(g_cfg ? g_cfg->Protocol : nullptr); }
const char* cfgGetVersion() { return Field(g_cfg ? g_cfg->Version : nullptr); }
const char* cfgGetPlatformName() { return Field(g_cfg ? g_cfg->PlatformName : nullptr); }
const char* cfgGetAppName() { return Field(g_cfg ? g_cfg->AppName : nullptr); }
const char* cfgGetCurrentAppName() { return Field(g_cfg ? g_cfg->CurrentAppName : nullptr); }
const char* cfgGetTitle() { return Field(g_cfg ? g_cfg->Title : nullptr); }

void cfgSetCurrentAppName(const char* name)
{
    if (!g_cfg || !name || std::strncmp(name, g_cfg->CurrentAppName, sizeof g_cfg->CurrentAppName - 1) == 0)
        return;
    CopyText(g_cfg->CurrentAppName, sizeof g_cfg->CurrentAppName, name);
}

void cfgSetPlatform(const char* id)
{
    if (!g_cfg || !id || std::strncmp(id, g_cfg->Platform, sizeof g_cfg->Platform - 1) == 0)
        return;
    CopyText(g_cfg->Platform, sizeof g_cfg->Platform, id);
    g_cfg->PlatformChanged = true;
}

bool cfgHasPlatform() { return g_cfg && g_cfg->Platform[0] != '\0'; }

const char* cfgGetAppPlatform()
{
    if (!cfgHasPlatform())
        OsLogString("cfgContext->Platform[0]!='\\0'");
    return Field(g_cfg ? g_cfg->Platform : nullptr);
}

bool cfgIsPlatformChanged() { return g_cfg && g_cfg->PlatformChanged; }

void cfgClearPlatformChanged()
{
    if (g_cfg)
        g_cfg->PlatformChanged = false;
}
