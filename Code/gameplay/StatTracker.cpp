#include "Code/gameplay/StatTracker.h"

namespace {
float g_values[512];
float g_abilities[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 100, 1, 1, 1, 1, 1, 1};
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
    for (float& a : g_abilities)
        a = 1.0f;
    g_abilities[9] = 100.0f;
    drivingTracks = twoWheelerTracks = thirdClassTracks = cyclingTracks = sprintCyclingTracks = 0;
}

float CStatTracker::GetAbilityModifier(int32_t kind) { return kind >= 0 && kind < 16 ? g_abilities[kind] : 1.0f; }

void CStatTracker::SetAbilityModifier(int32_t kind, float value)
{
    if (kind >= 0 && kind < 16)
        g_abilities[kind] = value;
}

// INTERIM: no skill progress yet; counted.
void CStatTracker::TrackDriving(const void*) { ++drivingTracks; }
// INTERIM: no skill progress yet; counted.
void CStatTracker::TrackTwoWheeler(const void*) { ++twoWheelerTracks; }
// INTERIM: no stamina or skill progress yet; counted.
void CStatTracker::TrackCycling(bool sprinting, const void*)
{
    ++cyclingTracks;
    sprintCyclingTracks += sprinting ? 1 : 0;
}
// INTERIM: no skill progress yet; counted.
void CStatTracker::TrackThirdVehicleClass(const void*) { ++thirdClassTracks; }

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
