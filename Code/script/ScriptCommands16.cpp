#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 1600 to 1699; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock16(int32_t) { return -1; }
