#pragma once
#include <cstdint>

// INTERIM: stands in for CModelDefStore::FindByName until the model store keeps names; ids of names given to
// RegisterModelNameInterim, -1 for any other name.
int32_t FindModelIdByName(const char* name);
// INTERIM: the name side of the model store: binds a name (letter case ignored) to a model id; -1 unbinds.
void RegisterModelNameInterim(const char* name, int32_t id);
void ClearModelNamesInterim();

// INTERIM: stands in for the weapon type of CWeaponModelDef; kept per model id (0..19999).
void SetWeaponModelType(int32_t modelId, int32_t weaponType);
// INTERIM: the weapon type told to a model, 0 when none was.
int32_t GetWeaponModelType(int32_t modelId);
