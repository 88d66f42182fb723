#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "online/Kinhall.h"

class UiTimer;

// The small settings of the service's screens and of the shell: key-value pairs kept per account nickname in the
// user defaults ("LocalData") and mirrored into the account's cloud folder as "<app>/saveData.json". Whichever copy
// carries the later "saveTime" wins a sync. UI thread only; stepped by two one-second timers of its own.
class SaveData : public QxUserStorageGetDelegate,
                 public QxUserStorageUploadDelegate,
                 public QxUserStorageDoesFileExistDelegate {
public:
    // The one instance, made on first use (its timers start then).
    static SaveData& instance();
    // Drops the instance; the next instance() starts afresh from the user defaults. An instance with a request
    // still running is kept until its last answer has come.
    static void cleanUp();
    // The dropped instances still waiting for an answer.
    static size_t retiredInstances();
    // The root view is going: every instance forgets it (as its source and as its delegate).
    static void forgetKinhall(Kinhall* root);

    void setString(const std::string& value, const std::string& key);
    void setInt(int32_t value, const std::string& key);
    void setFloat(float value, const std::string& key);
    void setBool(bool value, const std::string& key);
    // The stored value's text; empty when absent.
    std::string getString(const std::string& key) const;
    // -1 when absent.
    int32_t getInt(const std::string& key) const;
    float getFloat(const std::string& key) const;
    bool getBool(const std::string& key) const;
    bool isSet(const std::string& key) const;
    // These two change the current settings only: nothing is marked or written.
    void removeStat(const std::string& key);
    void clearSettings();

    void updateLocalData();
    void uploadDataToCloud() { updateLocalData(); }
    void uploadtoCloud();
    void syncDataWithCloud();
    void checkCloudFileExists();
    std::string getDataAsJSON() const;
    void updateCount();
    void fetchUpdate();
    void saveDataLoadingDelay();

    void set_Delegate(SaveDataDelegate* d) { _Delegate = d; }
    void set_Kinhall(Kinhall* k) { _Kinhall = k; }

    // The facade's answers.
    void succeededWithFileContents(const std::vector<uint8_t>& data) override;
    void suceededWithDirectoryListing(const std::vector<std::string>& listing) override;
    void failedWithMessage(int32_t code) override;
    void succeeded() override;
    void succeededWithFlag(bool exists) override;
    void failedToCheckFileExists(int32_t code) override;

    int32_t state() const { return m_SaveDataState; }
    bool isModified() const { return modified; }
    const nlohmann::json& currentData() const { return _Data; }

    ~SaveData() override;
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;

private:
    SaveData();
    // Stops the timers.
    void cleanUpTimers();
    // The end of one request's answer (the last thing an answer does): a dropped instance whose last request this
    // was is freed.
    void answered();
    // The cloud-configured delay in seconds; 30 when none is set.
    static int32_t delay();
    void stored();
    std::string filePath() const;

    nlohmann::json _LocalData = nlohmann::json::object();
    nlohmann::json _UserData = nlohmann::json::object();
    nlohmann::json _Data = nlohmann::json::object();
    Kinhall* _Kinhall = nullptr;
    SaveDataDelegate* _Delegate = nullptr;
    std::string _appName;
    int32_t m_SaveDataState = 0;
    std::shared_ptr<UiTimer> _delayTimer;
    bool modified = false;
    std::shared_ptr<UiTimer> _postTimer;
    int32_t upload_count = 0;
    std::shared_ptr<UiTimer> _fetchTimer;
    int32_t fetch_count = -1;
    int32_t m_requestsRunning = 0;   // requests given to the facade and not yet answered
};
