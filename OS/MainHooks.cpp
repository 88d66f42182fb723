/*
 * Connects engine events to two outlets: MainStatEvent passes statistics to the main view
 * controller as telemetry, while MainCustomCommand writes launch, command and URL hits to the
 * analytics log. The tracker is created in finishedLaunching, and hits that come earlier are
 * dropped. Text values pass through Field before they are joined with tabs, so the tabs in a line
 * remain reliable separators.
 */
#include "OS/MainHooks.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <openssl/rand.h>

#include "OS/AppEngineHooks.h"
#include "OS/IOSAppDelegate.h"
#include "OS/MainViewController.h"
#include "OS/OsFile.h"
#include "OS/OsHostPaths.h"
#include "OS/QXAppDelegate.h"

// The extern declarations in the header give these constants external linkage; a const at
// namespace scope would otherwise be private to this file.
const char* const kAppStoreId = "vrxqz-store-1";
const char* const kAnalyticsAccountId = "vrxqz-analytics-1";
const char* const kBundleShortVersion = "1.0";

namespace {

MainViewController* MainController()
{
    QXAppDelegate* app = QXAppDelegate::Shared();
    return app ? app->GetMainViewController() : nullptr;
}

// One log field: tabs, line breaks and other control characters become blanks, so a value cannot forge lines.
std::string Field(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

// The host's identifier-for-vendor: a random UUID made once and kept under the user folder.
std::string VendorId()
{
    const std::string path = OsHostGetFolders().userFolder + "/vendor.id";
    char text[40] = {};
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        const size_t n = std::fread(text, 1, 36, f);
        std::fclose(f);
        // A UUID in text form is 36 characters, 32 hex digits and 4 hyphens; a shorter file is
        // ignored and replaced below.
        if (n == 36)
            return std::string(text, 36);
    }
    unsigned char b[16] = {};
    // Without random bytes the id is empty and nothing is stored, so the next call tries again.
    if (RAND_bytes(b, sizeof b) != 1)
        return "";
    // Marks the UUID as version 4 with the standard variant: a sixth byte of 0xAB becomes 0x4B,
    // and an eighth byte of 0xFF becomes 0xBF.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    OsFileReplace("vendor.id", text, 36);
    return text;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns "%20" into a blank (2 * 16 + 0 = 32). A "%" without two hex digits after it is kept as it
// stands, and so is "+".
std::string Unescape(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace

std::string AnalyticsTracker::LogPath() { return OsHostGetFolders().userFolder + "/analytics.log"; }

// Expects a line whose fields are already cleaned and joined, and puts the user id in front. If
// the log cannot be opened, the hit is dropped.
void AnalyticsTracker::write(const std::string& line)
{
    if (FILE* f = std::fopen(LogPath().c_str(), "a")) {
        std::fprintf(f, "%s\t%s\n", Field(m_userId).c_str(), line.c_str());
        std::fclose(f);
    }
}

void AnalyticsTracker::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                                 int64_t value)
{
    write("event\t" + Field(category) + "\t" + Field(action) + "\t" + Field(label) + "\t" + std::to_string(value));
}

void AnalyticsTracker::sendScreenView(const std::map<std::string, std::string>& params)
{
    std::string line = "screenview\t" + Field(m_screen);
    for (const auto& [k, v] : params)
        line += "\t" + Field(k) + "=" + Field(v);
    write(line);
}

void MainStatEvent::SendStatEvent(const char* text)
{
    if (!AppIsSignedIn() || !text)
        return;
    if (MainViewController* mvc = MainController())
        mvc->sendTelemetry(text);
}

// The middle argument is ignored, and a null value is sent as an empty string.
void MainStatEvent::SendStatEventValue(const char* event, const char*, const char* value)
{
    if (!AppIsSignedIn() || !event)
        return;
    if (MainViewController* mvc = MainController())
        mvc->sendTelemetry(event, value ? value : "");
}

void MainStatEvent::SendStatEventFlush()
{
    if (MainViewController* mvc = MainController())
        mvc->flushTelemetry();
}

void MainCustomCommand::finishedLaunching()
{
    m_tracker = std::make_unique<AnalyticsTracker>(kAnalyticsAccountId);
    OsSetLaunchFinished();
    // Set before the first event, because write puts the current user id at the head of the line.
    m_tracker->setUserId(VendorId());
    m_tracker->sendEvent("version", kBundleShortVersion, "vrxqz", 1);
}

// Returns 1 for "Analytic", even when no tracker exists yet to record it, and 0 for other
// commands.
int32_t MainCustomCommand::SendCommandValue(const char* command, const char* value)
{
    if (!command || std::string(command) != "Analytic")
        return 0;
    if (m_tracker)
        m_tracker->sendEvent("Analytic", value ? value : "", "vrxqz", 1);
    return 1;
}

std::map<std::string, std::string> MainCustomCommand::parseQueryString(const std::string& text)
{
    std::map<std::string, std::string> out;
    size_t start = 0;
    // Start may equal the length, which handles an empty last piece; the next step then goes past
    // the end and stops the loop.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        const size_t eq = piece.find('=');
        if (eq != std::string::npos)
            out[Unescape(piece.substr(0, eq))] = Unescape(piece.substr(eq + 1));
        start = end + 1;
    }
    return out;
}

int32_t MainCustomCommand::openURL(const char* url)
{
    if (!url || !m_tracker)
        return 1;
    const std::string u(url);
    std::map<std::string, std::string> params;
    const size_t q = u.find('?');
    if (q != std::string::npos)
        for (const auto& [k, v] : parseQueryString(u.substr(q + 1)))
            if (k.rfind("utm_", 0) == 0)
                params[k] = v;
    std::string host;
    const size_t scheme = u.find("://");
    if (scheme != std::string::npos) {
        const size_t begin = scheme + 3;
        // Without a closing "/", "?" or "#" the search gives npos, and substr cuts the huge length
        // to the end of the string.
        host = u.substr(begin, u.find_first_of("/?#", begin) - begin);
    }
    // A URL that names no campaign source is credited to its host, which also overwrites a
    // utm_medium it may have carried.
    if (!params.count("utm_source") && !host.empty()) {
        params["utm_medium"] = "referer";
        params["utm_source"] = host;
    }
    m_tracker->setScreenName("Main");
    m_tracker->sendScreenView(params);
    return 1;
}
