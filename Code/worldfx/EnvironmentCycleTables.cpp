/*
 * Defines the one shared set of cycle tables, zero-filled at start.
 */
#include "Code/worldfx/EnvironmentCycleTables.h"

CEnvironmentCycleTables environmentCycleTables = {};
