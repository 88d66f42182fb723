#pragma once
#include <string>
#include <vector>

#include "OS/OsLog.h"

namespace onlinetest {

// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture()
    {
        OsLogSetSink([](const char* text, void* user) { static_cast<LogCapture*>(user)->lines.push_back(text); },
                     this);
    }
    ~LogCapture() { OsLogSetSink(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Has(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> lines;
};

} // namespace onlinetest
