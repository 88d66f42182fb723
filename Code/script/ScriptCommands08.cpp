#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 800 to 899; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock08(int32_t) { return -1; }
