#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "OS/OsShellBridges.h"

// The shell's two engine hooks and the analytics client they report to. On this host the analytics client writes
// its events to a local log, "analytics.log" under the user folder, one tab-separated line per hit.

class AnalyticsTracker {
public:
    explicit AnalyticsTracker(const std::string& accountId) : m_account(accountId) {}
    void setUserId(const std::string& id) { m_userId = id; }
    const std::string& userId() const { return m_userId; }
    void setScreenName(const std::string& name) { m_screen = name; }
    // "event" category action label value
    void sendEvent(const std::string& category, const std::string& action, const std::string& label, int64_t value);
    // "screenview" screen followed by the campaign parameters as key=value
    void sendScreenView(const std::map<std::string, std::string>& params);

    // The log's path, under the user folder.
    static std::string LogPath();

private:
    void write(const std::string& line);
    std::string m_account, m_userId, m_screen;
};

class MainStatEvent : public BaseStatEvent {
public:
    void StatEventInit() override {}
    void StatEventEnd() override {}
    void SendStatEvent(const char* text) override;
    void SendStatEventValue(const char* event, const char* name, const char* value) override;
    void SendStatEventFlush() override;
};

class MainCustomCommand : public BaseCustomCommand {
public:
    void finishedLaunching() override;
    void becameActive() override {}
    int32_t SendCommand(const char*) override { return 0; }
    int32_t SendCommandValue(const char* command, const char* value) override;
    int32_t openURL(const char* url) override;
    // Splits "a=b&c=d" into a dictionary, keys and values percent-unescaped.
    static std::map<std::string, std::string> parseQueryString(const std::string& text);
    // The analytics tracker, made at launch; null before. It goes with this hook.
    AnalyticsTracker* tracker() const { return m_tracker.get(); }

private:
    std::unique_ptr<AnalyticsTracker> m_tracker;
};

// The product's identifiers.
extern const char* const kAppStoreId;
extern const char* const kAnalyticsAccountId;
extern const char* const kBundleShortVersion;
