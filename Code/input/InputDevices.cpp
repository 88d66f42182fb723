#include "Code/input/InputDevices.h"

// INTERIM: no device handlers yet.
void CInputDevices::DetectDevices() {}
// INTERIM: no device handlers yet.
void CInputDevices::DrawActiveHandler() {}
// INTERIM: no device handlers yet.
void CInputDevices::TickCooldown() {}
