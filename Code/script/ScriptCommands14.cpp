#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 1400 to 1499; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock14(int32_t) { return -1; }
