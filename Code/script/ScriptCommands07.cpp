#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 700 to 799; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock07(int32_t) { return -1; }
