#include "Code/script/ScriptThread.h"

// INTERIM: the commands of opcodes 1500 to 1599; none has a case yet.
int8_t CScriptThread::HandleOpcodeBlock15(int32_t) { return -1; }
