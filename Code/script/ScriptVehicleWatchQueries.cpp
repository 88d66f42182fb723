/*
 * Tells whether any vehicle watch holds the given handle; -1 never matches.
 */
#include "Code/script/ScriptEngine.h"

bool CScriptEngine::IsVehicleWatched(int32_t handle)
{
    for (const CScriptVehicleWatch& w : vehicleWatches)
        if (w.vehicle == handle && handle != -1)
            return true;
    return false;
}
