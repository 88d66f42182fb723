/*
 * Keeps the player's achievements in a JSON record on disk and a map of them in memory. Signing in
 * succeeds when the record folder can be made, and then fills the map from the record. A
 * submission is first compared with the map, and only one that is new or higher goes on to the
 * service functions, which load the whole record, merge the entry and write everything back.
 * Sign-in state, the report observer and the current manager are globals of this unit, shared by
 * every manager.
 */
#include "OS/GameCenterManager.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>

#include "OS/OsFile.h"
#include "OS/OsHostPaths.h"

namespace {

constexpr const char* kRecordFolder = "GameCenter";
constexpr const char* kRecordFile = "GameCenter/achievements.json";
// Checked on load before the text buffer is sized, so an oversized file counts as unreadable.
constexpr int32_t kRecordMaxBytes = 1024 * 1024;
constexpr size_t kIdentifierMaxLength = 256;

// The most recently constructed manager still alive to claim it; a plain pointer that owns
// nothing.
GameCenterManager* g_current = nullptr;
bool g_signInFailed = false;
bool g_authenticated = false;
void (*g_reportObserver)(const GKAchievement&) = nullptr;

// An empty user folder means there is nowhere to write. The folder is created here, so asking the
// question also prepares the place for the file.
bool RecordUsable()
{
    const std::string& user = OsHostGetFolders().userFolder;
    return !user.empty() && OsHostMakeFolders(user + "/" + kRecordFolder);
}

// Writes the whole list as the new record. The banner flag is not stored, so entries loaded later
// have it false.
bool WriteRecord(const std::vector<GKAchievement>& list)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const GKAchievement& a : list)
        entries.push_back({{"identifier", a.identifier}, {"percentComplete", a.percentComplete}});
    // Identifiers come from callers and may hold invalid UTF-8. With the default handler dump
    // would throw; replace substitutes the bad bytes instead.
    const std::string text =
        nlohmann::json{{"achievements", entries}}.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    // The folder check must run first, since it creates the folder the file goes into.
    return RecordUsable() && OsFileReplace(kRecordFile, text.data(), text.size()) == OS_FILE_OK;
}

// The legacy alert's buttons and the newer alerts' actions go nowhere on this host; they are logged.
void OpenUrl(const char* url)
{
    std::printf("open URL %s\n", url);
}

} // namespace

// ---- the host's achievement service ---------------------------------------------------------------------

bool GameCenterIsLocalPlayerAuthenticated()
{
    return g_authenticated;
}

bool GameCenterSignInFailed()
{
    return g_signInFailed;
}

// False leaves the list empty. Single malformed entries are skipped without failing the load; only
// a bad size, a failed read or a wrong overall shape does that.
bool GameCenterLoadRecord(std::vector<GKAchievement>& out)
{
    out.clear();
    OsFile* f = nullptr;
    if (OsFileOpen(OS_FILE_USER, &f, kRecordFile, OS_FILE_READ) != OS_FILE_OK)
        return true;   // nothing earned yet
    const int32_t size = OsFileSize(f);
    std::string text;
    bool ok = size >= 0 && size <= kRecordMaxBytes;
    if (ok) {
        text.resize(static_cast<size_t>(size));
        // An empty file skips the read and then fails in the parser, so it counts as unreadable
        // rather than as an empty record.
        ok = size == 0 || OsFileRead(f, text.data(), size) == OS_FILE_OK;
    }
    OsFileClose(f);
    if (!ok)
        return false;
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and is
    // caught by the next test.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (!doc.is_object() || !doc.contains("achievements") || !doc["achievements"].is_array())
        return false;
    for (const nlohmann::json& e : doc["achievements"]) {
        if (!e.is_object() || !e.contains("identifier") || !e["identifier"].is_string() ||
            !e.contains("percentComplete") || !e["percentComplete"].is_number())
            continue;
        GKAchievement a;
        a.identifier = e["identifier"].get<std::string>();
        a.percentComplete = e["percentComplete"].get<double>();
        // Written as a negated comparison so that NaN is rejected along with negative percentages.
        if (a.identifier.empty() || a.identifier.size() > kIdentifierMaxLength || !(a.percentComplete >= 0.0))
            continue;
        // An achievement listed twice counts once, at its highest percentage.
        bool listed = false;
        for (GKAchievement& earlier : out) {
            if (earlier.identifier == a.identifier) {
                listed = true;
                if (a.percentComplete > earlier.percentComplete)
                    earlier.percentComplete = a.percentComplete;
                break;
            }
        }
        if (!listed)
            out.push_back(a);
    }
    return true;
}

// Merges one achievement into the record by loading, changing and rewriting all of it. With 40
// stored, a report of 60 stores 60, and a report of 30 leaves 40 but still rewrites the file.
bool GameCenterReportAchievement(const GKAchievement& achievement)
{
    // The observer runs before the identifier is checked, so it also sees reports that are then
    // refused or cannot be written.
    if (g_reportObserver)
        g_reportObserver(achievement);
    if (achievement.identifier.empty() || achievement.identifier.size() > kIdentifierMaxLength)
        return false;
    std::vector<GKAchievement> list;
    if (!GameCenterLoadRecord(list))
        list.clear();   // an unreadable record is replaced
    bool found = false;
    for (GKAchievement& a : list) {
        if (a.identifier == achievement.identifier) {
            found = true;
            if (achievement.percentComplete > a.percentComplete)
                a.percentComplete = achievement.percentComplete;
        }
    }
    if (!found)
        list.push_back(achievement);
    if (!WriteRecord(list))
        return false;
    if (achievement.showsCompletionBanner)
        std::printf("Achievement completed: %s\n", achievement.identifier.c_str());
    return true;
}

bool GameCenterResetRecord()
{
    // Resetting writes a record with an empty list; the file is not deleted.
    return WriteRecord({});
}

void GameCenterResetService()
{
    g_signInFailed = false;
    g_authenticated = false;
}

void GameCenterSetReportObserver(void (*observer)(const GKAchievement&))
{
    g_reportObserver = observer;
}

// ---- GameCenterManager ------------------------------------------------------------------------------------

GameCenterManager::GameCenterManager()
{
    g_current = this;
}

GameCenterManager::~GameCenterManager()
{
    // A newer manager may have taken over the pointer, and destroying an older one must not clear
    // it.
    if (g_current == this)
        g_current = nullptr;
    earnedAchievementCache.reset();
}

GameCenterManager* GameCenterManager::Current()
{
    return g_current;
}

bool GameCenterManager::isGameCenterAvailable()
{
    return true;   // the local record is always there
}

// Does nothing once signed in. A failed attempt can be repeated, and the settings notice is
// printed from the next attempt on, because the failure flag is tested before this attempt sets
// it.
void GameCenterManager::authenticateLocalUser()
{
    if (!g_authenticated) {
        if (g_signInFailed)
            std::printf("GameCenter_Disabled: GameCenter_Signin_Settings [OK]\n");
        // The local player signs in when the record can be kept; the handler runs at once.
        if (RecordUsable()) {
            g_authenticated = true;
            loadAchievements();
        } else {
            g_signInFailed = true;
        }
    }
    // The game view controller resigns first responder: no text input is active on this host.
}

void GameCenterManager::loadAchievements()
{
    std::vector<GKAchievement> list;
    if (!GameCenterLoadRecord(list)) {
        std::printf("Error loading achievements from GameCenter\n");
        return;
    }
    // Built aside and moved in at the end; a failed load has already returned and leaves the
    // earlier cache as it was.
    auto cache = std::make_unique<std::map<std::string, GKAchievement>>();
    for (const GKAchievement& a : list)
        (*cache)[a.identifier] = a;
    earnedAchievementCache = std::move(cache);
}

void GameCenterManager::resetAchievements()
{
    if (!g_current)
        return;
    // The cache stays null until the next load, even if the write below fails. Until then
    // submissions skip the comparison and go straight to the service, which does its own merging.
    earnedAchievementCache.reset();
    if (!GameCenterResetRecord())
        std::printf("Error resetting achievements in GameCenter\n");
}

void GameCenterManager::submitAchievement(const char* identifier, double percentComplete)
{
    if (!identifier)
        return;
    // The cache and record work in percent: a fraction of 0.25 becomes 25.
    const double percent = percentComplete * 100.0;
    GKAchievement report;
    if (earnedAchievementCache) {
        auto it = earnedAchievementCache->find(identifier);
        if (it != earnedAchievementCache->end()) {
            // With 50 cached, a fraction of 0.4 gives 40 and stops here, while 0.75 gives 75 and
            // goes on. The negated test also stops NaN.
            if (it->second.percentComplete >= 100.0 || !(percent > it->second.percentComplete))
                return;
            it->second.percentComplete = percent;
            report = it->second;
        } else {
            report.identifier = identifier;
            report.percentComplete = percent;
            report.showsCompletionBanner = percent >= 100.0;
            (*earnedAchievementCache)[report.identifier] = report;
        }
    } else {
        report.identifier = identifier;
        report.percentComplete = percent;
        report.showsCompletionBanner = percent >= 100.0;
    }
    if (!GameCenterReportAchievement(report))
        std::printf("Error submitting achievement to GameCenter\n");
}

void GameCenterManager::alertViewDidDismissWithButtonIndex(int32_t buttonIndex)
{
    if (buttonIndex == 1)
        OpenUrl("gamecenter:");
}

void GameCenterManager::alertViewClickedButtonAtIndex(int32_t /*buttonIndex*/) {}
