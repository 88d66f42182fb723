#pragma once
#include <cstdint>
#include <functional>

#include "online/QxEggTimer.h"

// Links the service account with a console account: reads the linked accounts, fetches an auth token, opens the
// service's link page in the browser and waits for the callback URL, then reads the linked accounts again.
// UI thread only.

class UiView;
class UiButton;

struct accountlinkContext {
    int32_t phase;         // 0 idle; 10..17 "np"; 20..27 "xbl"; 100..102 read link data; 110..112 get auth token
    int32_t result;        // 0 linked; -7 cancelled; -9 failed
    int32_t linkType;      // 1 "np", 2 "xbl", 3 "fb"
    int32_t returnPhase;
    int32_t linkedResult;
    bool alreadyLinked;
    char platformId[32];
    char authToken[1024];
    bool waiting;
    QxEggTimer giveUp;     // a waiting link is abandoned when it rings
};

// Seconds a link page may stay open without a callback.
constexpr int32_t kAccountLinkWaitSeconds = 600;

int32_t accountlinkInit();
void accountlinkShutdown();
// 1 when the link was started; 0 while busy or for a link type without steps.
int32_t accountlinkStart(UiView* webView, int32_t linkType, UiButton* cancelButton);
bool accountlinkIsBusy();
int32_t accountlinkGetResult();
bool accountlinkIsWaiting();
bool accountlinkIsLinked(int32_t linkType);
// The browser's callback; 1 when it read a link status.
int32_t accountlinkHandleUrl(const char* url);
// Ends a waiting link with -7 (the account was signed in elsewhere, or the player gave up).
void accountlinkRemoteCancel();
void accountlinkUpdate();

// The link object's operations.
class accountlink {
public:
    bool accountlinkOpenURL(const char* url);
    bool enableInputClicksWhenVisible() const { return true; }
    void accountlinkCancelButtonClicked(UiButton* sender);
};

// Opens a URL in the desktop's browser; tests record it instead. Null restores the browser.
using AccountLinkUrlOpener = std::function<void(const char* url)>;
void accountlinkSetUrlOpener(AccountLinkUrlOpener opener);
