#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 2300 to 2399; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock23(int32_t) { return -1; }
