#pragma once
#include <cstdint>

#include "Code/Core/MobileSettings.h"

namespace testkit {

// The player options table at its initial values for as long as this lives; the table as it was, filled or not,
// comes back on destruction.
class MobileSettingsTable {
public:
    MobileSettingsTable();
    ~MobileSettingsTable();
    MobileSettingsTable(const MobileSettingsTable&) = delete;
    MobileSettingsTable& operator=(const MobileSettingsTable&) = delete;

    // Sets the value of the row with this key; false when there is no such row.
    static bool Set(const char* key, int32_t value);

private:
    CMobileSettingRow m_rows[CMobileSettings::kRowCount];
    uint8_t m_loaded;
};

} // namespace testkit
