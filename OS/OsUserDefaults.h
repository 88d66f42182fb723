#pragma once
#include <optional>
#include <string>
#include <vector>

// The program's own user defaults: a small key-value store kept as a JSON object in "UserDefaults.json" under the
// user folder. Every change is written at once, whole (OsFileReplace). A damaged file reads as no defaults and is
// logged once. Safe to call from any thread.

// The value of the key when it is an array of strings.
std::optional<std::vector<std::string>> OsUserDefaultsGetStringArray(const std::string& key);
void OsUserDefaultsSetStringArray(const std::string& key, const std::vector<std::string>& value);
void OsUserDefaultsRemove(const std::string& key);
// Any value, as JSON text: null when the key is absent; a text that does not parse is not stored.
std::optional<std::string> OsUserDefaultsGetJson(const std::string& key);
void OsUserDefaultsSetJson(const std::string& key, const std::string& jsonText);

// A private value kept apart from the user defaults: the file "<name>.private" in the user folder, readable and
// writable by the user alone (mode 0600). Never logged.
std::string OsUserPrivateGet(const std::string& name);
// Writes the value; an empty value removes the file.
void OsUserPrivateSet(const std::string& name, const std::string& value);
