#pragma once
#include <cstdint>

#include "Code/vehicles/HandlingDataInterim.h"

// INTERIM: the vehicles subsystem's one handling store; whoever loads "HANDLING.CFG" into a table sets it.
inline CHandlingData* gHandlingStore = nullptr;

// INTERIM: the model-flags word of a car handling record; 0 without a store or for an index outside the table.
inline uint32_t HandlingModelFlags(int32_t index)
{
    return gHandlingStore && index >= 0 && index < HANDLING_COUNT ? gHandlingStore->cars[index].modelFlags : 0;
}
