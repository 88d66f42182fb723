#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 600 to 699; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock06(int32_t) { return -1; }
