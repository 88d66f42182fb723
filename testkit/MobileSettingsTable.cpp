/*
 * Swaps the game's global settings table for a freshly initialised one and puts the saved rows and
 * loaded flag back on destruction. Objects that overlap must be destroyed in reverse order, or an
 * older state overwrites the newer one.
 */
#include "testkit/MobileSettingsTable.h"

#include <algorithm>
#include <iterator>

namespace testkit {

// The flag is saved in the initialiser list, before the body clears it.
MobileSettingsTable::MobileSettingsTable() : m_loaded(CMobileSettings::loaded)
{
    std::copy(std::begin(CMobileSettings::rows), std::end(CMobileSettings::rows), std::begin(m_rows));
    CMobileSettings::loaded = 0;
    CMobileSettings::Init();
}

MobileSettingsTable::~MobileSettingsTable()
{
    std::copy(std::begin(m_rows), std::end(m_rows), std::begin(CMobileSettings::rows));
    CMobileSettings::loaded = m_loaded;
}

bool MobileSettingsTable::Set(const char* key, int32_t value)
{
    const int32_t row = CMobileSettings::FindRow(key);
    if (row < 0)
        return false;
    CMobileSettings::rows[row].value = value;
    return true;
}

} // namespace testkit
