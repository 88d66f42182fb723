#include "Code/Core/TelemetryLink.h"

// INTERIM: usage telemetry tick; nothing is counted yet.
void GameTelemetryTick(int32_t) {}
