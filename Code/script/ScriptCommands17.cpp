#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 1700 to 1799; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock17(int32_t) { return -1; }
