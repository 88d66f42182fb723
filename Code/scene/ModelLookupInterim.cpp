/*
 * Keeps two process-wide tables that are emptied together: a map from the upper-case key of a name
 * to its id, and a weapon type for each id.
 */
#include "Code/scene/ModelLookupInterim.h"

#include <unordered_map>

#include "Code/Core/NameKey.h"

namespace {
constexpr int32_t kModelIdCount = 20000;
std::unordered_map<uint32_t, int32_t> g_idOfName;
int32_t g_weaponType[kModelIdCount];
} // namespace

int32_t FindModelIdByName(const char* name)
{
    if (!name)
        return -1;
    const auto it = g_idOfName.find(NameKeyUpperCase(name));
    return it == g_idOfName.end() ? -1 : it->second;
}

void RegisterModelNameInterim(const char* name, int32_t id)
{
    // A second registration of a name replaces its id, and an id outside 0..19999, such as 20000,
    // unbinds the name just as -1 does.
    if (!name)
        return;
    if (id < 0 || id >= kModelIdCount)
        g_idOfName.erase(NameKeyUpperCase(name));
    else
        g_idOfName[NameKeyUpperCase(name)] = id;
}

void ClearModelNamesInterim()
{
    g_idOfName.clear();
    for (int32_t& type : g_weaponType)
        type = 0;
}

void SetWeaponModelType(int32_t modelId, int32_t weaponType)
{
    if (modelId >= 0 && modelId < kModelIdCount)
        g_weaponType[modelId] = weaponType;
}

int32_t GetWeaponModelType(int32_t modelId)
{
    return modelId >= 0 && modelId < kModelIdCount ? g_weaponType[modelId] : 0;
}
