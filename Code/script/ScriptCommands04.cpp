#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 400 to 499; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock04(int32_t) { return -1; }
