#pragma once
#include <cstdint>

// Boot data once the front end starts: text, pipelines, frame clock, touch layouts. 1, or 0 on failure.
// INTERIM: stands in for the boot-data step of the start-up loading.
int32_t InitialiseBootData();
// Game data once per process (handling, surfaces, ped data, cycles ...).
// INTERIM: stands in for the once-per-process data step of the start-up loading.
void LoadGameDataOnce();
