#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Achievements of the local player. On this host the achievement service is a local record,
// "GameCenter/achievements.json" under the user folder, which keeps each achievement's highest percentage.
// Everything here runs on the UI thread.

struct GKAchievement {
    std::string identifier;
    double percentComplete = 0.0;
    bool showsCompletionBanner = false;
};

class GameCenterManager {
public:
    GameCenterManager();
    ~GameCenterManager();
    GameCenterManager(const GameCenterManager&) = delete;
    GameCenterManager& operator=(const GameCenterManager&) = delete;

    static bool isGameCenterAvailable();
    static GameCenterManager* Current();

    void authenticateLocalUser();
    void loadAchievements();
    void resetAchievements();
    // `percentComplete` is the completed fraction 0 to 1.
    void submitAchievement(const char* identifier, double percentComplete);
    void alertViewDidDismissWithButtonIndex(int32_t buttonIndex);
    void alertViewClickedButtonAtIndex(int32_t buttonIndex);

    // Null until the achievements are loaded.
    std::unique_ptr<std::map<std::string, GKAchievement>> earnedAchievementCache;
};

// The host's achievement service.
bool GameCenterIsLocalPlayerAuthenticated();
bool GameCenterSignInFailed();
// Reads the record; false when it exists but cannot be read.
bool GameCenterLoadRecord(std::vector<GKAchievement>& out);
// Records the achievement (its percentage never drops); false when the record cannot be written.
bool GameCenterReportAchievement(const GKAchievement& achievement);
bool GameCenterResetRecord();
// Forgets sign-in state (tests).
void GameCenterResetService();
// Called for every achievement reported to the service (tests and tools); null for none.
void GameCenterSetReportObserver(void (*observer)(const GKAchievement&));
