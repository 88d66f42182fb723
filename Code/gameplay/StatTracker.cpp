#include "Code/gameplay/StatTracker.h"

namespace {
float g_values[512];
bool Valid(int32_t id) { return id >= 0 && id < 512; }
} // namespace

// INTERIM: statistics kept as a plain table.
void CStatTracker::AddValue(int32_t id, float amount)
{
    if (Valid(id))
        g_values[id] += amount;
}

// INTERIM: clears the table.
void CStatTracker::Init()
{
    for (float& v : g_values)
        v = 0.0f;
}

float CStatTracker::GetValue(int32_t id) { return Valid(id) ? g_values[id] : 0.0f; }

void CStatTracker::SetValue(int32_t id, float value)
{
    if (Valid(id))
        g_values[id] = value;
}

void CStatTracker::RaiseToAtLeast(int32_t id, float value)
{
    if (Valid(id) && g_values[id] < value)
        g_values[id] = value;
}

// INTERIM: the stat-change display; nothing is shown yet.
void CStatTracker::DisplayStatIncrease(int32_t, int32_t, float) {}
