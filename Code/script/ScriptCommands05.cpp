#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 500 to 599; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock05(int32_t) { return -1; }
