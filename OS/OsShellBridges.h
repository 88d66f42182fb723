#pragma once
#include <cstdint>

// Bridges from the engine to the shell's hook objects, the shell's state queries and the store link.

// The stat-event hook's operations; every one is optional and does nothing unless the hook answers it.
class StatEventProtocol {
public:
    virtual ~StatEventProtocol() = default;
    virtual void StatEventInit() {}
    virtual void StatEventEnd() {}
    virtual void SendStatEvent(const char* /*text*/) {}
    virtual void SendStatEventValue(const char* /*event*/, const char* /*name*/, const char* /*value*/) {}
    virtual void SendStatEventFlush() {}
};

// The custom-command hook's operations; one the hook does not answer returns 0.
class CustomCommandProtocol {
public:
    virtual ~CustomCommandProtocol() = default;
    virtual int32_t SendCommand(const char* /*text*/) { return 0; }
    virtual int32_t SendCommandValue(const char* /*command*/, const char* /*value*/) { return 0; }
    // Sent once by the platform delegate at launch.
    virtual void finishedLaunching() {}
    virtual void becameActive() {}
    // The answer of the platform delegate's open-URL handler; 0 when the hook does not take it.
    virtual int32_t openURL(const char* /*url*/) { return 0; }
};

class BaseStatEvent : public StatEventProtocol {};

class BaseCustomCommand : public CustomCommandProtocol {
public:
    void Initialize() {}
};

// The two process-wide hook slots, filled by the process entry before the game thread starts.
void OsSetStatEventHook(StatEventProtocol* hook);
void OsSetCustomCommandHook(CustomCommandProtocol* hook);
StatEventProtocol* OsGetStatEventHook();
CustomCommandProtocol* OsGetCustomCommandHook();

// The name text is not used by the hook; the value is a JSON text. Nothing happens without a hook.
void OsSendStatEvent(const char* event, const char* name, const char* value);
void OsFlushStatEvents();
// The hook's answer; 0 without a hook.
int32_t OsSendCustomCommand(const char* command, const char* value);
// Answers 0 for every name.
int32_t OsGetCustomState(const char* stateName, const char* text);
// Answers 0.
int32_t OsShellQuery(int32_t code);
// Restarts the display refresh's frame timing from now.
void OsResetFrameTime();

// Store link: the id text is kept by pointer, not copied. Opening the rating page before an id is registered does
// nothing; this host has no store, so the page is only logged.
void OsSetStoreAppId(const char* appId);
void OsOpenStoreRatingPage(const char* identifier);
// The page address the last OsOpenStoreRatingPage asked for; empty when none.
const char* OsLastStorePageRequest();

// Opens an https page in the desktop's browser (xdg-open, started without a shell; the caller does not wait).
// False when the URL is not https or the browser cannot be started.
bool OsOpenInBrowser(const char* url);

// Sets the view controller's showingCustomView flag and sends it showCustomController.
void OsShowCustomController();

// The status the process exits with once the application loop ends: 0 unless the engine reported that its start
// cannot run (a data file the game needs is missing or broken), then non-zero. Any thread may set it.
void OsSetExitStatus(int32_t status);
int32_t OsExitStatus();
