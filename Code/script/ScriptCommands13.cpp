#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 1300 to 1399; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock13(int32_t) { return -1; }
