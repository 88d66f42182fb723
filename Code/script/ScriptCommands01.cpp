#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 100 to 199; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock01(int32_t) { return -1; }
