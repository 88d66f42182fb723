#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 1800 to 1899; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock18(int32_t) { return -1; }
