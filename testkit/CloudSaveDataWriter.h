#pragma once
#include <string>
#include <vector>

namespace testkit {

// One value of the cloud copy of the settings: its key, and the JSON it is written as as it stands (a text in quotes,
// a number, true, false, or anything else a server might hold).
struct CloudSaveValue {
    std::string key;
    std::string json;
};

// A text as a JSON string: quotes, backslashes and control characters escaped.
std::string JsonText(const std::string& text);

// The cloud copy of the settings ("<app>/saveData.json"): {"version":<version>, "ownerID":<owner>,
// "saveData":{<key>:<value>,...}}, the owner and the keys as JSON texts.
std::string CloudSaveDataFile(const std::string& owner, const std::vector<CloudSaveValue>& values,
                              int version = 1);

} // namespace testkit
