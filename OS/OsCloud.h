#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The shell's cloud storage: save documents of slots 0 to 2 named "%s%d.mps" after a base name, and a key-value
// store. On this host the container is the folder "iCloud" under the user folder (documents in "iCloud/Documents")
// and the key-value store is the file "iCloud/KeyValueStore.json". Everything here runs on the UI thread.

constexpr int32_t kCloudSaveSlotCount = 3;
constexpr double kCloudReloadIntervalSeconds = 30.0;

extern const char* const kCloudQueryDidFinishGathering;
extern const char* const kCloudQueryDidUpdate;   // "NSMetadataQueryDidUpdateNotification"

// One slot document.
class iCloudSaveData {
public:
    // `fileURL`: the document's path relative to the user folder.
    explicit iCloudSaveData(std::string fileURL) : m_fileURL(std::move(fileURL)) {}

    const std::string& fileURL() const { return m_fileURL; }
    bool loadFromContents(const uint8_t* bytes, size_t length);
    std::vector<uint8_t> contentsForType() const { return m_pData; }

    // Reads the document's file into it; false when the file cannot be read.
    bool openWithCompletion();
    // Writes the contents to the document's file as a new document; false when that fails.
    bool saveForCreating();

    bool m_bHasUpdate = false;
    std::vector<uint8_t> m_pData;

private:
    std::string m_fileURL;
};

// The key-value store: text values by key, kept in one file. `synchronize` writes local changes and picks up
// changes another process made to the file, which it reports as an external change.
class iCloudKeyValueStore {
public:
    explicit iCloudKeyValueStore(std::string fileName) : m_fileName(std::move(fileName)) {}

    void setString(const std::string& key, const std::string& value);
    // Empty when the key is not set.
    std::string stringForKey(const std::string& key) const;
    void removeObjectForKey(const std::string& key);
    // True when the file had been changed from outside since the last synchronisation (values reloaded).
    bool synchronize();

private:
    bool Load();
    bool Save();

    std::string m_fileName;
    std::map<std::string, std::string> m_values;
    int64_t m_fileTime = 0;
    uint64_t m_fileSize = 0;
    bool m_dirty = false;
};

class iCloudAccess {
public:
    iCloudAccess();
    ~iCloudAccess();
    iCloudAccess(const iCloudAccess&) = delete;
    iCloudAccess& operator=(const iCloudAccess&) = delete;

    void BeginQuery();
    void queryDidFinishGathering(const char* notificationName);
    // `results`: names of the matching documents in the container's "Documents" folder.
    void LoadData(const std::vector<std::string>& results);
    void SaveDataToCloud(int32_t slot, const uint8_t* bytes, int32_t length);
    void addObserver();
    void removeObserver();
    void updateKVStoreItems(bool hasChangeReason);
    // Whether the key-value store's external changes are observed.
    bool observing() const { return m_observing; }

    // One look at the documents folder and the key-value file: posts the query's update notice when the
    // matching documents changed, and the store's external-change notice.
    void Service();

    std::string m_ubiq;   // container path relative to the user folder; empty when there is none
    std::string baseCloudName;
    iCloudKeyValueStore* store = nullptr;

private:
    bool m_queryRunning = false;
    bool m_observing = false;
    std::string m_querySignature;
};

void OsCloudSetContainerName(const char* name);
void OsCloudStartQuery();
void OsCloudKeyValueStart();
void OsCloudKeyValueStop();
// Polls the container for changes; the application loop calls it on the UI thread a few times a second.
void OsCloudService();

// Process-wide state, for the shell and for tests.
iCloudAccess* OsCloudAccess();                 // null until first use
iCloudSaveData* OsCloudSaveSlot(int32_t slot); // null when the slot holds no document
bool OsCloudKeyValueChanged();
// Key-value mode is off in this program; nothing but tests switches it.
void OsCloudSetKeyValueMode(bool on);
// Seconds since 1970 used for the reload interval; null restores the system date.
void OsCloudSetClock(double (*clock)());
// Drops the access object, the slots and the flags.
void OsCloudReset();
