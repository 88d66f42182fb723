/*
 * Passes engine calls on to the main view controller, which is looked up anew for each call. While
 * there is no application delegate or controller, sends and refreshes do nothing and the sign-in
 * query answers false.
 */
#include "OS/AppEngineHooks.h"

#include <ctime>

#include "OS/MainViewController.h"
#include "OS/QXAppDelegate.h"
#include "online/QxAuth.h"

// AppGetAccountId returns a bare pointer, so the published size must match the buffer.
static_assert(sizeof qxAccountId == kAppAccountIdSize);

namespace {

MainViewController* MainController()
{
    QXAppDelegate* app = QXAppDelegate::Shared();
    return app ? app->GetMainViewController() : nullptr;
}

} // namespace

double AppGetUnixTimeSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void AppSendProfileStats(const uint8_t* bytes, int32_t length)
{
    if (MainViewController* mvc = MainController())
        mvc->mainProfileStatsSend(bytes, length);
}

bool AppIsSignedIn()
{
    MainViewController* mvc = MainController();
    return mvc && mvc->IsSignedIn();
}

char* AppGetAccountId() { return qxAccountId; }

const char* AppGetDataRootPrefix() { return ""; }

void AppUpdateServiceViews()
{
    if (MainViewController* mvc = MainController())
        mvc->updateViews();
}
