#pragma once
#include <cstdint>

// The game loop's usage-telemetry tick (flag 0 periodic, 1 after the shell's query).
// INTERIM: stands in for the usage telemetry's periodic tick until that unit is merged.
void GameTelemetryTick(int32_t flag);
