#include "Code/vehicles/HandlingData.h"

#include <cstring>

char CHandlingData::ms_names[HANDLING_COUNT][HANDLING_NAME_SIZE] = {};

CHandlingData& CHandlingData::Store()
{
    static CHandlingData store = {};
    return store;
}

void CHandlingData::SetName(int32_t id, const char* name)
{
    if (id < 0 || id >= HANDLING_COUNT)
        return;
    std::memset(ms_names[id], 0, HANDLING_NAME_SIZE);
    std::strncpy(ms_names[id], name, HANDLING_NAME_SIZE - 1);
}

CBikeHandling* CHandlingData::BikeHandlingFor(int32_t id)
{
    const int32_t i = id - HANDLING_FIRST_BIKE;
    return &bikes[i >= 0 && i < HANDLING_BIKE_COUNT ? i : 0];
}

CFlyingHandling* CHandlingData::FlyingHandlingFor(int32_t id)
{
    const int32_t i = id - HANDLING_FIRST_FLYING;
    return &flying[i >= 0 && i < HANDLING_FLYING_COUNT ? i : 0];
}

CBoatHandling* CHandlingData::BoatHandlingFor(int32_t id)
{
    const int32_t i = id - HANDLING_FIRST_BOAT;
    return &boats[i >= 0 && i < HANDLING_BOAT_COUNT ? i : 0];
}

// INTERIM: prefix lookup over the name table.
int32_t FindHandlingIdByPrefix(const char* token, const char (*table)[HANDLING_NAME_SIZE], int32_t width,
                               int32_t count)
{
    (void)width;
    for (int32_t i = 0; i < count; ++i) {
        const size_t length = strnlen(table[i], HANDLING_NAME_SIZE);
        if (length > 0 && std::strncmp(token, table[i], length) == 0)
            return i;
    }
    return count;
}

// INTERIM: exact lookup over the name table.
int32_t FindHandlingId(const char* name)
{
    for (int32_t i = 0; i < HANDLING_COUNT; ++i) {
        if (CHandlingData::ms_names[i][0] != '\0' && std::strncmp(name, CHandlingData::ms_names[i], HANDLING_NAME_SIZE) == 0)
            return i;
    }
    return HANDLING_COUNT;
}

// INTERIM: no conversion yet.
void ConvertCarHandling(CCarHandling*) {}
// INTERIM: no conversion yet.
void ConvertBikeHandling(CBikeHandling*) {}
