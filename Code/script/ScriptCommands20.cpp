#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 2000 to 2099; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock20(int32_t) { return -1; }
