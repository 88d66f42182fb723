/*
 * Stands in for the platform's cloud storage with a folder below the user folder, holding slot
 * documents and a small key-value file. The mode flag picks between the two: the document query
 * starts with it off, the key-value observer with it on. Changes are found by polling, so
 * OsCloudService has to be called repeatedly; it compares file stamps, rereads the key-value file
 * and triggers the query step that fills the save slots. One access object, made on first need,
 * carries the state, and without a container folder its queries and document saves just print a
 * message.
 */
#include "OS/OsCloud.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "OS/OsFile.h"
#include "OS/OsHostPaths.h"

const char* const kCloudQueryDidFinishGathering = "NSMetadataQueryDidFinishGatheringNotification";
const char* const kCloudQueryDidUpdate = "NSMetadataQueryDidUpdateNotification";

namespace {

constexpr const char* kContainerFolder = "iCloud";
constexpr const char* kKeyValueFile = "iCloud/KeyValueStore.json";
// The key-value store's size limit; a bigger file is not read.
constexpr int32_t kKeyValueMaxBytes = 1024 * 1024;
// A slot document larger than this is not loaded.
constexpr int32_t kDocumentMaxBytes = 64 * 1024 * 1024;

std::unique_ptr<iCloudAccess> g_access;
std::unique_ptr<iCloudSaveData> g_slots[kCloudSaveSlotCount];
double g_lastLoadTime = 0.0;
bool g_keyValueMode = false;
bool g_keyValueChanged = false;
const bool g_verbose = true;
double (*g_clock)() = nullptr;

// Seconds since 1 January 1970 from the system date, with fractions.
double Now()
{
    if (g_clock)
        return g_clock();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Refuses a negative or too large size before any memory is taken; an empty file succeeds with no
// bytes. After a failed read the output may already be resized, so callers use it only on success.
bool ReadUserFile(const std::string& name, int32_t maxBytes, std::vector<uint8_t>& out)
{
    OsFile* f = nullptr;
    if (OsFileOpen(OS_FILE_USER, &f, name.c_str(), OS_FILE_READ) != OS_FILE_OK)
        return false;
    const int32_t size = OsFileSize(f);
    bool ok = size >= 0 && size <= maxBytes;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        ok = size == 0 || OsFileRead(f, out.data(), size) == OS_FILE_OK;
    }
    OsFileClose(f);
    return ok;
}

bool WriteUserFile(const std::string& name, const uint8_t* bytes, size_t length)
{
    return OsFileReplace(name.c_str(), bytes, length) == OS_FILE_OK;
}

// A document of the container's folder: the base name starts it, and it is not a write that a crash left behind.
bool IsDocumentName(const std::string& name, const std::string& base)
{
    constexpr std::string_view kTemporary = ".tmp";
    if (name.compare(0, base.size(), base) != 0)
        return false;
    return name.size() < kTemporary.size() ||
           name.compare(name.size() - kTemporary.size(), kTemporary.size(), kTemporary) != 0;
}

std::string UserPath(const std::string& rel)
{
    return OsHostGetFolders().userFolder + "/" + rel;
}

// Makes the one access object and does nothing when it exists. m_ubiq is a path relative to the
// user folder, and its staying empty is how the other methods learn that there is no container.
void CreateAccess()
{
    if (g_access)
        return;
    g_access = std::make_unique<iCloudAccess>();
    // The host has no platform version below 5; the container is there when its folder can be made.
    const std::string folder = std::string(kContainerFolder) + "/Documents";
    if (!OsHostGetFolders().userFolder.empty() && OsHostMakeFolders(UserPath(folder)))
        g_access->m_ubiq = kContainerFolder;
    std::printf("m_pAccess.m_ubiq %s\n", g_access->m_ubiq.empty() ? "(null)" : UserPath(g_access->m_ubiq).c_str());
}

} // namespace

// ---- iCloudSaveData ------------------------------------------------------------------------------------

bool iCloudSaveData::loadFromContents(const uint8_t* bytes, size_t length)
{
    m_pData.assign(bytes, bytes + length);
    m_bHasUpdate = true;
    return true;
}

bool iCloudSaveData::openWithCompletion()
{
    std::vector<uint8_t> bytes;
    if (!ReadUserFile(m_fileURL, kDocumentMaxBytes, bytes))
        return false;
    return loadFromContents(bytes.data(), bytes.size());
}

bool iCloudSaveData::saveForCreating()
{
    const std::vector<uint8_t> contents = contentsForType();
    return WriteUserFile(m_fileURL, contents.data(), contents.size());
}

// ---- iCloudKeyValueStore ---------------------------------------------------------------------------------

void iCloudKeyValueStore::setString(const std::string& key, const std::string& value)
{
    m_values[key] = value;
    m_dirty = true;
}

std::string iCloudKeyValueStore::stringForKey(const std::string& key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

void iCloudKeyValueStore::removeObjectForKey(const std::string& key)
{
    if (m_values.erase(key))
        m_dirty = true;
}

bool iCloudKeyValueStore::Load()
{
    std::vector<uint8_t> bytes;
    if (!ReadUserFile(m_fileName, kKeyValueMaxBytes, bytes))
        return false;
    // The parser reports malformed text as a discarded value instead of throwing, and the old
    // values stay until a whole object has been read. Entries that are not text are skipped.
    const nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_object())
        return false;
    std::map<std::string, std::string> values;
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.value().is_string())
            values[it.key()] = it.value().get<std::string>();
    m_values = std::move(values);
    return true;
}

bool iCloudKeyValueStore::Save()
{
    nlohmann::json doc = nlohmann::json::object();
    for (const auto& [key, value] : m_values)
        doc[key] = value;
    // The replace handler swaps invalid UTF-8 for a replacement character; the default one would
    // throw.
    const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return WriteUserFile(m_fileName, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Reads a change from outside first, then writes local changes, then notes the file's time and
// size. The last step has to follow the write, or the store's own save would look like an outside
// change at the next call. True means that a changed file was read in.
bool iCloudKeyValueStore::synchronize()
{
    std::error_code ec;
    const std::string path = UserPath(m_fileName);
    const int64_t time = OsFileModificationTime(OS_FILE_USER, m_fileName.c_str());
    const uint64_t size = std::filesystem::file_size(path, ec);
    bool external = false;
    if (time != 0 && !ec && (time != m_fileTime || size != m_fileSize)) {
        // Local changes not yet written lose to the newer file, as with the platform's store.
        external = Load();
        m_dirty = false;
    }
    // A failed save keeps m_dirty set, so the next call tries again.
    if (m_dirty && Save())
        m_dirty = false;
    m_fileTime = OsFileModificationTime(OS_FILE_USER, m_fileName.c_str());
    m_fileSize = std::filesystem::file_size(path, ec);
    if (ec)
        m_fileSize = 0;
    return external;
}

// ---- iCloudAccess ------------------------------------------------------------------------------------

iCloudAccess::iCloudAccess() = default;

iCloudAccess::~iCloudAccess()
{
    delete store;
}

void iCloudAccess::BeginQuery()
{
    if (m_ubiq.empty()) {
        std::printf("No iCloud access\n");
        return;
    }
    // Clearing the signature makes Service treat its next look as the first; it runs at once, so
    // the documents are loaded before this returns.
    m_queryRunning = true;
    m_querySignature.clear();
    Service();
}

void iCloudAccess::queryDidFinishGathering(const char* notificationName)
{
    if (notificationName && strcasecmp(notificationName, kCloudQueryDidUpdate) == 0 &&
        Now() < g_lastLoadTime + kCloudReloadIntervalSeconds)
        return;
    g_lastLoadTime = Now();

    std::vector<std::string> results;
    std::error_code ec;
    const std::string folder = UserPath(m_ubiq + "/Documents");
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file(ec) && IsDocumentName(name, baseCloudName))
            results.push_back(name);
    }
    // Directory order is unspecified; sorting fixes which document loads last, and the last one
    // wins when two fall on the same slot.
    std::sort(results.begin(), results.end());
    LoadData(results);
}

void iCloudAccess::LoadData(const std::vector<std::string>& results)
{
    for (const std::string& name : results) {
        // The slot is the first n whose base name and number occur in the document's address: "QZCloudSave10.mps"
        // holds "QZCloudSave1".
        const std::string url = UserPath(m_ubiq + "/Documents/" + name);
        int32_t slot = -1;
        for (int32_t n = 0; n < kCloudSaveSlotCount && slot < 0; ++n) {
            char wanted[512];
            std::snprintf(wanted, sizeof wanted, "%s%d", baseCloudName.c_str(), n);
            if (g_verbose)
                std::printf("compare %s to %s\n", url.c_str(), wanted);
            if (url.find(wanted) != std::string::npos)
                slot = n;
        }
        if (slot < 0)
            continue;
        // Replacing the object frees the earlier one, so a pointer got from OsCloudSaveSlot must
        // not be kept across a service call. The new object stays in the slot even when it cannot
        // be opened.
        g_slots[slot] = std::make_unique<iCloudSaveData>(m_ubiq + "/Documents/" + name);
        if (!g_slots[slot]->openWithCompletion())
            std::printf("failed to open from iCloud\n");
    }
}

void iCloudAccess::SaveDataToCloud(int32_t slot, const uint8_t* bytes, int32_t length)
{
    if (m_ubiq.empty()) {
        std::printf("No Cloud Access\n");
        return;
    }
    if (length < 0 || (length > 0 && !bytes))
        return;
    char name[512];
    std::snprintf(name, sizeof name, "%s%d.mps", baseCloudName.c_str(), slot);
    // Slot 3 with the base name Save becomes Save3.mps. The document is a temporary: g_slots is
    // left alone, and the stored file reaches it only through a query.
    iCloudSaveData document(m_ubiq + "/Documents/" + name);
    document.m_pData.assign(bytes, bytes + length);
    if (document.saveForCreating() && document.openWithCompletion() && g_verbose)
        std::printf("new document saved to iCloud\n");
}

void iCloudAccess::addObserver()
{
    // The store is kept by removeObserver, so its values survive a stop and a later start.
    if (!store)
        store = new iCloudKeyValueStore(kKeyValueFile);
    m_observing = true;
    // Reads an existing file at once and ignores the result, so this first load does not count as
    // a change.
    store->synchronize();
}

void iCloudAccess::removeObserver()
{
    m_observing = false;
}

void iCloudAccess::updateKVStoreItems(bool hasChangeReason)
{
    if (hasChangeReason)
        g_keyValueChanged = true;
}

void iCloudAccess::Service()
{
    if (m_observing && store && store->synchronize())
        updateKVStoreItems(true);
    if (!m_queryRunning)
        return;

    // The signature sums up the folder as sorted lines of name, size and time, for example
    // Save0.mps:120:555, so an added, removed or resized document changes it. Sorting keeps a mere
    // change of listing order from counting.
    std::string signature;
    std::vector<std::string> lines;
    std::error_code ec;
    const std::string folder = UserPath(m_ubiq + "/Documents");
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!IsDocumentName(name, baseCloudName))
            continue;
        std::error_code e2;
        const auto size = std::filesystem::file_size(it->path(), e2);
        const auto time = std::filesystem::last_write_time(it->path(), e2).time_since_epoch().count();
        lines.push_back(name + ":" + std::to_string(e2 ? 0 : size) + ":" + std::to_string(time));
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines)
        signature += l + "\n";
    signature += "#";   // an empty folder still differs from "never looked"

    // Tells the first look after BeginQuery, reported as a finished gathering, from a later
    // difference, reported as an update.
    const bool first = m_querySignature.empty();
    if (!first && signature == m_querySignature)
        return;
    m_querySignature = signature;
    queryDidFinishGathering(first ? kCloudQueryDidFinishGathering : kCloudQueryDidUpdate);
}

// ---- plain functions ----------------------------------------------------------------------------------

void OsCloudSetContainerName(const char* name)
{
    // Creating the access here keeps OsCloudStartQuery from putting its default name in place, so
    // the name is to be set before the query starts.
    CreateAccess();
    g_access->baseCloudName = name ? name : "";
}

void OsCloudStartQuery()
{
    if (g_keyValueMode)
        return;
    if (!g_access) {
        CreateAccess();
        if (g_access->baseCloudName.empty())
            g_access->baseCloudName = "iCloudSave";
    }
    g_access->BeginQuery();
}

void OsCloudKeyValueStart()
{
    if (!g_keyValueMode)
        return;
    CreateAccess();
    g_access->addObserver();
}

void OsCloudKeyValueStop()
{
    if (g_keyValueMode && g_access)
        g_access->removeObserver();
}

void OsCloudService()
{
    if (g_access)
        g_access->Service();
}

iCloudAccess* OsCloudAccess()
{
    return g_access.get();
}

iCloudSaveData* OsCloudSaveSlot(int32_t slot)
{
    return slot >= 0 && slot < kCloudSaveSlotCount ? g_slots[slot].get() : nullptr;
}

// Once updateKVStoreItems has set it, the answer stays true until OsCloudReset.
bool OsCloudKeyValueChanged()
{
    return g_keyValueChanged;
}

// Set this before the start calls, which test it when they are called; a query already running
// goes on.
void OsCloudSetKeyValueMode(bool on)
{
    g_keyValueMode = on;
}

void OsCloudSetClock(double (*clock)())
{
    g_clock = clock;
}

void OsCloudReset()
{
    // Frees the key-value store along with the access, without writing pending changes. A clock
    // set through OsCloudSetClock stays.
    g_access.reset();
    for (auto& s : g_slots)
        s.reset();
    g_lastLoadTime = 0.0;
    g_keyValueMode = false;
    g_keyValueChanged = false;
}
