#include "Code/vehicles/VehicleKind3.h"

// INTERIM: no kind-3 records yet.
void CVehicleKind3::ResetManager() {}
// INTERIM: no kind-3 records yet.
int32_t CVehicleKind3::UpdateManager() { return 0; }
// INTERIM: no kind-3 records yet.
bool CVehicleKind3::HasRecords() { return false; }
// INTERIM: no kind-3 records yet.
void CVehicleKind3::BeginRender() {}
// INTERIM: no kind-3 records yet.
void CVehicleKind3::Render() {}
// INTERIM: no kind-3 records yet.
void CVehicleKind3::EndRender() {}
