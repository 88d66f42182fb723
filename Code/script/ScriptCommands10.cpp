#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 1000 to 1099; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock10(int32_t) { return -1; }
