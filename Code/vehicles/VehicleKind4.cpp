#include "Code/vehicles/VehicleKind4.h"

// INTERIM: no kind-4 traffic yet.
void CVehicleKind4::ResetTraffic() {}
