#include "online/SaveData.h"

#include <cerrno>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "OS/OsNumbers.h"
#include "OS/OsUserDefaults.h"
#include "OS/ui/UiRunLoop.h"
#include "online/JsonText.h"
#include "online/QxCloudConfig.h"
#include "online/QxConfig.h"
#include "online/QxUtil.h"

namespace {

std::unique_ptr<SaveData> g_saveData;
// Instances dropped while a request of theirs ran: the facade still answers them.
std::vector<std::unique_ptr<SaveData>> g_retiredSaveData;

// A number as a float: one beyond the float range is the infinity of its sign, as the hardware rounds it.
float FloatOfNumber(const nlohmann::json& v)
{
    const double d = v.get<double>();
    if (d > static_cast<double>(FLT_MAX))
        return INFINITY;
    if (d < -static_cast<double>(FLT_MAX))
        return -INFINITY;
    return static_cast<float>(d);
}

// A value's text form: texts as they are, integers in decimal, booleans 1 or 0.
std::string TextOf(const nlohmann::json& v)
{
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_boolean())
        return v.get<bool>() ? "1" : "0";
    if (v.is_number_integer())
        return std::to_string(v.get<int64_t>());
    if (v.is_number_float()) {
        char text[32];
        const auto r = std::to_chars(text, text + sizeof text, FloatOfNumber(v));
        return std::string(text, r.ptr);
    }
    return std::string();
}

// The leading integer of a text (blanks, a sign, digits), clamped; 0 when there is none.
int32_t IntOfText(const std::string& t)
{
    const char* p = t.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    errno = 0;
    const long long v = std::strtoll(p, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// True when the text, after blanks, a sign and zeros, starts with Y, y, T, t or a digit 1 to 9.
bool BoolOfText(const std::string& t)
{
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r'))
        ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    while (i < t.size() && t[i] == '0')
        ++i;
    if (i == t.size())
        return false;
    const char c = t[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int64_t ServerTime(Kinhall* root) { return root ? root->getServerTime() : 0; }

} // namespace

SaveData& SaveData::instance()
{
    if (!g_saveData) {
        g_saveData.reset(new SaveData());
        // The timers start only once the instance is in place.
        g_saveData->updateCount();
        g_saveData->fetchUpdate();
    }
    return *g_saveData;
}

void SaveData::cleanUp()
{
    if (!g_saveData)
        return;
    g_saveData->cleanUpTimers();
    if (g_saveData->m_requestsRunning > 0)
        g_retiredSaveData.push_back(std::move(g_saveData));
    g_saveData.reset();
}

size_t SaveData::retiredInstances() { return g_retiredSaveData.size(); }

void SaveData::answered()
{
    if (m_requestsRunning > 0)
        --m_requestsRunning;
    if (m_requestsRunning > 0)
        return;
    // A dropped instance goes with its last answer; nothing of it may be touched after this.
    for (auto it = g_retiredSaveData.begin(); it != g_retiredSaveData.end(); ++it)
        if (it->get() == this) {
            g_retiredSaveData.erase(it);
            return;
        }
}

void SaveData::forgetKinhall(Kinhall* root)
{
    auto forget = [root](SaveData* d) {
        if (d->_Kinhall == root)
            d->_Kinhall = nullptr;
        if (d->_Delegate == root)
            d->_Delegate = nullptr;
    };
    if (g_saveData)
        forget(g_saveData.get());
    // A dropped instance that asked through the root's services hears nothing more once they go with the root.
    std::erase_if(g_retiredSaveData, [root](const std::unique_ptr<SaveData>& d) { return d->_Kinhall == root; });
    for (const std::unique_ptr<SaveData>& d : g_retiredSaveData)
        forget(d.get());
}

SaveData::SaveData()
{
    if (const auto stored = OsUserDefaultsGetJson("LocalData")) {
        nlohmann::json local = nlohmann::json::parse(*stored, nullptr, false);
        if (local.is_object())
            _LocalData = std::move(local);
    }
}

SaveData::~SaveData() { cleanUpTimers(); }

void SaveData::cleanUpTimers()
{
    for (std::shared_ptr<UiTimer>* t : {&_delayTimer, &_postTimer, &_fetchTimer}) {
        if (*t)
            (*t)->invalidate();
        t->reset();
    }
}

int32_t SaveData::delay()
{
    const int32_t d = cloudcfgGetInt("save_data_delay", 0);
    return d < 1 ? 30 : d;
}

std::string SaveData::filePath() const { return _appName + "/saveData.json"; }

void SaveData::stored()
{
    modified = true;
    updateLocalData();
}

void SaveData::setString(const std::string& value, const std::string& key)
{
    _Data[key] = value;
    stored();
}

void SaveData::setInt(int32_t value, const std::string& key)
{
    _Data[key] = value;
    stored();
}

void SaveData::setFloat(float value, const std::string& key)
{
    _Data[key] = value;
    stored();
}

void SaveData::setBool(bool value, const std::string& key)
{
    _Data[key] = value;
    stored();
}

std::string SaveData::getString(const std::string& key) const
{
    const auto it = _Data.find(key);
    return it == _Data.end() ? std::string() : TextOf(*it);
}

int32_t SaveData::getInt(const std::string& key) const
{
    const auto it = _Data.find(key);
    if (it == _Data.end())
        return -1;
    if (it->is_string())
        return IntOfText(it->get<std::string>());
    if (it->is_boolean())
        return it->get<bool>() ? 1 : 0;
    if (it->is_number_float())
        return OsTruncateToInt32(static_cast<double>(FloatOfNumber(*it)));
    if (it->is_number())
        return static_cast<int32_t>(it->get<int64_t>());
    return 0;
}

float SaveData::getFloat(const std::string& key) const
{
    const auto it = _Data.find(key);
    if (it == _Data.end())
        return 0.0f;
    if (it->is_number())
        return FloatOfNumber(*it);
    if (it->is_boolean())
        return it->get<bool>() ? 1.0f : 0.0f;
    return std::strtof(getString(key).c_str(), nullptr);
}

bool SaveData::getBool(const std::string& key) const
{
    const auto it = _Data.find(key);
    if (it == _Data.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number())
        return it->get<double>() != 0.0;
    return BoolOfText(getString(key));
}

bool SaveData::isSet(const std::string& key) const { return _Data.contains(key); }

void SaveData::removeStat(const std::string& key) { _Data.erase(key); }

void SaveData::clearSettings() { _Data = nlohmann::json::object(); }

void SaveData::updateLocalData()
{
    _Data["saveTime"] = std::to_string(static_cast<int32_t>(ServerTime(_Kinhall)));
    if (_Kinhall && !_Kinhall->mNickname().empty()) {
        _LocalData[_Kinhall->mNickname()] = _Data;
        OsUserDefaultsSetJson("LocalData", _LocalData.dump());
    }
}

void SaveData::uploadtoCloud()
{
    // Without the root view there is no facade to upload through: the change waits for the next attempt.
    if (!modified || !_Kinhall)
        return;
    modified = false;
    _appName = cfgGetAppName();
    _Data["saveTime"] = std::to_string(static_cast<int32_t>(ServerTime(_Kinhall)));
    const std::string text = getDataAsJSON();
    ++m_requestsRunning;
    _Kinhall->mServices()->userStorageUploadWithVeltraxId(
        _Kinhall->mVeltraxId().c_str(), filePath().c_str(), "text/json", reinterpret_cast<const uint8_t*>(text.data()),
        static_cast<int32_t>(text.size()), _Kinhall->mTicket().c_str(), this);
    m_SaveDataState = 1;
    if (_Delegate)
        _Delegate->saveDataCloudUploadStarted();
}

void SaveData::syncDataWithCloud()
{
    if (!_Kinhall || !utilIsNetworkReachable() || fetch_count > 0)
        return;
    fetch_count = delay();
    _appName = cfgGetAppName();
    const std::string& nickname = _Kinhall->mNickname();
    if (!nickname.empty()) {
        const auto it = _LocalData.find(nickname);
        _UserData = it != _LocalData.end() && it->is_object() ? *it : nlohmann::json::object();
    }
    ++m_requestsRunning;
    _Kinhall->mServices()->userStorageGetWithVeltraxId(_Kinhall->mVeltraxId().c_str(), filePath().c_str(),
                                                       _Kinhall->mTicket().c_str(), this);
    m_SaveDataState = 2;
    if (_Delegate)
        _Delegate->saveDataCloudSyncStarted();
}

void SaveData::checkCloudFileExists()
{
    _appName = cfgGetAppName();
    if (_Kinhall) {
        ++m_requestsRunning;
        _Kinhall->mServices()->userStorageDoesFileExist(filePath().c_str(), this);
    }
}

std::string SaveData::getDataAsJSON() const
{
    const std::string owner = _Kinhall ? _Kinhall->mNickname() : std::string();
    std::string text = "{\"version\":1, \"ownerID\":" + JsonQuoted(owner) + ", \"saveData\":{";
    const char* separator = "";
    for (const auto& [key, value] : _Data.items()) {
        text += separator + JsonQuoted(key) + ":" + JsonQuoted(TextOf(value));
        separator = ",";
    }
    return text + "}}";
}

void SaveData::updateCount()
{
    if (m_SaveDataState != 1) {
        const int32_t taken = upload_count++;
        if (taken >= delay()) {
            upload_count = 0;
            uploadtoCloud();
        }
    }
    _postTimer = UiScheduleTimer(1.0, false, [this] { updateCount(); });
}

void SaveData::fetchUpdate()
{
    if (m_SaveDataState != 2 && fetch_count > 0)
        --fetch_count;
    _fetchTimer = UiScheduleTimer(1.0, false, [this] { fetchUpdate(); });
}

void SaveData::saveDataLoadingDelay()
{
    _delayTimer.reset();
    m_SaveDataState = 0;
    if (_Delegate)
        _Delegate->saveDataCloudUploadFinished();
    upload_count = 0;
}

void SaveData::succeededWithFileContents(const std::vector<uint8_t>& data)
{
    const nlohmann::json file = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    nlohmann::json cloud = nlohmann::json::object();
    if (file.is_object()) {
        const auto it = file.find("saveData");
        if (it != file.end() && it->is_object())
            cloud = *it;
    }
    auto timeOf = [](const nlohmann::json& set) {
        const auto it = set.find("saveTime");
        if (it == set.end())
            return 0;
        return it->is_string() ? IntOfText(it->get<std::string>())
                               : it->is_number() ? OsTruncateToInt32(it->get<double>()) : 0;
    };
    if (timeOf(cloud) < timeOf(_UserData)) {
        _Data = _UserData;
    } else {
        _UserData = cloud;
        _Data = std::move(cloud);
    }
    m_SaveDataState = 0;
    if (_Delegate)
        _Delegate->saveDataCloudSyncFinished();
    _appName.clear();
    answered();
}

void SaveData::suceededWithDirectoryListing(const std::vector<std::string>&)
{
    _appName.clear();
    answered();
}

void SaveData::failedWithMessage(int32_t code)
{
    if (m_SaveDataState == 2 && _Delegate)
        _Delegate->saveDataCloudSyncFailed(code);
    if (m_SaveDataState == 1) {
        if (_Delegate)
            _Delegate->saveDataCloudUploadFailed(code);
        modified = true;
        upload_count = 0;
    }
    m_SaveDataState = 0;
    _appName.clear();
    answered();
}

void SaveData::succeeded()
{
    saveDataLoadingDelay();
    _appName.clear();
    answered();
}

void SaveData::succeededWithFlag(bool exists)
{
    if (exists)
        syncDataWithCloud();
    else if (_Delegate)
        _Delegate->saveDataCloudFileDoesntExist(0);
    answered();
}

void SaveData::failedToCheckFileExists(int32_t code)
{
    if (_Delegate)
        _Delegate->saveDataCloudFileDoesntExist(code);
    answered();
}
