#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 900 to 999; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock09(int32_t) { return -1; }
