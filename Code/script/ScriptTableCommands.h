#pragma once
#include <cstdint>

class CScriptThread;

// The script commands over the engine's tables: task sequences, ped squads, script attractors, decision tables,
// car playback, vehicle targets, statistics and the task status table, and the commands that only read or skip
// their operands. Answers 0, or -1 for an opcode it does not handle.
int8_t RunScriptTableCommand(CScriptThread& thread, int32_t op);
